#include "vek/engine/sheet_names.hpp"

#include "vek/document/ids.hpp"
#include "vek/document/keys.hpp"
#include "vek/engine/sheet_key.hpp"
#include "vek/types/text.hpp"

namespace vek::engine {

namespace {

using types::ComputeError;

constexpr std::string_view kForbidden = "*/:?[\\]";

ComputeError invalid(std::string message) { return ComputeError(ComputeError::InvalidInput{std::move(message)}); }

std::string quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

std::expected<void, ComputeError> unique_except(const StorageEngine& engine, std::string_view name,
                                                const SheetId* except) {
  const std::string key = SheetKey::from_name(name);
  const document::WorkbookDoc& wb = engine.doc();
  for (const std::string& text : list_sheet_keys(engine)) {
    auto id = document::parse_hex_key_as<SheetId>(text);
    if (!id || (except != nullptr && *id == *except)) continue;
    std::optional<std::string> stored;
    {
      auto txn = wb.doc->read();
      auto properties = document::get_sheet_submap(txn, wb.sheets, *id, document::key::kProperties);
      if (properties) stored = document::doc_map_get_text(txn, *properties, document::key::kName);
    }
    if (stored && SheetKey::from_name(*stored) == key) {
      return std::unexpected(invalid("Sheet name " + quoted(name) + " already exists"));
    }
  }
  return {};
}

}  // namespace

std::expected<void, ComputeError> validate_sheet_name(std::string_view name) {
  if (types::trim_white_space(name).empty()) {
    return std::unexpected(invalid("Sheet name cannot be empty or whitespace-only"));
  }
  std::size_t chars = 0;
  for (std::size_t i = 0; i < name.size(); ++chars) types::next_char(name, i);
  if (chars > kMaxSheetNameChars) {
    return std::unexpected(
        invalid("Sheet name exceeds " + std::to_string(kMaxSheetNameChars) + " characters: " + quoted(name)));
  }
  for (char c : name) {
    if (kForbidden.find(c) != std::string_view::npos) {
      return std::unexpected(invalid(std::string("Sheet name contains forbidden character '") + c + "': " + quoted(name)));
    }
  }
  return {};
}

std::expected<void, ComputeError> ensure_sheet_name_unique(const StorageEngine& engine, std::string_view name) {
  return unique_except(engine, name, nullptr);
}

std::expected<void, ComputeError> ensure_sheet_name_unique_except(const StorageEngine& engine, std::string_view name,
                                                                  SheetId sheet) {
  return unique_except(engine, name, &sheet);
}

std::vector<std::string> list_sheet_keys(const StorageEngine& engine) {
  std::vector<std::string> keys;
  std::vector<SheetId> order = document::read_sheet_order(engine.doc());
  const std::span<const SheetId> ids = order.empty() ? engine.sheet_ids() : std::span<const SheetId>(order);
  keys.reserve(ids.size());
  for (const SheetId& id : ids) keys.push_back(document::SmallHex::of(id).to_string());
  return keys;
}

}  // namespace vek::engine

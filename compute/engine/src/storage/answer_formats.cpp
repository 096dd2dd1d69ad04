#include "answer_formats.hpp"

#include "vek/document/format_resolution.hpp"
#include "vek/document/ids.hpp"
#include "vek/document/table_style.hpp"
#include "vek/engine/change_results.hpp"
#include "vek/formats/value_format.hpp"
#include "vek/table/table_styles.hpp"

namespace vek::engine {

namespace {

constexpr std::string_view kGeneral = "General";

}  // namespace

document::CellFormat resolve_effective_format(const StorageEngine& engine, SheetId sheet, std::uint32_t row,
                                              std::uint32_t col) {
  const std::string key = cell_key_at(engine, sheet, row, col);
  const auto table_layer =
      document::table_style_format_at(engine.mirror().tables(), sheet, row, col, &table::table_style_cell_format);
  return document::resolve_cell_format(engine.doc(), sheet, key, row, col, table_layer ? &*table_layer : nullptr,
                                       engine.grid_index(sheet), nullptr);
}

std::string display_text_under(const document::CellFormat& format, const CellValue& value,
                               const formats::LocaleInfo& locale) {
  const std::string_view code = format.number_format ? std::string_view(*format.number_format) : kGeneral;
  return formats::format_cell_value(value, code, locale).text;
}

std::optional<CellId> read_cell_id_text(std::string_view text) {
  const auto id = document::parse_hex_id(text);
  if (!id) return std::nullopt;
  return CellId(*id);
}

std::optional<SheetId> SheetIdReader::read(std::string_view text) {
  if (!primed_ || text != last_text_) {
    const auto id = document::parse_hex_id(text);
    last_ = id ? std::optional<SheetId>(SheetId(*id)) : std::nullopt;
    last_text_ = text;
    primed_ = true;
  }
  return last_;
}

const document::CellFormat& ResolvedFormats::at(const StorageEngine& engine, SheetId sheet, std::uint32_t row,
                                                std::uint32_t col) {
  const auto key = std::tuple{sheet, row, col};
  auto it = formats_.find(key);
  if (it == formats_.end()) it = formats_.emplace(key, resolve_effective_format(engine, sheet, row, col)).first;
  return it->second;
}

std::string format_cell_for_display(const StorageEngine& engine, const CellValue& value, SheetId sheet,
                                    std::uint32_t row, std::uint32_t col) {
  return display_text_under(resolve_effective_format(engine, sheet, row, col), value, engine.format_locale());
}

}  // namespace vek::engine

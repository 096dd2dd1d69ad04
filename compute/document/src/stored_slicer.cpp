#include "vek/document/stored_slicer.hpp"

#include <string_view>

#include "vek/json/reader.hpp"

namespace vek::document {
namespace {

constexpr std::string_view kSlicerId = "id";
constexpr std::string_view kSlicerSheetId = "si";
constexpr std::string_view kSlicerSource = "sr";

std::optional<std::string> text_entry(const collab::Txn& txn, const collab::MapRef& map, std::string_view key) {
  const std::optional<collab::Value> v = map.get(txn, key);
  if (!v || v->kind() != collab::ValueKind::String) return std::nullopt;
  return std::string(v->as_string());
}

}  // namespace

std::optional<StoredSlicer> read_stored_slicer_from_map(const collab::Txn& txn, const collab::MapRef& map) {
  std::optional<std::string> id = text_entry(txn, map, kSlicerId);
  if (!id) return std::nullopt;
  std::optional<std::string> source = text_entry(txn, map, kSlicerSource);
  if (!source || !json::parse(*source)) return std::nullopt;
  return StoredSlicer{std::move(*id), text_entry(txn, map, kSlicerSheetId), std::move(*source)};
}

}  // namespace vek::document

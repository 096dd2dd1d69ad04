#include "vek/engine/mirror_build.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "vek/document/ids.hpp"

namespace vek::engine {
namespace {

inline constexpr std::string_view kDefaultTableStyle = "TableStyleMedium2";

std::uint32_t saturated_u32(const json::Value* v) {
  if (v == nullptr || !v->is_number()) return 0;
  const double d = v->as_double();
  if (!(d > 0)) return 0;
  if (d >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(d);
}

bool flag(const json::Value& entry, std::string_view key, bool fallback) {
  const json::Value* v = entry.find(key);
  return v != nullptr && v->is_bool() ? v->as_bool() : fallback;
}

}  // namespace

std::optional<TableDef> table_from_snapshot_entry(const json::Value& entry) {
  if (!entry.is_object()) return std::nullopt;
  const json::Value* sheet = entry.find("sheet");
  if (sheet == nullptr || !sheet->is_string()) return std::nullopt;
  const std::expected<types::U128, types::UuidError> sheet_id = document::parse_hex_id(sheet->as_string());
  if (!sheet_id) return std::nullopt;
  TableDef t;
  if (const json::Value* name = entry.find("name"); name != nullptr && name->is_string()) t.name = name->as_string();
  t.id = t.name;
  t.display_name = t.name;
  t.sheet_id = SheetId(*sheet_id);
  if (const json::Value* columns = entry.find("columns"); columns != nullptr && columns->is_array()) {
    std::uint32_t i = 0;
    for (const json::Value& c : columns->as_array()) {
      types::TableColumn col;
      col.id = std::to_string(i + 1);
      col.name = c.is_string() ? c.as_string() : std::string();
      col.index = i++;
      t.columns.push_back(std::move(col));
    }
  }
  t.style = std::string(kDefaultTableStyle);
  const std::uint32_t r0 = saturated_u32(entry.find("start_row")), r1 = saturated_u32(entry.find("end_row"));
  const std::uint32_t c0 = saturated_u32(entry.find("start_col")), c1 = saturated_u32(entry.find("end_col"));
  t.start_row = std::min(r0, r1);
  t.end_row = std::max(r0, r1);
  t.start_col = std::min(c0, c1);
  t.end_col = std::max(c0, c1);
  t.has_header_row = flag(entry, "has_headers", true);
  t.has_totals_row = flag(entry, "has_totals", false);
  return t;
}

std::expected<Mirror, types::ComputeError> build_mirror_sheets(document::WorkbookSnapshot snapshot) {
  Mirror mirror;
  for (const json::Value& entry : snapshot.tables)
    if (std::optional<TableDef> table = table_from_snapshot_entry(entry)) mirror.register_table(std::move(*table));
  for (document::DataTableRegionDef& region : snapshot.data_table_regions)
    mirror.register_data_table_region(std::move(region));
  if (auto loaded = mirror.load_sheet_snapshots(std::move(snapshot.sheets)); !loaded)
    return std::unexpected(loaded.error());
  return mirror;
}

}  // namespace vek::engine

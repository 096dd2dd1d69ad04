#include "vek/document/sheet_maps.hpp"

#include <cmath>
#include <functional>

#include "vek/document/keys.hpp"
#include "vek/document/range_metadata.hpp"
#include "vek/json/reader.hpp"

namespace vek::document {

namespace {

using collab::ValueKind;

// A stored value seen as JSON: texts, numbers and booleans of a map entry, or
// the members of an entry stored as one JSON text.
using Lookup = std::function<std::optional<json::Value>(std::string_view)>;

std::uint32_t saturate_u32(double v) {
  if (std::isnan(v) || v <= 0) return 0;
  if (v >= 4294967295.0) return 4294967295u;
  return static_cast<std::uint32_t>(v);
}

std::optional<std::string> text_of(const Lookup& get, std::string_view key) {
  auto v = get(key);
  if (!v || !v->is_string()) return std::nullopt;
  return v->as_string();
}

std::optional<double> number_of(const Lookup& get, std::string_view key) {
  auto v = get(key);
  if (!v || !v->is_number()) return std::nullopt;
  return v->as_double();
}

std::optional<std::uint32_t> u32_of(const Lookup& get, std::string_view key) {
  if (auto n = number_of(get, key)) return saturate_u32(*n);
  return std::nullopt;
}

std::optional<bool> bool_of(const Lookup& get, std::string_view key) {
  auto v = get(key);
  if (!v || !v->is_bool()) return std::nullopt;
  return v->as_bool();
}

// A nested record: JSON text in the map form, the value itself in the text
// form; kept when it has the expected shape.
std::optional<json::Value> record_of(const Lookup& get, std::string_view key, bool want_array) {
  auto v = get(key);
  if (!v) return std::nullopt;
  if (v->is_string()) {
    auto parsed = json::parse(v->as_string());
    if (!parsed) return std::nullopt;
    v = std::move(*parsed);
  }
  if (want_array ? !v->is_array() : !v->is_object()) return std::nullopt;
  return v;
}

json::Array list_of(const Lookup& get, std::string_view key) {
  auto v = record_of(get, key, true);
  return v ? std::move(v->as_array()) : json::Array{};
}

std::optional<PivotTableDef> read_pivot(const Lookup& get) {
  PivotTableDef p;
  auto id = text_of(get, "id");
  if (!id) return std::nullopt;
  p.id = std::move(*id);
  p.name = text_of(get, "name").value_or("");
  p.schema_version = u32_of(get, "schemaVersion").value_or(2);
  p.source_sheet_id = text_of(get, "sourceSheetId");
  p.source_sheet_name = text_of(get, "sourceSheetName");
  p.source_range = record_of(get, "sourceRange", false);
  p.output_sheet_id = text_of(get, "outputSheetId");
  p.output_sheet_name = text_of(get, "outputSheetName");
  p.output_location = record_of(get, "outputLocation", false);
  p.fields = list_of(get, "fields");
  p.placements = list_of(get, "placements");
  p.filters = list_of(get, "filters");
  p.layout = record_of(get, "layout", false);
  p.style = record_of(get, "style", false);
  p.data_options = record_of(get, "dataOptions", false);
  p.created_at = number_of(get, "createdAt");
  p.updated_at = number_of(get, "updatedAt");
  if (auto c = record_of(get, "calculatedFields", true)) p.calculated_fields = std::move(c->as_array());
  p.allow_multiple_filters_per_field = bool_of(get, "allowMultipleFiltersPerField");
  p.auto_format = bool_of(get, "autoFormat");
  p.preserve_formatting = bool_of(get, "preserveFormatting");
  p.cache_id = u32_of(get, "cacheId");
  p.data_on_rows = bool_of(get, "dataOnRows");
  p.ref_range = text_of(get, "refRange");
  p.first_data_row = u32_of(get, "firstDataRow");
  p.first_header_row = u32_of(get, "firstHeaderRow");
  p.first_data_col = u32_of(get, "firstDataCol");
  p.rows_per_page = u32_of(get, "rowsPerPage");
  p.cols_per_page = u32_of(get, "colsPerPage");
  p.row_items = list_of(get, "rowItems");
  p.col_items = list_of(get, "colItems");
  return p;
}

}  // namespace

std::vector<PivotTableDef> read_sheet_pivot_tables(const WorkbookDoc& wb, SheetId sheet) {
  std::vector<PivotTableDef> out;
  auto txn = wb.doc->read();
  auto pivots = get_sheet_submap(txn, wb.sheets, sheet, key::kPivotTables);
  if (!pivots) return out;
  pivots->for_each(txn, [&](std::string_view, const collab::Value& entry) {
    std::optional<PivotTableDef> p;
    if (entry.kind() == ValueKind::Map) {
      const collab::MapRef map = entry.as_map();
      p = read_pivot([&](std::string_view key) -> std::optional<json::Value> {
        auto v = map.get(txn, key);
        if (!v) return std::nullopt;
        switch (v->kind()) {
          case ValueKind::String:
            return json::Value(std::string(v->as_string()));
          case ValueKind::Double:
            return json::Value(v->as_double());
          case ValueKind::Int64:
            return json::Value(static_cast<double>(v->as_int64()));
          case ValueKind::Bool:
            return json::Value(v->as_bool());
          default:
            return std::nullopt;
        }
      });
    } else if (entry.kind() == ValueKind::String) {
      auto tree = json::parse(entry.as_string());
      if (tree && tree->is_object()) {
        p = read_pivot([&](std::string_view key) -> std::optional<json::Value> {
          const json::Value* v = tree->find(key);
          if (v == nullptr) return std::nullopt;
          return *v;
        });
      }
    }
    if (p) out.push_back(std::move(*p));
  });
  return out;
}

std::optional<SheetRect> read_sheet_print_area(const WorkbookDoc& wb, SheetId sheet) {
  auto txn = wb.doc->read();
  auto ranges = get_sheet_submap(txn, wb.sheets, sheet, key::kRanges);
  auto payloads = get_sheet_submap(txn, wb.sheets, sheet, key::kRangePayloads);
  if (!ranges || !payloads) return std::nullopt;
  for (const RangeData& r : read_ranges_map(txn, *ranges, *payloads)) {
    if (r.kind != RangeKind::PrintArea) continue;
    const auto* lists = std::get_if<range_anchor::Strict>(&r.anchor);
    if (lists == nullptr || lists->row_ids.size() != 2 || lists->col_ids.size() != 2) continue;
    auto low = [](types::U128 v) { return static_cast<std::uint32_t>(v); };
    return SheetRect{low(lists->row_ids[0].value()), low(lists->col_ids[0].value()), low(lists->row_ids[1].value()),
                     low(lists->col_ids[1].value())};
  }
  return std::nullopt;
}

}  // namespace vek::document

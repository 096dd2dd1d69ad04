#pragma once
// Readers of two stores of a sheet's map: its pivot tables (`pivotTables`)
// and its print area (a `PrintArea` range of `ranges`). A sheet's child maps
// themselves are found with get_sheet_submap (workbook_doc.hpp).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vek/document/workbook_doc.hpp"
#include "vek/json/value.hpp"

namespace vek::document {

// A pivot table as a sheet stores it, by entry, as a nested map or as JSON
// text. The records inside (ranges, locations, fields, placements, filters,
// layout, style, data options, calculated fields, items) belong to the pivot
// configuration and are kept as their JSON trees; an invalid one reads as
// absent (an empty list for the lists).
struct PivotTableDef {
  std::string id;
  std::string name;
  std::uint32_t schema_version = 2;
  std::optional<std::string> source_sheet_id;
  std::optional<std::string> source_sheet_name;
  std::optional<json::Value> source_range;
  std::optional<std::string> output_sheet_id;
  std::optional<std::string> output_sheet_name;
  std::optional<json::Value> output_location;
  json::Array fields;
  json::Array placements;
  json::Array filters;
  std::optional<json::Value> layout;
  std::optional<json::Value> style;
  std::optional<json::Value> data_options;
  std::optional<double> created_at;
  std::optional<double> updated_at;
  std::optional<json::Array> calculated_fields;
  std::optional<bool> allow_multiple_filters_per_field;
  std::optional<bool> auto_format;
  std::optional<bool> preserve_formatting;
  std::optional<std::uint32_t> cache_id;
  std::optional<bool> data_on_rows;
  std::optional<std::string> ref_range;
  std::optional<std::uint32_t> first_data_row;
  std::optional<std::uint32_t> first_header_row;
  std::optional<std::uint32_t> first_data_col;
  std::optional<std::uint32_t> rows_per_page;
  std::optional<std::uint32_t> cols_per_page;
  json::Array row_items;
  json::Array col_items;
  friend bool operator==(const PivotTableDef&, const PivotTableDef&) = default;
};

// The sheet's pivot tables in map order; entries without an `id` text, of
// another kind or with unreadable JSON text are left out.
std::vector<PivotTableDef> read_sheet_pivot_tables(const WorkbookDoc& wb, SheetId sheet);

// An inclusive rectangle of a sheet.
struct SheetRect {
  std::uint32_t start_row = 0;
  std::uint32_t start_col = 0;
  std::uint32_t end_row = 0;
  std::uint32_t end_col = 0;
  friend bool operator==(const SheetRect&, const SheetRect&) = default;
};

// The first `PrintArea` range given by two row ids and two column ids; its
// bounds are the low 32 bits of those ids (the print settings store the
// positions there). None when `ranges` or `rangePayloads` is missing.
std::optional<SheetRect> read_sheet_print_area(const WorkbookDoc& wb, SheetId sheet);

}  // namespace vek::document

#include "vek/document/sheet_dimensions.hpp"

#include <algorithm>
#include <limits>
#include <string_view>

#include "doc_map_reader.hpp"
#include "vek/document/ids.hpp"
#include "vek/document/keys.hpp"

namespace vek::document {
namespace {

constexpr std::string_view kDefaultRowHeight = "defaultRowHeight";
constexpr std::string_view kDefaultColWidth = "defaultColWidth";

std::vector<std::uint32_t> read_index_flags(const WorkbookDoc& wb, SheetId sheet, std::string_view child) {
  std::vector<std::uint32_t> out;
  auto txn = wb.doc->read();
  auto map = get_sheet_submap(txn, wb.sheets, sheet, child);
  if (!map) return out;
  map->for_each(txn, [&](std::string_view k, const collab::Value& v) {
    if (v.kind() != collab::ValueKind::Bool || !v.as_bool()) return;
    const auto index = parse_decimal_key(k);
    if (index && *index <= std::numeric_limits<std::uint32_t>::max()) out.push_back(static_cast<std::uint32_t>(*index));
  });
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

std::optional<SheetMeta> read_sheet_properties(const WorkbookDoc& wb, SheetId sheet) {
  auto txn = wb.doc->read();
  auto props = get_sheet_submap(txn, wb.sheets, sheet, key::kProperties);
  if (!props) return std::nullopt;
  const detail::DocMapReader r{txn, *props};
  SheetMeta meta;
  meta.default_row_height = r.number(kDefaultRowHeight).value_or(kDefaultRowHeightPoints);
  meta.default_col_width = r.number(kDefaultColWidth).value_or(kDefaultColWidthChars);
  return meta;
}

std::vector<std::uint32_t> read_hidden_rows(const WorkbookDoc& wb, SheetId sheet) {
  return read_index_flags(wb, sheet, key::kHiddenRows);
}

std::vector<std::uint32_t> read_hidden_cols(const WorkbookDoc& wb, SheetId sheet) {
  return read_index_flags(wb, sheet, key::kHiddenCols);
}

bool is_row_hidden(const WorkbookDoc& wb, SheetId sheet, std::uint32_t row) {
  auto txn = wb.doc->read();
  auto hidden = get_sheet_submap(txn, wb.sheets, sheet, key::kHiddenRows);
  if (!hidden) return false;
  auto v = hidden->get(txn, std::to_string(row));
  return v && v->kind() == collab::ValueKind::Bool && v->as_bool();
}

}  // namespace vek::document

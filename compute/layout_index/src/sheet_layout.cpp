#include "vek/layout_index/sheet_layout.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "vek/document/ids.hpp"
#include "vek/document/keys.hpp"
#include "vek/document/outline_groups.hpp"
#include "vek/document/sheet_dimensions.hpp"
#include "vek/types/grid_bounds.hpp"

namespace vek::layout_index {
namespace {

using SizeList = std::vector<std::pair<std::uint64_t, double>>;

// The finite numbers of a size map keyed by axis ids, at their positions.
template <class Convert>
SizeList read_sizes(const collab::Txn& txn, const document::WorkbookDoc& wb, types::SheetId sheet,
                    std::string_view child, const types::AxisIdentityStore& axis, bool is_columns, Convert convert) {
  SizeList out;
  auto map = document::get_sheet_submap(txn, wb.sheets, sheet, child);
  if (!map) return out;
  map->for_each(txn, [&](std::string_view key, const collab::Value& v) {
    if (v.kind() != collab::ValueKind::Double) return;
    const auto id = document::parse_hex_key(key);
    if (!id) return;
    const auto position = axis.position_of(is_columns, sheet, *id);
    if (position) out.emplace_back(*position, convert(v.as_double()));
  });
  return out;
}

std::vector<std::uint64_t> joined(std::vector<std::uint32_t> a, const std::vector<std::uint32_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  std::sort(a.begin(), a.end());
  a.erase(std::unique(a.begin(), a.end()), a.end());
  return {a.begin(), a.end()};
}

double finite_or(double x, double fallback) { return std::isfinite(x) ? x : fallback; }

AxisHit hit_without_layout(double offset, double size) {
  if (!(offset > 0)) return {0, 0};
  const double index = std::trunc(offset / size);
  if (index >= 4294967295.0) return {0xFFFFFFFF, offset - 4294967295.0 * size};
  return {static_cast<std::uint32_t>(index), offset - index * size};
}

AxisHit hit_in(const LayoutIndex& index, double offset) {
  const LayoutIndex::PixelHit hit = index.index_at_pixel(offset);
  return {static_cast<std::uint32_t>(std::min<std::uint64_t>(hit.index, 0xFFFFFFFF)), hit.offset};
}

}  // namespace

double char_width_to_pixels(double chars) {
  if (chars <= 0) return 0;
  return std::trunc(((chars * 256 + 16) * (1.0 / 256)) * 8) + 5;
}

double points_to_pixels(double points) { return points * 96 / 72; }

SheetLayout build_sheet_layout_index(const document::WorkbookDoc& wb, types::SheetId sheet, std::uint32_t row_count,
                                     std::uint32_t col_count, const types::GridIndex* axes) {
  const std::uint64_t rows = std::min(row_count, types::kGridRows);
  const std::uint64_t cols = std::min(col_count, types::kGridCols);

  double row_default = kDefaultRowHeightPx;
  double col_default = char_width_to_pixels(document::kDefaultColWidthChars);
  if (const auto meta = document::read_sheet_properties(wb, sheet)) {
    row_default = points_to_pixels(finite_or(meta->default_row_height, document::kDefaultRowHeightPoints));
    col_default = char_width_to_pixels(finite_or(meta->default_col_width, document::kDefaultColWidthChars));
  }

  SizeList row_sizes;
  SizeList col_sizes;
  if (axes != nullptr) {
    auto txn = wb.doc->read();
    row_sizes = read_sizes(txn, wb, sheet, document::key::kRowHeights, axes->rows, false,
                                         points_to_pixels);
    col_sizes = read_sizes(txn, wb, sheet, document::key::kColWidths, axes->cols, true,
                                         char_width_to_pixels);
  }
  const auto hidden_rows = joined(document::read_hidden_rows(wb, sheet), document::collapsed_group_rows(wb, sheet));
  const auto hidden_cols = joined(document::read_hidden_cols(wb, sheet), document::collapsed_group_cols(wb, sheet));
  return SheetLayout{LayoutIndex::from_sizes(rows, row_default, row_sizes, hidden_rows),
                     LayoutIndex::from_sizes(cols, col_default, col_sizes, hidden_cols)};
}

AxisHit row_at_pixel(const SheetLayout* layout, double y) {
  return layout != nullptr ? hit_in(layout->rows, y) : hit_without_layout(y, kDefaultRowHeightPx);
}

AxisHit col_at_pixel(const SheetLayout* layout, double x) {
  return layout != nullptr ? hit_in(layout->cols, x) : hit_without_layout(x, kDefaultColWidthPx);
}

}  // namespace vek::layout_index

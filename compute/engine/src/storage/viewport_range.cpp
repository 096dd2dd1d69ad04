#include "vek/engine/viewport_range.hpp"

#include <algorithm>
#include <bit>
#include <string>
#include <utility>

#include "absl/container/flat_hash_set.h"
#include "style_palettes.hpp"
#include "vek/document/merges.hpp"
#include "vek/document/sheet_dimensions.hpp"
#include "vek/engine/viewport_cells.hpp"
#include "vek/engine/viewport_deltas.hpp"
#include "vek/wire/delta_batch.hpp"

namespace vek::engine {

namespace {

wire::ViewportDataBar data_bar_of(const cf::CfDataBarResult& bar) {
  wire::ViewportDataBar out;
  out.fill = bar.fill_percent;
  out.axis = bar.axis_position;
  out.colour = cf::rgba_of(bar.color);
  if (bar.negative_color) out.negative_colour = cf::rgba_of(*bar.negative_color);
  out.gradient = bar.gradient;
  out.negative = bar.is_negative;
  out.show_value = bar.show_value;
  out.show_axis = bar.show_axis;
  return out;
}

}  // namespace

ViewportRangeData build_viewport_range_data(StorageEngine& engine, SheetId sheet, std::uint32_t start_row,
                                            std::uint32_t start_col, std::uint32_t end_row, std::uint32_t end_col,
                                            std::uint16_t palette_from, bool show_formulas) {
  end_row = std::max(end_row, start_row);
  end_col = std::max(end_col, start_col);
  end_col = static_cast<std::uint32_t>(std::min<std::uint64_t>(end_col, std::uint64_t{start_col} + wire::kMaxViewportSpan));
  const std::uint64_t cols = end_col - start_col;
  const std::uint64_t row_limit = std::min<std::uint64_t>(
      wire::kMaxViewportSpan, cols == 0 ? wire::kMaxViewportSpan : kMaxRenderedPositions / cols);
  end_row = static_cast<std::uint32_t>(std::min<std::uint64_t>(end_row, std::uint64_t{start_row} + row_limit));

  ViewportRangeData data;
  data.first_row = start_row;
  data.first_col = start_col;
  data.row_count = end_row - start_row;
  data.col_count = end_col - start_col;
  const document::WorkbookDoc& wb = engine.doc();
  const Mirror& mirror = engine.mirror();
  const CfResultCache& cf = engine.cf_results();
  const bool has_cf = cf.has_sheet(sheet);

  {
    StylePaletteMap::Borrow borrow = engine.style_palettes().borrow();
    wire::StylePalette& palette = borrow.of(sheet);
    std::vector<ViewportCellEntry> cells =
        gather_viewport_cells(engine, mirror, engine.format_locale(), has_cf ? &cf : nullptr, sheet, start_row, end_row,
                              start_col, end_col, show_formulas, mirror.tables());
    data.cells.reserve(cells.size());
    for (ViewportCellEntry& c : cells) {
      wire::ViewportCellEntry e;
      e.text = std::move(c.display_text);
      e.side_text = std::move(c.second_text);
      e.value = std::bit_cast<double>(c.value_bits);
      e.row = c.row;
      e.col = c.col;
      e.palette_index = palette.intern(c.format).value_or(0);
      e.flags = c.flags;
      if (has_cf) {
        if (const cf::CfCellResult* r = cf.at(sheet, c.row, c.col); r != nullptr && (r->data_bar || r->icon)) {
          if (r->data_bar) e.data_bar = data_bar_of(*r->data_bar);
          if (r->icon) e.icon = wire::ViewportIcon{r->icon->set, r->icon->icon_index, r->icon->show_value};
        }
      }
      data.cells.push_back(std::move(e));
    }
    const auto entries = palette.entries();
    if (palette_from < entries.size()) data.palette.assign(entries.begin() + palette_from, entries.end());
  }

  if (engine.grid_index(sheet) != nullptr && data.row_count > 0 && data.col_count > 0) {
    for (const document::MergedRange& m :
         document::read_sheet_merges_in_range(wb, sheet, start_row, start_col, end_row - 1, end_col - 1)) {
      data.merges.push_back({m.start_row, m.start_col, m.end_row, m.end_col});
    }
  }
  data.rows.reserve(data.row_count);
  for (std::uint32_t r = start_row; r < end_row; ++r) {
    const bool hidden = document::is_row_hidden(wb, sheet, r);
    data.rows.push_back({r, hidden ? 0.0f : kPlainRowSize, hidden});
  }
  const std::vector<std::uint32_t> hidden_cols = document::read_hidden_cols(wb, sheet);
  const absl::flat_hash_set<std::uint32_t> hidden_col_set(hidden_cols.begin(), hidden_cols.end());
  data.columns.reserve(data.col_count);
  for (std::uint32_t c = start_col; c < end_col; ++c) {
    const bool hidden = hidden_col_set.contains(c);
    data.columns.push_back({c, hidden ? 0.0f : kPlainColSize, hidden});
  }
  return data;
}

std::vector<std::uint8_t> encode_viewport_binary(StorageEngine& engine, SheetId sheet, std::uint32_t start_row,
                                                 std::uint32_t start_col, std::uint32_t end_row,
                                                 std::uint32_t end_col, std::uint16_t palette_from,
                                                 bool show_formulas) {
  const ViewportRangeData data =
      build_viewport_range_data(engine, sheet, start_row, start_col, end_row, end_col, palette_from, show_formulas);
  return wire::write_viewport_binary(data, 0, palette_from);
}

std::vector<std::uint8_t> render_sheet_viewports(StorageEngine& engine, SheetId sheet) {
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> rendered;
  for (const auto& [key, v] : registered_viewports_for_sheet(engine.viewports(), sheet)) {
    if (key.size() > wire::kMaxViewportKeyBytes || rendered.size() >= wire::kMaxBatchEntries) continue;
    rendered.emplace_back(key, encode_viewport_binary(engine, sheet, v.start_row, v.start_col, v.end_row, v.end_col, 0,
                                                      false));
  }
  std::vector<wire::ViewportDelta> deltas;
  deltas.reserve(rendered.size());
  for (const auto& [key, bytes] : rendered) deltas.push_back({key, bytes});
  return wire::encode_viewport_deltas(deltas);
}

}  // namespace vek::engine

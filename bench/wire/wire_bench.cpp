// The viewport wire formats: the buffer of a 100 x 30 viewport of formatted
// cells, and the change payloads (and their batch) of a one-cell edit seen
// by ten registered viewports.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "vek/wire/change_payload.hpp"
#include "vek/wire/delta_batch.hpp"
#include "vek/wire/style_palette.hpp"
#include "vek/wire/viewport_buffer.hpp"

namespace {

using namespace vek::wire;
using vek::types::CellValue;

// A viewport of rows x cols cells: numbers with their display texts, words
// repeated across the sheet, booleans, a few errors, data bars in one
// column, a dozen formats, merges and edges.
ViewportCellData formatted_viewport(std::uint32_t rows, std::uint32_t cols) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> amount(-1e6, 1e6);
  const char* words[] = {"North", "South", "Widget A", "Widget B", "Q3 total", "pending", "Zürich", "n/a"};
  ViewportCellData d;
  d.first_row = 1000;
  d.first_col = 3;
  d.row_count = rows;
  d.col_count = cols;
  d.cells.reserve(std::size_t{rows} * cols);
  for (std::uint32_t r = 0; r < rows; ++r) {
    for (std::uint32_t c = 0; c < cols; ++c) {
      ViewportCellEntry e;
      e.row = d.first_row + r;
      e.col = d.first_col + c;
      CellValue v;
      switch (c % 5) {
        case 0:
        case 1: {
          v = CellValue::number(amount(rng));
          char text[32];
          std::snprintf(text, sizeof text, "%.2f", v.as_number());
          e.text = text;
          break;
        }
        case 2:
          v = CellValue::from_text(words[rng() % std::size(words)]);
          e.text = std::string(v.text());
          break;
        case 3:
          v = CellValue::boolean(rng() % 2 == 0);
          e.text = v.as_boolean() ? "TRUE" : "FALSE";
          break;
        default:
          v = rng() % 10 == 0 ? CellValue::error(vek::types::CellErrorKind::Div0) : CellValue::number(r * c);
          e.text = v.is_error() ? "#DIV/0!" : std::to_string(r * c);
          e.data_bar = ViewportDataBar{0.4, 0, vek::types::RgbaColor{0x63, 0xBE, 0x7B, 0xFF}, std::nullopt, true,
                                       false, true, false};
          break;
      }
      e.value = viewport_value(v);
      e.flags = viewport_kind_flags(v);
      e.side_text = viewport_side_text(v);
      e.palette_index = static_cast<std::uint16_t>(c % 12);
      d.cells.push_back(std::move(e));
    }
  }
  for (int i = 0; i < 12; ++i) {
    vek::document::CellFormat f;
    f.font_family = "Calibri";
    f.font_size = vek::document::FontSize{11000};
    f.font_color = "#000000";
    f.number_format = i % 2 ? "#,##0.00" : "General";
    f.bold = i % 3 == 0;
    f.background_color = i % 4 == 0 ? "#FFFF00" : "#FFFFFF";
    f.horizontal_align = vek::document::HorizontalAlign::Right;
    d.palette.push_back(f);
  }
  d.merges = {ViewportMerge{1000, 3, 1000, 5}, ViewportMerge{1010, 4, 1012, 4}};
  for (std::uint32_t r = 0; r <= rows; ++r) d.row_edges.push_back(20.0 * (d.first_row + r));
  for (std::uint32_t c = 0; c <= cols; ++c) d.col_edges.push_back(72.0 * (d.first_col + c));
  for (std::uint32_t r = 0; r < rows; ++r) d.rows.push_back(ViewportAxisEntry{d.first_row + r, 20.0f, false});
  for (std::uint32_t c = 0; c < cols; ++c) d.columns.push_back(ViewportAxisEntry{d.first_col + c, 72.0f, false});
  return d;
}

void BM_WriteViewportBuffer(benchmark::State& state) {
  const ViewportCellData d = formatted_viewport(100, 30);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto out = write_viewport_binary(d, 0, 0);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * d.cells.size()));
}
BENCHMARK(BM_WriteViewportBuffer)->Unit(benchmark::kMicrosecond);

// What one edit costs on the wire: the palette entry it added, encoded once,
// one change payload per registered viewport of the sheet, and their batch.
void BM_OneCellEditTenViewports(benchmark::State& state) {
  const std::string sheet(32, 'a');
  ChangeSet changes;
  changes.cells.push_back(ChangedCell{sheet, vek::types::GridPosition{120, 7}, CellValue::number(1234.5), "1,234.50",
                                      std::uint16_t{12}, 0x8});
  vek::document::CellFormat added;
  added.font_family = "Calibri";
  added.number_format = "#,##0.00";
  added.bold = true;
  std::vector<std::string> keys;
  std::vector<ViewportBounds> bounds;
  for (std::uint32_t i = 0; i < 10; ++i) {
    keys.push_back("viewport-" + std::to_string(i));
    bounds.push_back(ViewportBounds{i * 50, 0, i * 50 + 99, 29});
  }
  ColourOverrideMap overrides;
  overrides[vek::types::GridPosition{120, 7}] = 0xFF0000FFULL;
  std::vector<std::vector<std::uint8_t>> payloads(10);
  std::vector<ViewportDelta> deltas(10);
  for (auto _ : state) {
    const auto palette = encode_style_palette(std::span(&added, 1), 12);
    for (std::size_t i = 0; i < 10; ++i) {
      payloads[i] = encode_viewport_change_payload(changes, sheet, bounds[i], PaletteDelta{palette, 12}, &overrides);
      deltas[i] = ViewportDelta{keys[i], payloads[i]};
    }
    const auto batch = encode_viewport_deltas(deltas);
    benchmark::DoNotOptimize(batch.data());
  }
}
BENCHMARK(BM_OneCellEditTenViewports)->Unit(benchmark::kMicrosecond);

void BM_StylePaletteIntern(benchmark::State& state) {
  const ViewportCellData d = formatted_viewport(1, 12);
  StylePalette palette;
  for (const auto& f : d.palette) palette.intern(f);
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(palette.intern(d.palette[i++ % d.palette.size()]));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StylePaletteIntern);

}  // namespace

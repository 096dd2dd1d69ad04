#pragma once
// The full render of a rectangle of a sheet: every cell with its value,
// texts, palette index and conditional-format bar or icon, the palette
// entries the reader lacks, the merged areas, the sizes and hidden state of
// the rectangle's rows and columns; and the batch of every registered
// viewport of a sheet rendered so.
#include <cstdint>
#include <vector>

#include "vek/engine/storage_engine.hpp"
#include "vek/wire/viewport_buffer.hpp"

namespace vek::engine {

using ViewportRangeData = wire::ViewportCellData;

// Sizes of a sheet without a layout index, in pixels.
inline constexpr float kPlainRowSize = 20;
inline constexpr float kPlainColSize = 72;
// A rectangle is cut to at most this many positions (rows go first) and to
// the wire's 65535 rows and columns.
inline constexpr std::uint64_t kMaxRenderedPositions = std::uint64_t{1} << 17;

// Rows [start_row, end_row) by columns [start_col, end_col); palette entries
// from `palette_from` on. Interns the cells' formats into the sheet's palette.
ViewportRangeData build_viewport_range_data(StorageEngine& engine, SheetId sheet, std::uint32_t start_row,
                                            std::uint32_t start_col, std::uint32_t end_row, std::uint32_t end_col,
                                            std::uint16_t palette_from, bool show_formulas);

// The viewport buffer of the rectangle.
std::vector<std::uint8_t> encode_viewport_binary(StorageEngine& engine, SheetId sheet, std::uint32_t start_row,
                                                 std::uint32_t start_col, std::uint32_t end_row,
                                                 std::uint32_t end_col, std::uint16_t palette_from,
                                                 bool show_formulas);

// The batch of the sheet's registered viewports, each rendered whole
// without show-formulas; 00 00 without one.
std::vector<std::uint8_t> render_sheet_viewports(StorageEngine& engine, SheetId sheet);

}  // namespace vek::engine

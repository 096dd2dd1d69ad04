#pragma once
// The viewport buffer: the binary snapshot of one rectangle of a sheet that
// the host's grid views read. Little-endian, unpadded; sections in order:
// header (36 bytes), cell records (32 bytes each, row-major), string bytes,
// merges (16), rows (12), columns (12), palette, data bars (24), icons (8),
// row edges and column edges (f64 each, to the end of the buffer).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vek/document/cell_format.hpp"
#include "vek/wire/viewport_cell.hpp"

namespace vek::wire {

inline constexpr std::size_t kViewportHeaderBytes = 36;
inline constexpr std::size_t kViewportRecordBytes = 32;
inline constexpr std::size_t kMergeEntryBytes = 16;
inline constexpr std::size_t kAxisEntryBytes = 12;
inline constexpr std::size_t kDataBarEntryBytes = 24;
inline constexpr std::size_t kIconEntryBytes = 8;

// Header byte offsets.
namespace viewport_header {
inline constexpr std::size_t kFirstRow = 0;
inline constexpr std::size_t kFirstCol = 4;
inline constexpr std::size_t kRecordCount = 8;
inline constexpr std::size_t kPaletteBytes = 12;
inline constexpr std::size_t kStringBytes = 16;
inline constexpr std::size_t kRowCount = 20;
inline constexpr std::size_t kColCount = 22;
inline constexpr std::size_t kMergeCount = 24;
inline constexpr std::size_t kRowEntryCount = 26;
inline constexpr std::size_t kColEntryCount = 28;
inline constexpr std::size_t kFlags = 30;
inline constexpr std::size_t kDataBarCount = 32;
inline constexpr std::size_t kIconCount = 34;
}  // namespace viewport_header

// Cell record byte offsets.
namespace viewport_record {
inline constexpr std::size_t kValue = 0;
inline constexpr std::size_t kTextOffset = 8;
inline constexpr std::size_t kSideTextOffset = 12;
inline constexpr std::size_t kColourOverride = 16;
inline constexpr std::size_t kFlags = 24;
inline constexpr std::size_t kPaletteIndex = 26;
inline constexpr std::size_t kTextLength = 28;
inline constexpr std::size_t kSideTextLength = 30;
}  // namespace viewport_record

// Header flags: every buffer carries kBufferFlag; the strip that a moved
// rectangle newly exposes also kStripFlag.
inline constexpr std::uint8_t kStripFlag = 0x01;
inline constexpr std::uint8_t kBufferFlag = 0x20;

// Rectangles, and the merge, data-bar and icon sections, hold at most this
// many rows, columns or entries: their counts are 16-bit.
inline constexpr std::uint32_t kMaxViewportSpan = 65535;
inline constexpr std::size_t kMaxSectionEntries = 65535;

struct ViewportCellEntry {
  std::optional<std::string> text;       // display text, or the formula text
  std::optional<std::string> side_text;  // error code text or image JSON
  std::optional<ViewportDataBar> data_bar;
  std::optional<ViewportIcon> icon;
  double value = no_number();
  std::uint32_t row = 0;  // not written
  std::uint32_t col = 0;  // not written
  std::uint64_t colour_override = 0;
  std::uint16_t palette_index = 0;
  std::uint16_t flags = 0;
};

struct ViewportAxisEntry {
  std::uint32_t index = 0;
  float size = 0;  // pixels; 0 when hidden
  bool hidden = false;
  friend bool operator==(const ViewportAxisEntry&, const ViewportAxisEntry&) = default;
};

struct ViewportMerge {
  std::uint32_t start_row = 0;
  std::uint32_t start_col = 0;
  std::uint32_t end_row = 0;
  std::uint32_t end_col = 0;
  friend bool operator==(const ViewportMerge&, const ViewportMerge&) = default;
};

struct ViewportCellData {
  std::vector<ViewportCellEntry> cells;  // row-major, row_count × col_count
  std::vector<document::CellFormat> palette;  // the sheet palette from the first index on
  std::vector<ViewportMerge> merges;
  std::vector<ViewportAxisEntry> rows;
  std::vector<ViewportAxisEntry> columns;
  std::vector<double> row_edges;  // row_count + 1 pixel offsets, or none
  std::vector<double> col_edges;  // col_count + 1 pixel offsets, or none
  std::uint32_t row_count = 0;
  std::uint32_t col_count = 0;
  std::uint32_t first_row = 0;
  std::uint32_t first_col = 0;
};

// Writes the buffer; the header flags are `flags` | kBufferFlag. Equal texts
// are stored once; a text over 65535 bytes is cut at a character boundary.
// Only the first 65535 merges, data bars and icons (in record order) are
// sent. The rectangle must be at most 65535 rows by 65535 columns with one
// entry per cell, and each edge list empty or one longer than its count
// (broken invariants panic).
std::vector<std::uint8_t> write_viewport_binary(const ViewportCellData& data, std::uint8_t flags,
                                                std::uint16_t first_palette_index);

}  // namespace vek::wire

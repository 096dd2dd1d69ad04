#pragma once
// Fixtures of the wire tests: a little-endian byte builder for expected
// bytes, and the small rectangle of six cells used by the buffer and mask
// tests.
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vek/types/cell_value.hpp"
#include "vek/wire/viewport_buffer.hpp"

namespace vek::wire::fixtures {

// Expected bytes, field by field.
struct Le {
  std::vector<std::uint8_t> bytes;
  Le& u8(std::uint64_t x) { return put(x, 1); }
  Le& u16(std::uint64_t x) { return put(x, 2); }
  Le& u32(std::uint64_t x) { return put(x, 4); }
  Le& u64(std::uint64_t x) { return put(x, 8); }
  Le& f32(float x) { return u32(std::bit_cast<std::uint32_t>(x)); }
  Le& f64(double x) { return u64(std::bit_cast<std::uint64_t>(x)); }
  Le& text(std::string_view s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  Le& raw(const std::vector<std::uint8_t>& b) {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
  }
  Le& put(std::uint64_t x, int n) {
    for (int i = 0; i < n; ++i) bytes.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
    return *this;
  }
};

inline constexpr std::uint64_t kNaNBits = 0x7FF8000000000000ULL;
inline constexpr std::string_view kImageJson =
    R"({"source":"i.png","altText":"logo","sizing":"fit","height":20,"width":null})";

inline types::CellValue image_value() {
  types::CellImage image;
  image.source = types::SharedText("i.png");
  image.alt_text = types::SharedText("logo");
  image.height = 20;
  return types::CellValue::image(std::move(image));
}

inline ViewportCellEntry entry(std::uint32_t row, std::uint32_t col, const types::CellValue& value,
                               std::optional<std::string> text, std::uint16_t palette_index = 0) {
  ViewportCellEntry e;
  e.row = row;
  e.col = col;
  e.value = viewport_value(value);
  e.flags = viewport_kind_flags(value);
  e.text = std::move(text);
  e.side_text = viewport_side_text(value);
  e.palette_index = palette_index;
  return e;
}

// Rows 4 and 5 (row 5 hidden), columns 2 to 4:
//   (4,2) 1.5 "1.5"  (4,3) "ab" + data bar   (4,4) TRUE + icon
//   (5,2) #N/A       (5,3) image "logo"      (5,4) "ab" with a formula
// one merge (4,2)-(4,3), palette [default, bold], row and column edges.
inline ViewportCellData small_rectangle() {
  ViewportCellData d;
  d.first_row = 4;
  d.first_col = 2;
  d.row_count = 2;
  d.col_count = 3;
  d.cells.push_back(entry(4, 2, types::CellValue::number(1.5), "1.5", 1));
  d.cells.push_back(entry(4, 3, types::CellValue::from_text("ab"), "ab"));
  d.cells.back().data_bar = ViewportDataBar{0.5, 0.0, types::RgbaColor{0x63, 0x8E, 0xC6, 0xFF}, std::nullopt,
                                            /*gradient=*/true, false, /*show_value=*/true, false};
  d.cells.push_back(entry(4, 4, types::CellValue::boolean(true), "TRUE"));
  d.cells.back().icon = ViewportIcon{ViewportIconSet::ThreeTrafficLights1, 2, /*show_value=*/false};
  d.cells.push_back(entry(5, 2, types::CellValue::error(types::CellErrorKind::Na), "#N/A"));
  d.cells.push_back(entry(5, 3, image_value(), "logo"));
  d.cells.push_back(entry(5, 4, types::CellValue::from_text("ab"), "ab"));
  d.cells.back().flags |= cell_flag::kFormula;
  document::CellFormat bold;
  bold.bold = true;
  d.palette = {document::CellFormat{}, bold};
  d.merges = {ViewportMerge{4, 2, 4, 3}};
  d.rows = {ViewportAxisEntry{4, 20.0f, false}, ViewportAxisEntry{5, 0.0f, true}};
  d.columns = {ViewportAxisEntry{2, 72.0f, false}, ViewportAxisEntry{3, 100.0f, false},
               ViewportAxisEntry{4, 72.0f, false}};
  d.row_edges = {80.0, 100.0, 100.0};
  d.col_edges = {144.0, 216.0, 316.0, 388.0};
  return d;
}

}  // namespace vek::wire::fixtures

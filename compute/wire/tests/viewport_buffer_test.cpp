#include "vek/wire/viewport_buffer.hpp"

#include <gtest/gtest.h>

#include "vek/types/panic.hpp"
#include "vek/wire/testing/wire_reader.hpp"
#include "wire_fixtures.hpp"

namespace vek::wire {
namespace {

using fixtures::kImageJson;
using fixtures::kNaNBits;
using fixtures::Le;

// The small rectangle's buffer, every field spelled out. `palette` is the
// encoded palette section the caller's first index selects.
std::vector<std::uint8_t> expected_small_rectangle(std::uint8_t header_flags, const Le& palette) {
  const std::uint64_t json = kImageJson.size();
  Le b;
  // Header.
  b.u32(4).u32(2).u32(6).u32(palette.bytes.size()).u32(17 + json);
  b.u16(2).u16(3).u16(1).u16(2).u16(3).u8(header_flags).u8(0).u16(1).u16(1);
  // Records: value, text offset, side offset, colour word, flags, palette index, lengths.
  b.u64(0x3FF8000000000000ULL).u32(0).u32(0xFFFFFFFF).u64(0).u16(0x001).u16(1).u16(3).u16(0);   // 1.5
  b.u64(kNaNBits).u32(3).u32(0xFFFFFFFF).u64(0).u16(0x402).u16(0).u16(2).u16(0);                // "ab", bar
  b.u64(0x3FF0000000000000ULL).u32(5).u32(0xFFFFFFFF).u64(0).u16(0x403).u16(0).u16(4).u16(0);   // TRUE, icon
  b.u64(kNaNBits).u32(9).u32(9).u64(0).u16(0x004).u16(0).u16(4).u16(4);                         // #N/A twice
  b.u64(kNaNBits).u32(13).u32(17).u64(0).u16(0x805).u16(0).u16(4).u16(json);                    // image
  b.u64(kNaNBits).u32(3).u32(0xFFFFFFFF).u64(0).u16(0x00A).u16(0).u16(2).u16(0);                // "ab" again
  // String bytes: each text once.
  b.text("1.5abTRUE#N/Alogo").text(kImageJson);
  // Merge, rows (row 5 hidden), columns.
  b.u32(4).u32(2).u32(4).u32(3);
  b.u32(4).f32(20).u32(0).u32(5).f32(0).u32(1);
  b.u32(2).f32(72).u32(0).u32(3).f32(100).u32(0).u32(4).f32(72).u32(0);
  b.raw(palette.bytes);
  // Data bar of record 1: fill, colour, gradient + show value, axis, no negative colour.
  b.u32(1).f32(0.5f).u32(0x638EC6FF).u32(0x5).f32(0).u32(0);
  // Icon of record 2: 3TrafficLights1, index 2, icon only.
  b.u32(2).u8(3).u8(2).u8(1).u8(0);
  for (double e : {80.0, 100.0, 100.0, 144.0, 216.0, 316.0, 388.0}) b.f64(e);
  return b.bytes;
}

TEST(WriteViewportBinary, SmallRectangleByteForByte) {
  const ViewportCellData d = fixtures::small_rectangle();
  // Whole rectangle: flag 0x20, palette from index 0 ([default, bold]).
  Le whole_palette;
  whole_palette.u16(0).u16(2).u32(0).u32(0x0).u32(0x8).u8(1);
  EXPECT_EQ(write_viewport_binary(d, 0, 0), expected_small_rectangle(0x20, whole_palette));

  // A strip: flag 0x21, palette from index 1 ([bold]).
  ViewportCellData strip = d;
  strip.palette.erase(strip.palette.begin());
  Le strip_palette;
  strip_palette.u16(1).u16(1).u32(0).u32(0x8).u8(1);
  EXPECT_EQ(write_viewport_binary(strip, kStripFlag, 1), expected_small_rectangle(0x21, strip_palette));
}

TEST(WriteViewportBinary, ReaderAgreesWithTheCellsWritten) {
  const ViewportCellData d = fixtures::small_rectangle();
  auto v = testing::read_viewport_buffer(write_viewport_binary(d, 0, 0));
  ASSERT_TRUE(v) << v.error();
  ASSERT_EQ(v->records.size(), d.cells.size());
  for (std::size_t i = 0; i < d.cells.size(); ++i) {
    const ViewportCellEntry& c = d.cells[i];
    const testing::DecodedRecord& r = v->records[i];
    EXPECT_EQ(r.text, c.text) << i;
    EXPECT_EQ(r.side_text, c.side_text) << i;
    EXPECT_EQ(r.value_bits, std::bit_cast<std::uint64_t>(c.value)) << i;
    EXPECT_EQ(r.palette_index, c.palette_index) << i;
    EXPECT_EQ(r.flags & ~cell_flag::kDataBarOrIcon, c.flags) << i;
    EXPECT_EQ((r.flags & cell_flag::kDataBarOrIcon) != 0, c.data_bar || c.icon) << i;
  }
  EXPECT_EQ(v->merges, d.merges);
  EXPECT_EQ(v->rows, d.rows);
  EXPECT_EQ(v->columns, d.columns);
  EXPECT_EQ(v->palette.entries, d.palette);
  EXPECT_EQ(v->row_edges, d.row_edges);
  EXPECT_EQ(v->col_edges, d.col_edges);
}

// A text over 65535 bytes is stored up to the last character boundary not
// above 65535, and a second cell with the same text shares that copy.
TEST(WriteViewportBinary, LongTextsCutBeforeAMultiByteCharacter) {
  struct Case {
    std::string text;
    std::size_t kept;
  };
  const std::string a65533(65533, 'a');
  const Case cases[] = {
      {a65533 + "ab", 65535},                     // ASCII: exactly the limit, whole
      {a65533 + "a\xC3\xA9", 65534},               // é: byte 65535 is its second byte
      {a65533 + "\xE2\x82\xAC", 65533},            // €: bytes 65533 to 65535
      {a65533 + "ab\xF0\x9F\x98\x80", 65535},      // 😀 starts right after the limit
      {std::string(65532, 'a') + "\xF0\x9F\x98\x80", 65532},
  };
  for (const Case& c : cases) {
    ViewportCellData d;
    d.row_count = 1;
    d.col_count = 2;
    d.cells.push_back(fixtures::entry(0, 0, types::CellValue::from_text(c.text), c.text));
    d.cells.push_back(fixtures::entry(0, 1, types::CellValue::from_text(c.text), c.text));
    auto v = testing::read_viewport_buffer(write_viewport_binary(d, 0, 0));
    ASSERT_TRUE(v) << v.error();
    EXPECT_EQ(v->strings.size(), c.kept);
    EXPECT_EQ(v->records[0].text, c.text.substr(0, c.kept));
    EXPECT_EQ(v->records[1].text_offset, v->records[0].text_offset);
    EXPECT_EQ(v->records[1].text_length, c.kept);
  }
}

TEST(WriteViewportBinary, RectangleWithoutRowsKeepsColumnsAndTheirEdges) {
  ViewportCellData d;
  d.first_row = 7;
  d.col_count = 2;
  d.columns = {ViewportAxisEntry{0, 72.0f, false}, ViewportAxisEntry{1, 72.0f, false}};
  d.col_edges = {0.0, 72.0, 144.0};
  const auto bytes = write_viewport_binary(d, 0, 0);
  EXPECT_EQ(bytes.size(), 36u + 2 * 12 + 8 + 3 * 8);
  auto v = testing::read_viewport_buffer(bytes);
  ASSERT_TRUE(v) << v.error();
  EXPECT_TRUE(v->records.empty());
  EXPECT_TRUE(v->rows.empty());
  EXPECT_TRUE(v->row_edges.empty());
  EXPECT_EQ(v->col_edges, d.col_edges);
}

// Sections whose count is 16-bit keep their first 65535 entries, so the
// header and the sections always agree.
TEST(WriteViewportBinary, LongSectionsKeepTheirFirstEntries) {
  ViewportCellData d;
  d.row_count = 2;
  d.col_count = 32768;  // 65536 cells, each with a data bar and an icon
  d.cells.resize(65536);
  for (ViewportCellEntry& c : d.cells) {
    c.data_bar = ViewportDataBar{};
    c.icon = ViewportIcon{};
  }
  d.merges.assign(70000, ViewportMerge{1, 1, 1, 2});
  auto v = testing::read_viewport_buffer(write_viewport_binary(d, 0, 0));
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ(v->merges.size(), 65535u);
  ASSERT_EQ(v->data_bars.size(), 65535u);
  ASSERT_EQ(v->icons.size(), 65535u);
  EXPECT_EQ(v->data_bars.back().ordinal, 65534u);
  EXPECT_EQ(v->icons.back().ordinal, 65534u);
}

TEST(WriteViewportBinary, RefusesRectanglesItCannotDescribe) {
  ViewportCellData tall;
  tall.row_count = 65536;
  tall.col_count = 0;
  EXPECT_THROW(write_viewport_binary(tall, 0, 0), vek::Panic);

  ViewportCellData short_of_cells = fixtures::small_rectangle();
  short_of_cells.cells.pop_back();
  EXPECT_THROW(write_viewport_binary(short_of_cells, 0, 0), vek::Panic);

  ViewportCellData bad_edges = fixtures::small_rectangle();
  bad_edges.row_edges.pop_back();
  EXPECT_THROW(write_viewport_binary(bad_edges, 0, 0), vek::Panic);
}

TEST(ViewportIconSet, WireIndexesOfTheNames) {
  EXPECT_EQ(cf::kCfIconSetKindNames.size(), 22u);
  struct Case {
    const char* name;
    std::optional<std::uint8_t> index;
  };
  const Case cases[] = {{"3Arrows", 0},  {"3TrafficLights1", 3}, {"3Stars", 8},          {"4Arrows", 10},
                        {"5Boxes", 19},  {"NoIcons", 20},        {"Custom", 21},          {"3arrows", std::nullopt},
                        {"", std::nullopt}};
  for (const Case& c : cases) {
    const auto set = types::from_name<ViewportIconSet>(c.name);
    EXPECT_EQ(set ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(*set)) : std::nullopt, c.index) << c.name;
    if (set) {
      EXPECT_EQ(types::name_of(*set), c.name);
    }
  }
}

}  // namespace
}  // namespace vek::wire

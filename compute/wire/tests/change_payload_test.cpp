#include "vek/wire/change_payload.hpp"

#include <gtest/gtest.h>

#include "vek/wire/style_palette.hpp"
#include "vek/wire/testing/wire_reader.hpp"
#include "wire_fixtures.hpp"

namespace vek::wire {
namespace {

using fixtures::kNaNBits;
using fixtures::Le;
using types::CellValue;

constexpr std::string_view kSheet = "ab12";

ChangedCell changed(std::string_view sheet, std::optional<types::GridPosition> at, CellValue value,
                    std::optional<std::string> text, std::optional<std::uint16_t> palette = std::nullopt,
                    std::uint16_t flags = 0) {
  return ChangedCell{std::string(sheet), at, std::move(value), std::move(text), palette, flags};
}

TEST(EncodeViewportChangePayload, FixtureByteForByte) {
  ChangeSet changes;
  changes.cells.push_back(changed(kSheet, types::GridPosition{2, 3}, CellValue::number(7), "7", 4, cell_flag::kFormula));
  changes.cells.push_back(changed("other", types::GridPosition{2, 3}, CellValue::number(1), "1"));
  changes.cells.push_back(changed(kSheet, types::GridPosition{5, 1}, CellValue::number(1), "1"));  // below the bounds
  changes.cells.push_back(changed(kSheet, std::nullopt, CellValue::number(1), "1"));                // no position
  changes.cells.push_back(changed(kSheet, types::GridPosition{4, 2}, CellValue::error(types::CellErrorKind::Div0),
                                  "#DIV/0!"));
  changes.projected.push_back(ProjectedGroup{
      std::string(kSheet),
      true,
      {ProjectedCell{CellValue::single_row_array({CellValue::number(1), CellValue::number(2)}), 3, 3},
       ProjectedCell{CellValue::number(9), kUnsetCoordinate, 2},
       ProjectedCell{CellValue::from_text("x"), 4, 4}}});  // on the end row and the end column
  changes.further_changes.push_back({"a", "b", "c"});

  document::CellFormat bold;
  bold.bold = true;
  const std::vector<std::uint8_t> palette = encode_style_palette(std::span(&bold, 1), 4);
  ColourOverrideMap overrides;
  overrides[types::GridPosition{2, 3}] = 0x00000000FF0000FFULL;  // red colour-scale fill, no font colour

  const auto bytes = encode_viewport_change_payload(changes, kSheet, ViewportBounds{1, 1, 4, 4},
                                                    PaletteDelta{palette, 4}, &overrides);
  Le want;
  want.u32(2).u32(21).u16(4).u8(0x7).u8(0).u32(0).text(kSheet);
  // value, row, column, text offset, side offset, colour word, flags, palette index, lengths
  want.u64(0x401C000000000000ULL).u32(2).u32(3).u32(0).u32(0xFFFFFFFF).u64(0x00000000FF0000FFULL);
  want.u16(0x009).u16(4).u16(1).u16(0);
  want.u64(kNaNBits).u32(4).u32(2).u32(1).u32(8).u64(0).u16(0x004).u16(0).u16(7).u16(7);
  want.text("7#DIV/0!#DIV/0!{...}x");
  want.u32(2);
  want.u64(kNaNBits).u32(3).u32(3).u32(15).u32(0xFFFFFFFF).u64(0).u16(0x109).u16(0).u16(5).u16(0);
  want.u64(kNaNBits).u32(4).u32(4).u32(20).u32(0xFFFFFFFF).u64(0).u16(0x10A).u16(0).u16(1).u16(0);
  want.u16(4).u32(palette.size()).raw(palette);
  EXPECT_EQ(bytes, want.bytes);

  auto decoded = testing::read_change_payload(bytes);
  ASSERT_TRUE(decoded) << decoded.error();
  ASSERT_TRUE(decoded->palette.has_value());
  EXPECT_EQ(decoded->palette->entries, std::vector<document::CellFormat>{bold});
}

TEST(EncodeViewportChangePayload, BoundsIncludeBothEnds) {
  ChangeSet changes;
  const types::GridPosition sent[] = {{1, 1}, {4, 4}, {4, 1}, {1, 4}, {2, 3}};
  const types::GridPosition left_out[] = {{0, 1}, {5, 1}, {1, 0}, {1, 5}, {5, 5}};
  for (const auto& at : sent) changes.cells.push_back(changed(kSheet, at, CellValue::number(1), "in"));
  for (const auto& at : left_out) changes.cells.push_back(changed(kSheet, at, CellValue::number(0), "out"));
  auto p = testing::read_change_payload(
      encode_viewport_change_payload(changes, kSheet, ViewportBounds{1, 1, 4, 4}, std::nullopt, nullptr));
  ASSERT_TRUE(p) << p.error();
  ASSERT_EQ(p->records.size(), std::size(sent));
  for (std::size_t i = 0; i < std::size(sent); ++i) {
    EXPECT_EQ(p->records[i].row, sent[i].row);
    EXPECT_EQ(p->records[i].col, sent[i].col);
    EXPECT_EQ(p->records[i].text, "in");
  }
}

TEST(EncodeViewportChangePayload, KindsFlagsAndTextsOfEachValue) {
  struct Case {
    const char* name;
    CellValue value;
    std::optional<std::string> display;
    std::uint16_t flags;                     // changed record
    std::optional<std::string> side;
    std::optional<std::string> projected_text;
    std::uint16_t projected_flags;           // group flag clear
  };
  types::CellArray array = types::CellArray({CellValue::number(1)}, 1);
  const Case cases[] = {
      {"number", CellValue::number(2.5), "2.5", 0x001, std::nullopt, "2.5", 0x101},
      {"text", CellValue::from_text("hi"), "hi", 0x002, std::nullopt, "hi", 0x102},
      {"boolean", CellValue::boolean(false), "FALSE", 0x003, std::nullopt, "FALSE", 0x103},
      {"checkbox", CellValue::control({types::CellControlType::Checkbox, true, true}), std::nullopt, 0x003,
       std::nullopt, "\xE2\x98\x91 TRUE", 0x103},
      {"error", CellValue::error(types::CellErrorKind::Circ), "#REF!", 0x004, "#REF!", "#REF!", 0x104},
      {"empty", CellValue::null(), std::nullopt, 0x000, std::nullopt, std::nullopt, 0x100},
      {"array", CellValue::from_array(array), std::nullopt, 0x001, std::nullopt, "{...}", 0x101},
      {"image", fixtures::image_value(), "logo", 0x805, std::string(fixtures::kImageJson), "logo", 0x905},
  };
  for (const Case& c : cases) {
    ChangeSet changes;
    changes.cells.push_back(changed(kSheet, types::GridPosition{0, 0}, c.value, c.display));
    changes.projected.push_back(ProjectedGroup{std::string(kSheet), false, {ProjectedCell{c.value, 1, 1}}});
    auto p = testing::read_change_payload(
        encode_viewport_change_payload(changes, kSheet, ViewportBounds{0, 0, 1, 1}, std::nullopt, nullptr));
    ASSERT_TRUE(p) << c.name << ": " << p.error();
    ASSERT_EQ(p->records.size(), 1u) << c.name;
    ASSERT_EQ(p->projected.size(), 1u) << c.name;
    const auto& r = p->records[0];
    EXPECT_EQ(r.flags, c.flags) << c.name;
    EXPECT_EQ(r.value_bits, std::bit_cast<std::uint64_t>(viewport_value(c.value))) << c.name;
    EXPECT_EQ(r.text, c.display) << c.name;
    EXPECT_EQ(r.side_text, c.side) << c.name;
    EXPECT_EQ(r.palette_index, 0) << c.name;
    EXPECT_EQ(r.colour_override, 0u) << c.name;
    EXPECT_EQ(p->projected[0].flags, c.projected_flags) << c.name;
    EXPECT_EQ(p->projected[0].text, c.projected_text) << c.name;
    EXPECT_EQ(p->projected[0].side_text, c.side) << c.name;
  }
}

TEST(EncodeViewportChangePayload, NothingForTheViewportLeavesHeaderKeyAndPalette) {
  ChangeSet changes;
  changes.cells.push_back(changed("other", types::GridPosition{0, 0}, CellValue::number(1), "1"));
  const std::vector<std::uint8_t> palette = encode_style_palette({}, 12);
  EXPECT_EQ(encode_viewport_change_payload(changes, kSheet, ViewportBounds{0, 0, 9, 9}, PaletteDelta{palette, 12},
                                           nullptr),
            Le{}.u32(0).u32(0).u16(4).u8(0x4).u8(0).u32(0).text(kSheet).u16(12).u32(8).raw(palette).bytes);
  EXPECT_EQ(encode_viewport_change_payload(changes, kSheet, ViewportBounds{0, 0, 9, 9}, std::nullopt, nullptr).size(),
            16u + 4);
}

TEST(EncodeViewportChangePayload, EqualTextsAreCopiedAndLongTextsCut) {
  const std::string long_text = std::string(65534, 'z') + "\xC3\xA9";
  ChangeSet changes;
  changes.cells.push_back(changed(kSheet, types::GridPosition{0, 0}, CellValue::from_text("same"), "same"));
  changes.cells.push_back(changed(kSheet, types::GridPosition{0, 1}, CellValue::from_text("same"), "same"));
  changes.cells.push_back(changed(kSheet, types::GridPosition{0, 2}, CellValue::from_text(long_text), long_text));
  auto p = testing::read_change_payload(
      encode_viewport_change_payload(changes, kSheet, ViewportBounds{0, 0, 0, 2}, std::nullopt, nullptr));
  ASSERT_TRUE(p) << p.error();
  EXPECT_EQ(p->records[0].text_offset, 0u);
  EXPECT_EQ(p->records[1].text_offset, 4u);
  EXPECT_EQ(p->records[2].text, std::string(65534, 'z'));
  EXPECT_EQ(p->strings.size(), 8u + 65534);
}

}  // namespace
}  // namespace vek::wire

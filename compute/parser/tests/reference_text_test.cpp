#include "vek/parser/reference_text.hpp"

#include <gtest/gtest.h>

#include "vek/types/panic.hpp"

namespace vek::parser {
namespace {

RangeRef cells(std::uint32_t r1, std::uint32_t c1, std::uint32_t r2, std::uint32_t c2,
               AbsFlags a = {}, AbsFlags b = {}, RangeType type = RangeType::CellRange) {
  return RangeRef{CellRef::positional({}, r1, c1), CellRef::positional({}, r2, c2), a, b, type};
}

TEST(ReferenceText, ParseRangeAndCell) {
  EXPECT_EQ(parse_range_reference("A1:B2"), cells(0, 0, 1, 1));
  EXPECT_EQ(parse_range_reference("=A1:B2"), cells(0, 0, 1, 1));
  EXPECT_EQ(parse_range_reference("$A$1"), cells(0, 0, 0, 0));  // flags not carried
  EXPECT_EQ(parse_range_reference("A:C"),
            cells(0, 0, kMaxRowIndex, 2, {}, {}, RangeType::ColumnRange));
  for (const char* none : {"Data!A1", "A1+1", "Total", "", "SUM(", "(A1)"}) {
    EXPECT_EQ(parse_range_reference(none), std::nullopt) << none;
  }
  auto b3 = parse_cell_reference("$B$3");
  ASSERT_TRUE(b3);
  EXPECT_EQ(*b3, (CellRefNode{CellRef::positional({}, 2, 1), true, true}));
  EXPECT_EQ(parse_cell_reference("A1:B2"), std::nullopt);
}

TEST(ReferenceText, Sqref) {
  auto two = parse_sqref("A1 B2:C3");
  ASSERT_TRUE(two);
  EXPECT_EQ(*two, (std::vector<RangeRef>{cells(0, 0, 0, 0), cells(1, 1, 2, 2)}));
  auto spaced = parse_sqref(" A1  \xC2\xA0 B2 ");
  ASSERT_TRUE(spaced);
  EXPECT_EQ(spaced->size(), 2u);
  EXPECT_EQ(parse_sqref("A1 X"), std::nullopt);
  EXPECT_EQ(parse_sqref("   "), std::nullopt);

  EXPECT_EQ(format_sqref(std::vector<RangeRef>{cells(0, 0, 0, 0), cells(1, 1, 2, 2)}),
            "A1 B2:C3");
  EXPECT_EQ(format_sqref({}), "");
}

TEST(ReferenceText, Format) {
  EXPECT_EQ(format_cell_a1(9, 2, true, false), "C$10");
  struct Case {
    RangeRef range;
    const char* text;
  };
  const Case cases[] = {
      {cells(0, 0, 0, 0), "A1"},
      {cells(0, 0, 0, 0, {false, true}, {}), "$A1:A1"},
      {cells(0, 0, 1, 1, {true, true}, {true, true}), "$A$1:$B$2"},
      {cells(0, 0, kMaxRowIndex, 2, {false, true}, {}, RangeType::ColumnRange), "$A:C"},
      {cells(0, 0, 0, kMaxColIndex, {}, {}, RangeType::RowRange), "1:1"},
      {cells(1, 0, 4, kMaxColIndex, {true, false}, {true, false}, RangeType::RowRange), "$2:$5"},
      {RangeRef{CellRef::resolved(CellId(0, 1)), CellRef::resolved(CellId(0, 2)), {}, {},
                RangeType::CellRange},
       "#REF!:#REF!"},
      {RangeRef{CellRef::resolved(CellId(0, 1)), CellRef::positional({}, 0, 0), {}, {},
                RangeType::RowRange},
       "#REF!:#REF!"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_range_a1(c.range), c.text) << c.text;
}

TEST(ReferenceText, SplitSheetPrefix) {
  struct Case {
    const char* text;
    std::optional<std::string_view> sheet;
    std::string_view rest;
  };
  const Case cases[] = {
      {"'My Sheet'!B2:C9", "My Sheet", "B2:C9"},
      {"Data!A1", "Data", "A1"},
      {"A1", std::nullopt, "A1"},
      {"", std::nullopt, ""},
      {"'It''s'!A1", "It''s", "A1"},
      {"''!A1", "", "A1"},
      {"'Bad'X!A1", std::nullopt, "'Bad'X!A1"},
      {"'Open!A1", std::nullopt, "'Open!A1"},
      {"'End'", std::nullopt, "'End'"},
      {"!A1", "", "A1"},
      {"a!b!c", "a", "b!c"},
  };
  for (const auto& c : cases) {
    SheetPrefixSplit split = split_sheet_prefix(c.text);
    EXPECT_EQ(split.sheet, c.sheet) << c.text;
    EXPECT_EQ(split.rest, c.rest) << c.text;
  }
}

TEST(ReferenceText, ReferenceExtent) {
  struct Case {
    const char* text;
    std::size_t start;
    ReferenceExtent extent;
  };
  const Case cases[] = {
      {"A1:B2+1", 0, {true, 5}},
      {"A1:C", 0, {true, 4}},
      {"A1:#REF!", 0, {true, 8}},
      {"A1:#REF!#REF!B2:#REF!C3+1", 0, {true, 23}},
      {"A1:#REF!:B", 0, {true, 8}},
      {"A1:#REF!C:D", 0, {true, 11}},
      {"A1:#REF!2:3", 0, {true, 11}},
      {"A1_x", 0, {true, 4}},  // not a cell; a name
      {"Total.Q1", 0, {true, 8}},
      {"Sheet1.Total", 0, {true, 6}},
      {"1:3", 0, {true, 3}},
      {"$A:$C)", 0, {true, 5}},
      {"12", 0, {false, 0}},
      {"+A1", 0, {false, 0}},
      {"=SUM($B$2:C)", 5, {true, 11}},
      {"A1:", 0, {true, 2}},
      {"A1:B2C", 0, {true, 4}},
      {"#REF!A1+1", 0, {true, 7}},
      {"#REF!", 0, {true, 5}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scan_reference_extent(c.text, c.start), c.extent) << c.text;
  }
  EXPECT_EQ(scan_cell_extent("A1_x", 0), (ReferenceExtent{false, 0}));
  EXPECT_EQ(scan_ref_error_extent("#REF!#REF!:x", 0), 10u);

  // A long chain of #REF! continuations is scanned without recursion.
  std::string chain = "A1";
  for (int i = 0; i < 100000; ++i) chain += ":#REF!B1";
  EXPECT_EQ(scan_reference_extent(chain, 0), (ReferenceExtent{true, chain.size()}));
}

TEST(ReferenceText, Utf16Offsets) {
  std::string emoji = "\xF0\x9F\x98\x80";  // one four-byte character
  EXPECT_EQ(utf16_offset(emoji, 4), 2u);
  EXPECT_EQ(utf16_offset("\xC3\xA9", 2), 1u);
  EXPECT_EQ(utf16_offset("a\xE2\x82\xAC" "b", 4), 2u);
  EXPECT_EQ(utf16_offset("abc", 0), 0u);
  try {
    utf16_offset(emoji, 1);
    ADD_FAILURE() << "expected a panic";
  } catch (const Panic& p) {
    EXPECT_EQ(p.message(), "reference token scanner only emits UTF-8 boundary offsets");
  }
  EXPECT_THROW(utf16_offset("abc", 4), Panic);

  // Bytes that start no well-formed character (stray continuation bytes,
  // overlong forms, encoded surrogates) count one unit each, and an offset
  // after one of them is a boundary: text from outside is not trusted to be
  // well-formed.
  EXPECT_EQ(utf16_offset("A1\x80+B2", 3), 3u);
  EXPECT_EQ(utf16_offset("\xC0\xA0" "A1", 2), 2u);
  EXPECT_EQ(utf16_offset("\xED\xA0\x80" "x", 3), 3u);
  EXPECT_EQ(utf16_offset("\xF0\x9F\x98", 3), 3u);  // cut short
}

}  // namespace
}  // namespace vek::parser

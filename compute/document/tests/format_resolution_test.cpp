#include "vek/document/format_resolution.hpp"

#include <gtest/gtest.h>

namespace vek::document {
namespace {

CellFormat coloured(const char* colour) {
  CellFormat f;
  f.font_color = colour;
  return f;
}

TEST(DefaultCellFormat, ExactlyTheDefaultFields) {
  const CellFormat& d = default_cell_format();
  EXPECT_EQ(d.font_family, "Calibri");
  EXPECT_EQ(d.font_size, FontSize{11000});
  EXPECT_EQ(d.font_color, "#000000");
  EXPECT_EQ(d.horizontal_align, HorizontalAlign::General);
  EXPECT_EQ(d.vertical_align, VerticalAlign::Bottom);
  EXPECT_EQ(d.locked, true);
  EXPECT_FALSE(d.number_format);
  EXPECT_FALSE(d.background_color);
}

TEST(ApplyRangeFormats, GreatestIdWinsWhateverTheEntryOrder) {
  RangeFormatIndex index;
  index.entries = {{RangeFormatId{9}, 0, 0, 5, 5}, {RangeFormatId{3}, 1, 1, 2, 2}, {RangeFormatId{4}, 0, 0, 9, 9}};
  index.formats.emplace(RangeFormatId{9}, coloured("#00FF00"));
  index.formats.emplace(RangeFormatId{3}, coloured("#FF0000"));
  // Id 4 has no format: ignored.
  CellFormat base;
  base.bold = true;
  const CellFormat got = apply_range_formats(base, 1, 1, &index);
  EXPECT_EQ(got.font_color, "#00FF00");
  EXPECT_EQ(got.bold, true);
  const auto covering = range_formats_covering(index, 1, 1);
  ASSERT_EQ(covering.size(), 2u);
  EXPECT_EQ(covering[0].first, RangeFormatId{3});
  EXPECT_EQ(apply_range_formats(base, 7, 7, &index), base);
  EXPECT_EQ(apply_range_formats(base, 1, 1, nullptr), base);
}

}  // namespace
}  // namespace vek::document

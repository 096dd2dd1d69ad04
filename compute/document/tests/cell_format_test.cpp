#include "vek/document/cell_format.hpp"

#include <gtest/gtest.h>

namespace vek::document {
namespace {

CellBorderSide side(BorderStyle s, const char* color) { return CellBorderSide{s, std::string(color), std::nullopt}; }

TEST(MergeOver, LayerFieldsWinAndAbsentFieldsShowThrough) {
  CellFormat base;
  base.bold = true;
  base.font_color = "#FF0000";
  CellFormat layer;
  layer.bold = false;
  layer.italic = true;
  const CellFormat got = CellFormat::merge_over(base, layer);
  EXPECT_EQ(got.bold, false);
  EXPECT_EQ(got.italic, true);
  EXPECT_EQ(got.font_color, "#FF0000");
}

TEST(MergeOver, WrapAndShrinkAreExclusiveInTheLayer) {
  CellFormat wrap_below;
  wrap_below.wrap_text = true;
  CellFormat shrink;
  shrink.shrink_to_fit = true;
  const CellFormat got = CellFormat::merge_over(wrap_below, shrink);
  EXPECT_EQ(got.shrink_to_fit, true);
  EXPECT_EQ(got.wrap_text, false);

  CellFormat both;
  both.wrap_text = true;
  both.shrink_to_fit = true;
  const CellFormat got2 = CellFormat::merge_over(CellFormat{}, both);
  EXPECT_EQ(got2.wrap_text, true);
  EXPECT_EQ(got2.shrink_to_fit, false);
}

TEST(MergeOver, Borders) {
  CellFormat base;
  base.borders = CellBorders{};
  base.borders->top = side(BorderStyle::Thin, "#111111");
  base.borders->left = side(BorderStyle::Thick, "#222222");
  base.borders->outline = true;

  struct Case {
    const char* name;
    std::optional<CellBorders> layer;
    std::optional<CellBorders> want;
  };
  CellBorders recolour;
  recolour.top = CellBorderSide{std::nullopt, std::string("#333333"), std::nullopt};
  recolour.left = CellBorderSide{};
  recolour.diagonal_up = true;
  CellBorders recolour_want;
  recolour_want.top = side(BorderStyle::Thin, "#333333");
  recolour_want.left = CellBorderSide{};
  recolour_want.diagonal_up = true;
  recolour_want.outline = true;
  const Case cases[] = {
      {"no layer borders keeps the base", std::nullopt, base.borders},
      {"an empty record clears", CellBorders{}, CellBorders{}},
      {"side by side", recolour, recolour_want},
  };
  for (const Case& c : cases) {
    CellFormat layer;
    layer.borders = c.layer;
    EXPECT_EQ(CellFormat::merge_over(base, layer).borders, c.want) << c.name;
  }
}

TEST(CellFormatNames, ExactLookups) {
  EXPECT_EQ(vertical_align_from_name("middle"), VerticalAlign::Middle);
  EXPECT_EQ(vertical_align_from_name("center"), std::nullopt);
  EXPECT_EQ(underline_type_from_name("Single"), std::nullopt);
  EXPECT_EQ(pattern_type_from_name("gray0625"), PatternType::Gray0625);
  EXPECT_EQ(name_of(BorderStyle::SlantDashDot), "slantDashDot");
  EXPECT_EQ(name_of(HorizontalAlign::CenterContinuous), "centerContinuous");
}

}  // namespace
}  // namespace vek::document

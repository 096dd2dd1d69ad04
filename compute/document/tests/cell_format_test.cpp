#include "vek/document/cell_format.hpp"

#include <gtest/gtest.h>

namespace vek::document {
namespace {

CellBorderSide side(BorderStyle s, const char* color) { return CellBorderSide{s, std::string(color), std::nullopt}; }

TEST(MergeCellFormat, LayerFieldsWinAndAbsentFieldsShowThrough) {
  CellFormat base;
  base.bold = true;
  base.font_color = "#FF0000";
  CellFormat layer;
  layer.bold = false;
  layer.italic = true;
  const CellFormat got = merge_cell_format(base, layer);
  EXPECT_EQ(got.bold, false);
  EXPECT_EQ(got.italic, true);
  EXPECT_EQ(got.font_color, "#FF0000");
}

TEST(MergeCellFormat, WrapAndShrinkAreExclusiveInTheLayer) {
  CellFormat wrap_below;
  wrap_below.wrap_text = true;
  CellFormat shrink;
  shrink.shrink_to_fit = true;
  const CellFormat got = merge_cell_format(wrap_below, shrink);
  EXPECT_EQ(got.shrink_to_fit, true);
  EXPECT_EQ(got.wrap_text, false);

  CellFormat both;
  both.wrap_text = true;
  both.shrink_to_fit = true;
  const CellFormat got2 = merge_cell_format(CellFormat{}, both);
  EXPECT_EQ(got2.wrap_text, true);
  EXPECT_EQ(got2.shrink_to_fit, false);
}

TEST(MergeCellFormat, WrapAndShrinkCases) {
  struct Case {
    const char* name;
    std::optional<bool> base_wrap, base_shrink, overlay_wrap, overlay_shrink;
    std::optional<bool> want_wrap, want_shrink;
  };
  const std::optional<bool> none;
  const Case cases[] = {
      {"overlay shrink over base wrap", true, none, none, true, false, true},
      {"overlay wrap over base shrink", none, true, true, none, true, false},
      {"overlay wrap off leaves the base's shrink", none, true, false, none, false, true},
      {"both on in the base alone: wrap wins", true, true, none, none, true, false},
  };
  for (const Case& c : cases) {
    CellFormat base, overlay;
    base.wrap_text = c.base_wrap;
    base.shrink_to_fit = c.base_shrink;
    overlay.wrap_text = c.overlay_wrap;
    overlay.shrink_to_fit = c.overlay_shrink;
    const CellFormat got = merge_cell_format(base, overlay);
    EXPECT_EQ(got.wrap_text, c.want_wrap) << c.name;
    EXPECT_EQ(got.shrink_to_fit, c.want_shrink) << c.name;
  }
}

TEST(MergeCellFormat, GradientTakenWhole) {
  CellFormat base, overlay;
  base.gradient_fill = GradientFillFormat{"linear", 90.0, std::nullopt, {{0, "#000000"}, {0.5, "#777777"}, {1, "#FFFFFF"}}};
  overlay.gradient_fill = GradientFillFormat{"path", std::nullopt, std::nullopt, {{0, "#FF0000"}}};
  EXPECT_EQ(merge_cell_format(base, overlay).gradient_fill, overlay.gradient_fill);
  EXPECT_EQ(merge_cell_format(base, CellFormat{}).gradient_fill, base.gradient_fill);
}

TEST(MergeCellFormat, BorderSides) {
  const CellBorderSide red_thin{BorderStyle::Thin, std::string("#FF0000"), 0.25};
  const CellBorderSide blue{std::nullopt, std::string("#0000FF"), std::nullopt};
  EXPECT_EQ(merge_border_side(red_thin, std::nullopt), red_thin);
  EXPECT_EQ(merge_border_side(std::nullopt, std::nullopt), std::nullopt);
  EXPECT_EQ(merge_border_side(red_thin, CellBorderSide{}), CellBorderSide{}) << "an empty overlay side clears";
  EXPECT_EQ(merge_border_side(red_thin, blue), (CellBorderSide{BorderStyle::Thin, std::string("#0000FF"), 0.25}));
  EXPECT_EQ(merge_border_side(std::nullopt, blue), blue);

  CellFormat base, overlay;
  base.borders = CellBorders{};
  base.borders->top = red_thin;
  overlay.borders = CellBorders{};
  overlay.borders->bottom = blue;
  const CellFormat got = merge_cell_format(base, overlay);
  EXPECT_EQ(got.borders->top, red_thin) << "the base's top stays";
  EXPECT_EQ(got.borders->bottom, blue);
}

TEST(CellBordersJson, UnknownKeysAreSkipped) {
  auto f = cell_format_from_json(R"({"borders":{"topp":{"style":"thick"},"bottom":{"style":"thin"}}})");
  ASSERT_TRUE(f) << f.error().message();
  ASSERT_TRUE(f->borders);
  EXPECT_EQ(f->borders->top, std::nullopt);
  EXPECT_EQ(f->borders->bottom, (CellBorderSide{BorderStyle::Thin, std::nullopt, std::nullopt}));
}

TEST(MergeCellFormat, Borders) {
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
    EXPECT_EQ(merge_cell_format(base, layer).borders, c.want) << c.name;
  }
}

TEST(CellFormatNames, ExactLookups) {
  EXPECT_EQ(types::from_name<VerticalAlign>("middle"), VerticalAlign::Middle);
  EXPECT_EQ(types::from_name<VerticalAlign>("center"), std::nullopt);
  EXPECT_EQ(types::from_name<UnderlineType>("Single"), std::nullopt);
  EXPECT_EQ(types::from_name<PatternType>("gray0625"), PatternType::Gray0625);
  EXPECT_EQ(types::name_of(BorderStyle::SlantDashDot), "slantDashDot");
  EXPECT_EQ(types::name_of(HorizontalAlign::CenterContinuous), "centerContinuous");
}

}  // namespace
}  // namespace vek::document

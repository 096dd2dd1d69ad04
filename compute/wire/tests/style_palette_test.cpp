#include "vek/wire/style_palette.hpp"

#include <gtest/gtest.h>

#include "vek/wire/testing/wire_reader.hpp"
#include "wire_fixtures.hpp"

namespace vek::wire {
namespace {

using document::CellFormat;
using fixtures::Le;

CellFormat with_font(const char* family) {
  CellFormat f;
  f.font_family = family;
  return f;
}

TEST(StylePaletteIntern, EqualFormatsShareAnIndexOnlyWhenEveryPropertyIsEqual) {
  StylePalette palette;
  CellFormat a = with_font("Calibri");
  EXPECT_EQ(palette.intern(a), 0);
  EXPECT_EQ(palette.intern(CellFormat{}), 1);
  EXPECT_EQ(palette.intern(a), 0);
  EXPECT_EQ(palette.size(), 2u);

  // A tint is not on the wire but tells formats apart.
  CellFormat tinted = a;
  tinted.font_color_tint = 0.25;
  EXPECT_EQ(palette.intern(tinted), 2);
  EXPECT_EQ(encode_style_palette(std::span(&a, 1), 0), encode_style_palette(std::span(&tinted, 1), 0));

  // Equal by value: a tint of -0 is the tint 0.
  CellFormat zero = a;
  zero.font_color_tint = 0.0;
  CellFormat minus_zero = a;
  minus_zero.font_color_tint = -0.0;
  EXPECT_EQ(palette.intern(zero), palette.intern(minus_zero));
}

TEST(StylePaletteIntern, FullPaletteRefusesNewFormatsOnly) {
  StylePalette palette;
  for (std::uint32_t i = 0; i < StylePalette::kMaxEntries; ++i) {
    CellFormat f;
    f.indent = i;
    ASSERT_EQ(palette.intern(f), i);
  }
  CellFormat next;
  next.indent = 65535;
  EXPECT_EQ(palette.intern(next), std::nullopt);
  CellFormat known;
  known.indent = 40000;
  EXPECT_EQ(palette.intern(known), 40000);
  EXPECT_EQ(palette.size(), StylePalette::kMaxEntries);
}

TEST(EncodeStylePalette, SmallFixturesByteForByte) {
  // No entries: first index, count 0, empty table.
  EXPECT_EQ(encode_style_palette({}, 7), (Le{}.u16(7).u16(0).u32(0).bytes));

  // No property: the mask 00 00 00 00 alone.
  const CellFormat none;
  EXPECT_EQ(encode_style_palette(std::span(&none, 1), 0), (Le{}.u16(0).u16(1).u32(0).u32(0).bytes));

  // Names for enumerations; one copy of a repeated text.
  CellFormat aligned = with_font("Arial");
  aligned.vertical_align = document::VerticalAlign::Middle;
  aligned.horizontal_align = document::HorizontalAlign::General;
  CellFormat sized = with_font("Arial");
  sized.font_size = document::FontSize{11000};
  const std::vector<CellFormat> two = {aligned, sized};
  EXPECT_EQ(encode_style_palette(two, 3), (Le{}
                                               .u16(3)
                                               .u16(2)
                                               .u32(5 + 7 + 6)
                                               // Entry 0: font family, horizontal, vertical.
                                               .u32((1u << 0) | (1u << 14) | (1u << 15))
                                               .u32(0).u16(5)    // "Arial"
                                               .u32(5).u16(7)    // "general"
                                               .u32(12).u16(6)   // "middle"
                                               // Entry 1: font family (shared), size.
                                               .u32((1u << 0) | (1u << 1))
                                               .u32(0).u16(5)
                                               .u32(11000)
                                               .text("Arialgeneralmiddle")
                                               .bytes));

  // A border side with only a colour: bits 2 and the colour reference.
  CellFormat bordered;
  bordered.borders.emplace().left = document::CellBorderSide{std::nullopt, "#FF0000", std::nullopt};
  EXPECT_EQ(encode_style_palette(std::span(&bordered, 1), 0),
            (Le{}.u16(0).u16(1).u32(7).u32(1u << 26).u16(1u << 3).u8(2).u32(0).u16(7).text("#FF0000").bytes));
}

CellFormat everything() {
  CellFormat f;
  f.font_family = "Calibri";
  f.font_size = document::FontSize{10500};
  f.font_color = "#112233";
  f.bold = true;
  f.italic = false;
  f.underline_type = document::UnderlineType::DoubleAccounting;
  f.strikethrough = true;
  f.superscript = false;
  f.subscript = true;
  f.font_outline = false;
  f.font_shadow = true;
  f.font_theme = "minor";
  f.font_charset = 204;
  f.font_family_type = 2;
  f.horizontal_align = document::HorizontalAlign::CenterContinuous;
  f.vertical_align = document::VerticalAlign::Distributed;
  f.wrap_text = true;
  f.indent = 3;
  f.text_rotation = -45;
  f.shrink_to_fit = false;
  f.reading_order = "rtl";
  f.number_format = "0.00%";
  f.background_color = "#FFFF00";
  f.pattern_type = document::PatternType::Gray0625;
  f.pattern_foreground_color = "#000000";
  f.gradient_fill = document::GradientFillFormat{"path", 90.0, document::GradientCenter{0.5, 0.25},
                                                 {{0.0, "#FFFFFF"}, {1.0, "#112233"}}};
  document::CellBorders b;
  b.top = document::CellBorderSide{document::BorderStyle::Thin, "#000000", std::nullopt};
  b.diagonal = document::CellBorderSide{document::BorderStyle::SlantDashDot, std::nullopt, std::nullopt};
  b.diagonal_up = true;
  b.diagonal_down = false;
  b.horizontal = document::CellBorderSide{};
  b.outline = true;
  f.borders = b;
  f.locked = false;
  f.hidden = true;
  return f;
}

TEST(EncodeStylePalette, ReaderGivesBackEveryEncodedProperty) {
  CellFormat all = everything();
  const std::vector<CellFormat> entries = {all, CellFormat{}, with_font("Calibri")};
  auto decoded = testing::read_style_palette(encode_style_palette(entries, 9));
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded->first_index, 9);
  EXPECT_EQ(decoded->entries, entries);

  // The properties the encoding leaves out do not come back.
  CellFormat unsent = all;
  unsent.font_color_tint = 0.5;
  unsent.background_color_tint = -0.5;
  unsent.pattern_foreground_color_tint = 0.1;
  unsent.auto_indent = true;
  unsent.quote_prefix = true;
  unsent.borders->top->color_tint = 0.2;
  decoded = testing::read_style_palette(encode_style_palette(std::span(&unsent, 1), 0));
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded->entries.front(), all);
}

TEST(EncodeStylePalette, LongTextsCutAtACharacterBoundary) {
  const std::string family = std::string(65534, 'f') + "\xC3\xA9";  // é across the limit
  CellFormat f = with_font(family.c_str());
  auto decoded = testing::read_style_palette(encode_style_palette(std::span(&f, 1), 0));
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded->string_table_bytes, 65534u);
  EXPECT_EQ(decoded->entries.front().font_family, std::string(65534, 'f'));
}

TEST(EncodeStylePalette, GradientKeepsAtMostItsCountOfStops) {
  CellFormat f;
  f.gradient_fill = document::GradientFillFormat{"linear", std::nullopt, std::nullopt, {}};
  for (int i = 0; i < 65537; ++i) f.gradient_fill->stops.push_back({i / 65537.0, "#000000"});
  auto decoded = testing::read_style_palette(encode_style_palette(std::span(&f, 1), 0));
  ASSERT_TRUE(decoded) << decoded.error();
  ASSERT_EQ(decoded->entries.front().gradient_fill->stops.size(), 65535u);
  EXPECT_EQ(decoded->entries.front().gradient_fill->stops.back().position, 65534 / 65537.0);
}

}  // namespace
}  // namespace vek::wire

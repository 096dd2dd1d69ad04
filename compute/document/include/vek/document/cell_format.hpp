#pragma once
// The cell format record: 34 optional fields (font, alignment, number
// format, fill, borders, protection). Every layer of format resolution is
// one; an absent field lets the layer below show through.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vek/json/record.hpp"
#include "vek/types/enum_names.hpp"

namespace vek::document {

enum class UnderlineType : std::uint8_t { None, Single, Double, SingleAccounting, DoubleAccounting };
enum class HorizontalAlign : std::uint8_t { General, Left, Center, Right, Fill, Justify, CenterContinuous, Distributed };
enum class VerticalAlign : std::uint8_t { Top, Middle, Bottom, Justify, Distributed };
enum class PatternType : std::uint8_t {
  None,
  Solid,
  MediumGray,
  DarkGray,
  LightGray,
  DarkHorizontal,
  DarkVertical,
  DarkDown,
  DarkUp,
  DarkGrid,
  DarkTrellis,
  LightHorizontal,
  LightVertical,
  LightDown,
  LightUp,
  LightGrid,
  LightTrellis,
  Gray125,
  Gray0625,
};
enum class BorderStyle : std::uint8_t {
  None,
  Thin,
  Medium,
  Dashed,
  Dotted,
  Thick,
  Double,
  Hair,
  MediumDashed,
  DashDot,
  MediumDashDot,
  DashDotDot,
  MediumDashDotDot,
  SlantDashDot,
};

// The stored names of each enumeration, in declaration order.
inline constexpr std::array<std::string_view, 5> kUnderlineTypeNames = {"none", "single", "double",
                                                                        "singleAccounting", "doubleAccounting"};
inline constexpr std::array<std::string_view, 8> kHorizontalAlignNames = {
    "general", "left", "center", "right", "fill", "justify", "centerContinuous", "distributed"};
inline constexpr std::array<std::string_view, 5> kVerticalAlignNames = {"top", "middle", "bottom", "justify",
                                                                        "distributed"};
inline constexpr std::array<std::string_view, 19> kPatternTypeNames = {
    "none",           "solid",           "mediumGray",    "darkGray",  "lightGray",
    "darkHorizontal", "darkVertical",    "darkDown",      "darkUp",    "darkGrid",
    "darkTrellis",    "lightHorizontal", "lightVertical", "lightDown", "lightUp",
    "lightGrid",      "lightTrellis",    "gray125",       "gray0625"};
inline constexpr std::array<std::string_view, 14> kBorderStyleNames = {
    "none",    "thin",          "medium",     "dashed",           "dotted",      "thick",  "double",
    "hair",    "mediumDashed",  "dashDot",    "mediumDashDot",    "dashDotDot",  "mediumDashDotDot",
    "slantDashDot"};

constexpr const auto& enum_names(UnderlineType) { return kUnderlineTypeNames; }
constexpr const auto& enum_names(HorizontalAlign) { return kHorizontalAlignNames; }
constexpr const auto& enum_names(VerticalAlign) { return kVerticalAlignNames; }
constexpr const auto& enum_names(PatternType) { return kPatternTypeNames; }
constexpr const auto& enum_names(BorderStyle) { return kBorderStyleNames; }

struct CellBorderSide {
  std::optional<BorderStyle> style;
  std::optional<std::string> color;
  std::optional<double> color_tint;

  bool empty() const { return !style && !color && !color_tint; }
  friend bool operator==(const CellBorderSide&, const CellBorderSide&) = default;
};

struct CellBorders {
  std::optional<CellBorderSide> top;
  std::optional<CellBorderSide> right;
  std::optional<CellBorderSide> bottom;
  std::optional<CellBorderSide> left;
  std::optional<CellBorderSide> diagonal;
  std::optional<bool> diagonal_up;
  std::optional<bool> diagonal_down;
  std::optional<CellBorderSide> vertical;
  std::optional<CellBorderSide> horizontal;
  std::optional<bool> outline;

  // No side and no flag.
  bool empty() const;
  friend bool operator==(const CellBorders&, const CellBorders&) = default;
};

struct GradientCenter {
  double left = 0;
  double top = 0;
  friend bool operator==(const GradientCenter&, const GradientCenter&) = default;
};

struct GradientStopFormat {
  double position = 0;
  std::string color;
  friend bool operator==(const GradientStopFormat&, const GradientStopFormat&) = default;
};

struct GradientFillFormat {
  std::string gradient_type;
  std::optional<double> degree;
  std::optional<GradientCenter> center;
  std::vector<GradientStopFormat> stops;
  friend bool operator==(const GradientFillFormat&, const GradientFillFormat&) = default;
};

// A font size in thousandths of a point (11 pt is 11000). Its JSON form is
// points: a value below 1000 is taken as points, rounded and clamped.
struct FontSize {
  std::uint32_t thousandths = 0;
  friend auto operator<=>(const FontSize&, const FontSize&) = default;
};

struct CellFormat {
  std::optional<std::string> font_family;
  std::optional<FontSize> font_size;
  std::optional<std::string> font_color;
  std::optional<double> font_color_tint;
  std::optional<bool> bold;
  std::optional<bool> italic;
  std::optional<UnderlineType> underline_type;
  std::optional<bool> strikethrough;
  std::optional<bool> superscript;
  std::optional<bool> subscript;
  std::optional<bool> font_outline;
  std::optional<bool> font_shadow;
  std::optional<std::string> font_theme;
  std::optional<std::uint32_t> font_charset;
  std::optional<std::uint32_t> font_family_type;
  std::optional<HorizontalAlign> horizontal_align;
  std::optional<VerticalAlign> vertical_align;
  std::optional<bool> wrap_text;
  std::optional<std::uint32_t> indent;
  std::optional<std::int32_t> text_rotation;
  std::optional<bool> shrink_to_fit;
  std::optional<std::string> reading_order;
  std::optional<bool> auto_indent;
  std::optional<std::string> number_format;
  std::optional<std::string> background_color;
  std::optional<double> background_color_tint;
  std::optional<PatternType> pattern_type;
  std::optional<std::string> pattern_foreground_color;
  std::optional<double> pattern_foreground_color_tint;
  std::optional<GradientFillFormat> gradient_fill;
  std::optional<CellBorders> borders;
  std::optional<bool> locked;
  std::optional<bool> hidden;
  std::optional<bool> quote_prefix;

  // Every field absent.
  bool empty() const;

  friend bool operator==(const CellFormat&, const CellFormat&) = default;
};

VEK_JSON_DECLARE(UnderlineType);
VEK_JSON_DECLARE(HorizontalAlign);
VEK_JSON_DECLARE(VerticalAlign);
VEK_JSON_DECLARE(PatternType);
VEK_JSON_DECLARE(BorderStyle);
VEK_JSON_DECLARE(FontSize);
VEK_JSON_DECLARE(CellBorderSide);
VEK_JSON_DECLARE(CellBorders);
VEK_JSON_DECLARE(GradientCenter);
VEK_JSON_DECLARE(GradientStopFormat);
VEK_JSON_DECLARE(GradientFillFormat);
VEK_JSON_DECLARE(CellFormat);

// The JSON text of a format (present fields only) and its reader.
std::string cell_format_to_json(const CellFormat& format);
std::expected<CellFormat, json::JsonError> cell_format_from_json(std::string_view text);

// Makes wrap-text and shrink-to-fit exclusive: wrap on turns shrink off,
// otherwise shrink on turns wrap off.
void make_wrap_shrink_exclusive(CellFormat& format);

// One format layer over another: the overlay (wrap and shrink made exclusive
// first) sets every field it has, the base shows through elsewhere; a gradient
// is taken whole; borders merge side by side (an overlay record with nothing
// set clears them); a result with wrap and shrink both on keeps wrap only.
CellFormat merge_cell_format(const CellFormat& base, const CellFormat& overlay);
// One border side over another: absent overlay keeps the base side, an
// overlay side with nothing set clears it, otherwise field by field.
std::optional<CellBorderSide> merge_border_side(const std::optional<CellBorderSide>& base,
                                                const std::optional<CellBorderSide>& overlay);

}  // namespace vek::document

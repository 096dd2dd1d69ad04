// JSON forms of the cell format records.
#include <cmath>
#include <limits>

#include "vek/document/cell_format.hpp"
#include "vek/json/schema.hpp"

namespace vek::document {

using namespace json::schema;

constexpr auto json_schema(json::Tag<UnderlineType>) {
  return unit_enum<UnderlineType>("UnderlineType", kUnderlineTypeNames);
}
constexpr auto json_schema(json::Tag<HorizontalAlign>) {
  return unit_enum<HorizontalAlign>("HorizontalAlign", kHorizontalAlignNames);
}
constexpr auto json_schema(json::Tag<VerticalAlign>) {
  return unit_enum<VerticalAlign>("VerticalAlign", kVerticalAlignNames);
}
constexpr auto json_schema(json::Tag<PatternType>) {
  return unit_enum<PatternType>("PatternType", kPatternTypeNames);
}
constexpr auto json_schema(json::Tag<BorderStyle>) {
  return unit_enum<BorderStyle>("BorderStyle", kBorderStyleNames);
}

constexpr auto json_schema(json::Tag<CellBorderSide>) {
  using S = CellBorderSide;
  return record<S>("CellBorderSide", field("style", &S::style, optional, omit_if_none),
                   field("color", &S::color, optional, omit_if_none),
                   field("colorTint", &S::color_tint, optional, omit_if_none));
}

constexpr auto json_schema(json::Tag<CellBorders>) {
  using B = CellBorders;
  return record<B>("CellBorders", field("top", &B::top, optional, omit_if_none),
                   field("right", &B::right, optional, omit_if_none),
                   field("bottom", &B::bottom, optional, omit_if_none),
                   field("left", &B::left, optional, omit_if_none),
                   field("diagonal", &B::diagonal, optional, omit_if_none),
                   field("diagonalUp", &B::diagonal_up, optional, omit_if_none),
                   field("diagonalDown", &B::diagonal_down, optional, omit_if_none),
                   field("vertical", &B::vertical, optional, omit_if_none),
                   field("horizontal", &B::horizontal, optional, omit_if_none),
                   field("outline", &B::outline, optional, omit_if_none));
}

constexpr auto json_schema(json::Tag<GradientCenter>) {
  return record<GradientCenter>("GradientCenter", field("left", &GradientCenter::left),
                                field("top", &GradientCenter::top));
}

constexpr auto json_schema(json::Tag<GradientStopFormat>) {
  return record<GradientStopFormat>("GradientStopFormat", field("position", &GradientStopFormat::position),
                                    field("color", &GradientStopFormat::color));
}

constexpr auto json_schema(json::Tag<GradientFillFormat>) {
  using G = GradientFillFormat;
  return record<G>("GradientFillFormat", field("gradientType", &G::gradient_type),
                   field("degree", &G::degree, optional, omit_if_none),
                   field("center", &G::center, optional, omit_if_none), field("stops", &G::stops));
}

constexpr auto json_schema(json::Tag<CellFormat>) {
  using F = CellFormat;
  return record<F>(
      "CellFormat", field("fontFamily", &F::font_family, optional, omit_if_none),
      field("fontSize", &F::font_size, optional, omit_if_none),
      field("fontColor", &F::font_color, optional, omit_if_none),
      field("fontColorTint", &F::font_color_tint, optional, omit_if_none),
      field("bold", &F::bold, optional, omit_if_none), field("italic", &F::italic, optional, omit_if_none),
      field("underlineType", &F::underline_type, optional, omit_if_none),
      field("strikethrough", &F::strikethrough, optional, omit_if_none),
      field("superscript", &F::superscript, optional, omit_if_none),
      field("subscript", &F::subscript, optional, omit_if_none),
      field("fontOutline", &F::font_outline, optional, omit_if_none),
      field("fontShadow", &F::font_shadow, optional, omit_if_none),
      field("fontTheme", &F::font_theme, optional, omit_if_none),
      field("fontCharset", &F::font_charset, optional, omit_if_none),
      field("fontFamilyType", &F::font_family_type, optional, omit_if_none),
      field("horizontalAlign", &F::horizontal_align, optional, omit_if_none),
      field("verticalAlign", &F::vertical_align, optional, omit_if_none),
      field("wrapText", &F::wrap_text, optional, omit_if_none), field("indent", &F::indent, optional, omit_if_none),
      field("textRotation", &F::text_rotation, optional, omit_if_none),
      field("shrinkToFit", &F::shrink_to_fit, optional, omit_if_none),
      field("readingOrder", &F::reading_order, optional, omit_if_none),
      field("autoIndent", &F::auto_indent, optional, omit_if_none),
      field("numberFormat", &F::number_format, optional, omit_if_none),
      field("backgroundColor", &F::background_color, optional, omit_if_none),
      field("backgroundColorTint", &F::background_color_tint, optional, omit_if_none),
      field("patternType", &F::pattern_type, optional, omit_if_none),
      field("patternForegroundColor", &F::pattern_foreground_color, optional, omit_if_none),
      field("patternForegroundColorTint", &F::pattern_foreground_color_tint, optional, omit_if_none),
      field("gradientFill", &F::gradient_fill, optional, omit_if_none),
      field("borders", &F::borders, optional, omit_if_none), field("locked", &F::locked, optional, omit_if_none),
      field("hidden", &F::hidden, optional, omit_if_none),
      field("quotePrefix", &F::quote_prefix, optional, omit_if_none));
}

VEK_JSON_DEFINE(UnderlineType)
VEK_JSON_DEFINE(HorizontalAlign)
VEK_JSON_DEFINE(VerticalAlign)
VEK_JSON_DEFINE(PatternType)
VEK_JSON_DEFINE(BorderStyle)
VEK_JSON_DEFINE(CellBorderSide)
VEK_JSON_DEFINE(CellBorders)
VEK_JSON_DEFINE(GradientCenter)
VEK_JSON_DEFINE(GradientStopFormat)
VEK_JSON_DEFINE(GradientFillFormat)
VEK_JSON_DEFINE(CellFormat)

namespace {

// Points below 1000, thousandths from 1000 on; rounded half away from zero
// and clamped to the unsigned 32-bit range.
FontSize font_size_of(double v) {
  if (v < 1000) v *= 1000;
  v = std::round(v);
  if (!(v > 0)) return FontSize{0};
  if (v >= 4294967295.0) return FontSize{std::numeric_limits<std::uint32_t>::max()};
  return FontSize{static_cast<std::uint32_t>(v)};
}

}  // namespace

void json_read(json::Reader& r, FontSize& out) { out = font_size_of(r.read_f64()); }
void json_read(const json::Value& v, json::ValueMode m, FontSize& out) {
  double d = 0;
  json::json_read(v, m, d);
  out = font_size_of(d);
}
void json_write(json::Writer& w, const FontSize& x) { w.f64(static_cast<double>(x.thousandths) / 1000.0); }
void json_write(json::ValueBuilder& w, const FontSize& x) { w.f64(static_cast<double>(x.thousandths) / 1000.0); }

std::string cell_format_to_json(const CellFormat& format) { return json::to_json(format); }

std::expected<CellFormat, json::JsonError> cell_format_from_json(std::string_view text) {
  return json::read_json<CellFormat>(text);
}

}  // namespace vek::document

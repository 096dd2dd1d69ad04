#include "fixtures.hpp"

#include "vek/json/schema.hpp"

namespace vek::json::fixtures {

using namespace vek::json::schema;

constexpr auto json_schema(Tag<ExtensionList>) {
  return record<ExtensionList>("ExtensionList", field("raw_xml", &ExtensionList::raw_xml, optional));
}

constexpr auto json_schema(Tag<DrawingLocking>) {
  using L = DrawingLocking;
  return record<L>("DrawingLocking", field("no_crop", &L::no_crop),
                   field("no_text_edit", &L::no_text_edit), field("no_grp", &L::no_grp),
                   field("no_select", &L::no_select), field("no_rot", &L::no_rot),
                   field("no_change_aspect", &L::no_change_aspect), field("no_move", &L::no_move),
                   field("no_resize", &L::no_resize), field("no_edit_points", &L::no_edit_points),
                   field("no_adjust_handles", &L::no_adjust_handles),
                   field("no_change_arrowheads", &L::no_change_arrowheads),
                   field("no_change_shape_type", &L::no_change_shape_type),
                   field("ext_lst", &L::ext_lst, optional));
}

constexpr auto json_schema(Tag<Numbers>) {
  return record<Numbers>("Numbers", field("i8", &Numbers::i8), field("u8", &Numbers::u8),
                         field("i32", &Numbers::i32), field("u32", &Numbers::u32),
                         field("i64", &Numbers::i64), field("u64", &Numbers::u64),
                         field("f64", &Numbers::f64));
}

constexpr auto json_schema(Tag<Transform2D>) {
  return record<Transform2D>("Transform2D", field("offset", &Transform2D::offset, optional),
                             field("rotation", &Transform2D::rotation, optional),
                             field("flip_h", &Transform2D::flip_h, defaulted, omit_if_false));
}

constexpr auto json_schema(Tag<Matrix>) {
  return record<Matrix>("Matrix", field("cells", &Matrix::cells));
}

constexpr auto json_schema(Tag<GradientStop>) {
  return record<GradientStop>("GradientStop", field("position", &GradientStop::position),
                              field("color", &GradientStop::color));
}

constexpr auto json_schema(Tag<Gapped>) {
  return record<Gapped>("Gapped", field("a", &Gapped::a), field("b", &Gapped::b),
                        field("c", &Gapped::c, defaulted), field("d", &Gapped::d));
}

constexpr auto json_schema(Tag<CellRef>) {
  return record<CellRef>("CellRef", field("row", &CellRef::row).alias("r"),
                         field("col", &CellRef::col))
      .deny_unknown_fields();
}

constexpr auto json_schema(Tag<Figure>) {
  return unit_enum<Figure>("Figure", "Circle", "Rect", "Shape");
}

constexpr auto json_schema(Tag<ChartDashStyle>) {
  return unit_enum<ChartDashStyle>("ChartDashStyle", "solid", "dot", "dash", "dashDot", "longDash",
                                   "longDashDot", "longDashDotDot");
}

constexpr auto json_schema(Tag<Axis>) { return unit_enum<Axis>("Axis", "x", "y"); }

constexpr auto json_schema(Tag<GrayscaleEffect>) {
  return unit_record<GrayscaleEffect>("GrayscaleEffect");
}

constexpr auto json_schema(Tag<ThemeColor>) {
  return record<ThemeColor>("ThemeColor", field("theme", &ThemeColor::theme),
                            field("tint_shade", &ThemeColor::tint_shade, optional));
}

constexpr auto json_schema(Tag<ChartColorData>) {
  return untagged_enum<ChartColorData>("ChartColorData", newtype("Literal"), fields("Theme"));
}

constexpr auto json_schema(Tag<ChartLineData>) {
  using L = ChartLineData;
  return record<L>("ChartLineData", field("color", &L::color, optional),
                   field("width", &L::width, optional),
                   field("dashStyle", &L::dash_style, optional),
                   field("transparency", &L::transparency, optional),
                   field("noFill", &L::no_fill, defaulted));
}

constexpr auto json_schema(Tag<SolidFill>) {
  return record<SolidFill>("SolidFill", field("color", &SolidFill::color),
                           field("transparency", &SolidFill::transparency, optional));
}

constexpr auto json_schema(Tag<PatternFill>) {
  return record<PatternFill>("PatternFill", field("pattern", &PatternFill::pattern),
                             field("foreground", &PatternFill::foreground, optional),
                             field("background", &PatternFill::background, optional));
}

constexpr auto json_schema(Tag<ChartFillData>) {
  return internal_enum<ChartFillData>("ChartFillData", "type", unit("none"),
                                      fields("Solid").alias("solidFill"), fields("Pattern"));
}

constexpr auto json_schema(Tag<Tint>) { return record<Tint>("Tint", field("val", &Tint::val)); }

constexpr auto json_schema(Tag<ColorTransform>) {
  return internal_enum<ColorTransform>("ColorTransform", "type", fields("Tint"), fields("Hue"),
                                       unit("Comp"));
}

constexpr auto json_schema(Tag<SrgbColor>) {
  return record<SrgbColor>("SrgbColor", field("val", &SrgbColor::val),
                           field("transforms", &SrgbColor::transforms, defaulted));
}

constexpr auto json_schema(Tag<HslColor>) {
  return record<HslColor>("HslColor", field("hue", &HslColor::hue), field("sat", &HslColor::sat),
                          field("lum", &HslColor::lum),
                          field("transforms", &HslColor::transforms, defaulted));
}

constexpr auto json_schema(Tag<DrawingColor>) {
  return internal_enum<DrawingColor>("DrawingColor", "type", fields("SrgbClr"), fields("HslClr"));
}

constexpr auto json_schema(Tag<NormalAutofit>) {
  return record<NormalAutofit>(
      "NormalAutofit", field("font_scale", &NormalAutofit::font_scale, optional),
      field("line_space_reduction", &NormalAutofit::line_space_reduction, optional));
}

constexpr auto json_schema(Tag<TextAutofit>) {
  return external_enum<TextAutofit>("TextAutofit", unit("NoAutofit"), fields("NormalAutofit"),
                                    unit("ShapeAutofit"));
}

constexpr auto json_schema(Tag<DrawingFill>) {
  return external_enum<DrawingFill>("DrawingFill", unit("NoFill"), unit("Group"),
                                    newtype("Solid"));
}

constexpr auto json_schema(Tag<CustomPropertyValue>) {
  return adjacent_enum<CustomPropertyValue>("CustomPropertyValue", "type", "value",
                                            newtype("Text"), newtype("Number"), newtype("Bool"),
                                            unit("Empty"));
}

constexpr auto json_schema(Tag<Node>) {
  return record<Node>("Node", field("children", &Node::children, defaulted));
}

constexpr auto json_schema(Tag<Setting>) {
  return record<Setting>("Setting", field("key", &Setting::key), field("value", &Setting::value),
                         field("note", &Setting::note, optional, omit_if_none),
                         field("hidden", &Setting::hidden, defaulted, omit_if_false),
                         field("tags", &Setting::tags, defaulted, omit_if_empty));
}

constexpr auto json_schema(Tag<Shape>) {
  return record<Shape>("Shape", field("fill", &Shape::fill, optional),
                       field("line", &Shape::line, optional), field("color", &Shape::color, optional),
                       field("autofit", &Shape::autofit, optional),
                       field("figure", &Shape::figure, optional),
                       field("xfrm", &Shape::xfrm, optional), field("locks", &Shape::locks, optional),
                       field("grayscale", &Shape::grayscale, optional),
                       field("custom", &Shape::custom, optional));
}

VEK_JSON_DEFINE(ExtensionList)
VEK_JSON_DEFINE(DrawingLocking)
VEK_JSON_DEFINE(Numbers)
VEK_JSON_DEFINE(Transform2D)
VEK_JSON_DEFINE(Matrix)
VEK_JSON_DEFINE(GradientStop)
VEK_JSON_DEFINE(Gapped)
VEK_JSON_DEFINE(CellRef)
VEK_JSON_DEFINE(Figure)
VEK_JSON_DEFINE(ChartDashStyle)
VEK_JSON_DEFINE(Axis)
VEK_JSON_DEFINE(GrayscaleEffect)
VEK_JSON_DEFINE(ThemeColor)
VEK_JSON_DEFINE(ChartColorData)
VEK_JSON_DEFINE(ChartLineData)
VEK_JSON_DEFINE(SolidFill)
VEK_JSON_DEFINE(PatternFill)
VEK_JSON_DEFINE(ChartFillData)
VEK_JSON_DEFINE(Tint)
VEK_JSON_DEFINE(ColorTransform)
VEK_JSON_DEFINE(SrgbColor)
VEK_JSON_DEFINE(HslColor)
VEK_JSON_DEFINE(DrawingColor)
VEK_JSON_DEFINE(NormalAutofit)
VEK_JSON_DEFINE(TextAutofit)
VEK_JSON_DEFINE(DrawingFill)
VEK_JSON_DEFINE(CustomPropertyValue)
VEK_JSON_DEFINE(Node)
VEK_JSON_DEFINE(Setting)
VEK_JSON_DEFINE(Shape)

}  // namespace vek::json::fixtures

// Record readers over trees (a parsed value handed over, and a value held
// while reading an enclosing one), and the written forms.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "fixtures.hpp"

namespace vek::json::fixtures {
namespace {

template <class T>
std::string plain(std::string_view text) {
  auto v = parse(text);
  if (!v) return "bad fixture: " + v.error().message();
  auto r = from_json_value<T>(*v);
  return r ? std::string("ok") : r.error().message();
}

template <class T>
std::string held(std::string_view text) {
  auto v = read_with(text, [](Reader& r) { return r.read_value(true); });
  if (!v) return "bad fixture: " + v.error().message();
  auto r = from_json_value<T>(*v, ValueMode::buffered);
  return r ? std::string("ok") : r.error().message();
}

TEST(RecordTree, FailureMessages) {
  const ReadCase cases[] = {
      // records
      {"array one too long", "[null,null,null,null,null,null]", plain<ChartLineData>,
       "invalid length 6, expected fewer elements in array"},
      {"held array one too long", R"([1,"x",3])", held<GradientStop>,
       "invalid length 3, expected 2 elements in sequence"},
      {"array one short", "[1]", plain<GradientStop>,
       "invalid length 1, expected struct GradientStop with 2 elements"},
      {"defaulted before required", "[1,2]", plain<Gapped>,
       "invalid length 3, expected struct Gapped with 4 elements"},
      {"defaulted tail", "[1,2,[3],4]", plain<Gapped>, "ok"},
      {"null for a record", "null", plain<GradientStop>,
       "invalid type: null, expected struct GradientStop"},
      {"text for a record", R"("abc")", plain<GradientStop>,
       "invalid type: string \"abc\", expected struct GradientStop"},
      {"missing first required", "{}", plain<DrawingLocking>, "missing field `no_crop`"},
      {"unlisted key in another case", R"({"Position":1,"position":2,"color":"x"})",
       plain<GradientStop>, "ok"},
      {"held repeated key", R"({"position":1,"position":1,"color":"x"})", held<GradientStop>,
       "duplicate field `position`"},
      {"repeated key under an alias", R"({"row":1,"r":2,"col":0})", held<CellRef>,
       "duplicate field `row`"},
      {"unknown key refused", R"({"row":1,"col":0,"x":0})", plain<CellRef>,
       "unknown field `x`, expected `row` or `col`"},
      // scalars
      {"u32 from 7.0", "7.0", plain<std::uint32_t>,
       "invalid type: floating point `7.0`, expected u32"},
      {"u32 from -1", "-1", plain<std::uint32_t>, "invalid value: integer `-1`, expected u32"},
      {"u32 from 4294967296", "4294967296", plain<std::uint32_t>,
       "invalid value: integer `4294967296`, expected u32"},
      {"i64 above range", "9223372036854775808", plain<std::int64_t>,
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"f64 from text", R"("2")", plain<double>, "invalid type: string \"2\", expected f64"},
      {"f64 from integer", "3", plain<double>, "ok"},
      {"boolean from 1", "1", plain<bool>, "invalid type: integer `1`, expected a boolean"},
      {"boolean from text", R"("true")", plain<bool>,
       "invalid type: string \"true\", expected a boolean"},
      {"list from an object", "{}", plain<std::vector<std::int32_t>>,
       "invalid type: map, expected a sequence"},
      {"list element null", "[null]", plain<std::vector<GradientStop>>,
       "invalid type: null, expected struct GradientStop"},
      {"fixed list short", "[1,2]", plain<std::array<std::int32_t, 3>>,
       "invalid length 2, expected an array of length 3"},
      {"fixed list long, held", "[1,2,3,4]", held<std::array<std::int32_t, 3>>,
       "invalid length 4, expected 3 elements in sequence"},
      {"fixed list of another type", "5", plain<std::array<std::int32_t, 3>>,
       "invalid type: integer `5`, expected an array of length 3"},
      // records without fields
      {"unit struct from an empty object", "{}", plain<GrayscaleEffect>,
       "invalid type: map, expected unit struct GrayscaleEffect"},
      {"held unit struct from an empty object", "{}", held<GrayscaleEffect>, "ok"},
      {"held unit struct from an empty array", "[]", held<GrayscaleEffect>, "ok"},
      {"held unit struct from a map", R"({"a":1})", held<GrayscaleEffect>,
       "invalid type: map, expected unit struct GrayscaleEffect"},
      {"held unit struct from a list", "[0]", held<GrayscaleEffect>,
       "invalid type: sequence, expected unit struct GrayscaleEffect"},
      // unit enumerations
      {"name object", R"({"x":null})", plain<Axis>, "ok"},
      {"name object with a value", R"({"x":1})", plain<Axis>,
       "invalid type: integer `1`, expected unit"},
      {"name object with an empty object", R"({"x":{}})", plain<Axis>,
       "invalid type: map, expected unit"},
      {"held name object with an empty object", R"({"x":{}})", held<Axis>, "ok"},
      {"empty object", "{}", plain<Axis>, "invalid value: map, expected map with a single key"},
      {"two keys", R"({"x":null,"y":null})", plain<Axis>,
       "invalid value: map, expected map with a single key"},
      {"number", "5", plain<Axis>, "invalid type: integer `5`, expected string or map"},
      {"unknown", R"("rect")", plain<Figure>,
       "unknown variant `rect`, expected one of `Circle`, `Rect`, `Shape`"},
      // externally tagged
      {"bare struct variant", R"("NormalAutofit")", plain<TextAutofit>,
       "invalid type: unit variant, expected struct variant"},
      {"struct variant of a number", R"({"NormalAutofit":5})", plain<TextAutofit>,
       "invalid type: integer `5`, expected struct variant"},
      {"struct variant short", R"({"NormalAutofit":[1]})", plain<TextAutofit>,
       "invalid length 1, expected struct variant TextAutofit::NormalAutofit with 2 elements"},
      {"bare newtype variant", R"("Solid")", plain<DrawingFill>,
       "invalid type: unit variant, expected newtype variant"},
      {"newtype variant", R"({"Solid":{"color":"FF0000"}})", plain<DrawingFill>, "ok"},
      // internally tagged
      {"union from text", R"("solid")", plain<ChartFillData>,
       "invalid type: string \"solid\", expected internally tagged enum ChartFillData"},
      {"number tag", R"({"type":1,"color":"x"})", plain<ChartFillData>,
       "invalid type: integer `1`, expected variant identifier"},
      {"held number tag", R"({"type":1,"color":"x"})", held<ChartFillData>, "ok"},
      {"held tag past the last", R"({"type":2})", held<DrawingColor>,
       "invalid value: integer `2`, expected variant index 0 <= i < 2"},
      {"held boolean tag", R"({"type":true})", held<DrawingColor>,
       "invalid type: boolean `true`, expected variant identifier"},
      {"held negative tag", R"({"type":-1})", held<DrawingColor>,
       "invalid type: integer `-1`, expected variant identifier"},
      {"no tag", R"({"color":"x"})", plain<ChartFillData>, "missing field `type`"},
      {"empty array", "[]", plain<ChartFillData>, "missing field `type`"},
      {"tag twice", R"({"type":"none","type":"none"})", held<ChartFillData>,
       "duplicate field `type`"},
      {"unit variant with elements", R"(["none",1])", plain<ChartFillData>,
       "invalid length 1, expected 0 elements in sequence"},
      {"variant array long", R"(["Solid","FF",null,1])", plain<ChartFillData>,
       "invalid length 3, expected 2 elements in sequence"},
      {"variant array short", R"(["Solid"])", plain<ChartFillData>,
       "invalid length 0, expected struct variant ChartFillData::Solid with 2 elements"},
      {"variant under another name", R"(["solidFill","x",0.5])", plain<ChartFillData>, "ok"},
      {"unknown tag", R"({"type":"gradient"})", plain<ChartFillData>,
       "unknown variant `gradient`, expected one of `none`, `Solid`, `Pattern`"},
      {"unit payload inside a variant", R"({"type":"SrgbClr","val":"A","transforms":[{"type":"Comp"}]})",
       plain<DrawingColor>, "ok"},
      // adjacently tagged
      {"adjacent", R"({"value":true,"type":"Bool"})", plain<CustomPropertyValue>, "ok"},
      {"adjacent without content", R"({"type":"Number"})", plain<CustomPropertyValue>,
       "missing field `value`"},
      {"adjacent array", R"(["Number",2.5])", plain<CustomPropertyValue>, "ok"},
      {"adjacent array long", R"(["Number",2.5,1])", plain<CustomPropertyValue>,
       "invalid length 3, expected fewer elements in array"},
      // untagged
      {"untagged number", "5", plain<ChartColorData>,
       "data did not match any variant of untagged enum ChartColorData"},
      {"untagged array form", R"(["accent1"])", plain<ChartColorData>,
       "data did not match any variant of untagged enum ChartColorData"},
      {"untagged record", R"({"theme":"accent1","other":[]})", plain<ChartColorData>, "ok"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.read(c.text), c.message) << c.what;
}

TEST(RecordTree, HeldTagMayBeAnIndex) {
  auto v = read_with(R"({"val":"00FF00","type":0})", [](Reader& r) { return r.read_value(true); });
  ASSERT_TRUE(v);
  auto c = from_json_value<DrawingColor>(*v, ValueMode::buffered);
  ASSERT_TRUE(c) << c.error().message();
  ASSERT_EQ(c->index(), 0u);
  EXPECT_EQ(std::get<0>(*c).val, "00FF00");
}

TEST(RecordWrite, FormsOfRecordsAndEnumerations) {
  struct Case {
    const char* what;
    std::string text;
    std::string want;
  };
  Setting plain_setting{"k", Value(Array{1, "x"}), std::nullopt, false, {}};
  Setting full_setting{"k", Value(), "n", true, {"a"}};
  const Case cases[] = {
      {"absent optionals are null", to_json(ExtensionList{}), R"({"raw_xml":null})"},
      {"omitted when none, false or empty", to_json(plain_setting), R"({"key":"k","value":[1,"x"]})"},
      {"written when set", to_json(full_setting),
       R"({"key":"k","value":null,"note":"n","hidden":true,"tags":["a"]})"},
      {"false flag omitted", to_json(Transform2D{std::pair{1, -2}, 90, false}),
       R"({"offset":[1,-2],"rotation":90})"},
      {"unit enumeration", to_json(ChartDashStyle::longDashDot), R"("longDashDot")"},
      {"external unit variant", to_json(TextAutofit(std::in_place_index<2>)), R"("ShapeAutofit")"},
      {"external struct variant", to_json(TextAutofit(NormalAutofit{5, std::nullopt})),
       R"({"NormalAutofit":{"font_scale":5,"line_space_reduction":null}})"},
      {"external newtype variant", to_json(DrawingFill(SolidFill{"FF0000", 0.5})),
       R"({"Solid":{"color":"FF0000","transparency":0.5}})"},
      {"internal struct variant", to_json(ChartFillData(SolidFill{ThemeColor{"accent1", -0.25}, {}})),
       R"({"type":"Solid","color":{"theme":"accent1","tint_shade":-0.25},"transparency":null})"},
      {"internal unit variant", to_json(ChartFillData(NoFill{})), R"({"type":"none"})"},
      {"adjacent newtype", to_json(CustomPropertyValue(2.0)), R"({"type":"Number","value":2.0})"},
      {"adjacent unit", to_json(CustomPropertyValue(Unit{})), R"({"type":"Empty"})"},
      {"untagged", to_json(ChartColorData("FF0000")), R"("FF0000")"},
      {"unit struct", to_json(GrayscaleEffect{}), "null"},
      {"non-finite double", to_json(ChartLineData{std::nullopt, std::nan(""), {}, {}, {}}),
       R"({"color":null,"width":null,"dashStyle":null,"transparency":null,"noFill":null})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, c.want) << c.what;
}

TEST(RecordWrite, TreeAndTextAgree) {
  Shape s;
  s.fill = ChartFillData(PatternFill{"dots", ChartColorData("000000"), std::nullopt});
  s.line = ChartLineData{ChartColorData(ThemeColor{"tx1", std::nullopt}), 0.75,
                         ChartDashStyle::dash, std::nullopt, true};
  s.color = DrawingColor(HslColor{1, 2, 3, {ColorTransform(std::in_place_index<1>, Tint{7}),
                                            ColorTransform(std::in_place_index<2>)}});
  s.autofit = TextAutofit(std::in_place_index<0>);
  s.figure = Figure::Shape;
  s.xfrm = Transform2D{std::nullopt, -5, true};
  // (a record without fields is written null, so an optional one reads back as none)
  s.custom = CustomPropertyValue(std::string("a\"b"));
  const Value tree = to_json_value(s);
  const std::string text = to_json(s);
  EXPECT_EQ(to_text(tree), text);
  ASSERT_TRUE(tree.is_object());
  EXPECT_EQ(tree.as_object().size(), 9u);
  EXPECT_EQ(tree.as_object()[0].first, "fill");

  // text -> record -> text, and tree -> record.
  auto from_text = read_json<Shape>(text);
  ASSERT_TRUE(from_text) << from_text.error().message();
  EXPECT_EQ(*from_text, s);
  EXPECT_EQ(to_json(*from_text), text);
  auto from_tree = from_json_value<Shape>(tree);
  ASSERT_TRUE(from_tree) << from_tree.error().message();
  EXPECT_EQ(*from_tree, s);
}

}  // namespace
}  // namespace vek::json::fixtures

// Record readers over text: every failure message with its place.
#include <gtest/gtest.h>

#include <string>

#include "fixtures.hpp"

namespace vek::json::fixtures {
namespace {

template <class T>
std::string read_text(std::string_view text) {
  auto r = read_json<T>(text);
  return r ? std::string("ok") : r.error().message();
}

std::string nested(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST(RecordText, FailureMessagesAndPlaces) {
  const ReadCase cases[] = {
      // records: object and array forms
      {"empty array for a one-field record", "[]", read_text<ExtensionList>,
       "invalid length 0, expected struct ExtensionList with 1 element at line 1 column 2"},
      {"one null element", "[null]", read_text<ExtensionList>, "ok"},
      {"two null elements", "[null,null]", read_text<ExtensionList>,
       "trailing characters at line 1 column 7"},
      {"comma after the last field", "[null,]", read_text<ExtensionList>,
       "trailing comma at line 1 column 7"},
      {"repeated key, both null", R"({"raw_xml":null,"raw_xml":null})", read_text<ExtensionList>,
       "duplicate field `raw_xml` at line 1 column 25"},
      {"key in another case is unlisted", R"({"Raw_xml":[1,{"a":2}]})", read_text<ExtensionList>,
       "ok"},
      {"unlisted key nested 500 deep", R"({"x":)" + nested(500) + "}", read_text<ExtensionList>,
       "ok"},
      {"malformed unlisted value", R"({"x":[1,}})", read_text<ExtensionList>,
       "expected value at line 1 column 9"},
      {"string for an optional string", R"({"raw_xml":1})", read_text<ExtensionList>,
       "invalid type: integer `1`, expected a string at line 1 column 12"},
      {"null misspelt", R"({"raw_xml":nul})", read_text<ExtensionList>,
       "expected ident at line 1 column 15"},
      {"string for a record", R"("x")", read_text<ExtensionList>,
       "invalid type: string \"x\", expected struct ExtensionList at line 1 column 3"},
      {"null for a record", "null", read_text<ExtensionList>,
       "invalid type: null, expected struct ExtensionList at line 1 column 4"},
      {"number for a record", " 12 ", read_text<ExtensionList>,
       "invalid type: integer `12`, expected struct ExtensionList at line 1 column 3"},
      {"nothing", "", read_text<ExtensionList>, "EOF while parsing a value at line 1 column 0"},
      {"text after the record", R"({"raw_xml":"a"} x)", read_text<ExtensionList>,
       "trailing characters at line 1 column 17"},
      {"first required field missing", R"({"no_crop":true})", read_text<DrawingLocking>,
       "missing field `no_text_edit` at line 1 column 16"},
      {"empty object, required fields", "{}", read_text<DrawingLocking>,
       "missing field `no_crop` at line 1 column 2"},
      {"array one short",
       "[true,true,true,true,true,true,true,true,true,true,true,true]",
       read_text<DrawingLocking>,
       "invalid length 12, expected struct DrawingLocking with 13 elements at line 1 column 61"},
      {"array complete",
       "[true,true,true,true,true,true,true,true,true,true,true,true,null]",
       read_text<DrawingLocking>, "ok"},
      {"integer for a flag", R"({"no_crop":1})", read_text<DrawingLocking>,
       "invalid type: integer `1`, expected a boolean at line 1 column 12"},
      {"defaulted before a required field", "[1,2]", read_text<Gapped>,
       "invalid length 3, expected struct Gapped with 4 elements at line 1 column 5"},
      {"defaulted tail", "[null,null,null,null]", read_text<ChartLineData>, "ok"},
      {"optional element missing", "[null,null,null]", read_text<ChartLineData>,
       "invalid length 3, expected struct ChartLineData with 5 elements at line 1 column 16"},
      {"unknown key refused", R"({"row":1,"x":2})", read_text<CellRef>,
       "unknown field `x`, expected `row` or `col` at line 1 column 12"},
      {"alias", R"({"r":1,"col":2})", read_text<CellRef>, "ok"},
      {"field under its key and its alias", R"({"row":1,"r":2,"col":0})", read_text<CellRef>,
       "duplicate field `row` at line 1 column 12"},
      {"defaulted list given null", R"({"a":1,"b":2,"c":null,"d":3})", read_text<Gapped>,
       "invalid type: null, expected a sequence at line 1 column 21"},
      {"list given an object", R"({"a":1,"b":2,"c":{},"d":3})", read_text<Gapped>,
       "invalid type: map, expected a sequence at line 1 column 17"},
      {"pair short", R"({"offset":[1]})", read_text<Transform2D>,
       "invalid length 1, expected a tuple of size 2 at line 1 column 13"},
      {"pair long", R"({"offset":[1,2,3]})", read_text<Transform2D>,
       "trailing characters at line 1 column 16"},
      {"fixed list short", R"({"cells":[1,2]})", read_text<Matrix>,
       "invalid length 2, expected an array of length 3 at line 1 column 14"},
      {"unit struct from null", "null", read_text<GrayscaleEffect>, "ok"},
      {"unit struct from an object", "{}", read_text<GrayscaleEffect>,
       "invalid type: map, expected unit struct GrayscaleEffect at line 1 column 0"},
      // scalars
      {"fraction for u32", "5.0", read_text<std::uint32_t>,
       "invalid type: floating point `5.0`, expected u32 at line 1 column 3"},
      {"exponent for i32", "5e0", read_text<std::int32_t>,
       "invalid type: floating point `5.0`, expected i32 at line 1 column 3"},
      {"minus zero for i64", "-0", read_text<std::int64_t>,
       "invalid type: floating point `-0.0`, expected i64 at line 1 column 2"},
      {"beyond u64", "18446744073709551616", read_text<std::uint64_t>,
       "invalid type: floating point `1.8446744073709552e+19`, expected u64 at line 1 column 20"},
      {"negative for u32", "-1", read_text<std::uint32_t>,
       "invalid value: integer `-1`, expected u32 at line 1 column 2"},
      {"above u32", "4294967296", read_text<std::uint32_t>,
       "invalid value: integer `4294967296`, expected u32 at line 1 column 10"},
      {"above i32", "2147483648", read_text<std::int32_t>,
       "invalid value: integer `2147483648`, expected i32 at line 1 column 10"},
      {"below i8", "-129", read_text<std::int8_t>,
       "invalid value: integer `-129`, expected i8 at line 1 column 4"},
      {"above i64", "9223372036854775808", read_text<std::int64_t>,
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 19"},
      {"leading zero", "05", read_text<std::int32_t>, "invalid number at line 1 column 2"},
      {"string for u8", R"("7")", read_text<std::uint8_t>,
       "invalid type: string \"7\", expected u8 at line 1 column 3"},
      {"integer for a boolean", "1", read_text<bool>,
       "invalid type: integer `1`, expected a boolean at line 1 column 1"},
      {"text for a boolean", R"("true")", read_text<bool>,
       "invalid type: string \"true\", expected a boolean at line 1 column 6"},
      {"list for a string", "[1]", read_text<std::string>,
       "invalid type: sequence, expected a string at line 1 column 0"},
      {"text for f64", R"("2")", read_text<double>,
       "invalid type: string \"2\", expected f64 at line 1 column 3"},
      {"escaped text in a message", R"("a\"b\n\u001b\t")", read_text<double>,
       "invalid type: string \"a\\\"b\\n\\u{1b}\\t\", expected f64 at line 1 column 16"},
      // unit enumerations
      {"unknown name", R"("rect")", read_text<Figure>,
       "unknown variant `rect`, expected one of `Circle`, `Rect`, `Shape` at line 1 column 6"},
      {"unknown name of two", R"("z")", read_text<Axis>,
       "unknown variant `z`, expected `x` or `y` at line 1 column 3"},
      {"name as a one-key object", R"({"Rect":null})", read_text<Figure>, "ok"},
      {"one-key object with a value", R"({"Rect":1})", read_text<Figure>,
       "invalid type: integer `1`, expected unit at line 1 column 9"},
      {"two variant keys", R"({"Rect":null,"Circle":null})", read_text<Figure>,
       "expected value at line 1 column 12"},
      {"empty object", "{}", read_text<Figure>, "expected value at line 1 column 2"},
      {"number key", "{1:null}", read_text<Figure>, "key must be a string at line 1 column 2"},
      {"unclosed", R"({"Rect":null)", read_text<Figure>,
       "EOF while parsing an object at line 1 column 12"},
      {"number", "5", read_text<Figure>, "expected value at line 1 column 1"},
      {"null", "null", read_text<Figure>, "expected value at line 1 column 1"},
      {"list", "[]", read_text<Figure>, "expected value at line 1 column 1"},
      // externally tagged
      {"bare struct variant", R"("NormalAutofit")", read_text<TextAutofit>,
       "invalid type: unit variant, expected struct variant at line 1 column 15"},
      {"bare newtype variant", R"("Solid")", read_text<DrawingFill>,
       "invalid type: unit variant, expected newtype variant at line 1 column 7"},
      {"struct variant short", R"({"NormalAutofit":[1]})", read_text<TextAutofit>,
       "invalid length 1, expected struct variant TextAutofit::NormalAutofit with 2 elements at "
       "line 1 column 20"},
      {"struct variant of a number", R"({"NormalAutofit":5})", read_text<TextAutofit>,
       "invalid type: integer `5`, expected struct variant TextAutofit::NormalAutofit at line 1 "
       "column 18"},
      {"field of a struct variant", R"({"NormalAutofit":{"font_scale":-1}})",
       read_text<TextAutofit>, "invalid value: integer `-1`, expected u32 at line 1 column 33"},
      {"struct variant", R"({"NormalAutofit":{"font_scale":5}})", read_text<TextAutofit>, "ok"},
      {"unknown external name", R"({"Fit":null})", read_text<TextAutofit>,
       "unknown variant `Fit`, expected one of `NoAutofit`, `NormalAutofit`, `ShapeAutofit` at "
       "line 1 column 6"},
      // internally tagged
      {"string for a tagged union", R"("x")", read_text<DrawingColor>,
       "invalid type: string \"x\", expected internally tagged enum DrawingColor at line 1 "
       "column 3"},
      {"no tag", R"({"val":"FF0000"})", read_text<DrawingColor>,
       "missing field `type` at line 1 column 16"},
      {"tag twice", R"({"type":"SrgbClr","type":"SrgbClr"})", read_text<DrawingColor>,
       "duplicate field `type` at line 1 column 24"},
      {"number tag", R"({"type":1})", read_text<DrawingColor>,
       "invalid type: integer `1`, expected variant identifier at line 1 column 9"},
      {"unknown tag", R"({"type":"Nope"})", read_text<DrawingColor>,
       "unknown variant `Nope`, expected `SrgbClr` or `HslClr` at line 1 column 14"},
      {"tag last", R"({"val":"FF0000","type":"SrgbClr"})", read_text<DrawingColor>, "ok"},
      {"empty array", "[]", read_text<DrawingColor>, "missing field `type` at line 1 column 2"},
      {"variant array short", R"(["HslClr",1,2])", read_text<DrawingColor>,
       "invalid length 2, expected struct variant DrawingColor::HslClr with 4 elements at line 1 "
       "column 14"},
      {"variant array long", R"(["SrgbClr","FF0000",[],1])", read_text<DrawingColor>,
       "invalid length 3, expected 2 elements in sequence at line 1 column 25"},
      {"field of a variant", R"({"type":"HslClr","hue":1,"sat":2,"lum":2.5})",
       read_text<DrawingColor>,
       "invalid type: floating point `2.5`, expected i32 at line 1 column 43"},
      {"missing field of a variant", R"({"type":"HslClr","hue":1,"sat":2})",
       read_text<DrawingColor>, "missing field `lum` at line 1 column 33"},
      {"repeated field of a variant", R"({"type":"SrgbClr","val":"A","val":"B"})",
       read_text<DrawingColor>, "duplicate field `val` at line 1 column 38"},
      {"nested union", R"({"type":"SrgbClr","val":"A","transforms":[{"type":"Comp"},7]})",
       read_text<DrawingColor>,
       "invalid type: integer `7`, expected internally tagged enum ColorTransform at line 1 "
       "column 61"},
      {"unit variant with elements", R"(["Comp",5])", read_text<ColorTransform>,
       "invalid length 1, expected 0 elements in sequence at line 1 column 10"},
      {"variant under another name", R"({"color":"x","type":"solidFill"})",
       read_text<ChartFillData>, "ok"},
      {"unit variant ignores other keys", R"({"type":"none","x":[1,2]})",
       read_text<ChartFillData>, "ok"},
      {"held value nested too deep", R"({"type":"none","x":)" + nested(127) + "}",
       read_text<ChartFillData>, "recursion limit exceeded at line 1 column 146"},
      // adjacently tagged
      {"adjacent", R"({"type":"Number","value":2})", read_text<CustomPropertyValue>, "ok"},
      {"adjacent content first", R"({"value":"x","type":"Text"})", read_text<CustomPropertyValue>,
       "ok"},
      {"adjacent unit", R"({"type":"Empty"})", read_text<CustomPropertyValue>, "ok"},
      {"adjacent without content", R"({"type":"Text"})", read_text<CustomPropertyValue>,
       "missing field `value` at line 1 column 15"},
      {"adjacent without tag", R"({"value":1})", read_text<CustomPropertyValue>,
       "missing field `type` at line 1 column 11"},
      {"adjacent content of another type", R"({"type":"Bool","value":1})",
       read_text<CustomPropertyValue>,
       "invalid type: integer `1`, expected a boolean at line 1 column 24"},
      {"adjacent number", "5", read_text<CustomPropertyValue>,
       "invalid type: integer `5`, expected adjacently tagged enum CustomPropertyValue at line 1 "
       "column 1"},
      {"adjacent array short", R"(["Text"])", read_text<CustomPropertyValue>,
       "invalid length 1, expected adjacently tagged enum CustomPropertyValue at line 1 column 8"},
      // untagged
      {"untagged literal", R"("FF0000")", read_text<ChartColorData>, "ok"},
      {"untagged record", R"({"theme":"accent1","tint_shade":0.5})", read_text<ChartColorData>,
       "ok"},
      {"untagged record in array form", R"(["accent1",null])", read_text<ChartColorData>,
       "data did not match any variant of untagged enum ChartColorData at line 1 column 16"},
      {"untagged number", "5", read_text<ChartColorData>,
       "data did not match any variant of untagged enum ChartColorData at line 1 column 1"},
      // nesting across records
      {"127 levels of records", nested(127), read_text<Node>, "ok"},
      {"128 levels of records", nested(128), read_text<Node>,
       "recursion limit exceeded at line 1 column 128"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.read(c.text), c.message) << c.what;
}

TEST(RecordText, ObjectAndArrayFormsGiveTheSameRecord) {
  auto a = read_json<DrawingColor>(
      R"({"transforms":[{"val":5,"type":"Tint"},["Hue",7],{"type":"Comp"}],"type":"HslClr",)"
      R"("lum":3,"sat":2,"hue":1,"extra":{"deep":[[]]}})");
  auto b = read_json<DrawingColor>(R"(["HslClr",1,2,3,[["Tint",5],{"type":"Hue","val":7},["Comp"]]])");
  ASSERT_TRUE(a) << a.error().message();
  ASSERT_TRUE(b) << b.error().message();
  EXPECT_EQ(*a, *b);
  ASSERT_EQ(a->index(), 1u);
  const HslColor& hsl = std::get<1>(*a);
  EXPECT_EQ(hsl.lum, 3);
  ASSERT_EQ(hsl.transforms.size(), 3u);
  EXPECT_EQ(hsl.transforms[1].index(), 1u);
  EXPECT_EQ(std::get<1>(hsl.transforms[1]).val, 7);

  auto locks = read_json<DrawingLocking>(
      R"({"no_change_shape_type":true,"no_crop":false,"no_text_edit":true,"no_grp":false,)"
      R"("no_select":false,"no_rot":false,"no_change_aspect":false,"no_move":false,)"
      R"("no_resize":false,"no_edit_points":false,"no_adjust_handles":false,)"
      R"("no_change_arrowheads":false})");
  ASSERT_TRUE(locks) << locks.error().message();
  EXPECT_TRUE(locks->no_change_shape_type);
  EXPECT_FALSE(locks->ext_lst.has_value());
}

TEST(RecordText, OptionalAndDefaultedFields) {
  auto absent = read_json<ExtensionList>("{}");
  auto null = read_json<ExtensionList>(R"({"raw_xml":null})");
  ASSERT_TRUE(absent && null);
  EXPECT_EQ(*absent, *null);
  EXPECT_FALSE(absent->raw_xml.has_value());

  auto gapped = read_json<Gapped>("[1,2,[3],4]");
  ASSERT_TRUE(gapped);
  EXPECT_EQ(gapped->c, std::vector<std::int32_t>{3});
  auto short_line = read_json<ChartLineData>(R"(["FF0000",1.5,"dot",0.5])");
  ASSERT_TRUE(short_line) << short_line.error().message();
  EXPECT_EQ(short_line->dash_style, ChartDashStyle::dot);
  EXPECT_FALSE(short_line->no_fill.has_value());

  // Escaped keys and names are matched after decoding.
  auto escaped = read_json<Shape>(R"({"fig\u0075re":"R\u0065ct"})");
  ASSERT_TRUE(escaped) << escaped.error().message();
  EXPECT_EQ(escaped->figure, Figure::Rect);
}

}  // namespace
}  // namespace vek::json::fixtures

namespace vek::json {
namespace {

TEST(RecordText, SmallSharedReaders) {
  auto r = read_with(R"({"skip":[1,{"a":null}],"n":null,"m":-7})", [](Reader& rd) {
    rd.begin_object();
    bool first = true;
    std::string_view key;
    std::string seen;
    while (rd.next_key(first, key)) {
      if (key == "skip") {
        json_skip_map_value(rd);
        seen += "skipped;";
      } else {
        rd.read_colon();
        std::optional<std::int64_t> v;
        if (key == "n") {
          if (auto i = json_deserialize_opt_i32(rd)) v = *i;
        } else {
          v = json_deserialize_opt_i64(rd);
        }
        seen += v ? std::to_string(*v) + ";" : "none;";
      }
    }
    rd.end_object();
    return seen;
  });
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(*r, "skipped;none;-7;");
  auto bad = read_with(R"({"k" 1})", [](Reader& rd) {
    rd.begin_object();
    bool first = true;
    std::string_view key;
    rd.next_key(first, key);
    json_skip_map_value(rd);
    return 0;
  });
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), "expected `:` at line 1 column 6");
}

}  // namespace
}  // namespace vek::json

// The JSON form of cell values, as text and as a tree.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "vek/json/cell_value_json.hpp"
#include "vek/json/reader.hpp"

namespace vek::json {
namespace {

using types::CellValue;
using types::CellErrorKind;

std::string text_of(const CellValue& v) {
  std::string out;
  Writer w(out);
  serialize(v, w);
  w.flush();
  return out;
}

CellValue image(std::optional<std::string_view> alt, types::CellImageSizing sizing,
                std::optional<std::uint32_t> height, std::optional<std::uint32_t> width) {
  types::CellImage img;
  img.source = types::SharedText("https://x/a.png");
  if (alt) img.alt_text = types::SharedText(*alt);
  img.sizing = sizing;
  img.height = height;
  img.width = width;
  return CellValue::image(std::move(img));
}

TEST(CellValueJson, FormOfEachVariant) {
  struct Case {
    const char* what;
    CellValue value;
    std::string text;
  };
  const Case cases[] = {
      {"number", CellValue::number(15), "15.0"},
      {"fraction", CellValue::number(-0.25), "-0.25"},
      {"large number", CellValue::number(1e16), "1e+16"},
      {"not finite", CellValue::number(std::numeric_limits<double>::infinity()), "null"},
      {"NaN", CellValue::number(std::nan("")), "null"},
      {"text", CellValue::from_text("a\"b\n\xC3\xA9"), "\"a\\\"b\\n\xC3\xA9\""},
      {"empty text", CellValue::from_text(""), "\"\""},
      {"boolean", CellValue::boolean(true), "true"},
      {"null", CellValue::null(), "null"},
      {"error without message", CellValue::error(CellErrorKind::Na),
       R"({"type":"error","value":"Na"})"},
      {"error with message", CellValue::error(CellErrorKind::Div0, "x / 0"),
       R"({"type":"error","value":"Div0","message":"x / 0"})"},
      {"circular reference keeps its name", CellValue::error(CellErrorKind::Circ),
       R"({"type":"error","value":"Circ"})"},
      {"empty array", CellValue::from_array(types::CellArray()), "[]"},
      {"columns without rows", CellValue::new_array({}, 3), "[]"},
      {"one by one", CellValue::new_array({CellValue::number(1)}, 1), "[[1.0]]"},
      {"two rows",
       CellValue::new_array({CellValue::number(1), CellValue::from_text("a"), CellValue::null(),
                             CellValue::boolean(false)},
                            2),
       R"([[1.0,"a"],[null,false]])"},
      {"nested array",
       CellValue::new_array({CellValue::new_array({CellValue::number(2)}, 1),
                             CellValue::error(CellErrorKind::Ref)},
                            2),
       R"([[[[2.0]],{"type":"error","value":"Ref"}]])"},
      {"checkbox", CellValue::control({types::CellControlType::Checkbox, true, false}),
       R"({"type":"control","controlType":"checkbox","checked":true,"value":false})"},
      {"bare image", image(std::nullopt, types::CellImageSizing::Fit, std::nullopt, std::nullopt),
       R"({"type":"image","source":"https://x/a.png","altText":null,"sizing":"fit",)"
       R"("height":null,"width":null})"},
      {"full image", image("logo", types::CellImageSizing::Custom, 40, 120),
       R"({"type":"image","source":"https://x/a.png","altText":"logo","sizing":"custom",)"
       R"("height":40,"width":120})"},
      {"original size", image("", types::CellImageSizing::Original, std::nullopt, 7),
       R"({"type":"image","source":"https://x/a.png","altText":"","sizing":"original",)"
       R"("height":null,"width":7})"},
      {"filled", image(std::nullopt, types::CellImageSizing::Fill, 1, std::nullopt),
       R"({"type":"image","source":"https://x/a.png","altText":null,"sizing":"fill",)"
       R"("height":1,"width":null})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_of(c.value), c.text) << c.what;
    EXPECT_EQ(to_text(to_json_value(c.value)), c.text) << c.what << " (tree)";
  }
}

TEST(CellValueJson, ErrorKindsByName) {
  const std::pair<CellErrorKind, const char*> kinds[] = {
      {CellErrorKind::Div0, "Div0"}, {CellErrorKind::Na, "Na"},
      {CellErrorKind::Name, "Name"}, {CellErrorKind::Null, "Null"},
      {CellErrorKind::Num, "Num"},   {CellErrorKind::Ref, "Ref"},
      {CellErrorKind::Value, "Value"}, {CellErrorKind::Spill, "Spill"},
      {CellErrorKind::Calc, "Calc"}, {CellErrorKind::GettingData, "GettingData"},
      {CellErrorKind::Circ, "Circ"},
  };
  for (const auto& [kind, name] : kinds) {
    const Value tree = to_json_value(CellValue::error(kind));
    ASSERT_NE(tree.find("value"), nullptr);
    EXPECT_EQ(tree.find("value")->as_string(), name);
    EXPECT_EQ(tree.as_object().size(), 2u);
  }
}

TEST(CellValueJson, ImageMembersReplaceTheirEarlierValue) {
  Object o;
  o.insert("type", Value("image"));
  insert_alt_text_member(o, "first");
  insert_sizing_member(o, types::CellImageSizing::Fill);
  insert_alt_text_member(o, std::nullopt);
  insert_sizing_member(o, types::CellImageSizing::Original);
  EXPECT_EQ(to_text(Value(o)), R"({"type":"image","altText":null,"sizing":"original"})");
}

TEST(ContentIntoCellValue, Shapes) {
  struct Case {
    const char* json;
    CellValue want;
  };
  const Case cases[] = {
      {"42", CellValue::number(42)},
      {"-0.0", CellValue::number(0)},
      {"\"#N/A\"", CellValue::from_text("#N/A")},
      {"null", CellValue::null()},
      {"[]", CellValue::from_array(types::CellArray())},
      {"[[],[]]", CellValue::from_array(types::CellArray())},
      {"[[1,2],[3]]", CellValue::array_from_rows({{CellValue::number(1), CellValue::number(2)},
                                                  {CellValue::number(3), CellValue::null()}})},
      {R"({"type":"error","value":"Div0","message":"m"})", CellValue::error(CellErrorKind::Div0, "m")},
      {R"({"type":"error","value":"DIV0"})", CellValue::error(CellErrorKind::Calc)},
      {R"({"type":"image"})", CellValue::error(CellErrorKind::Calc)},
      {R"({"message":"x"})", CellValue::error(CellErrorKind::Calc, "x")},
      {R"({"type":"control","checked":true})", CellValue::control({types::CellControlType::Checkbox, true, true})},
      {R"({"type":"control","checked":true,"value":false})",
       CellValue::control({types::CellControlType::Checkbox, true, false})},
  };
  for (const Case& c : cases) {
    auto got = content_into_cell_value(*parse(c.json));
    ASSERT_TRUE(got) << c.json << ": " << got.error();
    EXPECT_EQ(*got, c.want) << c.json;
  }
  EXPECT_EQ(content_into_cell_value(*parse("[1,2,3]")).error(),
            "invalid type: integer `1`, expected a sequence");
  EXPECT_EQ(content_into_cell_value(*parse(R"({"type":"image","source":"s","sizing":"stretch"})")).error(),
            "unknown variant `stretch`, expected one of `fit`, `fill`, `original`, `custom`");
  EXPECT_EQ(content_into_cell_value(*parse(R"({"type":"control","checked":"true"})")).error(),
            "invalid type: string \"true\", expected a boolean");
}

}  // namespace
}  // namespace vek::json

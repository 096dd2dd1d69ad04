#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "vek/cf/cf_rule.hpp"
#include "vek/cf/cf_wire.hpp"
#include "vek/json/record.hpp"

namespace vek::cf {
namespace {

std::optional<CfEvalRule> convert_text(std::string_view json) {
  auto wire = json::read_json<CFRuleWire>(json);
  EXPECT_TRUE(wire.has_value()) << json << ": " << (wire ? "" : wire.error().message());
  if (!wire) return std::nullopt;
  return convert_cf_rule(std::move(*wire));
}

constexpr std::string_view kPoint = R"({"type":"min","color":"#000000"})";

std::string data_bar_rule(std::string_view extra) {
  return std::string(R"({"ruleType":"dataBar","priority":1,"dataBar":{"minPoint":)") + std::string(kPoint) +
         R"(,"maxPoint":{"type":"max","color":"#FFFFFF"},"positiveColor":"#638EC6")" + std::string(extra) + "}}";
}

TEST(ConvertCfRule, UnusableRulesAreDropped) {
  const struct {
    const char* what;
    std::string json;
  } cases[] = {
      {"cellValue without operator", R"({"ruleType":"cellValue","priority":1,"values":[1]})"},
      {"between with one value", R"({"ruleType":"cellValue","priority":1,"operator":"between","values":[1]})"},
      {"equal with two values", R"({"ruleType":"cellValue","priority":1,"operator":"equal","values":[1,2]})"},
      {"between with a text bound", R"({"ruleType":"cellValue","priority":1,"operator":"between","values":[1,"x"]})"},
      {"expression of white space", R"({"ruleType":"expression","priority":1,"formula":"  \t"})"},
      {"expression without formula", R"({"ruleType":"formula","priority":1})"},
      {"colour scale missing", R"({"ruleType":"colorScale","priority":1})"},
      {"data bar lengths crossed", data_bar_rule(R"(,"minLength":90,"maxLength":10)")},
      {"data bar colour unreadable", data_bar_rule(R"(,"negativeColor":"#GG0000")")},
      {"icon set with too few thresholds",
       R"({"ruleType":"iconSet","priority":1,"iconSet":{"iconSetName":"3Arrows","thresholds":[{"type":"percent","value":50,"operator":"greaterThan"}]}})"},
      {"percent threshold holding text",
       R"({"ruleType":"colorScale","priority":1,"colorScale":{"minPoint":{"type":"percent","value":"abc","color":"#000"},"maxPoint":{"type":"max","color":"#fff"}}})"},
      {"number threshold holding a formula",
       R"({"ruleType":"colorScale","priority":1,"colorScale":{"minPoint":{"type":"number","value":{"kind":"formula","source":"A1"},"color":"#000"},"maxPoint":{"type":"max","color":"#fff"}}})"},
      {"colour point colour unreadable",
       R"({"ruleType":"colorScale","priority":1,"colorScale":{"minPoint":{"type":"min","color":"#12345"},"maxPoint":{"type":"max","color":"#fff"}}})"},
      {"containsText without textOperator", R"({"ruleType":"containsText","priority":1,"text":"a"})"},
      {"timePeriod without datePeriod", R"({"ruleType":"timePeriod","priority":1})"},
  };
  for (const auto& c : cases) EXPECT_FALSE(convert_text(c.json).has_value()) << c.what;
}

TEST(ConvertCfRule, DefaultsAndForms) {
  using Form = cf_kind::CellValue::Form;
  auto top = convert_text(R"({"ruleType":"top10","priority":1})");
  ASSERT_TRUE(top);
  EXPECT_EQ(std::get<cf_kind::Top10>(top->kind), (cf_kind::Top10{10, false, false}));

  auto above = convert_text(R"({"ruleType":"aboveAverage","priority":1})");
  ASSERT_TRUE(above);
  EXPECT_EQ(std::get<cf_kind::AboveAverage>(above->kind), (cf_kind::AboveAverage{0, true, false}));

  const struct {
    const char* values;
    const char* op;
    Form form;
    double low;
    double high;
    const char* text;
  } cell_cases[] = {
      {"[10,5]", "between", Form::Between, 5, 10, ""},
      {"[\"2\",true]", "notBetween", Form::NotBetween, 1, 2, ""},
      {"[\"abc\"]", "equal", Form::Text, 0, 0, "abc"},
      {"[\"3.5\"]", "equal", Form::Number, 3.5, 0, ""},
      {"[false]", "equal", Form::Number, 0, 0, ""},
      {"[null]", "equal", Form::Text, 0, 0, ""},
      {"[{\"kind\":\"formula\",\"source\":\"A1*2\"}]", "equal", Form::Text, 0, 0, "A1*2"},
  };
  for (const auto& c : cell_cases) {
    auto r = convert_text(std::string(R"({"ruleType":"cellValue","priority":1,"operator":")") + c.op +
                          R"(","values":)" + c.values + "}");
    ASSERT_TRUE(r) << c.values;
    const auto& k = std::get<cf_kind::CellValue>(r->kind);
    EXPECT_EQ(k.form, c.form) << c.values;
    EXPECT_EQ(k.low, c.low) << c.values;
    EXPECT_EQ(k.high, c.high) << c.values;
    EXPECT_EQ(k.text, c.text) << c.values;
  }

  auto blanks = convert_text(R"({"ruleType":"containsBlanks","priority":1,"blanks":false})");
  ASSERT_TRUE(blanks);
  EXPECT_FALSE(std::get<cf_kind::Blanks>(blanks->kind).blanks);
  auto not_blanks = convert_text(R"({"ruleType":"notContainsBlanks","priority":1,"blanks":true})");
  ASSERT_TRUE(not_blanks);
  EXPECT_FALSE(std::get<cf_kind::Blanks>(not_blanks->kind).blanks);

  auto text = convert_text(R"({"ruleType":"notContainsText","priority":1,"textOperator":"contains","text":"ÄbC"})");
  ASSERT_TRUE(text);
  EXPECT_EQ(std::get<cf_kind::Text>(text->kind), (cf_kind::Text{"äbc", CfTextOperator::NotContains}));

  auto expr = convert_text(R"({"ruleType":"formula","priority":3,"stopIfTrue":true,"formula":" A1>1 "})");
  ASSERT_TRUE(expr);
  EXPECT_EQ(std::get<cf_kind::Expression>(expr->kind).formula, " A1>1 ");
  EXPECT_EQ(expr->priority, 3);
  EXPECT_TRUE(expr->stop_if_true);
}

TEST(ConvertCfRule, Thresholds) {
  const struct {
    const char* what;
    CfThresholdType kind;
    std::optional<CFThresholdValue> value;
    std::optional<CfThreshold> expected;
  } cases[] = {
      {"min ignores its value", CfThresholdType::Min, CFThresholdValue(5.0), CfThreshold{CfThresholdType::Min}},
      {"percent number", CfThresholdType::Percent, CFThresholdValue(40.0),
       CfThreshold{CfThresholdType::Percent, true, 40}},
      {"percentile numeric text", CfThresholdType::Percentile, CFThresholdValue(std::string("25")),
       CfThreshold{CfThresholdType::Percentile, true, 25}},
      {"number boolean", CfThresholdType::Number, CFThresholdValue(true), CfThreshold{CfThresholdType::Number, true, 1}},
      {"number absent", CfThresholdType::Number, std::nullopt, CfThreshold{CfThresholdType::Number}},
      {"number empty drops", CfThresholdType::Number, CFThresholdValue(cf_operand::Null{}), std::nullopt},
      {"formula text not a number", CfThresholdType::Formula, CFThresholdValue(std::string("x")),
       CfThreshold{CfThresholdType::Formula}},
      {"formula formula text", CfThresholdType::Formula, CFThresholdValue(cf_operand::Formula{"=A1"}),
       CfThreshold{CfThresholdType::Formula}},
      {"formula number", CfThresholdType::Formula, CFThresholdValue(7.0),
       CfThreshold{CfThresholdType::Formula, true, 7}},
  };
  for (const auto& c : cases) EXPECT_EQ(convert_cf_value_ref(c.kind, c.value), c.expected) << c.what;
}

TEST(ConvertCfRule, DroppedRulesLeaveTheOthers) {
  auto rules = read_cf_rules_json(std::string("[") + data_bar_rule(R"(,"minLength":90,"maxLength":10)") +
                                  R"(,{"ruleType":"top10","priority":2},)" + data_bar_rule("") + "]");
  ASSERT_TRUE(rules.has_value()) << rules.error().message();
  const auto converted = convert_cf_rules(std::move(*rules));
  ASSERT_EQ(converted.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<cf_kind::Top10>(converted[0].kind));
  const auto& bar = std::get<cf_kind::DataBar>(converted[1].kind);
  EXPECT_EQ(bar.positive_color, 0xFF638EC6u);
  EXPECT_EQ(bar.min_length, 10);
  EXPECT_EQ(bar.max_length, 90);
}

TEST(CfRuleWireJson, Reading) {
  auto minimal = json::read_json<CFRuleWire>(R"({"ruleType":"formula","priority":1})");
  ASSERT_TRUE(minimal.has_value());
  EXPECT_EQ(minimal->rule_type, CfRuleType::Expression);
  EXPECT_FALSE(minimal->stop_if_true);
  EXPECT_TRUE(minimal->values.empty());
  EXPECT_TRUE(minimal->ranges.empty());

  auto styled = json::read_json<CFRuleWire>(
      R"({"ruleType":"cellValue","priority":1,"style":{"fontColor":"#abc","backgroundColor":"#80FF0000","bold":true,"borderStyle":{"thin":null}},"unknown":[1,{}],"above":false,"ranges":[{"sheet":"0000000000000000000000000000000a","start_row":1,"start_col":2,"end_row":3,"end_col":4}]})");
  ASSERT_TRUE(styled.has_value()) << styled.error().message();
  ASSERT_TRUE(styled->style);
  EXPECT_EQ(styled->style->font_color, (RgbaColor{170, 187, 204, 255}));
  EXPECT_EQ(styled->style->background_color, (RgbaColor{255, 0, 0, 128}));
  EXPECT_EQ(styled->style->border_style, CfBorderStyle::Thin);
  EXPECT_EQ(styled->above_average, false);
  ASSERT_EQ(styled->ranges.size(), 1u);
  EXPECT_EQ(styled->ranges[0].end_col, 4u);

  const struct {
    const char* json;
    const char* reason;
  } errors[] = {
      {R"({"priority":1})", "missing field `ruleType`"},
      {R"({})", "missing field `ruleType`"},
      {R"({"ruleType":"top10","priority":1,"text":"a","text":"b"})", "duplicate field `text`"},
      {R"({"ruleType":"top10","priority":1,"rank":-1})", nullptr},
      {R"({"ruleType":"top10","priority":2.5})", nullptr},
      {R"({"ruleType":"top10","priority":1,"values":null})", nullptr},
      {R"({"ruleType":null,"priority":1})", nullptr},
      {R"({"ruleType":"top10","priority":4294967296})", nullptr},
      {R"(["cellValue",1])", "invalid length 3, expected struct CFRuleWire with 23 elements"},
      {R"("cellValue")", "invalid type: string \"cellValue\", expected struct CFRuleWire"},
      {R"({"ruleType":"uniqueValues","priority":1})",
       "unknown variant `uniqueValues`, expected one of `cellValue`, `expression`, `formula`, `colorScale`, "
       "`dataBar`, `iconSet`, `top10`, `aboveAverage`, `duplicateValues`, `containsText`, `notContainsText`, "
       "`beginsWith`, `endsWith`, `containsBlanks`, `notContainsBlanks`, `containsErrors`, `notContainsErrors`, "
       "`timePeriod`"},
      {R"({"ruleType":"top10","priority":1,"style":{"fontColor":"#GG0000"}})", "invalid hex character in color string"},
      {R"({"ruleType":"top10","priority":1,"style":{"fontColor":"#"}})",
       "invalid hex color length: expected 3, 6, or 8 hex digits, got 0"},
      {R"({"ruleType":"top10","priority":1,"values":[{"kind":"number","value":"5"}]})",
       "expected numeric `value` for number kind"},
      {R"({"ruleType":"top10","priority":1,"values":[{"kind":"text"}]})", "missing field `value`"},
      {R"({"ruleType":"top10","priority":1,"values":[{"kind":"formula","value":1}]})", "missing field `source`"},
      {R"({"ruleType":"top10","priority":1,"values":[[1,2]]})",
       "invalid type: sequence, expected a CF threshold value: scalar (number/string/bool/null) or tagged object"},
  };
  for (const auto& e : errors) {
    auto r = json::read_json<CFRuleWire>(e.json);
    ASSERT_FALSE(r.has_value()) << e.json;
    if (e.reason) {
      EXPECT_EQ(r.error().reason(), e.reason) << e.json;
    }
  }

  auto nulls = json::read_json<CFRuleWire>(R"({"ruleType":"top10","priority":1,"rank":null,"operator":null,"style":null})");
  ASSERT_TRUE(nulls.has_value()) << "null reads as absent for the optional members";
  EXPECT_FALSE(nulls->rank || nulls->op || nulls->style);

  auto operands = json::read_json<CFRuleWire>(
      R"({"ruleType":"cellValue","priority":1,"values":[5,{"kind":"number","value":5},"t",true,null,{"kind":"null"},{"kind":"formula","source":"A1*2","value":"x"}]})");
  ASSERT_TRUE(operands.has_value()) << operands.error().message();
  const std::vector<CFThresholdValue> expected = {
      CFThresholdValue(5.0),         CFThresholdValue(5.0),
      CFThresholdValue(std::string("t")), CFThresholdValue(true),
      CFThresholdValue(cf_operand::Null{}), CFThresholdValue(cf_operand::Null{}),
      CFThresholdValue(cf_operand::Formula{"A1*2"})};
  EXPECT_EQ(operands->values, expected);
}

}  // namespace
}  // namespace vek::cf

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "vek/cf/cf_eval.hpp"
#include "vek/json/record.hpp"
#include "vek/types/date_serial.hpp"

namespace vek::cf {
namespace {

using std::chrono::year_month_day;
using namespace std::chrono_literals;

constexpr year_month_day kToday{2024y / 3 / 31};

CfEvalRule rule_of(std::string_view json) {
  auto wire = json::read_json<CFRuleWire>(json);
  EXPECT_TRUE(wire.has_value()) << json << ": " << (wire ? "" : wire.error().message());
  auto rule = convert_cf_rule(std::move(*wire));
  EXPECT_TRUE(rule.has_value()) << json;
  return std::move(*rule);
}

CfRangeStats stats_of(const std::vector<CellValue>& values) {
  CfRangeStats s;
  for (const auto& v : values) s.add(v);
  s.finish();
  return s;
}

CellValue num(double x) { return CellValue::number(x); }
CellValue txt(std::string_view s) { return CellValue::from_text(s); }

bool matches(std::string_view json, const std::vector<CellValue>& range, const CellValue& cell,
             bool has_record = false, year_month_day today = kToday) {
  const CfEvalRule rule = rule_of(json);
  CfCellResult acc;
  evaluate_cf_rule_for_cell(acc, cell, rule, stats_of(range), std::nullopt, today, has_record);
  return acc.style.has_value();
}

constexpr const char* kStyle = R"("style":{"bold":true})";

std::string cell_rule(std::string_view op, std::string_view values) {
  return std::string(R"({"ruleType":"cellValue","priority":1,)") + kStyle + R"(,"operator":")" + std::string(op) +
         R"(","values":)" + std::string(values) + "}";
}

TEST(EvaluateCfRule, StyleKinds) {
  const std::vector<CellValue> twos = {num(1), num(2), num(2), num(2), num(2)};
  const std::string top3 = std::string(R"({"ruleType":"top10","priority":1,"rank":3,)") + kStyle + "}";
  const std::string bottom10pct =
      std::string(R"({"ruleType":"top10","priority":1,"percent":true,"bottom":true,)") + kStyle + "}";
  const std::string dup = std::string(R"({"ruleType":"duplicateValues","priority":1,)") + kStyle + "}";
  const std::string blanks = std::string(R"({"ruleType":"containsBlanks","priority":1,)") + kStyle + "}";
  const std::string has_text = std::string(R"({"ruleType":"containsText","priority":1,"textOperator":"contains","text":"RUE",)") + kStyle + "}";
  const std::string errors = std::string(R"({"ruleType":"notContainsErrors","priority":1,)") + kStyle + "}";
  const std::string above = std::string(R"({"ruleType":"aboveAverage","priority":1,)") + kStyle + "}";
  const CellValue sum = num(0.1 + 0.2);
  const struct {
    const char* what;
    std::string rule;
    std::vector<CellValue> range;
    CellValue cell;
    bool has_record;
    bool expected;
  } cases[] = {
      {"0.1+0.2 is not greater than 0.3", cell_rule("greaterThan", "[0.3]"), {}, sum, false, false},
      {"0.1+0.2 is at least 0.3", cell_rule("greaterThanOrEqual", "[0.3]"), {}, sum, false, true},
      {"0.1+0.2 equals 0.3", cell_rule("equal", "[0.3]"), {}, sum, false, true},
      {"empty is not equal to 0", cell_rule("equal", "[0]"), {}, CellValue::null(), false, false},
      {"empty is not-equal to 0", cell_rule("notEqual", "[0]"), {}, CellValue::null(), false, true},
      {"numeric text compares as a number", cell_rule("lessThan", "[10]"), {}, txt("9.5"), false, true},
      {"text operand ignores case", cell_rule("equal", R"(["abc"])"), {}, txt("ABC"), false, true},
      {"text operand reads numbers", cell_rule("equal", R"(["x"])"), {}, num(2.5), false, false},
      {"text operand never orders", cell_rule("greaterThan", R"(["a"])"), {}, txt("b"), false, false},
      {"text operand skips booleans", cell_rule("notEqual", R"(["a"])"), {}, CellValue::boolean(true), false, false},
      {"between inclusive", cell_rule("between", "[10,5]"), {}, num(10), false, true},
      {"not between outside", cell_rule("notBetween", "[1,2]"), {}, num(3), false, true},
      {"between skips text", cell_rule("between", "[1,2]"), {}, txt("x"), false, false},
      {"top 3 takes every tied 2", top3, twos, num(2), false, true},
      {"top 3 leaves the 1", top3, twos, num(1), false, false},
      {"bottom 10 percent of one number", bottom10pct, {num(7)}, num(7), false, true},
      {"text 5 duplicates number 5", dup, {num(5), txt("5")}, num(5), false, true},
      {"number 5 duplicates text 5", dup, {num(5), txt("5")}, txt("5"), false, true},
      {"text 5e0 only as text", dup, {num(5), txt("5e0")}, txt("5e0"), false, false},
      {"texts duplicate by lower case", dup, {txt("A"), txt("a")}, txt("A"), false, true},
      {"blank text", blanks, {}, txt("  "), false, true},
      {"a cell record is not blank", blanks, {}, txt(""), true, false},
      {"contains in display text", has_text, {}, CellValue::boolean(true), false, true},
      {"errors never contain text", has_text, {}, CellValue::error(types::CellErrorKind::Na), false, false},
      {"not contains errors", errors, {}, num(1), false, true},
      {"above the average", above, {num(1), num(2), num(3)}, num(3), false, true},
      {"the average is not above it", above, {num(1), num(2), num(3)}, num(2), false, false},
  };
  for (const auto& c : cases) EXPECT_EQ(matches(c.rule, c.range, c.cell, c.has_record), c.expected) << c.what;
}

TEST(EvaluateCfRule, TimePeriods) {
  auto serial = [](year_month_day d) { return num(types::date_to_serial(d)); };
  auto period = [](std::string_view p) {
    return std::string(R"({"ruleType":"timePeriod","priority":1,"datePeriod":")") + std::string(p) + R"(",)" +
           kStyle + "}";
  };
  const year_month_day sunday{2024y / 3 / 10};
  const struct {
    const char* what;
    const char* period;
    year_month_day today;
    year_month_day date;
    bool expected;
  } cases[] = {
      {"this week from Sunday", "thisWeek", sunday, sunday, true},
      {"this week to Saturday", "thisWeek", sunday, 2024y / 3 / 16, true},
      {"this week stops before Sunday", "thisWeek", sunday, 2024y / 3 / 17, false},
      {"last month on 31 March: 1 February", "lastMonth", kToday, 2024y / 2 / 1, true},
      {"last month on 31 March: 29 February", "lastMonth", kToday, 2024y / 2 / 29, true},
      {"last month on 31 March: not 1 March", "lastMonth", kToday, 2024y / 3 / 1, false},
      {"yesterday", "yesterday", kToday, 2024y / 3 / 30, true},
      {"last 7 days", "last7Days", kToday, 2024y / 3 / 25, true},
      {"last 7 days stop", "last7Days", kToday, 2024y / 3 / 24, false},
      {"next quarter", "nextQuarter", kToday, 2024y / 6 / 30, true},
      {"last quarter", "lastQuarter", kToday, 2023y / 12 / 31, true},
      {"next year", "nextYear", kToday, 2025y / 1 / 1, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(matches(period(c.period), {}, serial(c.date), false, c.today), c.expected) << c.what;
  }
  EXPECT_FALSE(matches(period("today"), {}, txt("x"))) << "text is no date";
}

CfCellResult visual(std::string_view json, const std::vector<CellValue>& range, const CellValue& cell) {
  CfCellResult acc;
  evaluate_cf_rule_for_cell(acc, cell, rule_of(json), stats_of(range), std::nullopt, kToday, false);
  return acc;
}

TEST(EvaluateCfRule, Visuals) {
  const std::string scale =
      R"({"ruleType":"colorScale","priority":1,"colorScale":{"minPoint":{"type":"min","color":"#000000"},"maxPoint":{"type":"max","color":"#FFFFFF"}}})";
  EXPECT_EQ(visual(scale, {num(3), num(3)}, num(3)).color_scale, 0xFF000000u) << "a flat range takes the low colour";
  EXPECT_EQ(visual(scale, {num(0), num(10)}, num(5)).color_scale, 0xFF808080u) << "halfway, rounded half away";
  EXPECT_EQ(lerp_color(0x00000000, 0xFFFFFFFF, std::nan("")), 0u);

  const std::string bar =
      R"({"ruleType":"dataBar","priority":1,"dataBar":{"minPoint":{"type":"min","color":"#000"},"maxPoint":{"type":"max","color":"#000"},"positiveColor":"#00FF00","negativeColor":"#FF0000","minLength":0,"maxLength":100}})";
  const auto five = visual(bar, {num(-10), num(10)}, num(5));
  ASSERT_TRUE(five.data_bar);
  EXPECT_DOUBLE_EQ(five.data_bar->axis_position, 50);
  EXPECT_DOUBLE_EQ(five.data_bar->fill_percent, 25);
  EXPECT_TRUE(five.data_bar->show_axis);
  const auto minus = visual(bar, {num(-10), num(10)}, num(-10));
  ASSERT_TRUE(minus.data_bar);
  EXPECT_DOUBLE_EQ(minus.data_bar->fill_percent, 50);
  EXPECT_EQ(minus.data_bar->color, 0xFFFF0000u);
  EXPECT_TRUE(minus.data_bar->is_negative);
  const auto clamped = visual(
      R"({"ruleType":"dataBar","priority":1,"dataBar":{"minPoint":{"type":"min","color":"#000"},"maxPoint":{"type":"max","color":"#000"},"positiveColor":"#00FF00"}})",
      {num(0), num(100)}, num(0));
  ASSERT_TRUE(clamped.data_bar);
  EXPECT_DOUBLE_EQ(clamped.data_bar->fill_percent, 10) << "the default minimum length";

  const std::string arrows =
      R"({"ruleType":"iconSet","priority":1,"iconSet":{"iconSetName":"3Arrows","thresholds":[{"type":"percent","value":33,"operator":"greaterThanOrEqual"},{"type":"percent","value":67,"operator":"greaterThanOrEqual"}]}})";
  const std::vector<CellValue> range = {num(0), num(100)};
  EXPECT_EQ(visual(arrows, range, num(70)).icon, (CfIconResult{CfIconSetKind::ThreeArrows, 0, true}));
  EXPECT_EQ(visual(arrows, range, num(10)).icon, (CfIconResult{CfIconSetKind::ThreeArrows, 2, true}));
  EXPECT_EQ(visual(arrows, range, num(50)).icon, (CfIconResult{CfIconSetKind::ThreeArrows, 1, true}));
  EXPECT_FALSE(visual(arrows, range, txt("70")).icon.has_value()) << "text is no number";

  EXPECT_DOUBLE_EQ(cf_percentile(std::vector<double>{1, 2, 3, 4}, 0.5), 2.5);
  EXPECT_DOUBLE_EQ(cf_percentile(std::vector<double>{}, 0.5), 0);
}

// A sheet held in a map; absent positions read as empty.
class MapSource : public CfCellSource {
 public:
  std::map<std::pair<std::uint32_t, std::uint32_t>, CellValue> cells;

  void collect(std::uint32_t r1, std::uint32_t c1, std::uint32_t r2, std::uint32_t c2, bool dense,
               std::vector<CfCell>& out) const override {
    for (std::uint32_t r = r1; r <= r2; ++r) {
      for (std::uint32_t c = c1; c <= c2; ++c) {
        const auto it = cells.find({r, c});
        if (it != cells.end()) {
          out.push_back({r, c, it->second, true});
        } else if (dense) {
          out.push_back({r, c, CellValue::null(), false});
        }
      }
    }
  }
  // "=ROW()>1" written for the anchor: true below the first row.
  std::optional<CellValue> evaluate_formula(std::string_view formula, std::uint32_t anchor_row, std::uint32_t,
                                            std::uint32_t row, std::uint32_t) const override {
    if (formula != "=ROW()>1" || anchor_row != 0) return std::nullopt;
    return CellValue::boolean(row + 1 > 1);
  }
};

TEST(EvaluateCfRules, PriorityStopAndMerge) {
  MapSource sheet;
  for (std::uint32_t r = 0; r < 3; ++r) sheet.cells[{r, 0}] = num(r + 1);
  const std::string range = R"("ranges":[{"sheet":"00000000000000000000000000000001","start_row":2,"start_col":0,"end_row":0,"end_col":0},{"sheet":"00000000000000000000000000000001","start_row":2,"start_col":0,"end_row":2,"end_col":0}])";
  auto rules = read_cf_rules_json(
      std::string("[") +
      R"({"ruleType":"cellValue","priority":2,"operator":"greaterThan","values":[0],"style":{"bold":true,"fontColor":"#00FF00"},)" + range + "}," +
      R"({"ruleType":"cellValue","priority":1,"stopIfTrue":true,"operator":"equal","values":[3],"style":{"fontColor":"#FF0000"},)" + range + "}," +
      R"({"ruleType":"expression","priority":3,"formula":"ROW()>1","style":{"italic":true},)" + range + "}," +
      R"({"ruleType":"dataBar","priority":4,"dataBar":{"minPoint":{"type":"min","color":"#000"},"maxPoint":{"type":"max","color":"#000"},"positiveColor":"#0000FF"},)" + range + "}]");
  ASSERT_TRUE(rules.has_value()) << rules.error().message();
  const auto results = evaluate_cf_rules(sheet, convert_cf_rules(std::move(*rules)), kToday);
  ASSERT_EQ(results.size(), 3u);
  // Row 0: only the greater-than rule and the bar.
  EXPECT_EQ(results[0].style->font_color, (RgbaColor{0, 255, 0, 255}));
  EXPECT_EQ(results[0].style->italic, std::nullopt);
  // Row 1: the expression holds too.
  EXPECT_EQ(results[1].style->italic, true);
  // Row 2: priority 1 sets the font colour and stops the later style rules,
  // but not the data bar.
  EXPECT_EQ(results[2].row, 2u);
  EXPECT_EQ(results[2].style->font_color, (RgbaColor{255, 0, 0, 255}));
  EXPECT_EQ(results[2].style->bold, std::nullopt);
  ASSERT_TRUE(results[2].data_bar);
  EXPECT_DOUBLE_EQ(results[2].data_bar->fill_percent, 90);
}

TEST(EvaluateCfRules, HostForm) {
  CfCellResult r;
  r.row = 2;
  r.col = 1;
  r.style = CfRenderStyle{};
  r.style->bold = true;
  r.color_scale = 0xFF808080;
  r.icon = CfIconResult{CfIconSetKind::FourRating, 3, false};
  CfDataBarResult bar;
  bar.fill_percent = 25;
  bar.color = 0xFF638EC6;
  bar.negative_color = 0x80FF0000;
  r.data_bar = bar;
  EXPECT_EQ(json::to_json(cf_cell_result_to_json(r)),
            R"({"row":2,"col":1,"style":{"bold":true},"dataBar":{"fillPercent":25.0,"color":"#638ec6","gradient":false,)"
            R"("axisPosition":0.0,"isNegative":false,"negativeColor":"#80ff0000","showValue":true,"showAxis":false,)"
            R"("borderColor":null,"negativeBorderColor":null,"showBorder":false,"direction":"leftToRight","axisColor":null},)"
            R"("colorScale":{"color":"#808080"},"icon":{"setName":"4Rating","iconIndex":3,"showValue":false}})");
}

TEST(EvaluateCfRules, NoRulesNoResults) {
  MapSource sheet;
  sheet.cells[{0, 0}] = num(1);
  EXPECT_TRUE(evaluate_cf_rules(sheet, {}, kToday).empty());
}

}  // namespace
}  // namespace vek::cf

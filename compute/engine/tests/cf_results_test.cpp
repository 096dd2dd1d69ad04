// A sheet's stored conditional formats translated for the evaluator, and
// the refresh of the sheet's cached outcome.
#include <gtest/gtest.h>

#include "mirror/mirror_fixtures.hpp"
#include "vek/cf/cf_wire.hpp"
#include "vek/document/cf_store.hpp"
#include "vek/document/ids.hpp"
#include "vek/document/keys.hpp"
#include "vek/document/snapshot_build.hpp"
#include "vek/engine/cf_results.hpp"
#include "vek/engine/storage_engine.hpp"

namespace vek::engine {
namespace {

using namespace mirror_testing;
namespace dr = document::cf_rule;

const SheetId kSheet{0, 0x5E};
const std::string kSheetKey = document::SmallHex::of(kSheet).to_string();
const std::vector<cf::CfRange> kRange = {cf::CfRange{kSheet, 0, 0, 2, 0}};

document::CFColorPoint point(document::CFValueRef v, std::string color = "#000000") {
  document::CFColorPoint p;
  p.value = std::move(v);
  p.color = std::move(color);
  return p;
}

std::optional<cf::CfEvalRule> build(const document::CFRule& rule) {
  auto built = cf::build_cf_rule(cf_rule_spec_from_stored(rule, kRange));
  if (!built) return std::nullopt;
  return std::move(*built);
}

TEST(StoredCfRules, DataBarDefaults) {
  dr::DataBar bar;
  bar.data_bar.min_point = point(document::cf_value_ref::Min{}, "nope");
  bar.data_bar.max_point = point(document::cf_value_ref::Max{}, " #ABCDEF ");
  bar.data_bar.positive_color = "#638EC6";
  auto spec = cf_rule_spec_from_stored(bar, kRange);
  ASSERT_TRUE(spec.data_bar);
  EXPECT_EQ(spec.data_bar->min_length, 10);
  EXPECT_EQ(spec.data_bar->max_length, 90);
  EXPECT_TRUE(spec.data_bar->gradient);
  EXPECT_EQ(spec.data_bar->min_point.color, "#638ec6") << "an unreadable point colour takes the bar's";
  EXPECT_EQ(spec.data_bar->max_point.color, "#abcdef");
  bar.data_bar.min_length = 150;
  bar.data_bar.max_length = 150;
  EXPECT_EQ(cf_rule_spec_from_stored(bar, kRange).data_bar->min_length, 100);
  ASSERT_TRUE(build(bar));
}

TEST(StoredCfRules, IconSetThresholds) {
  const struct {
    document::CFIconSetName name;
    std::vector<double> expected;
  } cases[] = {
      {document::CFIconSetName::FourRating, {25, 50, 75}},
      {document::CFIconSetName::ThreeArrows, {33, 67}},
      {document::CFIconSetName::FiveBoxes, {20, 40, 60, 80}},
      {document::CFIconSetName::NoIcons, {}},
  };
  for (const auto& c : cases) {
    dr::IconSet rule;
    rule.icon_set.icon_set_name = c.name;
    const auto spec = cf_rule_spec_from_stored(rule, kRange);
    std::vector<double> got;
    for (const auto& t : spec.icon_set->thresholds) {
      EXPECT_EQ(t.type, cf::CfValueKind::Percent);
      EXPECT_EQ(t.op, cf::CfIconThresholdOperator::GreaterThanOrEqual);
      ASSERT_TRUE(t.value);
      got.push_back(std::get<double>(*t.value));
    }
    EXPECT_EQ(got, c.expected) << types::name_of(c.name);
    EXPECT_TRUE(build(rule)) << types::name_of(c.name);
  }
  dr::IconSet rule;
  rule.icon_set.icon_set_name = document::CFIconSetName::ThreeArrows;
  rule.icon_set.thresholds = {{document::CFThresholdType::Num, "abc", true, {}},
                              {document::CFThresholdType::AutoMax, "5", false, {}}};
  const auto spec = cf_rule_spec_from_stored(rule, kRange);
  EXPECT_FALSE(spec.icon_set->thresholds[0].value) << "a number threshold whose text is no number";
  EXPECT_EQ(spec.icon_set->thresholds[1].type, cf::CfValueKind::Max);
  EXPECT_EQ(spec.icon_set->thresholds[1].op, cf::CfIconThresholdOperator::GreaterThan);
}

TEST(StoredCfRules, OperatorsAndKinds) {
  dr::ContainsText text;
  text.op = document::CFOperator::Equal;
  text.text = "Ab";
  EXPECT_EQ(cf_rule_spec_from_stored(text, kRange).rule_type, cf::CfRuleKind::ContainsText);
  auto built = build(text);
  ASSERT_TRUE(built) << "a text rule with another operator still contains";
  EXPECT_EQ(std::get<cf::cf_kind::Text>(built->kind), (cf::cf_kind::Text{"ab", cf::CfTextOperator::Contains}));

  dr::CellValue cell;
  cell.op = document::CFOperator::BeginsWith;
  cell.value1 = json::Value(1);
  EXPECT_FALSE(cf_rule_spec_from_stored(cell, kRange).op.has_value());
  EXPECT_FALSE(build(cell)) << "no comparison operator: the rule is dropped";
  cell.op = document::CFOperator::Between;
  cell.value2 = json::Value(std::string("0"));
  built = build(cell);
  ASSERT_TRUE(built);
  EXPECT_EQ(std::get<cf::cf_kind::CellValue>(built->kind).low, 0);

  dr::ContainsBlanks blanks;
  blanks.blanks = false;
  EXPECT_EQ(cf_rule_spec_from_stored(blanks, kRange).rule_type, cf::CfRuleKind::NotContainsBlanks);

  document::CFStyle style;
  style.font_color = "#FF0000";
  style.background_color = "#GG0000";
  style.underline = true;
  style.border_style = document::BorderStyle::Thick;
  style.border_top_style = "dashDot";
  style.border_left_style = "wavy";
  const cf::CfRenderStyle render = cf_style_to_render_style(style);
  EXPECT_EQ(render.font_color, (types::RgbaColor{255, 0, 0, 255}));
  EXPECT_FALSE(render.background_color);
  EXPECT_EQ(render.underline_type, document::UnderlineType::Single);
  EXPECT_EQ(render.border_style, cf::CfBorderStyle::Thick);
  EXPECT_EQ(render.border_top_style, cf::CfBorderStyle::DashDot);
  EXPECT_FALSE(render.border_left_style);
}

struct Fixture {
  StorageEngine engine{document::new_workbook_doc(21), std::make_shared<types::CellIdAllocator>(21)};
  Fixture() {
    std::vector<CellData> cells;
    for (std::uint32_t r = 0; r < 3; ++r) cells.push_back(cell(CellId(0xC0, r), r, 0, num(r + 1)));
    document::WorkbookSnapshot wb;
    wb.sheets.push_back(snapshot(kSheet, "S", cells, 10, 5));
    EXPECT_TRUE(document::build_doc_from_snapshot(engine.doc(), wb));
    EXPECT_TRUE(engine.mirror().load_sheet_snapshot(snapshot(kSheet, "S", cells, 10, 5)));
  }
  void store(const document::ConditionalFormat& format) {
    auto txn = engine.doc().doc->write();
    collab::MapRef sheet_map = engine.doc().sheets.get(txn, kSheetKey)->as_map();
    auto cf_map = document::doc_get_or_create_map(txn, sheet_map, document::key::kConditionalFormat);
    document::write_conditional_format(txn, cf_map, format);
  }
  void refresh() { evaluate_sheet_conditional_formats(engine, engine.mirror(), kSheet); }
  const cf::CfCellResult* at(std::uint32_t row, std::uint32_t col) const {
    return engine.cf_results().at(kSheet, row, col);
  }
};

document::ConditionalFormat greater_than_one(std::vector<document::SheetRangeRaw> ranges) {
  dr::CellValue rule;
  rule.id = "r";
  rule.op = document::CFOperator::GreaterThan;
  rule.value1 = json::Value(1);
  rule.style.font_color = "#00FF00";
  document::ConditionalFormat f;
  f.id = "cf-1";
  f.sheet_id = kSheetKey;
  f.ranges = std::move(ranges);
  f.rules = {rule};
  return f;
}

TEST(SheetConditionalFormats, RefreshAndDrop) {
  Fixture fx;
  fx.refresh();
  EXPECT_FALSE(fx.engine.cf_results().has_sheet(kSheet)) << "no formats, no entry";

  fx.store(greater_than_one({{2, 0, 0, 0}}));  // start after end: the corners swap
  fx.refresh();
  ASSERT_TRUE(fx.engine.cf_results().has_sheet(kSheet));
  EXPECT_EQ(fx.at(0, 0), nullptr);
  ASSERT_NE(fx.at(2, 0), nullptr);
  EXPECT_EQ(fx.at(2, 0)->style->font_color, (types::RgbaColor{0, 255, 0, 255}));

  // Identities of cells the mirror does not know: the positional ranges
  // stand; one that resolves wins over them.
  auto f = greater_than_one({{0, 0, 2, 0}});
  f.range_identities = std::vector<document::CellIdRange>{{CellId(0xC0, 9).to_hex(), CellId(0xC0, 2).to_hex()}};
  fx.store(f);
  fx.refresh();
  EXPECT_NE(fx.at(1, 0), nullptr);
  f.range_identities->push_back({CellId(0xC0, 2).to_hex(), CellId(0xC0, 2).to_hex()});
  fx.store(f);
  fx.refresh();
  EXPECT_EQ(fx.at(1, 0), nullptr);
  EXPECT_NE(fx.at(2, 0), nullptr);

  // Every rule fails to build: the entry goes.
  dr::CellValue unusable;
  unusable.op = document::CFOperator::EndsWith;
  f.range_identities.reset();
  f.rules = {unusable};
  fx.store(f);
  fx.refresh();
  EXPECT_FALSE(fx.engine.cf_results().has_sheet(kSheet));
}

std::vector<cf::CfEvalRule> wire_rules(std::string_view json) {
  auto rules = cf::read_cf_rules_json(json);
  EXPECT_TRUE(rules.has_value()) << json;
  return cf::convert_cf_rules(std::move(*rules));
}

std::string blanks_rule(std::string_view type, std::uint32_t r1, std::uint32_t c1, std::uint32_t r2, std::uint32_t c2) {
  return std::string(R"({"ruleType":")") + std::string(type) + R"(","priority":1,"style":{"bold":true},"ranges":[{"sheet":")" +
         kSheetKey + R"(","start_row":)" + std::to_string(r1) + R"(,"start_col":)" + std::to_string(c1) +
         R"(,"end_row":)" + std::to_string(r2) + R"(,"end_col":)" + std::to_string(c2) + "}]}";
}

TEST(EvaluateSheetRules, ClippingAndLargeRanges) {
  Fixture fx;  // values in rows 0 to 2 of column 0; the sheet is 10 by 5
  const Mirror& m = fx.engine.mirror();
  EXPECT_TRUE(evaluate_cf_rules(m, kSheet, wire_rules("[" + blanks_rule("containsBlanks", 20, 0, 30, 0) + "]")).empty())
      << "below the sheet's extent";
  EXPECT_TRUE(evaluate_cf_rules(m, SheetId{0, 0x99}, wire_rules("[" + blanks_rule("containsBlanks", 0, 0, 1, 1) + "]")).empty())
      << "a sheet the mirror does not hold";
  const auto clipped = evaluate_cf_rules(m, kSheet, wire_rules("[" + blanks_rule("containsBlanks", 8, 4, 1000, 1000) + "]"));
  EXPECT_EQ(clipped.size(), 2u) << "rows 8 and 9 of column 4";

  // Over a million cells: only the stored values are looked at.
  const SheetId big{0, 0xB16};
  Mirror large;
  ASSERT_TRUE(large.load_sheet_snapshot(snapshot(big, "Big", {cell(CellId(0xB0, 1), 7, 0, num(1))}, 500001, 2)));
  const std::string big_key = big.to_hex();
  auto rule_json = [&](std::string_view type) {
    std::string r = blanks_rule(type, 0, 0, 500000, 1);
    r.replace(r.find(kSheetKey), kSheetKey.size(), big_key);
    return "[" + r + "]";
  };
  EXPECT_TRUE(evaluate_cf_rules(large, big, wire_rules(rule_json("containsBlanks"))).empty());
  const auto stored = evaluate_cf_rules(large, big, wire_rules(rule_json("notContainsBlanks")));
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].row, 7u);
}

TEST(EvaluateSheetRules, ExpressionRulesOverTheComputedValues) {
  const SheetId sheet{0, 0xE5};
  Mirror m;
  ASSERT_TRUE(m.load_sheet_snapshot(snapshot(sheet, "E",
                                             {cell(CellId(0xE0, 0), 0, 0, num(4)), cell(CellId(0xE0, 1), 1, 0, num(9)),
                                              cell(CellId(0xE0, 2), 2, 0, num(6)), cell(CellId(0xE0, 3), 0, 1, num(7))},
                                             3, 2)));
  const auto rule = [&](std::string_view formula) {
    std::string r = R"([{"ruleType":"expression","priority":1,"formula":")" + std::string(formula) +
                    R"(","style":{"bold":true},"ranges":[{"sheet":")" + sheet.to_hex() +
                    R"(","start_row":0,"start_col":0,"end_row":2,"end_col":0}]}])";
    return wire_rules(r);
  };
  const struct {
    const char* formula;
    std::vector<std::uint32_t> rows;
  } cases[] = {
      {"=A1>5", {1, 2}},          // moved down with each cell
      {"=$A$1>5", {}},            // every cell reads A1 (4)
      {"=$B$1>5", {0, 1, 2}},     // every cell reads B1 (7)
      {"=A1+B1>10", {0}},         // 4 + 7; the cells below read empty B cells
      {"=SUM(", {}},              // does not parse: no cell
  };
  for (const auto& c : cases) {
    std::vector<std::uint32_t> rows;
    for (const cf::CfCellResult& r : evaluate_cf_rules(m, sheet, rule(c.formula))) rows.push_back(r.row);
    EXPECT_EQ(rows, c.rows) << c.formula;
  }
}

}  // namespace
}  // namespace vek::engine

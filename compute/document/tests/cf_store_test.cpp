// Conditional formats in the document: stored form, lenient reading, listing
// order and re-ranging.
#include <gtest/gtest.h>

#include "vek/document/cell_properties.hpp"
#include "vek/document/cf_store.hpp"
#include "vek/document/ids.hpp"
#include "vek/document/keys.hpp"

namespace vek::document {
namespace {

const SheetId kSheet{0xa1};
const std::string kSheetKey = SmallHex::of(kSheet).to_string();

struct Fixture {
  WorkbookDoc wb = new_workbook_doc(5);
  Fixture() {
    auto txn = wb.doc->write();
    wb.sheets.insert_map(txn, kSheetKey).insert_map(txn, key::kConditionalFormat);
  }
  collab::MapRef cf_map(const collab::Txn& txn) const { return *get_sheet_cf_map(txn, wb.sheets, kSheetKey); }
  void write(const ConditionalFormat& f) {
    auto txn = wb.doc->write();
    write_conditional_format(txn, cf_map(txn), f);
  }
  // An entry whose only rule is a map of the given entries.
  std::optional<ConditionalFormat> read_rule_map(std::initializer_list<collab::InEntry> rule) {
    auto txn = wb.doc->write();
    const collab::InEntry entry[] = {{"id", "x"}, {"sheetId", "s"}};
    collab::MapRef m = cf_map(txn).insert_map(txn, "x");
    for (const auto& e : entry) m.insert(txn, e.key, e.value);
    m.insert_array(txn, "rules").push(txn, collab::InValue::map(std::span(rule.begin(), rule.size())));
    return read_conditional_format(txn, m);
  }
};

cf_rule::Formula formula_rule(std::string id, std::int32_t priority) {
  cf_rule::Formula r;
  r.id = std::move(id);
  r.priority = priority;
  r.formula = "A1>0";
  return r;
}

ConditionalFormat format_with(std::string id, std::vector<CFRule> rules) {
  ConditionalFormat f;
  f.id = std::move(id);
  f.sheet_id = kSheetKey;
  f.ranges = {SheetRangeRaw{0, 0, 9, 0}};
  f.rules = std::move(rules);
  return f;
}

TEST(ConditionalFormatStore, WritesAndReadsEveryRuleKind) {
  Fixture fx;
  cf_rule::CellValue cv;
  cv.id = "r1";
  cv.priority = 1;
  cv.stop_if_true = true;
  cv.op = CFOperator::Between;
  cv.value1 = json::Value(3.0);
  cv.value2 = *json::parse("[1,2]");
  cv.style.bold = true;
  cf_rule::ColorScale scale;
  scale.id = "r2";
  scale.color_scale.min_point.value = cf_value_ref::Min{};
  scale.color_scale.min_point.color = "#ff0000";
  scale.color_scale.max_point.value = cf_value_ref::Percentile{90};
  scale.color_scale.max_point.color = "#00ff00";
  cf_rule::DataBar bar;
  bar.id = "r3";
  bar.data_bar = data_bar_preset_rule("p", "P", "#638EC6", "#FF0000", true).data_bar;
  cf_rule::IconSet icons;
  icons.id = "r4";
  icons.icon_set.icon_set_name = CFIconSetName::FiveBoxes;
  cf_rule::Top10 top;
  top.id = "r5";
  top.rank = 3;
  top.bottom = true;
  cf_rule::AboveAverage above;
  above.id = "r6";
  above.std_dev = -2;
  cf_rule::DuplicateValues dup;
  dup.id = "r7";
  dup.unique = false;
  cf_rule::ContainsText text;
  text.id = "r8";
  text.op = CFOperator::BeginsWith;
  text.text = "ab";
  text.formula = "LEFT(A1,2)=\"ab\"";
  cf_rule::ContainsBlanks blanks;
  blanks.id = "r9";
  blanks.blanks = false;
  cf_rule::ContainsErrors errors;
  errors.id = "r10";
  cf_rule::TimePeriod period;
  period.id = "r11";
  period.time_period = CFTimePeriod::Last7Days;
  ConditionalFormat f = format_with("cf-1", {cv, formula_rule("r0", 0), scale, bar, icons, top, above, dup, text,
                                             blanks, errors, period});
  f.pivot = true;
  f.range_identities = std::vector<CellIdRange>{{"a", "b"}};
  fx.write(f);
  auto got = read_sheet_conditional_formats(fx.wb, kSheet);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], f);

  auto txn = fx.wb.doc->read();
  auto entry = *get_map(txn, fx.cf_map(txn), "cf-1");
  EXPECT_EQ(doc_map_get_text(txn, entry, "ranges"), R"([{"startRow":0,"startCol":0,"endRow":9,"endCol":0}])");
  auto rule0 = entry.get(txn, "rules")->as_array().get(txn, 0)->as_map();
  EXPECT_EQ(doc_map_get_text(txn, rule0, "value2"), "[1,2]");
  EXPECT_EQ(doc_map_get_text(txn, rule0, "style"), R"({"bold":true})");
  auto rule1 = entry.get(txn, "rules")->as_array().get(txn, 1)->as_map();
  EXPECT_EQ(rule1.get(txn, "stopIfTrue")->kind(), collab::ValueKind::Null);
}

TEST(ConditionalFormatStore, LenientRuleReading) {
  using collab::InValue;
  Fixture fx;
  struct Case {
    const char* name;
    std::optional<ConditionalFormat> got;
    bool kept;
  };
  auto top10_rank = [&](InValue rank) {
    auto f = fx.read_rule_map({{"type", "top10"}, {"id", "t"}, {"rank", rank}});
    return std::get<cf_rule::Top10>(f->rules.at(0)).rank;
  };
  EXPECT_EQ(top10_rank(InValue::undefined()), 10u);
  EXPECT_EQ(top10_rank(-5.0), 0u);
  EXPECT_EQ(top10_rank(5e9), 4294967295u);
  EXPECT_EQ(top10_rank("7"), 10u);

  auto priority = [&](InValue p) {
    return fx.read_rule_map({{"type", "formula"}, {"id", "f"}, {"formula", "1"}, {"priority", p}})->rules.at(0).priority();
  };
  EXPECT_EQ(priority(3.9), 3);
  EXPECT_EQ(priority(-1e12), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(priority("5"), 0);

  EXPECT_TRUE(fx.read_rule_map({{"type", "expression"}, {"id", "f"}, {"formula", "1"}})->rules.empty());
  EXPECT_TRUE(fx.read_rule_map({{"type", "cellValue"}, {"id", "c"}, {"operator", "LessThan"}})->rules.empty());
  EXPECT_TRUE(fx.read_rule_map({{"type", "timePeriod"}, {"id", "t"}, {"timePeriod", "last7days"}})->rules.empty());
  EXPECT_TRUE(fx.read_rule_map({{"type", "colorScale"}, {"id", "s"}, {"colorScale", "not json"}})->rules.empty());
  auto above = fx.read_rule_map({{"type", "aboveAverage"}, {"id", "a"}});
  EXPECT_TRUE(std::get<cf_rule::AboveAverage>(above->rules.at(0)).above_average);
  auto blanks = fx.read_rule_map({{"type", "containsBlanks"}, {"id", "b"}, {"blanks", "false"}});
  EXPECT_TRUE(std::get<cf_rule::ContainsBlanks>(blanks->rules.at(0)).blanks);
  auto text = fx.read_rule_map({{"type", "containsText"}, {"id", "t"}, {"operator", "notContains"}});
  EXPECT_EQ(std::get<cf_rule::ContainsText>(text->rules.at(0)).text, "");
  auto broken_style = fx.read_rule_map({{"type", "formula"}, {"id", "f"}, {"formula", "1"}, {"style", "{"}});
  EXPECT_EQ(std::get<cf_rule::Formula>(broken_style->rules.at(0)).style, CFStyle{});

  auto value1 = [&](InValue v) {
    auto f = fx.read_rule_map({{"type", "cellValue"}, {"id", "c"}, {"operator", "equal"}, {"value1", v}});
    return json::to_text(std::get<cf_rule::CellValue>(f->rules.at(0)).value1);
  };
  EXPECT_EQ(value1(" [1, 2] "), "[1,2]");
  EXPECT_EQ(value1("42"), "\"42\"");
  EXPECT_EQ(value1("\"q\""), "\"\\\"q\\\"\"");
  EXPECT_EQ(value1(InValue::integer(3)), "null");
}

TEST(ConditionalFormatStore, EntryIdentityAndRanges) {
  Fixture fx;
  {
    auto txn = fx.wb.doc->write();
    auto map = fx.cf_map(txn);
    collab::MapRef numeric_id = map.insert_map(txn, "a");
    numeric_id.insert(txn, "id", 5.0);
    numeric_id.insert(txn, "sheetId", "s");
    collab::MapRef no_sheet = map.insert_map(txn, "b");
    no_sheet.insert(txn, "id", "b");
    collab::MapRef bad_ranges = map.insert_map(txn, "c");
    bad_ranges.insert(txn, "id", "c");
    bad_ranges.insert(txn, "sheetId", "s");
    bad_ranges.insert(txn, "ranges", 7.0);
    bad_ranges.insert(txn, "rangeIdentities", "[");
    EXPECT_FALSE(read_conditional_format(txn, numeric_id));
    EXPECT_FALSE(read_conditional_format(txn, no_sheet));
    auto c = read_conditional_format(txn, bad_ranges);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->ranges.empty());
    EXPECT_FALSE(c->range_identities);
  }
  // Writing under an id that is stored replaces the whole entry.
  fx.write(format_with("cf-1", {formula_rule("a", 1), formula_rule("b", 2)}));
  fx.write(format_with("cf-1", {formula_rule("c", 3)}));
  auto all = read_sheet_conditional_formats(fx.wb, kSheet);
  auto it = std::find_if(all.begin(), all.end(), [](const auto& f) { return f.id == "cf-1"; });
  ASSERT_NE(it, all.end());
  ASSERT_EQ(it->rules.size(), 1u);
  EXPECT_EQ(it->rules[0].id(), "c");
}

TEST(ConditionalFormatListing, FixedOrder) {
  Fixture fx;
  fx.write(format_with("a", {formula_rule("r", 1)}));
  fx.write(format_with("cf-parse-10", {formula_rule("r", 0)}));
  fx.write(format_with("cf-parse-2", {formula_rule("r", 5)}));
  fx.write(format_with("cf-12-b", {formula_rule("r", 1)}));
  fx.write(format_with("cf-9-z", {formula_rule("r", 1)}));
  fx.write(format_with("x", {formula_rule("r", 1)}));
  fx.write(format_with("cf-abc", {formula_rule("r", 1)}));
  fx.write(format_with("no-rules", {}));
  fx.write(format_with("low", {formula_rule("r", -3)}));
  std::vector<std::string> ids;
  for (const auto& f : read_sheet_conditional_formats(fx.wb, kSheet)) ids.push_back(f.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"cf-parse-2", "cf-parse-10", "low", "a", "cf-abc", "x", "cf-9-z", "cf-12-b",
                                           "no-rules"}));
  EXPECT_TRUE(read_sheet_conditional_formats(fx.wb, SheetId{1}).empty());
}

TEST(ConditionalFormatListing, ReRanging) {
  Fixture fx;
  ConditionalFormat f = format_with("cf-1", {formula_rule("r", 1)});
  f.range_identities = std::vector<CellIdRange>{{"tl", "br"}};
  fx.write(f);
  const SheetRangeRaw moved[] = {{2, 2, 4, 4}, {0, 0, 0, 0}};
  EXPECT_TRUE(set_conditional_format_ranges(fx.wb, "cf-1", kSheet, moved));
  auto got = read_sheet_conditional_formats(fx.wb, kSheet);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].ranges, (std::vector<SheetRangeRaw>(std::begin(moved), std::end(moved))));
  EXPECT_EQ(got[0].range_identities, f.range_identities);
  EXPECT_EQ(got[0].rules, f.rules);
  EXPECT_FALSE(set_conditional_format_ranges(fx.wb, "missing", kSheet, moved));
  EXPECT_TRUE(set_conditional_format_ranges(fx.wb, "cf-1", kSheet, {}));
  EXPECT_TRUE(read_sheet_conditional_formats(fx.wb, kSheet).empty());
}

}  // namespace
}  // namespace vek::document

#include "vek/engine/mutation_result.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vek/json/reader.hpp"
#include "vek/json/writer.hpp"

namespace vek::engine {
namespace {

std::vector<std::string> top_level_keys(const std::string& text) {
  std::expected<json::Value, json::JsonError> parsed = json::parse(text);
  EXPECT_TRUE(parsed.has_value());
  std::vector<std::string> keys;
  if (parsed && parsed->is_object())
    for (const auto& [key, value] : parsed->as_object()) keys.push_back(key);
  return keys;
}

const std::vector<std::string> kListKeys = {
    "propertyChanges",       "dimensionChanges",  "mergeChanges",          "visibilityChanges",
    "commentChanges",        "filterChanges",     "tableChanges",          "slicerChanges",
    "sheetChanges",          "settingsChanges",   "pageBreakChanges",      "printAreaChanges",
    "printTitlesChanges",    "printSettingsChanges", "splitConfigChanges", "scrollPositionChanges",
    "workbookSettingsChanges", "cfChanges",       "namedRangeChanges",     "groupingChanges",
    "sparklineChanges",      "sortingChanges",    "structureChanges",      "floatingObjectChanges",
    "floatingObjectGroupChanges", "pivotChanges", "rangeChanges"};

RecalcResult record_with_preserved_input() {
  RecalcResult r;
  CellChange c;
  c.cellId = "0a";
  c.sheetId = "01";
  c.value = CellValue::from_text("50%");
  r.changedCells.push_back(c);
  r.policyPreservedParseOutcomes.push_back(
      {"01", "0a", 2, 1, "50%", formats::PreservedParseCategory::PercentSuffix, false});
  r.policyPreservedParseSummary = PreservedParseSummary{1, 1, 0, 0, false};
  return r;
}

TEST(MutationResult, KeyOrder) {
  std::vector<std::string> all = {"recalc"};
  all.insert(all.end(), kListKeys.begin(), kListKeys.begin() + 9);
  all.push_back("sheetLifecycleRuntimeHint");
  all.insert(all.end(), kListKeys.begin() + 9, kListKeys.end());
  for (const char* k : {"policyPreservedParseOutcomes", "policyPreservedParseSummary", "undoDescription", "data"})
    all.push_back(k);
  std::vector<std::string> bare = {"recalc"};
  bare.insert(bare.end(), kListKeys.begin(), kListKeys.end());

  struct Case {
    const char* name;
    bool filled;
    std::vector<std::string> keys;
  };
  const std::vector<Case> cases = {
      {"every member set", true, all},
      {"an empty result writes its lists only", false, bare},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MutationResult m;
    if (c.filled) {
      m = MutationResult::from_recalc(record_with_preserved_input());
      m.sheetLifecycleRuntimeHint = json::Value("created");
      m.undoDescription = "Edit cells";
      m = attach_payload(std::move(m), json::Value(7));
      m = attach_payload(std::move(m), json::Value("replaces the first"));
    }
    EXPECT_EQ(top_level_keys(to_json(m)), c.keys);
  }
}

TEST(MutationResult, FromRecalcMovesThePreservedReport) {
  const RecalcResult source = record_with_preserved_input();
  const MutationResult m = MutationResult::from_recalc(source);
  EXPECT_TRUE(m.recalc.policyPreservedParseOutcomes.empty());
  EXPECT_FALSE(m.recalc.policyPreservedParseSummary.has_value());
  ASSERT_EQ(m.recalc.changedCells.size(), 1u);
  const std::string text = to_json(attach_payload(m, json::Value("x")));
  EXPECT_NE(text.find(R"("recalc":)" + to_json(source) + ","), std::string::npos) << text;
  EXPECT_NE(text.find(R"("rangeChanges":[],"policyPreservedParseOutcomes":[{"sheetId":"01","cellId":"0a","row":2,)"
                      R"("col":1,"submittedText":"50%","category":"percentSuffix"}],"policyPreservedParseSummary":)"
                      R"({"totalPreserved":1,"emittedCount":1,"omittedCount":0,"submittedTextTruncatedCount":0,)"
                      R"("outcomeEntriesTruncated":false},"data":"x"})"),
            std::string::npos)
      << text;
}

TEST(MutationResult, AppendRecalcResult) {
  RecalcResult into;
  into.changedCells.push_back({.cellId = "01"});
  into.oldValues["01"] = CellValue::number(1);
  into.metrics.cellsEvaluated = 3;
  RecalcResult from;
  from.changedCells.push_back({.cellId = "02"});
  from.errors.push_back({"02", "01", "#DIV/0!"});
  from.oldValues["01"] = CellValue::number(9);
  from.oldValues["02"] = CellValue::number(2);
  from.metrics.cellsEvaluated = 40;
  append_recalc_result(into, std::move(from));
  ASSERT_EQ(into.changedCells.size(), 2u);
  EXPECT_EQ(into.changedCells[1].cellId, "02");
  EXPECT_EQ(into.errors.size(), 1u);
  EXPECT_EQ(into.oldValues.at("01"), CellValue::number(1)) << "the earlier old value stays";
  EXPECT_EQ(into.oldValues.at("02"), CellValue::number(2));
  EXPECT_EQ(into.metrics.cellsEvaluated, 3u) << "metrics are not carried over";
}

}  // namespace
}  // namespace vek::engine

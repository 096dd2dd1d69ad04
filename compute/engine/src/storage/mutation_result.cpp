#include "vek/engine/mutation_result.hpp"

#include <utility>

#include "vek/json/writer.hpp"
#include "vek/types/enum_names.hpp"

namespace vek::engine {

MutationResult MutationResult::from_recalc(RecalcResult record) {
  MutationResult out;
  out.policyPreservedParseOutcomes = std::move(record.policyPreservedParseOutcomes);
  out.policyPreservedParseSummary = record.policyPreservedParseSummary;
  record.policyPreservedParseOutcomes.clear();
  record.policyPreservedParseSummary.reset();
  out.recalc = std::move(record);
  return out;
}

json::Value to_json_value(const PreservedParseOutcome& o) {
  json::Object obj;
  obj.insert("sheetId", o.sheetId);
  obj.insert("cellId", o.cellId);
  obj.insert("row", o.row);
  obj.insert("col", o.col);
  obj.insert("submittedText", o.submittedText);
  obj.insert("category", types::name_of(o.category));
  return obj;
}

json::Value to_json_value(const PreservedParseSummary& s) {
  json::Object obj;
  obj.insert("totalPreserved", s.totalPreserved);
  obj.insert("emittedCount", s.emittedCount);
  obj.insert("omittedCount", s.omittedCount);
  obj.insert("submittedTextTruncatedCount", s.submittedTextTruncatedCount);
  obj.insert("outcomeEntriesTruncated", s.outcomeEntriesTruncated);
  return obj;
}

std::string to_json(const MutationResult& r) {
  std::string out;
  json::Writer w(out);
  const auto list = [&w](std::string_view key, const ChangeList& entries) {
    w.key(key);
    w.begin_array();
    for (const json::Value& e : entries) w.value(e);
    w.end_array();
  };
  w.begin_object();
  w.key("recalc");
  w.raw(to_json(r.recalc));
  list("propertyChanges", r.propertyChanges);
  list("dimensionChanges", r.dimensionChanges);
  list("mergeChanges", r.mergeChanges);
  list("visibilityChanges", r.visibilityChanges);
  list("commentChanges", r.commentChanges);
  list("filterChanges", r.filterChanges);
  list("tableChanges", r.tableChanges);
  list("slicerChanges", r.slicerChanges);
  list("sheetChanges", r.sheetChanges);
  if (r.sheetLifecycleRuntimeHint) {
    w.key("sheetLifecycleRuntimeHint");
    w.value(*r.sheetLifecycleRuntimeHint);
  }
  list("settingsChanges", r.settingsChanges);
  list("pageBreakChanges", r.pageBreakChanges);
  list("printAreaChanges", r.printAreaChanges);
  list("printTitlesChanges", r.printTitlesChanges);
  list("printSettingsChanges", r.printSettingsChanges);
  list("splitConfigChanges", r.splitConfigChanges);
  list("scrollPositionChanges", r.scrollPositionChanges);
  list("workbookSettingsChanges", r.workbookSettingsChanges);
  list("cfChanges", r.cfChanges);
  list("namedRangeChanges", r.namedRangeChanges);
  list("groupingChanges", r.groupingChanges);
  list("sparklineChanges", r.sparklineChanges);
  list("sortingChanges", r.sortingChanges);
  list("structureChanges", r.structureChanges);
  list("floatingObjectChanges", r.floatingObjectChanges);
  list("floatingObjectGroupChanges", r.floatingObjectGroupChanges);
  list("pivotChanges", r.pivotChanges);
  list("rangeChanges", r.rangeChanges);
  if (!r.policyPreservedParseOutcomes.empty()) {
    w.key("policyPreservedParseOutcomes");
    w.begin_array();
    for (const PreservedParseOutcome& o : r.policyPreservedParseOutcomes) w.value(to_json_value(o));
    w.end_array();
  }
  if (r.policyPreservedParseSummary) {
    w.key("policyPreservedParseSummary");
    w.value(to_json_value(*r.policyPreservedParseSummary));
  }
  if (r.undoDescription) {
    w.key("undoDescription");
    w.string(*r.undoDescription);
  }
  if (r.data) {
    w.key("data");
    w.value(*r.data);
  }
  w.end_object();
  w.flush();
  return out;
}

MutationResult attach_payload(MutationResult result, json::Value payload) {
  result.data = std::move(payload);
  return result;
}

}  // namespace vek::engine

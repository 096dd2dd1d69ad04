#pragma once
// The answer of a mutating operation: the completed change record of its
// recalculation, the other change lists, the report of typed inputs the
// conversion policy kept as text, and an optional operation-specific payload
// written under `data`.
#include <optional>
#include <string>
#include <vector>

#include "vek/engine/recalc_records.hpp"
#include "vek/json/value.hpp"

namespace vek::engine {

// Entries of one change list, each in the form its operation writes.
using ChangeList = std::vector<json::Value>;

struct MutationResult {
  RecalcResult recalc;
  ChangeList propertyChanges;
  ChangeList dimensionChanges;
  ChangeList mergeChanges;
  ChangeList visibilityChanges;
  ChangeList commentChanges;
  ChangeList filterChanges;
  ChangeList tableChanges;
  ChangeList slicerChanges;
  ChangeList sheetChanges;
  std::optional<json::Value> sheetLifecycleRuntimeHint;
  ChangeList settingsChanges;
  ChangeList pageBreakChanges;
  ChangeList printAreaChanges;
  ChangeList printTitlesChanges;
  ChangeList printSettingsChanges;
  ChangeList splitConfigChanges;
  ChangeList scrollPositionChanges;
  ChangeList workbookSettingsChanges;
  ChangeList cfChanges;
  ChangeList namedRangeChanges;
  ChangeList groupingChanges;
  ChangeList sparklineChanges;
  ChangeList sortingChanges;
  ChangeList structureChanges;
  ChangeList floatingObjectChanges;
  ChangeList floatingObjectGroupChanges;
  ChangeList pivotChanges;
  ChangeList rangeChanges;
  std::vector<PreservedParseOutcome> policyPreservedParseOutcomes;
  std::optional<PreservedParseSummary> policyPreservedParseSummary;
  std::optional<std::string> undoDescription;
  // The operation's own answer; absent unless a handler sets it.
  std::optional<json::Value> data;

  // The record as `recalc`, its preserved-input report moved to the
  // members of the same names; every other member empty.
  static MutationResult from_recalc(RecalcResult record);
};

// Top-level keys in member order. Change lists are written even when empty;
// the preserved-input outcomes only when there are any; the lifecycle hint,
// the summary, the undo description and `data` only when present.
std::string to_json(const MutationResult& result);

json::Value to_json_value(const PreservedParseOutcome& outcome);
json::Value to_json_value(const PreservedParseSummary& summary);

// Stores the payload under `data`, replacing one set before.
MutationResult attach_payload(MutationResult result, json::Value payload);

}  // namespace vek::engine

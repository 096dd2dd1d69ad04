#pragma once
// The description of a stored conditional-format rule as the sheet-level
// refresh hands it over, and its building into the one evaluable form. A
// description is the flat rule record itself: its seventeen kinds, colour
// points, thresholds, data bar and icon set are that record's.
#include <expected>

#include "vek/cf/cf_rule.hpp"
#include "vek/cf/cf_wire.hpp"
#include "vek/json/value.hpp"

namespace vek::cf {

using CfRuleSpec = CFRuleWire;
using CfRuleKind = CfRuleType;
using CfValueKind = CfThresholdType;
using CfPointSpec = CFColorPointWire;
using CfThresholdSpec = CFIconThresholdWire;
using CfDataBarSpec = CFDataBarWire;
using CfIconSetSpec = CFIconSetWire;
// One rectangle on the evaluation side, its start never after its end.
using CfRange = RangePosRaw;

// Why a description does not build; callers drop the rule and show nothing.
struct CfBuildFailure {};

// The evaluable rule through convert_cf_rule; a "containsText" description
// without a text operator contains.
std::expected<CfEvalRule, CfBuildFailure> build_cf_rule(CfRuleSpec spec);

// A stored comparison value: null the empty operand, booleans, numbers and
// texts as themselves, arrays and objects as their compact JSON text.
CFThresholdValue cf_value_from_json(const json::Value& v);

}  // namespace vek::cf

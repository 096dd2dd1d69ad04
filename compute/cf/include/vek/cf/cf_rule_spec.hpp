#pragma once
// The description of a stored conditional-format rule as the sheet-level
// refresh hands it over (seventeen kinds, every member present), and its
// building into the one evaluable form through the flat rule record.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vek/cf/cf_rule.hpp"
#include "vek/json/value.hpp"
#include "vek/types/cell_value.hpp"

namespace vek::cf {

// A description's seventeen kinds are the flat record's kinds, its value
// kinds the thresholds' kinds.
using CfRuleKind = CfRuleType;
using CfValueKind = CfThresholdType;

// One rectangle on the evaluation side, its start never after its end.
using CfRange = RangePosRaw;

// A point of a colour scale or data bar: a number for Number, Percent and
// Percentile, a formula text for Formula.
struct CfPointSpec {
  std::string color;
  CfValueKind kind = CfValueKind::Min;
  std::variant<std::monostate, double, std::string> value;
  friend bool operator==(const CfPointSpec&, const CfPointSpec&) = default;
};

struct CfThresholdSpec {
  std::variant<std::monostate, double, std::string> value;
  CfValueKind kind = CfValueKind::Percent;
  bool strict = false;  // greater than, not greater or equal
  friend bool operator==(const CfThresholdSpec&, const CfThresholdSpec&) = default;
};

struct CfDataBarSpec {
  CfPointSpec min;
  CfPointSpec max;
  std::string positive_color;
  std::optional<std::string> negative_color;
  std::optional<std::string> border_color;
  std::optional<std::string> negative_border_color;
  std::optional<std::string> axis_color;
  bool show_border = false;
  bool gradient = true;
  bool show_value = true;
  bool match_positive_fill_color = false;
  bool match_positive_border_color = false;
  bool right_to_left = false;
  CfDataBarAxisPosition axis_position = CfDataBarAxisPosition::Automatic;
  std::uint8_t min_length = 10;  // 0 to 100
  std::uint8_t max_length = 90;
  friend bool operator==(const CfDataBarSpec&, const CfDataBarSpec&) = default;
};

struct CfColorScaleSpec {
  CfPointSpec min;
  std::optional<CfPointSpec> mid;
  CfPointSpec max;
  friend bool operator==(const CfColorScaleSpec&, const CfColorScaleSpec&) = default;
};

struct CfIconSetSpec {
  std::vector<CfThresholdSpec> thresholds;
  bool reverse = false;
  bool show_icon_only = false;
  std::optional<bool> percent;
  CfIconSetKind set = CfIconSetKind::ThreeArrows;
  friend bool operator==(const CfIconSetSpec&, const CfIconSetSpec&) = default;
};

struct CfRuleSpec {
  CfRuleKind kind = CfRuleKind::CellValue;
  std::int32_t priority = 0;
  bool stop_if_true = false;
  std::vector<CfRange> ranges;
  std::optional<CfRenderStyle> style;
  std::vector<types::CellValue> values;
  std::optional<std::string> formula;
  std::optional<CfColorScaleSpec> color_scale;
  std::optional<CfDataBarSpec> data_bar;
  std::optional<CfIconSetSpec> icon_set;
  std::optional<std::string> text;
  std::optional<std::uint32_t> rank;
  std::optional<bool> percent;
  std::optional<bool> bottom;
  std::optional<bool> above_average;
  std::optional<bool> equal_average;
  std::optional<std::int32_t> std_dev;
  std::optional<bool> unique;
  std::optional<bool> blanks;
  std::optional<bool> errors;
  std::optional<CfTextOperator> text_operator;
  std::optional<CfRuleOperator> op;
  std::optional<CfDatePeriod> time_period;  // a stored rule names ten of them
};

// Why a description does not build; callers drop the rule and show nothing.
struct CfBuildFailure {};

// The evaluable rule, through the flat record and convert_cf_rule.
std::expected<CfEvalRule, CfBuildFailure> build_cf_rule(CfRuleSpec spec);

// A stored comparison value: null empty, booleans, numbers and texts as
// themselves, arrays and objects as their compact JSON text.
types::CellValue cf_value_from_json(const json::Value& v);

}  // namespace vek::cf

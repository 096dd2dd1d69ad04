#include "vek/cf/cf_rule_spec.hpp"

#include <utility>

#include "vek/json/writer.hpp"

namespace vek::cf {

namespace {

std::optional<CFThresholdValue> operand(const std::variant<std::monostate, double, std::string>& v) {
  if (const auto* d = std::get_if<double>(&v)) return CFThresholdValue(*d);
  if (const auto* s = std::get_if<std::string>(&v)) return CFThresholdValue(cf_operand::Formula{*s});
  return std::nullopt;
}

CFColorPointWire point(const CfPointSpec& p) { return CFColorPointWire{p.kind, operand(p.value), p.color}; }

CFThresholdValue operand_of(const types::CellValue& v) {
  switch (v.kind()) {
    case types::CellValue::Kind::Number: return CFThresholdValue(v.as_number());
    case types::CellValue::Kind::Text: return CFThresholdValue(std::string(v.text()));
    case types::CellValue::Kind::Boolean: return CFThresholdValue(v.as_boolean());
    default: return CFThresholdValue(cf_operand::Null{});
  }
}

}  // namespace

std::expected<CfEvalRule, CfBuildFailure> build_cf_rule(CfRuleSpec spec) {
  CFRuleWire w;
  w.rule_type = spec.kind;
  w.priority = spec.priority;
  w.stop_if_true = spec.stop_if_true;
  w.style = std::move(spec.style);
  w.op = spec.op;
  w.values.reserve(spec.values.size());
  for (const auto& v : spec.values) w.values.push_back(operand_of(v));
  w.formula = std::move(spec.formula);
  if (spec.color_scale) {
    const CfColorScaleSpec& s = *spec.color_scale;
    w.color_scale = CFColorScaleWire{point(s.min), s.mid ? std::optional(point(*s.mid)) : std::nullopt, point(s.max)};
  }
  if (spec.data_bar) {
    const CfDataBarSpec& d = *spec.data_bar;
    CFDataBarWire bar;
    bar.min_point = point(d.min);
    bar.max_point = point(d.max);
    bar.positive_color = d.positive_color;
    bar.negative_color = d.negative_color;
    bar.border_color = d.border_color;
    bar.negative_border_color = d.negative_border_color;
    bar.axis_color = d.axis_color;
    bar.show_border = d.show_border;
    bar.gradient = d.gradient;
    bar.show_value = d.show_value;
    bar.match_positive_fill_color = d.match_positive_fill_color;
    bar.match_positive_border_color = d.match_positive_border_color;
    bar.direction = d.right_to_left ? CfDataBarDirection::RightToLeft : CfDataBarDirection::LeftToRight;
    bar.axis_position = d.axis_position;
    bar.min_length = d.min_length;
    bar.max_length = d.max_length;
    w.data_bar = std::move(bar);
  }
  if (spec.icon_set) {
    const CfIconSetSpec& s = *spec.icon_set;
    CFIconSetWire set;
    set.icon_set_name = s.set;
    set.percent = s.percent;
    set.reverse_order = s.reverse;
    set.show_icon_only = s.show_icon_only;
    for (const auto& t : s.thresholds) {
      set.thresholds.push_back(CFIconThresholdWire{
          t.kind, operand(t.value),
          t.strict ? CfIconThresholdOperator::GreaterThan : CfIconThresholdOperator::GreaterThanOrEqual,
          std::nullopt});
    }
    w.icon_set = std::move(set);
  }
  w.text = std::move(spec.text);
  // The kind itself says "contains" when the stored operator named none.
  w.text_operator = spec.text_operator;
  if (spec.kind == CfRuleType::ContainsText && !w.text_operator) w.text_operator = CfTextOperator::Contains;
  w.date_period = spec.time_period;
  w.rank = spec.rank;
  w.percent = spec.percent;
  w.bottom = spec.bottom;
  w.above_average = spec.above_average;
  w.equal_average = spec.equal_average;
  w.std_dev = spec.std_dev;
  w.unique = spec.unique;
  w.blanks = spec.blanks;
  w.errors = spec.errors;
  w.ranges = std::move(spec.ranges);
  auto rule = convert_cf_rule(std::move(w));
  if (!rule) return std::unexpected(CfBuildFailure{});
  return std::move(*rule);
}

types::CellValue cf_value_from_json(const json::Value& v) {
  if (v.is_null()) return types::CellValue::null();
  if (v.is_bool()) return types::CellValue::boolean(v.as_bool());
  if (v.is_number()) return types::CellValue::number(v.as_double());
  if (v.is_string()) return types::CellValue::from_text(v.as_string());
  std::string text;
  {
    json::Writer w(text);
    w.value(v);
  }
  return types::CellValue::from_text(text);
}

}  // namespace vek::cf

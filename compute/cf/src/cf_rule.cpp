#include "vek/cf/cf_rule.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "cf_numbers.hpp"
#include "vek/types/text.hpp"

namespace vek::cf {

namespace {

using detail::decimal_number;

std::optional<std::uint32_t> parse_color(std::string_view text) {
  const auto c = types::parse_hex_color(text);
  if (!c) return std::nullopt;
  return argb(*c);
}

// An optional colour that, when given, must parse. False drops the rule.
bool parse_optional_color(const std::optional<std::string>& text, std::optional<std::uint32_t>& out) {
  if (!text) return true;
  out = parse_color(*text);
  return out.has_value();
}

// A finite number from an operand of a between-type comparison.
std::optional<double> operand_number(const CFThresholdValue& v) {
  if (const auto* d = std::get_if<double>(&v)) return std::isfinite(*d) ? std::optional(*d) : std::nullopt;
  if (const auto* s = std::get_if<std::string>(&v)) return decimal_number(*s);
  if (const auto* b = std::get_if<bool>(&v)) return *b ? 1.0 : 0.0;
  return std::nullopt;
}

std::optional<cf_kind::CellValue> convert_cell_value(const CFRuleWire& w) {
  if (!w.op) return std::nullopt;
  cf_kind::CellValue out;
  out.op = *w.op;
  const bool two = *w.op == CfRuleOperator::Between || *w.op == CfRuleOperator::NotBetween;
  if (w.values.size() != (two ? 2u : 1u)) return std::nullopt;
  if (two) {
    const auto a = operand_number(w.values[0]);
    const auto b = operand_number(w.values[1]);
    if (!a || !b) return std::nullopt;
    out.form = *w.op == CfRuleOperator::Between ? cf_kind::CellValue::Form::Between
                                                 : cf_kind::CellValue::Form::NotBetween;
    out.low = std::min(*a, *b);
    out.high = std::max(*a, *b);
    return out;
  }
  const CFThresholdValue& v = w.values[0];
  std::optional<double> number;
  if (const auto* d = std::get_if<double>(&v)) {
    number = *d;
  } else if (const auto* s = std::get_if<std::string>(&v)) {
    number = decimal_number(*s);
    if (!number) out.text = *s;
  } else if (const auto* b = std::get_if<bool>(&v)) {
    number = *b ? 1.0 : 0.0;
  } else if (const auto* f = std::get_if<cf_operand::Formula>(&v)) {
    out.text = f->source;  // kept as literal text, never evaluated here
  }
  if (number) {
    out.form = cf_kind::CellValue::Form::Number;
    out.low = *number;
  } else {
    out.form = cf_kind::CellValue::Form::Text;
  }
  return out;
}

std::optional<cf_kind::ColorScale> convert_color_scale(const CFColorScaleWire& s) {
  auto low = convert_cf_color_point(s.min_point);
  auto high = convert_cf_color_point(s.max_point);
  if (!low || !high) return std::nullopt;
  cf_kind::ColorScale out{*low, std::nullopt, *high};
  if (s.mid_point) {
    out.mid = convert_cf_color_point(*s.mid_point);
    if (!out.mid) return std::nullopt;
  }
  return out;
}

std::optional<cf_kind::DataBar> convert_data_bar(const CFDataBarWire& d) {
  if (d.min_length > d.max_length) return std::nullopt;
  const auto low = convert_cf_color_point(d.min_point);
  const auto high = convert_cf_color_point(d.max_point);
  const auto positive = parse_color(d.positive_color);
  if (!low || !high || !positive) return std::nullopt;
  cf_kind::DataBar out;
  out.low = low->threshold;
  out.high = high->threshold;
  out.positive_color = *positive;
  if (!parse_optional_color(d.negative_color, out.negative_color) ||
      !parse_optional_color(d.border_color, out.border_color) ||
      !parse_optional_color(d.negative_border_color, out.negative_border_color) ||
      !parse_optional_color(d.axis_color, out.axis_color)) {
    return std::nullopt;
  }
  out.min_length = d.min_length;
  out.max_length = d.max_length;
  out.show_border = d.show_border;
  out.gradient = d.gradient;
  out.direction = d.direction;
  out.axis_position = d.axis_position;
  out.show_value = d.show_value;
  out.match_positive_fill_color = d.match_positive_fill_color;
  out.match_positive_border_color = d.match_positive_border_color;
  return out;
}

std::optional<cf_kind::IconSet> convert_icon_set(const CFIconSetWire& s) {
  const std::uint32_t icons = icon_count(s.icon_set_name);
  if (icons != 0 && s.thresholds.size() + 1 != icons) return std::nullopt;
  cf_kind::IconSet out;
  out.kind = s.icon_set_name;
  out.reverse = s.reverse_order;
  out.show_icon_only = s.show_icon_only;
  out.thresholds.reserve(s.thresholds.size());
  for (const auto& t : s.thresholds) {
    const auto threshold = convert_cf_value_ref(t.type, t.value);
    if (!threshold) return std::nullopt;
    out.thresholds.push_back({*threshold, t.op, t.custom_icon});
  }
  return out;
}

std::optional<CfRuleKindData> convert_kind(CFRuleWire& w) {
  switch (w.rule_type) {
    case CfRuleType::CellValue:
      if (auto k = convert_cell_value(w)) return CfRuleKindData(std::move(*k));
      return std::nullopt;
    case CfRuleType::Expression:
      if (!w.formula || types::trim_white_space(*w.formula).empty()) return std::nullopt;
      return CfRuleKindData(cf_kind::Expression{std::move(*w.formula)});
    case CfRuleType::ColorScale:
      if (!w.color_scale) return std::nullopt;
      if (auto k = convert_color_scale(*w.color_scale)) return CfRuleKindData(std::move(*k));
      return std::nullopt;
    case CfRuleType::DataBar:
      if (!w.data_bar) return std::nullopt;
      if (auto k = convert_data_bar(*w.data_bar)) return CfRuleKindData(std::move(*k));
      return std::nullopt;
    case CfRuleType::IconSet:
      if (!w.icon_set) return std::nullopt;
      if (auto k = convert_icon_set(*w.icon_set)) return CfRuleKindData(std::move(*k));
      return std::nullopt;
    case CfRuleType::Top10:
      return CfRuleKindData(cf_kind::Top10{w.rank.value_or(10), w.percent.value_or(false), w.bottom.value_or(false)});
    case CfRuleType::AboveAverage:
      return CfRuleKindData(cf_kind::AboveAverage{w.std_dev.value_or(0), w.above_average.value_or(true),
                                                  w.equal_average.value_or(false)});
    case CfRuleType::DuplicateValues:
      return CfRuleKindData(cf_kind::DuplicateValues{w.unique.value_or(false)});
    case CfRuleType::ContainsText:
    case CfRuleType::NotContainsText:
    case CfRuleType::BeginsWith:
    case CfRuleType::EndsWith: {
      CfTextOperator op = CfTextOperator::Contains;
      if (w.rule_type == CfRuleType::ContainsText) {
        if (!w.text_operator) return std::nullopt;
        op = *w.text_operator;
      } else if (w.rule_type == CfRuleType::NotContainsText) {
        op = CfTextOperator::NotContains;
      } else if (w.rule_type == CfRuleType::BeginsWith) {
        op = CfTextOperator::BeginsWith;
      } else {
        op = CfTextOperator::EndsWith;
      }
      return CfRuleKindData(cf_kind::Text{types::unicode_lowercase(w.text.value_or(std::string())), op});
    }
    case CfRuleType::ContainsBlanks:
      return CfRuleKindData(cf_kind::Blanks{w.blanks.value_or(true)});
    case CfRuleType::NotContainsBlanks:
      return CfRuleKindData(cf_kind::Blanks{false});
    case CfRuleType::ContainsErrors:
      return CfRuleKindData(cf_kind::Errors{w.errors.value_or(true)});
    case CfRuleType::NotContainsErrors:
      return CfRuleKindData(cf_kind::Errors{false});
    case CfRuleType::TimePeriod:
      if (!w.date_period) return std::nullopt;
      return CfRuleKindData(cf_kind::TimePeriod{*w.date_period});
  }
  return std::nullopt;
}

}  // namespace

std::uint32_t icon_count(CfIconSetKind kind) noexcept {
  const auto i = static_cast<std::uint32_t>(kind);
  if (i <= static_cast<std::uint32_t>(CfIconSetKind::ThreeTriangles)) return 3;
  if (i <= static_cast<std::uint32_t>(CfIconSetKind::FourTrafficLights)) return 4;
  if (i <= static_cast<std::uint32_t>(CfIconSetKind::FiveBoxes)) return 5;
  return 0;
}

std::string color_text(const RgbaColor& c) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out = "#";
  auto put = [&](std::uint8_t b) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  };
  if (c.a != 255) put(c.a);
  put(c.r);
  put(c.g);
  put(c.b);
  return out;
}

bool CfEvalRule::is_visual() const noexcept {
  return std::holds_alternative<cf_kind::ColorScale>(kind) || std::holds_alternative<cf_kind::DataBar>(kind) ||
         std::holds_alternative<cf_kind::IconSet>(kind);
}

std::optional<CfThreshold> convert_cf_value_ref(CfThresholdType kind, const std::optional<CFThresholdValue>& value) {
  CfThreshold out{kind, false, 0};
  if (kind == CfThresholdType::Min || kind == CfThresholdType::Max || !value) return out;
  const bool strict = kind != CfThresholdType::Formula;
  const CFThresholdValue& v = *value;
  std::optional<double> number;
  if (const auto* d = std::get_if<double>(&v)) {
    number = *d;
  } else if (const auto* s = std::get_if<std::string>(&v)) {
    number = decimal_number(*s);
    if (!number && strict) return std::nullopt;
  } else if (const auto* b = std::get_if<bool>(&v)) {
    number = *b ? 1.0 : 0.0;
  } else if (strict) {
    return std::nullopt;  // a formula text or an empty operand
  }
  if (number) {
    out.has_value = true;
    out.value = *number;
  }
  return out;
}

std::optional<CfColorThreshold> convert_cf_color_point(const CFColorPointWire& point) {
  const auto color = parse_color(point.color);
  if (!color) return std::nullopt;
  const auto threshold = convert_cf_value_ref(point.type, point.value);
  if (!threshold) return std::nullopt;
  return CfColorThreshold{*threshold, *color};
}

std::optional<CfEvalRule> convert_cf_rule(CFRuleWire rule) {
  auto kind = convert_kind(rule);
  if (!kind) return std::nullopt;
  return CfEvalRule{std::move(*kind), std::move(rule.ranges), std::move(rule.style), rule.priority,
                    rule.stop_if_true};
}

std::vector<CfEvalRule> convert_cf_rules(std::vector<CFRuleWire> rules) {
  std::vector<CfEvalRule> out;
  out.reserve(rules.size());
  for (auto& r : rules) {
    if (auto c = convert_cf_rule(std::move(r))) out.push_back(std::move(*c));
  }
  return out;
}

}  // namespace vek::cf

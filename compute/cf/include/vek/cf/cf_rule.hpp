#pragma once
// Conditional-format rules ready for evaluation: the twelve rule kinds with
// every default applied, every colour parsed, every threshold typed and
// every text prepared, converted once per rule from the flat rule record.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vek/cf/cf_wire.hpp"

namespace vek::cf {

// A threshold: its kind and, when it has one, its value (an absent value
// counts as 0 where it is used).
struct CfThreshold {
  CfThresholdType kind = CfThresholdType::Min;
  bool has_value = false;
  double value = 0;
  friend bool operator==(const CfThreshold&, const CfThreshold&) = default;
};

// A threshold with its colour (0xAARRGGBB).
struct CfColorThreshold {
  CfThreshold threshold;
  std::uint32_t color = 0;
  friend bool operator==(const CfColorThreshold&, const CfColorThreshold&) = default;
};

namespace cf_kind {
struct CellValue {
  enum class Form : std::uint8_t { Text, Number, Between, NotBetween };
  Form form = Form::Number;
  CfRuleOperator op = CfRuleOperator::Equal;
  std::string text;  // the text operand
  double low = 0;    // the number operand, or the lower bound
  double high = 0;   // the upper bound
  friend bool operator==(const CellValue&, const CellValue&) = default;
};
struct Expression {
  std::string formula;  // untrimmed
  friend bool operator==(const Expression&, const Expression&) = default;
};
struct Top10 {
  std::uint32_t rank = 10;
  bool percent = false;
  bool bottom = false;
  friend bool operator==(const Top10&, const Top10&) = default;
};
struct AboveAverage {
  std::int32_t std_dev = 0;
  bool above = true;
  bool equal = false;
  friend bool operator==(const AboveAverage&, const AboveAverage&) = default;
};
struct DuplicateValues {
  bool unique = false;
  friend bool operator==(const DuplicateValues&, const DuplicateValues&) = default;
};
struct Text {
  std::string text;  // lower case
  CfTextOperator op = CfTextOperator::Contains;
  friend bool operator==(const Text&, const Text&) = default;
};
struct Blanks {
  bool blanks = true;
  friend bool operator==(const Blanks&, const Blanks&) = default;
};
struct Errors {
  bool errors = true;
  friend bool operator==(const Errors&, const Errors&) = default;
};
struct TimePeriod {
  CfDatePeriod period = CfDatePeriod::Today;
  friend bool operator==(const TimePeriod&, const TimePeriod&) = default;
};
struct ColorScale {
  CfColorThreshold low;
  std::optional<CfColorThreshold> mid;
  CfColorThreshold high;
  friend bool operator==(const ColorScale&, const ColorScale&) = default;
};
struct DataBar {
  CfThreshold low;
  CfThreshold high;
  std::uint32_t positive_color = 0;
  std::optional<std::uint32_t> negative_color;
  std::optional<std::uint32_t> border_color;
  std::optional<std::uint32_t> negative_border_color;
  std::optional<std::uint32_t> axis_color;
  std::uint8_t min_length = 10;  // percent of the cell width
  std::uint8_t max_length = 90;
  bool show_border = false;
  bool gradient = false;
  CfDataBarDirection direction = CfDataBarDirection::LeftToRight;
  CfDataBarAxisPosition axis_position = CfDataBarAxisPosition::Automatic;
  bool show_value = true;
  bool match_positive_fill_color = false;
  bool match_positive_border_color = false;
  friend bool operator==(const DataBar&, const DataBar&) = default;
};
struct IconThreshold {
  CfThreshold threshold;
  CfIconThresholdOperator op = CfIconThresholdOperator::GreaterThanOrEqual;
  std::optional<CustomIcon> custom_icon;
  friend bool operator==(const IconThreshold&, const IconThreshold&) = default;
};
struct IconSet {
  CfIconSetKind kind = CfIconSetKind::ThreeArrows;
  bool reverse = false;
  bool show_icon_only = false;
  std::vector<IconThreshold> thresholds;  // more than ten show no icon
  friend bool operator==(const IconSet&, const IconSet&) = default;
};
}  // namespace cf_kind

using CfRuleKindData =
    std::variant<cf_kind::CellValue, cf_kind::Expression, cf_kind::Top10, cf_kind::AboveAverage,
                 cf_kind::DuplicateValues, cf_kind::Text, cf_kind::Blanks, cf_kind::Errors, cf_kind::TimePeriod,
                 cf_kind::ColorScale, cf_kind::DataBar, cf_kind::IconSet>;

struct CfEvalRule {
  CfRuleKindData kind;
  std::vector<RangePosRaw> ranges;
  std::optional<CfRenderStyle> style;
  std::int32_t priority = 0;
  bool stop_if_true = false;

  // Colour scales, data bars and icon sets; the other kinds lend a style.
  bool is_visual() const noexcept;
  friend bool operator==(const CfEvalRule&, const CfEvalRule&) = default;
};

// The rule ready for evaluation, or none when it cannot be used (it is then
// dropped without a message).
std::optional<CfEvalRule> convert_cf_rule(CFRuleWire rule);
// A threshold of the given kind from its literal, or none (drops the rule).
std::optional<CfThreshold> convert_cf_value_ref(CfThresholdType kind, const std::optional<CFThresholdValue>& value);
// A colour point: its colour text must parse, then its threshold.
std::optional<CfColorThreshold> convert_cf_color_point(const CFColorPointWire& point);

// The rules that convert, in their given order.
std::vector<CfEvalRule> convert_cf_rules(std::vector<CFRuleWire> rules);

}  // namespace vek::cf

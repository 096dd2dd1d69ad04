#pragma once
// Conditional-format rules as the host hands them over for evaluation: the
// flat rule record with its style, colour points, colour scale, data bar,
// icon set, operands and ranges, and the closed lists of names they use.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vek/cf/icon_sets.hpp"
#include "vek/document/cell_format.hpp"
#include "vek/json/record.hpp"
#include "vek/types/hex_color.hpp"
#include "vek/types/ids.hpp"

namespace vek::cf {

using document::UnderlineType;
using types::RgbaColor;
using types::SheetId;

enum class CfRuleType : std::uint8_t {
  CellValue,
  Expression,
  ColorScale,
  DataBar,
  IconSet,
  Top10,
  AboveAverage,
  DuplicateValues,
  ContainsText,
  NotContainsText,
  BeginsWith,
  EndsWith,
  ContainsBlanks,
  NotContainsBlanks,
  ContainsErrors,
  NotContainsErrors,
  TimePeriod,
};
enum class CfRuleOperator : std::uint8_t {
  GreaterThan,
  LessThan,
  GreaterThanOrEqual,
  LessThanOrEqual,
  Equal,
  NotEqual,
  Between,
  NotBetween,
};
enum class CfTextOperator : std::uint8_t { Contains, NotContains, BeginsWith, EndsWith };
enum class CfDatePeriod : std::uint8_t {
  Yesterday,
  Today,
  Tomorrow,
  Last7Days,
  LastWeek,
  ThisWeek,
  NextWeek,
  LastMonth,
  ThisMonth,
  NextMonth,
  LastQuarter,
  ThisQuarter,
  NextQuarter,
  LastYear,
  ThisYear,
  NextYear,
};
// Where a threshold lies: the smallest or largest number of the range, a
// position between them, a percentile, a number, or a literal carried in
// the formula slot.
enum class CfThresholdType : std::uint8_t { Min, Max, Percent, Percentile, Number, Formula };
enum class CfIconThresholdOperator : std::uint8_t { GreaterThanOrEqual, GreaterThan };
enum class CfDataBarDirection : std::uint8_t { LeftToRight, RightToLeft, Context };
enum class CfDataBarAxisPosition : std::uint8_t { Automatic, Midpoint, None };
enum class CfBorderStyle : std::uint8_t {
  None,
  Thin,
  Medium,
  Thick,
  Dashed,
  Dotted,
  Double,
  Hair,
  MediumDashed,
  DashDot,
  MediumDashDot,
  DashDotDot,
  MediumDashDotDot,
  SlantDashDot,
};

inline constexpr std::array<std::string_view, 17> kCfRuleTypeNames = {
    "cellValue",    "expression",      "colorScale",  "dataBar",           "iconSet",        "top10",
    "aboveAverage", "duplicateValues", "containsText", "notContainsText",  "beginsWith",     "endsWith",
    "containsBlanks", "notContainsBlanks", "containsErrors", "notContainsErrors", "timePeriod"};
// The second name of the expression kind.
inline constexpr std::string_view kCfExpressionAlias = "formula";
inline constexpr std::array<std::string_view, 8> kCfRuleOperatorNames = {
    "greaterThan", "lessThan", "greaterThanOrEqual", "lessThanOrEqual", "equal", "notEqual", "between", "notBetween"};
inline constexpr std::array<std::string_view, 4> kCfTextOperatorNames = {"contains", "notContains", "beginsWith",
                                                                         "endsWith"};
inline constexpr std::array<std::string_view, 16> kCfDatePeriodNames = {
    "yesterday", "today",     "tomorrow",  "last7Days",   "lastWeek",    "thisWeek",    "nextWeek", "lastMonth",
    "thisMonth", "nextMonth", "lastQuarter", "thisQuarter", "nextQuarter", "lastYear", "thisYear", "nextYear"};
inline constexpr std::array<std::string_view, 6> kCfThresholdTypeNames = {"min",        "max",    "percent",
                                                                          "percentile", "number", "formula"};
inline constexpr std::array<std::string_view, 2> kCfIconThresholdOperatorNames = {"greaterThanOrEqual",
                                                                                  "greaterThan"};
inline constexpr std::array<std::string_view, 3> kCfDataBarDirectionNames = {"leftToRight", "rightToLeft",
                                                                             "context"};
inline constexpr std::array<std::string_view, 3> kCfDataBarAxisPositionNames = {"automatic", "midpoint", "none"};
inline constexpr std::array<std::string_view, 14> kCfBorderStyleNames = {
    "none",         "thin",    "medium",        "thick",      "dashed",           "dotted",      "double",
    "hair",         "mediumDashed", "dashDot",  "mediumDashDot", "dashDotDot",   "mediumDashDotDot", "slantDashDot"};

constexpr const auto& enum_names(CfRuleType) { return kCfRuleTypeNames; }
constexpr const auto& enum_names(CfRuleOperator) { return kCfRuleOperatorNames; }
constexpr const auto& enum_names(CfTextOperator) { return kCfTextOperatorNames; }
constexpr const auto& enum_names(CfDatePeriod) { return kCfDatePeriodNames; }
constexpr const auto& enum_names(CfThresholdType) { return kCfThresholdTypeNames; }
constexpr const auto& enum_names(CfIconThresholdOperator) { return kCfIconThresholdOperatorNames; }
constexpr const auto& enum_names(CfDataBarDirection) { return kCfDataBarDirectionNames; }
constexpr const auto& enum_names(CfDataBarAxisPosition) { return kCfDataBarAxisPositionNames; }
constexpr const auto& enum_names(CfBorderStyle) { return kCfBorderStyleNames; }

// A colour as 0xAARRGGBB.
constexpr std::uint32_t argb(const RgbaColor& c) noexcept {
  return (static_cast<std::uint32_t>(c.a) << 24) | (static_cast<std::uint32_t>(c.r) << 16) |
         (static_cast<std::uint32_t>(c.g) << 8) | static_cast<std::uint32_t>(c.b);
}
constexpr RgbaColor rgba_of(std::uint32_t argb) noexcept {
  return RgbaColor{static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
                   static_cast<std::uint8_t>(argb), static_cast<std::uint8_t>(argb >> 24)};
}
// "#rrggbb" for an opaque colour, else "#aarrggbb".
std::string color_text(const RgbaColor& c);

// The style a rule lends to the cells it matches; every property optional.
// Colours are read from their hexadecimal texts.
struct CfRenderStyle {
  std::optional<RgbaColor> background_color;
  std::optional<RgbaColor> font_color;
  std::optional<bool> bold;
  std::optional<bool> italic;
  std::optional<UnderlineType> underline_type;
  std::optional<bool> strikethrough;
  std::optional<RgbaColor> border_color;
  std::optional<CfBorderStyle> border_style;
  std::optional<RgbaColor> border_top_color;
  std::optional<CfBorderStyle> border_top_style;
  std::optional<RgbaColor> border_bottom_color;
  std::optional<CfBorderStyle> border_bottom_style;
  std::optional<RgbaColor> border_left_color;
  std::optional<CfBorderStyle> border_left_style;
  std::optional<RgbaColor> border_right_color;
  std::optional<CfBorderStyle> border_right_style;
  std::optional<std::string> number_format;
  friend bool operator==(const CfRenderStyle&, const CfRenderStyle&) = default;
};

// One operand of a rule: a number, a text, a boolean, a formula text or
// nothing. Read from a bare JSON scalar or from {"kind", "value", "source"}.
namespace cf_operand {
struct Null {
  friend bool operator==(const Null&, const Null&) = default;
};
struct Formula {
  std::string source;
  friend bool operator==(const Formula&, const Formula&) = default;
};
}  // namespace cf_operand
struct CFThresholdValue : std::variant<double, std::string, bool, cf_operand::Formula, cf_operand::Null> {
  using variant::variant;
};

struct CFColorPointWire {
  CfThresholdType type = CfThresholdType::Min;
  std::optional<CFThresholdValue> value;
  std::string color;
  friend bool operator==(const CFColorPointWire&, const CFColorPointWire&) = default;
};

struct CFColorScaleWire {
  CFColorPointWire min_point;
  std::optional<CFColorPointWire> mid_point;
  CFColorPointWire max_point;
  friend bool operator==(const CFColorScaleWire&, const CFColorScaleWire&) = default;
};

struct CFDataBarWire {
  CFColorPointWire min_point;
  CFColorPointWire max_point;
  std::string positive_color;
  std::optional<std::string> negative_color;
  std::optional<std::string> border_color;
  std::optional<std::string> negative_border_color;
  bool show_border = false;
  bool gradient = false;
  CfDataBarDirection direction = CfDataBarDirection::LeftToRight;
  CfDataBarAxisPosition axis_position = CfDataBarAxisPosition::Automatic;
  std::optional<std::string> axis_color;
  bool show_value = true;
  std::uint8_t min_length = 10;
  std::uint8_t max_length = 90;
  bool match_positive_fill_color = false;
  bool match_positive_border_color = false;
  friend bool operator==(const CFDataBarWire&, const CFDataBarWire&) = default;
};

struct CustomIcon {
  CfIconSetKind icon_set = CfIconSetKind::ThreeArrows;
  std::uint8_t icon_index = 0;
  friend bool operator==(const CustomIcon&, const CustomIcon&) = default;
};

struct CFIconThresholdWire {
  CfThresholdType type = CfThresholdType::Min;
  std::optional<CFThresholdValue> value;
  CfIconThresholdOperator op = CfIconThresholdOperator::GreaterThanOrEqual;
  std::optional<CustomIcon> custom_icon;
  friend bool operator==(const CFIconThresholdWire&, const CFIconThresholdWire&) = default;
};

struct CFIconSetWire {
  CfIconSetKind icon_set_name = CfIconSetKind::ThreeArrows;
  std::vector<CFIconThresholdWire> thresholds;
  std::optional<bool> percent;
  bool reverse_order = false;
  bool show_icon_only = false;
  friend bool operator==(const CFIconSetWire&, const CFIconSetWire&) = default;
};

// One rectangle of a rule; its start may lie after its end.
struct RangePosRaw {
  SheetId sheet;
  std::uint32_t start_row = 0;
  std::uint32_t start_col = 0;
  std::uint32_t end_row = 0;
  std::uint32_t end_col = 0;
  friend bool operator==(const RangePosRaw&, const RangePosRaw&) = default;
};

// One rule, flat: the members that its kind does not read stay absent.
struct CFRuleWire {
  CfRuleType rule_type = CfRuleType::CellValue;
  std::int32_t priority = 0;
  bool stop_if_true = false;
  std::optional<CfRenderStyle> style;
  std::optional<CfRuleOperator> op;
  std::vector<CFThresholdValue> values;
  std::optional<std::string> formula;
  std::optional<CFColorScaleWire> color_scale;
  std::optional<CFDataBarWire> data_bar;
  std::optional<CFIconSetWire> icon_set;
  std::optional<std::string> text;
  std::optional<CfTextOperator> text_operator;
  std::optional<CfDatePeriod> date_period;
  std::optional<std::uint32_t> rank;
  std::optional<bool> percent;
  std::optional<bool> bottom;
  std::optional<bool> above_average;
  std::optional<bool> equal_average;
  std::optional<std::int32_t> std_dev;
  std::optional<bool> unique;
  std::optional<bool> blanks;
  std::optional<bool> errors;
  std::vector<RangePosRaw> ranges;
  friend bool operator==(const CFRuleWire&, const CFRuleWire&) = default;
};

VEK_JSON_DECLARE(CfRuleType);
VEK_JSON_DECLARE(CfRuleOperator);
VEK_JSON_DECLARE(CfTextOperator);
VEK_JSON_DECLARE(CfDatePeriod);
VEK_JSON_DECLARE(CfThresholdType);
VEK_JSON_DECLARE(CfIconSetKind);
VEK_JSON_DECLARE(CfIconThresholdOperator);
VEK_JSON_DECLARE(CfDataBarDirection);
VEK_JSON_DECLARE(CfDataBarAxisPosition);
VEK_JSON_DECLARE(CfBorderStyle);
VEK_JSON_DECLARE(CfRenderStyle);
VEK_JSON_DECLARE(CFThresholdValue);
VEK_JSON_DECLARE(CFColorPointWire);
VEK_JSON_DECLARE(CFColorScaleWire);
VEK_JSON_DECLARE(CFDataBarWire);
VEK_JSON_DECLARE(CustomIcon);
VEK_JSON_DECLARE(CFIconThresholdWire);
VEK_JSON_DECLARE(CFIconSetWire);
VEK_JSON_DECLARE(RangePosRaw);
VEK_JSON_DECLARE(CFRuleWire);

// A JSON array of rules, the whole text (only white space may follow).
std::expected<std::vector<CFRuleWire>, json::JsonError> read_cf_rules_json(std::string_view text);

}  // namespace vek::cf

namespace vek::types {

// A colour travels as its hexadecimal text; written "#rrggbb" when opaque,
// else "#aarrggbb".
VEK_JSON_DECLARE(RgbaColor);

}  // namespace vek::types

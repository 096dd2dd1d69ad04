#pragma once
// The conditional formats of a sheet: the format record with its ranges and
// rules, the twelve rule kinds and the records nested in a rule (style,
// value references, colour points, colour scales, data bars, icon sets).
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vek/document/cell_format.hpp"
#include "vek/json/record.hpp"
#include "vek/json/value.hpp"

namespace vek::document {

enum class CFOperator : std::uint8_t {
  LessThan,
  LessThanOrEqual,
  Equal,
  NotEqual,
  GreaterThanOrEqual,
  GreaterThan,
  Between,
  NotBetween,
  ContainsText,
  NotContains,
  BeginsWith,
  EndsWith,
};

enum class CFTimePeriod : std::uint8_t {
  Today,
  Yesterday,
  Tomorrow,
  Last7Days,
  ThisMonth,
  LastMonth,
  NextMonth,
  ThisWeek,
  LastWeek,
  NextWeek,
};

enum class CFIconSetName : std::uint8_t {
  ThreeTrafficLights1,
  ThreeArrows,
  ThreeArrowsGray,
  ThreeFlags,
  ThreeTrafficLights2,
  ThreeSigns,
  ThreeSymbols,
  ThreeSymbols2,
  FourArrows,
  FourArrowsGray,
  FourRedToBlack,
  FourRating,
  FourTrafficLights,
  FiveArrows,
  FiveArrowsGray,
  FiveRating,
  FiveQuarters,
  ThreeStars,
  ThreeTriangles,
  FiveBoxes,
  NoIcons,
};

enum class CFThresholdType : std::uint8_t { Num, Percent, Max, Min, Formula, Percentile, AutoMin, AutoMax };
enum class CFDataBarDirection : std::uint8_t { Context, LeftToRight, RightToLeft };
enum class CFDataBarAxisPosition : std::uint8_t { Automatic, Middle, None };

// The stored names of each enumeration, in declaration order.
inline constexpr std::array<std::string_view, 12> kCFOperatorNames = {
    "lessThan",           "lessThanOrEqual", "equal",      "notEqual",
    "greaterThanOrEqual", "greaterThan",     "between",    "notBetween",
    "containsText",       "notContains",     "beginsWith", "endsWith"};
inline constexpr std::array<std::string_view, 10> kCFTimePeriodNames = {
    "today",     "yesterday", "tomorrow", "last7Days", "thisMonth",
    "lastMonth", "nextMonth", "thisWeek", "lastWeek",  "nextWeek"};
inline constexpr std::array<std::string_view, 21> kCFIconSetNames = {
    "3TrafficLights1", "3Arrows",   "3ArrowsGray", "3Flags",      "3TrafficLights2", "3Signs",
    "3Symbols",        "3Symbols2", "4Arrows",     "4ArrowsGray", "4RedToBlack",     "4Rating",
    "4TrafficLights",  "5Arrows",   "5ArrowsGray", "5Rating",     "5Quarters",       "3Stars",
    "3Triangles",      "5Boxes",    "NoIcons"};
inline constexpr std::array<std::string_view, 8> kCFThresholdTypeNames = {
    "num", "percent", "max", "min", "formula", "percentile", "autoMin", "autoMax"};
inline constexpr std::array<std::string_view, 3> kCFDataBarDirectionNames = {"context", "leftToRight",
                                                                             "rightToLeft"};
inline constexpr std::array<std::string_view, 3> kCFDataBarAxisPositionNames = {"automatic", "middle", "none"};

constexpr const auto& enum_names(CFOperator) { return kCFOperatorNames; }
constexpr const auto& enum_names(CFTimePeriod) { return kCFTimePeriodNames; }
constexpr const auto& enum_names(CFIconSetName) { return kCFIconSetNames; }
constexpr const auto& enum_names(CFThresholdType) { return kCFThresholdTypeNames; }
constexpr const auto& enum_names(CFDataBarDirection) { return kCFDataBarDirectionNames; }
constexpr const auto& enum_names(CFDataBarAxisPosition) { return kCFDataBarAxisPositionNames; }

// The render style of a rule; every member optional.
struct CFStyle {
  std::optional<std::string> background_color;
  std::optional<std::string> font_color;
  std::optional<bool> bold;
  std::optional<bool> italic;
  std::optional<UnderlineType> underline_type;
  std::optional<bool> underline;
  std::optional<bool> strikethrough;
  std::optional<std::string> number_format;
  std::optional<std::string> border_color;
  std::optional<BorderStyle> border_style;
  std::optional<std::string> border_top_color;
  std::optional<std::string> border_top_style;
  std::optional<std::string> border_bottom_color;
  std::optional<std::string> border_bottom_style;
  std::optional<std::string> border_left_color;
  std::optional<std::string> border_left_style;
  std::optional<std::string> border_right_color;
  std::optional<std::string> border_right_style;
  std::optional<std::uint32_t> dxf_id;
  friend bool operator==(const CFStyle&, const CFStyle&) = default;
};

// Where a colour point or bar end lies; tagged by "kind".
namespace cf_value_ref {
struct Number {
  double value = 0;
  friend bool operator==(const Number&, const Number&) = default;
};
struct Percent {
  double value = 0;
  friend bool operator==(const Percent&, const Percent&) = default;
};
struct Percentile {
  double value = 0;
  friend bool operator==(const Percentile&, const Percentile&) = default;
};
struct Formula {
  std::string source;
  friend bool operator==(const Formula&, const Formula&) = default;
};
struct Min {
  friend bool operator==(const Min&, const Min&) = default;
};
struct Max {
  friend bool operator==(const Max&, const Max&) = default;
};
struct AutoMin {
  friend bool operator==(const AutoMin&, const AutoMin&) = default;
};
struct AutoMax {
  friend bool operator==(const AutoMax&, const AutoMax&) = default;
};
}  // namespace cf_value_ref

struct CFValueRef : std::variant<cf_value_ref::Number, cf_value_ref::Percent, cf_value_ref::Percentile,
                                 cf_value_ref::Formula, cf_value_ref::Min, cf_value_ref::Max, cf_value_ref::AutoMin,
                                 cf_value_ref::AutoMax> {
  using variant::variant;
};

// The tags of the value reference kinds, in variant order.
inline constexpr std::array<std::string_view, 8> kCFValueRefKindNames = {
    "num", "percent", "percentile", "formula", "min", "max", "autoMin", "autoMax"};

struct CFColorPoint {
  CFValueRef value;
  std::optional<std::string> ooxml_value;
  std::string color;
  std::optional<std::uint32_t> color_theme;
  std::optional<double> color_tint;
  std::optional<std::uint32_t> color_indexed;
  std::optional<bool> color_auto;
  std::optional<std::string> ext_lst_xml;
  friend bool operator==(const CFColorPoint&, const CFColorPoint&) = default;
};

struct CFColorScale {
  std::vector<CFColorPoint> points;
  CFColorPoint min_point;
  std::optional<CFColorPoint> mid_point;
  CFColorPoint max_point;
  friend bool operator==(const CFColorScale&, const CFColorScale&) = default;
};

struct CFDataBar {
  CFColorPoint min_point;
  CFColorPoint max_point;
  std::optional<std::uint32_t> min_length;
  std::optional<std::uint32_t> max_length;
  std::string positive_color;
  std::optional<std::string> negative_color;
  std::optional<std::string> border_color;
  std::optional<std::string> negative_border_color;
  std::optional<bool> show_border;
  std::optional<bool> gradient;
  std::optional<CFDataBarDirection> direction;
  std::optional<CFDataBarAxisPosition> axis_position;
  std::optional<std::string> axis_color;
  std::optional<bool> show_value;
  std::optional<bool> match_positive_fill_color;
  std::optional<bool> match_positive_border_color;
  std::optional<std::string> ext_id;
  friend bool operator==(const CFDataBar&, const CFDataBar&) = default;
};

struct CFIconThreshold {
  CFThresholdType type = CFThresholdType::Num;
  std::optional<std::string> value;
  bool gte = false;
  std::optional<std::string> ext_lst_xml;
  friend bool operator==(const CFIconThreshold&, const CFIconThreshold&) = default;
};

struct CFCustomIcon {
  CFIconSetName icon_set = CFIconSetName::ThreeTrafficLights1;
  std::uint32_t icon_id = 0;
  friend bool operator==(const CFCustomIcon&, const CFCustomIcon&) = default;
};

struct CFIconSet {
  CFIconSetName icon_set_name = CFIconSetName::ThreeTrafficLights1;
  std::optional<bool> reverse_order;
  std::optional<bool> show_icon_only;
  std::optional<bool> percent;
  std::vector<CFIconThreshold> thresholds;
  std::vector<std::optional<CFCustomIcon>> custom_icons;
  friend bool operator==(const CFIconSet&, const CFIconSet&) = default;
};

// The twelve rule kinds; every kind has an id, a priority and an optional
// stop-if-true flag before its own members.
namespace cf_rule {
struct CellValue {
  std::string id;
  std::int32_t priority = 0;
  std::optional<bool> stop_if_true;
  CFOperator op = CFOperator::Equal;
  json::Value value1;
  std::optional<json::Value> value2;
  CFStyle style;
  std::optional<std::string> text;
  friend bool operator==(const CellValue&, const CellValue&) = default;
};
struct Formula {
  std::string id;
  std::int32_t priority = 0;
  std::optional<bool> stop_if_true;
  std::string formula;
  CFStyle style;
  std::optional<std::string> text;
  friend bool operator==(const Formula&, const Formula&) = default;
};
struct ColorScale {
  std::string id;
  std::int32_t priority = 0;
  std::optional<bool> stop_if_true;
  CFColorScale color_scale;
  friend bool operator==(const ColorScale&, const ColorScale&) = default;
};
struct DataBar {
  std::string id;
  std::int32_t priority = 0;
  std::optional<bool> stop_if_true;
  CFDataBar data_bar;
  friend bool operator==(const DataBar&, const DataBar&) = default;
};
struct IconSet {
  std::string id;
  std::int32_t priority = 0;
  std::optional<bool> stop_if_true;
  CFIconSet icon_set;
  friend bool operator==(const IconSet&, const IconSet&) = default;
};
struct Top10 {
  std::string id;
  std::int32_t priority = 0;
  std::optional<bool> stop_if_true;
  std::uint32_t rank = 10;
  std::optional<bool> percent;
  std::optional<bool> bottom;
  CFStyle style;
  friend bool operator==(const Top10&, const Top10&) = default;
};
struct AboveAverage {
  std::string id;
  std::int32_t priority = 0;
  std::optional<bool> stop_if_true;
  bool above_average = true;
  std::optional<bool> equal_average;
  std::optional<std::int32_t> std_dev;
  CFStyle style;
  std::optional<std::string> formula;
  friend bool operator==(const AboveAverage&, const AboveAverage&) = default;
};
struct DuplicateValues {
  std::string id;
  std::int32_t priority = 0;
  std::optional<bool> stop_if_true;
  std::optional<bool> unique;
  CFStyle style;
  friend bool operator==(const DuplicateValues&, const DuplicateValues&) = default;
};
struct ContainsText {
  std::string id;
  std::int32_t priority = 0;
  std::optional<bool> stop_if_true;
  CFOperator op = CFOperator::ContainsText;
  std::string text;
  CFStyle style;
  std::optional<std::string> formula;
  friend bool operator==(const ContainsText&, const ContainsText&) = default;
};
struct ContainsBlanks {
  std::string id;
  std::int32_t priority = 0;
  std::optional<bool> stop_if_true;
  bool blanks = true;
  CFStyle style;
  std::optional<std::string> formula;
  friend bool operator==(const ContainsBlanks&, const ContainsBlanks&) = default;
};
struct ContainsErrors {
  std::string id;
  std::int32_t priority = 0;
  std::optional<bool> stop_if_true;
  bool errors = true;
  CFStyle style;
  std::optional<std::string> formula;
  friend bool operator==(const ContainsErrors&, const ContainsErrors&) = default;
};
struct TimePeriod {
  std::string id;
  std::int32_t priority = 0;
  std::optional<bool> stop_if_true;
  CFTimePeriod time_period = CFTimePeriod::Today;
  CFStyle style;
  std::optional<std::string> formula;
  friend bool operator==(const TimePeriod&, const TimePeriod&) = default;
};
}  // namespace cf_rule

struct CFRule : std::variant<cf_rule::CellValue, cf_rule::Formula, cf_rule::ColorScale, cf_rule::DataBar, cf_rule::IconSet, cf_rule::Top10, cf_rule::AboveAverage, cf_rule::DuplicateValues, cf_rule::ContainsText, cf_rule::ContainsBlanks, cf_rule::ContainsErrors, cf_rule::TimePeriod> {
  using variant::variant;

  const std::string& id() const;
  std::int32_t priority() const;
  const std::optional<bool>& stop_if_true() const;
  // The tag of the kind: "cellValue", "formula", ... "timePeriod".
  std::string_view type_name() const;
};

// The tags of the twelve kinds, in variant order.
inline constexpr std::array<std::string_view, 12> kCFRuleTypeNames = {
    "cellValue",    "formula",        "colorScale",     "dataBar",
    "iconSet",      "top10",          "aboveAverage",   "duplicateValues",
    "containsText", "containsBlanks", "containsErrors", "timePeriod"};

struct SheetRangeRaw {
  std::uint32_t start_row = 0;
  std::uint32_t start_col = 0;
  std::uint32_t end_row = 0;
  std::uint32_t end_col = 0;
  friend bool operator==(const SheetRangeRaw&, const SheetRangeRaw&) = default;
};

struct CellIdRange {
  std::string top_left_cell_id;
  std::string bottom_right_cell_id;
  friend bool operator==(const CellIdRange&, const CellIdRange&) = default;
};

struct ConditionalFormat {
  std::string id;
  std::string sheet_id;
  std::optional<bool> pivot;
  std::vector<SheetRangeRaw> ranges;
  std::optional<std::vector<CellIdRange>> range_identities;
  std::vector<CFRule> rules;
  friend bool operator==(const ConditionalFormat&, const ConditionalFormat&) = default;
};

// The record behind a named data-bar preset.
struct DataBarPreset {
  std::string id;
  std::string name;
  CFDataBar data_bar;
  friend bool operator==(const DataBarPreset&, const DataBarPreset&) = default;
};

VEK_JSON_DECLARE(CFOperator);
VEK_JSON_DECLARE(CFTimePeriod);
VEK_JSON_DECLARE(CFIconSetName);
VEK_JSON_DECLARE(CFThresholdType);
VEK_JSON_DECLARE(CFDataBarDirection);
VEK_JSON_DECLARE(CFDataBarAxisPosition);
VEK_JSON_DECLARE(CFStyle);
VEK_JSON_DECLARE(cf_value_ref::Number);
VEK_JSON_DECLARE(cf_value_ref::Percent);
VEK_JSON_DECLARE(cf_value_ref::Percentile);
VEK_JSON_DECLARE(cf_value_ref::Formula);
VEK_JSON_DECLARE(CFValueRef);
VEK_JSON_DECLARE(CFColorPoint);
VEK_JSON_DECLARE(CFColorScale);
VEK_JSON_DECLARE(CFDataBar);
VEK_JSON_DECLARE(CFIconThreshold);
VEK_JSON_DECLARE(CFCustomIcon);
VEK_JSON_DECLARE(CFIconSet);
VEK_JSON_DECLARE(CFRule);
VEK_JSON_DECLARE(SheetRangeRaw);
VEK_JSON_DECLARE(CellIdRange);
VEK_JSON_DECLARE(ConditionalFormat);
VEK_JSON_DECLARE(DataBarPreset);

// The stored JSON texts of a rule's nested records and their readers (the
// whole text one value, white space around it allowed).
std::string cf_style_to_json_text(const CFStyle& style);
std::string cf_color_scale_to_json_text(const CFColorScale& scale);
std::string cf_data_bar_to_json_text(const CFDataBar& bar);
std::string cf_icon_set_to_json_text(const CFIconSet& icon_set);
std::expected<CFStyle, json::JsonError> cf_style_from_json(std::string_view text);
std::expected<CFColorScale, json::JsonError> cf_color_scale_from_json(std::string_view text);
std::expected<CFDataBar, json::JsonError> cf_data_bar_from_json(std::string_view text);
std::expected<CFIconSet, json::JsonError> cf_icon_set_from_json(std::string_view text);
std::expected<CFRule, json::JsonError> cf_rule_from_json(std::string_view text);
std::expected<ConditionalFormat, json::JsonError> conditional_format_from_json(std::string_view text);

// The JSON value forms: every rule, a range, a cell-id range, a whole format.
std::vector<json::Value> cf_rule_to_json(std::span<const CFRule> rules);
json::Value cf_range_to_json(const SheetRangeRaw& range);
json::Value cell_id_range_to_json(const CellIdRange& range);
json::Value conditional_format_to_value(const ConditionalFormat& format);

// Stable ascending order by an integral "priority" member that fits a
// signed 64-bit value; every other element sorts last.
void order_rule_values_by_priority(std::vector<json::Value>& rules);

DataBarPreset data_bar_preset_rule(std::string_view id, std::string_view name, std::string_view fill_color,
                                   std::string_view negative_color, bool gradient);

}  // namespace vek::document

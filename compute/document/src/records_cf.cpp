// JSON forms of the conditional-format records.
#include <algorithm>
#include <limits>

#include "vek/document/cf_records.hpp"
#include "vek/json/schema.hpp"

namespace vek::document {

using namespace json::schema;

constexpr auto json_schema(json::Tag<CFOperator>) { return unit_enum<CFOperator>("CFOperator", kCFOperatorNames); }
constexpr auto json_schema(json::Tag<CFTimePeriod>) {
  return unit_enum<CFTimePeriod>("CFTimePeriod", kCFTimePeriodNames);
}
constexpr auto json_schema(json::Tag<CFIconSetName>) {
  return unit_enum<CFIconSetName>("CFIconSetName", kCFIconSetNames);
}
constexpr auto json_schema(json::Tag<CFThresholdType>) {
  return unit_enum<CFThresholdType>("CFThresholdType", kCFThresholdTypeNames);
}
constexpr auto json_schema(json::Tag<CFDataBarDirection>) {
  return unit_enum<CFDataBarDirection>("CFDataBarDirection", kCFDataBarDirectionNames);
}
constexpr auto json_schema(json::Tag<CFDataBarAxisPosition>) {
  return unit_enum<CFDataBarAxisPosition>("CFDataBarAxisPosition", kCFDataBarAxisPositionNames);
}

constexpr auto json_schema(json::Tag<CFStyle>) {
  using S = CFStyle;
  return record<S>("CFStyle", field("backgroundColor", &S::background_color, optional, omit_if_none),
                   field("fontColor", &S::font_color, optional, omit_if_none),
                   field("bold", &S::bold, optional, omit_if_none), field("italic", &S::italic, optional, omit_if_none),
                   field("underlineType", &S::underline_type, optional, omit_if_none),
                   field("underline", &S::underline, optional, omit_if_none),
                   field("strikethrough", &S::strikethrough, optional, omit_if_none),
                   field("numberFormat", &S::number_format, optional, omit_if_none),
                   field("borderColor", &S::border_color, optional, omit_if_none),
                   field("borderStyle", &S::border_style, optional, omit_if_none),
                   field("borderTopColor", &S::border_top_color, optional, omit_if_none),
                   field("borderTopStyle", &S::border_top_style, optional, omit_if_none),
                   field("borderBottomColor", &S::border_bottom_color, optional, omit_if_none),
                   field("borderBottomStyle", &S::border_bottom_style, optional, omit_if_none),
                   field("borderLeftColor", &S::border_left_color, optional, omit_if_none),
                   field("borderLeftStyle", &S::border_left_style, optional, omit_if_none),
                   field("borderRightColor", &S::border_right_color, optional, omit_if_none),
                   field("borderRightStyle", &S::border_right_style, optional, omit_if_none),
                   field("dxfId", &S::dxf_id, optional, omit_if_none));
}

namespace cf_value_ref {
constexpr auto json_schema(json::Tag<Number>) { return record<Number>("Number", field("value", &Number::value)); }
constexpr auto json_schema(json::Tag<Percent>) { return record<Percent>("Percent", field("value", &Percent::value)); }
constexpr auto json_schema(json::Tag<Percentile>) {
  return record<Percentile>("Percentile", field("value", &Percentile::value));
}
constexpr auto json_schema(json::Tag<Formula>) { return record<Formula>("Formula", field("source", &Formula::source)); }
VEK_JSON_DEFINE(Number)
VEK_JSON_DEFINE(Percent)
VEK_JSON_DEFINE(Percentile)
VEK_JSON_DEFINE(Formula)
}  // namespace cf_value_ref

constexpr auto json_schema(json::Tag<CFValueRef>) {
  constexpr auto& n = kCFValueRefKindNames;
  return internal_enum<CFValueRef>("CFValueRef", "kind", fields(n[0]), fields(n[1]), fields(n[2]), fields(n[3]),
                                   unit(n[4]), unit(n[5]), unit(n[6]), unit(n[7]));
}

constexpr auto json_schema(json::Tag<CFColorPoint>) {
  using P = CFColorPoint;
  return record<P>("CFColorPoint", field("value", &P::value), field("ooxmlValue", &P::ooxml_value, optional),
                   field("color", &P::color), field("colorTheme", &P::color_theme, optional),
                   field("colorTint", &P::color_tint, optional), field("colorIndexed", &P::color_indexed, optional),
                   field("colorAuto", &P::color_auto, optional), field("extLstXml", &P::ext_lst_xml, optional));
}

constexpr auto json_schema(json::Tag<CFColorScale>) {
  using C = CFColorScale;
  return record<C>("CFColorScale", field("points", &C::points, defaulted, omit_if_empty),
                   field("minPoint", &C::min_point), field("midPoint", &C::mid_point, optional, omit_if_none),
                   field("maxPoint", &C::max_point));
}

constexpr auto json_schema(json::Tag<CFDataBar>) {
  using D = CFDataBar;
  return record<D>("CFDataBar", field("minPoint", &D::min_point), field("maxPoint", &D::max_point),
                   field("minLength", &D::min_length, optional, omit_if_none),
                   field("maxLength", &D::max_length, optional, omit_if_none),
                   field("positiveColor", &D::positive_color),
                   field("negativeColor", &D::negative_color, optional, omit_if_none),
                   field("borderColor", &D::border_color, optional, omit_if_none),
                   field("negativeBorderColor", &D::negative_border_color, optional, omit_if_none),
                   field("showBorder", &D::show_border, optional, omit_if_none),
                   field("gradient", &D::gradient, optional, omit_if_none),
                   field("direction", &D::direction, optional, omit_if_none),
                   field("axisPosition", &D::axis_position, optional, omit_if_none),
                   field("axisColor", &D::axis_color, optional, omit_if_none),
                   field("showValue", &D::show_value, optional, omit_if_none),
                   field("matchPositiveFillColor", &D::match_positive_fill_color, optional, omit_if_none),
                   field("matchPositiveBorderColor", &D::match_positive_border_color, optional, omit_if_none),
                   field("extId", &D::ext_id, optional, omit_if_none));
}

constexpr auto json_schema(json::Tag<CFIconThreshold>) {
  using T = CFIconThreshold;
  return record<T>("CFIconThreshold", field("type", &T::type), field("value", &T::value, optional, omit_if_none),
                   field("gte", &T::gte), field("extLstXml", &T::ext_lst_xml, optional, omit_if_none));
}

constexpr auto json_schema(json::Tag<CFCustomIcon>) {
  return record<CFCustomIcon>("CFCustomIcon", field("iconSet", &CFCustomIcon::icon_set),
                              field("iconId", &CFCustomIcon::icon_id));
}

constexpr auto json_schema(json::Tag<CFIconSet>) {
  using I = CFIconSet;
  return record<I>("CFIconSet", field("iconSetName", &I::icon_set_name),
                   field("reverseOrder", &I::reverse_order, optional, omit_if_none),
                   field("showIconOnly", &I::show_icon_only, optional, omit_if_none),
                   field("percent", &I::percent, optional, omit_if_none),
                   field("thresholds", &I::thresholds, defaulted, omit_if_empty),
                   field("customIcons", &I::custom_icons, defaulted, omit_if_empty));
}

namespace cf_rule {

template <class R, class... Fs>
constexpr auto rule_record(std::string_view name, Fs... fs) {
  return record<R>(name, field("id", &R::id), field("priority", &R::priority),
                   field("stopIfTrue", &R::stop_if_true, optional, omit_if_none), fs...);
}

constexpr auto json_schema(json::Tag<CellValue>) {
  using R = CellValue;
  return rule_record<R>("CellValue", field("operator", &R::op), field("value1", &R::value1),
                        field("value2", &R::value2, optional, omit_if_none), field("style", &R::style, defaulted),
                        field("text", &R::text, optional, omit_if_none));
}
constexpr auto json_schema(json::Tag<Formula>) {
  using R = Formula;
  return rule_record<R>("Formula", field("formula", &R::formula), field("style", &R::style, defaulted),
                        field("text", &R::text, optional, omit_if_none));
}
constexpr auto json_schema(json::Tag<ColorScale>) {
  return rule_record<ColorScale>("ColorScale", field("colorScale", &ColorScale::color_scale));
}
constexpr auto json_schema(json::Tag<DataBar>) {
  return rule_record<DataBar>("DataBar", field("dataBar", &DataBar::data_bar));
}
constexpr auto json_schema(json::Tag<IconSet>) {
  return rule_record<IconSet>("IconSet", field("iconSet", &IconSet::icon_set));
}
constexpr auto json_schema(json::Tag<Top10>) {
  using R = Top10;
  return rule_record<R>("Top10", field("rank", &R::rank), field("percent", &R::percent, optional, omit_if_none),
                        field("bottom", &R::bottom, optional, omit_if_none), field("style", &R::style, defaulted));
}
constexpr auto json_schema(json::Tag<AboveAverage>) {
  using R = AboveAverage;
  return rule_record<R>("AboveAverage", field("aboveAverage", &R::above_average),
                        field("equalAverage", &R::equal_average, optional, omit_if_none),
                        field("stdDev", &R::std_dev, optional, omit_if_none), field("style", &R::style, defaulted),
                        field("formula", &R::formula, optional, omit_if_none));
}
constexpr auto json_schema(json::Tag<DuplicateValues>) {
  using R = DuplicateValues;
  return rule_record<R>("DuplicateValues", field("unique", &R::unique, optional, omit_if_none),
                        field("style", &R::style, defaulted));
}
constexpr auto json_schema(json::Tag<ContainsText>) {
  using R = ContainsText;
  return rule_record<R>("ContainsText", field("operator", &R::op), field("text", &R::text),
                        field("style", &R::style, defaulted), field("formula", &R::formula, optional, omit_if_none));
}
constexpr auto json_schema(json::Tag<ContainsBlanks>) {
  using R = ContainsBlanks;
  return rule_record<R>("ContainsBlanks", field("blanks", &R::blanks), field("style", &R::style, defaulted),
                        field("formula", &R::formula, optional, omit_if_none));
}
constexpr auto json_schema(json::Tag<ContainsErrors>) {
  using R = ContainsErrors;
  return rule_record<R>("ContainsErrors", field("errors", &R::errors), field("style", &R::style, defaulted),
                        field("formula", &R::formula, optional, omit_if_none));
}
constexpr auto json_schema(json::Tag<TimePeriod>) {
  using R = TimePeriod;
  return rule_record<R>("TimePeriod", field("timePeriod", &R::time_period), field("style", &R::style, defaulted),
                        field("formula", &R::formula, optional, omit_if_none));
}

VEK_JSON_DECLARE(CellValue);
VEK_JSON_DECLARE(Formula);
VEK_JSON_DECLARE(ColorScale);
VEK_JSON_DECLARE(DataBar);
VEK_JSON_DECLARE(IconSet);
VEK_JSON_DECLARE(Top10);
VEK_JSON_DECLARE(AboveAverage);
VEK_JSON_DECLARE(DuplicateValues);
VEK_JSON_DECLARE(ContainsText);
VEK_JSON_DECLARE(ContainsBlanks);
VEK_JSON_DECLARE(ContainsErrors);
VEK_JSON_DECLARE(TimePeriod);
VEK_JSON_DEFINE(CellValue)
VEK_JSON_DEFINE(Formula)
VEK_JSON_DEFINE(ColorScale)
VEK_JSON_DEFINE(DataBar)
VEK_JSON_DEFINE(IconSet)
VEK_JSON_DEFINE(Top10)
VEK_JSON_DEFINE(AboveAverage)
VEK_JSON_DEFINE(DuplicateValues)
VEK_JSON_DEFINE(ContainsText)
VEK_JSON_DEFINE(ContainsBlanks)
VEK_JSON_DEFINE(ContainsErrors)
VEK_JSON_DEFINE(TimePeriod)

}  // namespace cf_rule

constexpr auto json_schema(json::Tag<CFRule>) {
  // "expression" is another name for "formula"; a rule is always written "formula".
  constexpr auto& n = kCFRuleTypeNames;
  return internal_enum<CFRule>("CFRule", "type", fields(n[0]), fields(n[1]).alias("expression"), fields(n[2]),
                               fields(n[3]), fields(n[4]), fields(n[5]), fields(n[6]), fields(n[7]), fields(n[8]),
                               fields(n[9]), fields(n[10]), fields(n[11]));
}

constexpr auto json_schema(json::Tag<SheetRangeRaw>) {
  using R = SheetRangeRaw;
  return record<R>("SheetRangeRaw", field("startRow", &R::start_row), field("startCol", &R::start_col),
                   field("endRow", &R::end_row), field("endCol", &R::end_col));
}

constexpr auto json_schema(json::Tag<CellIdRange>) {
  using R = CellIdRange;
  return record<R>("CellIdRange", field("topLeftCellId", &R::top_left_cell_id),
                   field("bottomRightCellId", &R::bottom_right_cell_id));
}

constexpr auto json_schema(json::Tag<ConditionalFormat>) {
  using C = ConditionalFormat;
  return record<C>("ConditionalFormat", field("id", &C::id), field("sheetId", &C::sheet_id),
                   field("pivot", &C::pivot, optional, omit_if_none), field("ranges", &C::ranges, defaulted),
                   field("rangeIdentities", &C::range_identities, optional, omit_if_none),
                   field("rules", &C::rules, defaulted));
}

constexpr auto json_schema(json::Tag<DataBarPreset>) {
  using P = DataBarPreset;
  return record<P>("DataBarPreset", field("id", &P::id), field("name", &P::name), field("dataBar", &P::data_bar));
}

VEK_JSON_DEFINE(CFOperator)
VEK_JSON_DEFINE(CFTimePeriod)
VEK_JSON_DEFINE(CFIconSetName)
VEK_JSON_DEFINE(CFThresholdType)
VEK_JSON_DEFINE(CFDataBarDirection)
VEK_JSON_DEFINE(CFDataBarAxisPosition)
VEK_JSON_DEFINE(CFStyle)
VEK_JSON_DEFINE(CFValueRef)
VEK_JSON_DEFINE(CFColorPoint)
VEK_JSON_DEFINE(CFColorScale)
VEK_JSON_DEFINE(CFDataBar)
VEK_JSON_DEFINE(CFIconThreshold)
VEK_JSON_DEFINE(CFCustomIcon)
VEK_JSON_DEFINE(CFIconSet)
VEK_JSON_DEFINE(SheetRangeRaw)
VEK_JSON_DEFINE(CellIdRange)
VEK_JSON_DEFINE(ConditionalFormat)
VEK_JSON_DEFINE(CFRule)
VEK_JSON_DEFINE(DataBarPreset)

std::string cf_style_to_json_text(const CFStyle& style) { return json::to_json(style); }
std::string cf_color_scale_to_json_text(const CFColorScale& scale) { return json::to_json(scale); }
std::string cf_data_bar_to_json_text(const CFDataBar& bar) { return json::to_json(bar); }
std::string cf_icon_set_to_json_text(const CFIconSet& icon_set) { return json::to_json(icon_set); }

std::expected<CFStyle, json::JsonError> cf_style_from_json(std::string_view text) {
  return json::read_json<CFStyle>(text);
}
std::expected<CFColorScale, json::JsonError> cf_color_scale_from_json(std::string_view text) {
  return json::read_json<CFColorScale>(text);
}
std::expected<CFDataBar, json::JsonError> cf_data_bar_from_json(std::string_view text) {
  return json::read_json<CFDataBar>(text);
}
std::expected<CFIconSet, json::JsonError> cf_icon_set_from_json(std::string_view text) {
  return json::read_json<CFIconSet>(text);
}
std::expected<CFRule, json::JsonError> cf_rule_from_json(std::string_view text) {
  return json::read_json<CFRule>(text);
}
std::expected<ConditionalFormat, json::JsonError> conditional_format_from_json(std::string_view text) {
  return json::read_json<ConditionalFormat>(text);
}

std::vector<json::Value> cf_rule_to_json(std::span<const CFRule> rules) {
  std::vector<json::Value> out;
  out.reserve(rules.size());
  for (const CFRule& r : rules) out.push_back(json::to_json_value(r));
  return out;
}

json::Value cf_range_to_json(const SheetRangeRaw& range) { return json::to_json_value(range); }
json::Value cell_id_range_to_json(const CellIdRange& range) { return json::to_json_value(range); }
json::Value conditional_format_to_value(const ConditionalFormat& format) { return json::to_json_value(format); }

void order_rule_values_by_priority(std::vector<json::Value>& rules) {
  constexpr std::int64_t kLast = std::numeric_limits<std::int64_t>::max();
  auto key = [](const json::Value& v) -> std::int64_t {
    const json::Value* p = v.find("priority");
    if (p == nullptr) return kLast;
    if (p->is_int()) return p->as_int();
    if (p->is_uint() && p->as_uint() <= static_cast<std::uint64_t>(kLast)) return static_cast<std::int64_t>(p->as_uint());
    return kLast;
  };
  std::stable_sort(rules.begin(), rules.end(),
                   [&](const json::Value& a, const json::Value& b) { return key(a) < key(b); });
}

}  // namespace vek::document

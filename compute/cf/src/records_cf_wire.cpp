// The JSON forms of the rule records the host hands over for evaluation.
#include <array>
#include <string>
#include <string_view>

#include "vek/cf/cf_wire.hpp"
#include "vek/json/error.hpp"
#include "vek/json/identity_records.hpp"
#include "vek/json/schema.hpp"

namespace vek::types {

namespace {

[[noreturn]] void fail_color(std::string reason, json::Reader* r) {
  if (r) r->fail(std::move(reason));
  json::fail_tree(std::move(reason));
}

RgbaColor color_from_text(std::string_view text, json::Reader* r) {
  auto c = parse_hex_color(text);
  if (!c) fail_color(c.error().to_string(), r);
  return *c;
}

}  // namespace

void json_read(json::Reader& r, RgbaColor& out) { out = color_from_text(r.read_string(), &r); }
void json_read(const json::Value& v, json::ValueMode, RgbaColor& out) {
  if (!v.is_string()) json::fail_tree(json::msg::invalid_type(json::describe(v), json::msg::kExpectString));
  out = color_from_text(v.as_string(), nullptr);
}
void json_write(json::Writer& w, const RgbaColor& x) { w.string(cf::color_text(x)); }
void json_write(json::ValueBuilder& w, const RgbaColor& x) { w.string(cf::color_text(x)); }

}  // namespace vek::types

namespace vek::cf {

using namespace json::schema;

namespace detail {

// The rule kinds as they are read: the expression kind has a second name,
// which stands right after it.
enum class RuleTypeName : std::uint8_t {};
inline constexpr std::array<std::string_view, 18> kRuleTypeReadNames = [] {
  std::array<std::string_view, 18> out{};
  std::size_t j = 0;
  for (std::size_t i = 0; i < kCfRuleTypeNames.size(); ++i) {
    out[j++] = kCfRuleTypeNames[i];
    if (static_cast<CfRuleType>(i) == CfRuleType::Expression) out[j++] = kCfExpressionAlias;
  }
  return out;
}();
constexpr auto json_schema(json::Tag<RuleTypeName>) {
  return unit_enum<RuleTypeName>("CfRuleType", kRuleTypeReadNames);
}
VEK_JSON_DEFINE(RuleTypeName)

}  // namespace detail

namespace {

using detail::RuleTypeName;

CfRuleType rule_type_of(RuleTypeName n) {
  const auto i = static_cast<std::size_t>(n);
  const auto alias = static_cast<std::size_t>(CfRuleType::Expression) + 1;
  return static_cast<CfRuleType>(i < alias ? i : i - 1);
}

}  // namespace

void json_read(json::Reader& r, CfRuleType& out) {
  RuleTypeName n{};
  json_read(r, n);
  out = rule_type_of(n);
}
void json_read(const json::Value& v, json::ValueMode m, CfRuleType& out) {
  RuleTypeName n{};
  json_read(v, m, n);
  out = rule_type_of(n);
}
void json_write(json::Writer& w, const CfRuleType& x) { w.string(types::name_of(x)); }
void json_write(json::ValueBuilder& w, const CfRuleType& x) { w.string(types::name_of(x)); }

constexpr auto json_schema(json::Tag<CfRuleOperator>) {
  return unit_enum<CfRuleOperator>("CfRuleOperator", kCfRuleOperatorNames);
}
constexpr auto json_schema(json::Tag<CfTextOperator>) {
  return unit_enum<CfTextOperator>("CfTextOperator", kCfTextOperatorNames);
}
constexpr auto json_schema(json::Tag<CfDatePeriod>) {
  return unit_enum<CfDatePeriod>("CfDatePeriod", kCfDatePeriodNames);
}
constexpr auto json_schema(json::Tag<CfThresholdType>) {
  return unit_enum<CfThresholdType>("CfThresholdType", kCfThresholdTypeNames);
}
constexpr auto json_schema(json::Tag<CfIconSetKind>) {
  return unit_enum<CfIconSetKind>("CfIconSetKind", kCfIconSetKindNames);
}
constexpr auto json_schema(json::Tag<CfIconThresholdOperator>) {
  return unit_enum<CfIconThresholdOperator>("CfIconThresholdOperator", kCfIconThresholdOperatorNames);
}
constexpr auto json_schema(json::Tag<CfDataBarDirection>) {
  return unit_enum<CfDataBarDirection>("CfDataBarDirection", kCfDataBarDirectionNames);
}
constexpr auto json_schema(json::Tag<CfDataBarAxisPosition>) {
  return unit_enum<CfDataBarAxisPosition>("CfDataBarAxisPosition", kCfDataBarAxisPositionNames);
}
constexpr auto json_schema(json::Tag<CfBorderStyle>) {
  return unit_enum<CfBorderStyle>("CfBorderStyle", kCfBorderStyleNames);
}
VEK_JSON_DEFINE(CfRuleOperator)
VEK_JSON_DEFINE(CfTextOperator)
VEK_JSON_DEFINE(CfDatePeriod)
VEK_JSON_DEFINE(CfThresholdType)
VEK_JSON_DEFINE(CfIconSetKind)
VEK_JSON_DEFINE(CfIconThresholdOperator)
VEK_JSON_DEFINE(CfDataBarDirection)
VEK_JSON_DEFINE(CfDataBarAxisPosition)
VEK_JSON_DEFINE(CfBorderStyle)

constexpr auto json_schema(json::Tag<CfRenderStyle>) {
  using S = CfRenderStyle;
  return record<S>("CfRenderStyle", field("backgroundColor", &S::background_color, optional, omit_if_none),
                   field("fontColor", &S::font_color, optional, omit_if_none),
                   field("bold", &S::bold, optional, omit_if_none), field("italic", &S::italic, optional, omit_if_none),
                   field("underlineType", &S::underline_type, optional, omit_if_none),
                   field("strikethrough", &S::strikethrough, optional, omit_if_none),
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
                   field("numberFormat", &S::number_format, optional, omit_if_none));
}
VEK_JSON_DEFINE(CfRenderStyle)

// ---------------------------------------------------------------- operands

namespace {

inline constexpr std::string_view kOperandExpectation =
    "a CF threshold value: scalar (number/string/bool/null) or tagged object";
inline constexpr std::array<std::string_view, 3> kOperandKeys = {"kind", "value", "source"};
inline constexpr std::array<std::string_view, 5> kOperandKinds = {"number", "text", "bool", "formula", "null"};
inline constexpr std::string_view kExpectNumericValue = "expected numeric `value` for number kind";
inline constexpr std::string_view kExpectStringValue = "expected string `value` for text kind";
inline constexpr std::string_view kExpectBooleanValue = "expected boolean `value` for bool kind";

CFThresholdValue operand_from_tagged(const json::Object& o) {
  const json::Value* members[3] = {nullptr, nullptr, nullptr};
  for (const auto& [key, value] : o) {
    std::size_t i = 0;
    while (i < kOperandKeys.size() && kOperandKeys[i] != key) ++i;
    if (i == kOperandKeys.size()) json::fail_tree(json::msg::unknown_field(key, kOperandKeys));
    if (members[i]) json::fail_tree(json::msg::duplicate_field(key));
    if (i != 1 && !value.is_string()) {
      json::fail_tree(json::msg::invalid_type(json::describe(value), json::msg::kExpectString));
    }
    members[i] = &value;
  }
  if (!members[0]) json::fail_tree(json::msg::missing_field("kind"));
  const std::string& kind = members[0]->as_string();
  std::size_t k = 0;
  while (k < kOperandKinds.size() && kOperandKinds[k] != kind) ++k;
  if (k == kOperandKinds.size()) json::fail_tree(json::msg::unknown_variant(kind, kOperandKinds));
  const json::Value* value = members[1];
  switch (k) {
    case 0:
      if (!value) json::fail_tree(json::msg::missing_field("value"));
      if (!value->is_number()) json::fail_tree(std::string(kExpectNumericValue));
      return CFThresholdValue(value->as_double());
    case 1:
      if (!value) json::fail_tree(json::msg::missing_field("value"));
      if (!value->is_string()) json::fail_tree(std::string(kExpectStringValue));
      return CFThresholdValue(value->as_string());
    case 2:
      if (!value) json::fail_tree(json::msg::missing_field("value"));
      if (!value->is_bool()) json::fail_tree(std::string(kExpectBooleanValue));
      return CFThresholdValue(value->as_bool());
    case 3:
      if (!members[2]) json::fail_tree(json::msg::missing_field("source"));
      return CFThresholdValue(cf_operand::Formula{members[2]->as_string()});
    default:
      return CFThresholdValue(cf_operand::Null{});
  }
}

CFThresholdValue operand_from_value(const json::Value& v) {
  if (v.is_string()) return CFThresholdValue(v.as_string());
  if (v.is_number()) return CFThresholdValue(v.as_double());
  if (v.is_bool()) return CFThresholdValue(v.as_bool());
  if (v.is_null()) return CFThresholdValue(cf_operand::Null{});
  if (v.is_object()) return operand_from_tagged(v.as_object());
  json::fail_tree(json::msg::invalid_type(json::describe(v), kOperandExpectation));
}

template <json::Sink O>
void write_operand(O& o, const CFThresholdValue& x) {
  std::visit(
      [&](const auto& p) {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, double>) {
          o.f64(p);
        } else if constexpr (std::is_same_v<P, std::string>) {
          o.string(p);
        } else if constexpr (std::is_same_v<P, bool>) {
          o.boolean(p);
        } else if constexpr (std::is_same_v<P, cf_operand::Formula>) {
          o.begin_object(2);
          o.key("kind");
          o.string("formula");
          o.key("source");
          o.string(p.source);
          o.end_object();
        } else {
          o.null();
        }
      },
      static_cast<const CFThresholdValue::variant&>(x));
}

}  // namespace

void json_read(json::Reader& r, CFThresholdValue& out) {
  if (r.peek() == '[') r.fail_invalid_type(kOperandExpectation);
  // A tagged object is read whole first; its faults are reported after it.
  const json::Value v = r.read_value(true);
  try {
    out = operand_from_value(v);
  } catch (json::detail::Failure& f) {
    r.fail(std::move(f.reason));
  }
}
void json_read(const json::Value& v, json::ValueMode, CFThresholdValue& out) { out = operand_from_value(v); }
void json_write(json::Writer& w, const CFThresholdValue& x) { write_operand(w, x); }
void json_write(json::ValueBuilder& w, const CFThresholdValue& x) { write_operand(w, x); }

// ---------------------------------------------------------------- records

constexpr auto json_schema(json::Tag<CFColorPointWire>) {
  using P = CFColorPointWire;
  return record<P>("CFColorPointWire", field("type", &P::type), field("value", &P::value, optional, omit_if_none),
                   field("color", &P::color));
}
constexpr auto json_schema(json::Tag<CFColorScaleWire>) {
  using C = CFColorScaleWire;
  return record<C>("CFColorScaleWire", field("minPoint", &C::min_point),
                   field("midPoint", &C::mid_point, optional, omit_if_none), field("maxPoint", &C::max_point));
}
constexpr auto json_schema(json::Tag<CFDataBarWire>) {
  using D = CFDataBarWire;
  return record<D>("CFDataBarWire", field("minPoint", &D::min_point), field("maxPoint", &D::max_point),
                   field("positiveColor", &D::positive_color),
                   field("negativeColor", &D::negative_color, optional, omit_if_none),
                   field("borderColor", &D::border_color, optional, omit_if_none),
                   field("negativeBorderColor", &D::negative_border_color, optional, omit_if_none),
                   field("showBorder", &D::show_border, defaulted), field("gradient", &D::gradient, defaulted),
                   field("direction", &D::direction, defaulted),
                   field("axisPosition", &D::axis_position, defaulted),
                   field("axisColor", &D::axis_color, optional, omit_if_none),
                   field("showValue", &D::show_value, defaulted), field("minLength", &D::min_length, defaulted),
                   field("maxLength", &D::max_length, defaulted),
                   field("matchPositiveFillColor", &D::match_positive_fill_color, defaulted),
                   field("matchPositiveBorderColor", &D::match_positive_border_color, defaulted));
}
constexpr auto json_schema(json::Tag<CustomIcon>) {
  return record<CustomIcon>("CustomIcon", field("iconSet", &CustomIcon::icon_set),
                            field("iconIndex", &CustomIcon::icon_index));
}
constexpr auto json_schema(json::Tag<CFIconThresholdWire>) {
  using T = CFIconThresholdWire;
  return record<T>("CFIconThresholdWire", field("type", &T::type), field("value", &T::value, optional, omit_if_none),
                   field("operator", &T::op), field("customIcon", &T::custom_icon, optional, omit_if_none));
}
constexpr auto json_schema(json::Tag<CFIconSetWire>) {
  using I = CFIconSetWire;
  return record<I>("CFIconSetWire", field("iconSetName", &I::icon_set_name), field("thresholds", &I::thresholds),
                   field("percent", &I::percent, optional, omit_if_none),
                   field("reverseOrder", &I::reverse_order, defaulted),
                   field("showIconOnly", &I::show_icon_only, defaulted));
}
constexpr auto json_schema(json::Tag<RangePosRaw>) {
  using R = RangePosRaw;
  return record<R>("RangePosRaw", field("sheet", &R::sheet), field("start_row", &R::start_row),
                   field("start_col", &R::start_col), field("end_row", &R::end_row), field("end_col", &R::end_col));
}
constexpr auto json_schema(json::Tag<CFRuleWire>) {
  using W = CFRuleWire;
  return record<W>("CFRuleWire", field("ruleType", &W::rule_type), field("priority", &W::priority),
                   field("stopIfTrue", &W::stop_if_true, defaulted),
                   field("style", &W::style, optional, omit_if_none),
                   field("operator", &W::op, optional, omit_if_none), field("values", &W::values, defaulted),
                   field("formula", &W::formula, optional, omit_if_none),
                   field("colorScale", &W::color_scale, optional, omit_if_none),
                   field("dataBar", &W::data_bar, optional, omit_if_none),
                   field("iconSet", &W::icon_set, optional, omit_if_none),
                   field("text", &W::text, optional, omit_if_none),
                   field("textOperator", &W::text_operator, optional, omit_if_none),
                   field("datePeriod", &W::date_period, optional, omit_if_none),
                   field("rank", &W::rank, optional, omit_if_none),
                   field("percent", &W::percent, optional, omit_if_none),
                   field("bottom", &W::bottom, optional, omit_if_none),
                   field("above", &W::above_average, optional, omit_if_none).alias("aboveAverage"),
                   field("equalAverage", &W::equal_average, optional, omit_if_none),
                   field("stdDev", &W::std_dev, optional, omit_if_none),
                   field("unique", &W::unique, optional, omit_if_none),
                   field("blanks", &W::blanks, optional, omit_if_none),
                   field("errors", &W::errors, optional, omit_if_none), field("ranges", &W::ranges, defaulted));
}
VEK_JSON_DEFINE(CFColorPointWire)
VEK_JSON_DEFINE(CFColorScaleWire)
VEK_JSON_DEFINE(CFDataBarWire)
VEK_JSON_DEFINE(CustomIcon)
VEK_JSON_DEFINE(CFIconThresholdWire)
VEK_JSON_DEFINE(CFIconSetWire)
VEK_JSON_DEFINE(RangePosRaw)
VEK_JSON_DEFINE(CFRuleWire)

std::expected<std::vector<CFRuleWire>, json::JsonError> read_cf_rules_json(std::string_view text) {
  return json::read_json<std::vector<CFRuleWire>>(text);
}

}  // namespace vek::cf

#include "vek/document/cf_records.hpp"

#include "cf_names.hpp"
#include "enum_names.hpp"

namespace vek::document {

using namespace detail;

std::span<const std::string_view> cf_operator_names() { return kOperatorNames; }
std::span<const std::string_view> cf_time_period_names() { return kTimePeriodNames; }
std::span<const std::string_view> cf_icon_set_names() { return kIconSetNames; }
std::span<const std::string_view> cf_threshold_type_names() { return kThresholdTypeNames; }
std::span<const std::string_view> cf_data_bar_direction_names() { return kDirectionNames; }
std::span<const std::string_view> cf_data_bar_axis_position_names() { return kAxisPositionNames; }
std::span<const std::string_view> cf_value_ref_kind_names() { return kValueRefKindNames; }
std::span<const std::string_view> cf_rule_type_names() { return kRuleTypeNames; }

std::string_view name_of(CFOperator v) { return kOperatorNames[static_cast<std::size_t>(v)]; }
std::string_view name_of(CFTimePeriod v) { return kTimePeriodNames[static_cast<std::size_t>(v)]; }
std::string_view name_of(CFIconSetName v) { return kIconSetNames[static_cast<std::size_t>(v)]; }
std::string_view name_of(CFThresholdType v) { return kThresholdTypeNames[static_cast<std::size_t>(v)]; }
std::string_view name_of(CFDataBarDirection v) { return kDirectionNames[static_cast<std::size_t>(v)]; }
std::string_view name_of(CFDataBarAxisPosition v) { return kAxisPositionNames[static_cast<std::size_t>(v)]; }

std::optional<CFOperator> parse_cf_operator(std::string_view name) {
  return find_name<CFOperator>(kOperatorNames, name);
}
std::optional<CFTimePeriod> parse_time_period(std::string_view name) {
  return find_name<CFTimePeriod>(kTimePeriodNames, name);
}
std::optional<CFIconSetName> cf_icon_set_name_from_name(std::string_view name) {
  return find_name<CFIconSetName>(kIconSetNames, name);
}

std::string_view CFRule::type_name() const { return kRuleTypeNames[index()]; }
const std::string& CFRule::id() const {
  return std::visit([](const auto& r) -> const std::string& { return r.id; }, *this);
}
std::int32_t CFRule::priority() const {
  return std::visit([](const auto& r) { return r.priority; }, *this);
}
const std::optional<bool>& CFRule::stop_if_true() const {
  return std::visit([](const auto& r) -> const std::optional<bool>& { return r.stop_if_true; }, *this);
}

DataBarPreset data_bar_preset_rule(std::string_view id, std::string_view name, std::string_view fill_color,
                                   std::string_view negative_color, bool gradient) {
  DataBarPreset preset;
  preset.id = std::string(id);
  preset.name = std::string(name);
  CFDataBar& bar = preset.data_bar;
  bar.min_point.value = cf_value_ref::Min{};
  bar.min_point.color = std::string(fill_color);
  bar.max_point.value = cf_value_ref::Max{};
  bar.max_point.color = std::string(fill_color);
  bar.positive_color = std::string(fill_color);
  bar.negative_color = std::string(negative_color);
  bar.gradient = gradient;
  bar.show_value = true;
  bar.axis_position = CFDataBarAxisPosition::Automatic;
  return preset;
}

}  // namespace vek::document

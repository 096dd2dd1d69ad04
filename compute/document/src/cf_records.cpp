#include "vek/document/cf_records.hpp"

namespace vek::document {

std::string_view CFRule::type_name() const { return kCFRuleTypeNames[index()]; }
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

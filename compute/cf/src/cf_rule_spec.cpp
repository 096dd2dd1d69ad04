#include "vek/cf/cf_rule_spec.hpp"

#include <string>
#include <utility>

#include "vek/json/writer.hpp"

namespace vek::cf {

std::expected<CfEvalRule, CfBuildFailure> build_cf_rule(CfRuleSpec spec) {
  if (spec.rule_type == CfRuleType::ContainsText && !spec.text_operator) spec.text_operator = CfTextOperator::Contains;
  auto rule = convert_cf_rule(std::move(spec));
  if (!rule) return std::unexpected(CfBuildFailure{});
  return std::move(*rule);
}

CFThresholdValue cf_value_from_json(const json::Value& v) {
  if (v.is_null()) return CFThresholdValue(cf_operand::Null{});
  if (v.is_bool()) return CFThresholdValue(v.as_bool());
  if (v.is_number()) return CFThresholdValue(v.as_double());
  if (v.is_string()) return CFThresholdValue(v.as_string());
  std::string text;
  {
    json::Writer w(text);
    w.value(v);
  }
  return CFThresholdValue(std::move(text));
}

}  // namespace vek::cf

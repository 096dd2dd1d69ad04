#include "vek/engine/settings_json.hpp"

#include <cmath>
#include <utility>

#include "vek/json/value.hpp"

namespace vek::engine {

json::Value calculation_settings_to_json(const CalculationSettings& s) {
  json::Object o;
  o.reserve(15);
  o.insert("enableIterativeCalculation", s.enable_iterative_calculation);
  o.insert("maxIterations", s.max_iterations);
  o.insert("maxChange", std::isfinite(s.max_change) ? json::Value(s.max_change) : json::Value());
  o.insert("calcMode", calc_mode_names()[static_cast<std::size_t>(s.calc_mode)]);
  o.insert("fullPrecision", s.full_precision);
  o.insert("r1c1Mode", s.r1c1_mode);
  o.insert("fullCalcOnLoad", s.full_calc_on_load);
  o.insert("calcCompleted", s.calc_completed);
  o.insert("calcOnSave", s.calc_on_save);
  o.insert("concurrentCalc", s.concurrent_calc);
  o.insert("concurrentManualCount",
           s.concurrent_manual_count ? json::Value(*s.concurrent_manual_count) : json::Value());
  o.insert("forceFullCalc", s.force_full_calc);
  if (s.calc_id) o.insert("calcId", *s.calc_id);
  o.insert("hasExplicitIterateCount", s.has_explicit_iterate_count);
  o.insert("hasExplicitIterateDelta", s.has_explicit_iterate_delta);
  return json::Value(std::move(o));
}

json::Value conversion_policy_to_json(const AutomaticConversionPolicy& p) {
  json::Object o;
  o.reserve(9);
  o.insert("convertDateLikeText", p.convert_date_like_text);
  o.insert("convertTimeLikeText", p.convert_time_like_text);
  o.insert("convertFractionLikeText", p.convert_fraction_like_text);
  o.insert("convertScientificNotation", p.convert_scientific_notation);
  o.insert("convertLeadingZeroNumbers", p.convert_leading_zero_numbers);
  o.insert("convertLongDigitNumbers", p.convert_long_digit_numbers);
  o.insert("convertPercentSuffix", p.convert_percent_suffix);
  o.insert("convertCurrencySymbol", p.convert_currency_symbol);
  o.insert("convertFormattedNumbers", p.convert_formatted_numbers);
  return json::Value(std::move(o));
}

json::Value protection_options_to_json(const WorkbookProtectionOptions& options) {
  json::Object o;
  o.insert("structure", options.structure);
  return json::Value(std::move(o));
}

json::Value enter_key_direction_to_json(EnterKeyDirection direction) {
  return json::Value(enter_key_direction_names()[static_cast<std::size_t>(direction)]);
}

}  // namespace vek::engine

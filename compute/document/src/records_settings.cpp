// JSON forms of the workbook setting records.
#include "vek/document/workbook_settings.hpp"

#include <cmath>
#include <string>

#include "vek/json/codecs.hpp"
#include "vek/json/schema.hpp"

namespace vek::formats {

using namespace json::schema;

constexpr auto json_schema(json::Tag<AutomaticConversionPolicy>) {
  using P = AutomaticConversionPolicy;
  return record<P>("AutomaticConversionPolicy", field("convertDateLikeText", &P::convert_date_like_text, defaulted),
                   field("convertTimeLikeText", &P::convert_time_like_text, defaulted),
                   field("convertFractionLikeText", &P::convert_fraction_like_text, defaulted),
                   field("convertScientificNotation", &P::convert_scientific_notation, defaulted),
                   field("convertLeadingZeroNumbers", &P::convert_leading_zero_numbers, defaulted),
                   field("convertLongDigitNumbers", &P::convert_long_digit_numbers, defaulted),
                   field("convertPercentSuffix", &P::convert_percent_suffix, defaulted),
                   field("convertCurrencySymbol", &P::convert_currency_symbol, defaulted),
                   field("convertFormattedNumbers", &P::convert_formatted_numbers, defaulted));
}

VEK_JSON_DEFINE(AutomaticConversionPolicy)

}  // namespace vek::formats

namespace vek::document {

using namespace json::schema;

constexpr auto json_schema(json::Tag<CalcMode>) {
  return unit_enum<CalcMode>("CalcMode", kCalcModeNames);
}
constexpr auto json_schema(json::Tag<EnterKeyDirection>) {
  return unit_enum<EnterKeyDirection>("EnterKeyDirection", kEnterKeyDirectionNames);
}

constexpr auto json_schema(json::Tag<CalculationSettings>) {
  using S = CalculationSettings;
  return record<S>("CalculationSettings",
                   field("enableIterativeCalculation", &S::enable_iterative_calculation, defaulted),
                   field("maxIterations", &S::max_iterations, defaulted),
                   field("maxChange", &S::max_change, defaulted), field("calcMode", &S::calc_mode, defaulted),
                   field("fullPrecision", &S::full_precision, defaulted), field("r1c1Mode", &S::r1c1_mode, defaulted),
                   field("fullCalcOnLoad", &S::full_calc_on_load, defaulted),
                   field("calcCompleted", &S::calc_completed, defaulted),
                   field("calcOnSave", &S::calc_on_save, defaulted),
                   field("concurrentCalc", &S::concurrent_calc, defaulted),
                   field("concurrentManualCount", &S::concurrent_manual_count, defaulted),
                   field("forceFullCalc", &S::force_full_calc, defaulted),
                   field("calcId", &S::calc_id, defaulted, omit_if_none),
                   field("hasExplicitIterateCount", &S::has_explicit_iterate_count, defaulted),
                   field("hasExplicitIterateDelta", &S::has_explicit_iterate_delta, defaulted));
}

constexpr auto json_schema(json::Tag<WorkbookProtectionOptions>) {
  return record<WorkbookProtectionOptions>("WorkbookProtectionOptions",
                                           field("structure", &WorkbookProtectionOptions::structure, defaulted));
}

VEK_JSON_DEFINE(CalcMode)
VEK_JSON_DEFINE(EnterKeyDirection)
VEK_JSON_DEFINE(WorkbookProtectionOptions)

namespace {

// The change limit as stored: finite (false otherwise), negative zero as zero.
bool settle_max_change(CalculationSettings& s) {
  if (s.max_change == 0) s.max_change = 0.0;
  return std::isfinite(s.max_change);
}

}  // namespace

void json_read(json::Reader& r, CalculationSettings& out) {
  json::detail::schema_read(r, out);
  if (!settle_max_change(out)) r.fail(std::string(json::msg::kNonFiniteNumber));
}
void json_read(const json::Value& v, json::ValueMode m, CalculationSettings& out) {
  json::detail::schema_read(v, m, out);
  if (!settle_max_change(out)) json::fail_tree(std::string(json::msg::kNonFiniteNumber));
}
void json_write(json::Writer& w, const CalculationSettings& x) { json::detail::schema_write(w, x); }
void json_write(json::ValueBuilder& w, const CalculationSettings& x) { json::detail::schema_write(w, x); }

json::Value calculation_settings_to_json(const CalculationSettings& s) { return json::to_json_value(s); }

json::Value conversion_policy_to_json(const AutomaticConversionPolicy& p) { return json::to_json_value(p); }

json::Value protection_options_to_json(const WorkbookProtectionOptions& options) {
  return json::to_json_value(options);
}

json::Value enter_key_direction_to_json(EnterKeyDirection direction) { return json::to_json_value(direction); }

}  // namespace vek::document

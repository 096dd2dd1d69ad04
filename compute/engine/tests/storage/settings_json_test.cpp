#include "vek/engine/settings_json.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "vek/json/value.hpp"
#include "vek/json/writer.hpp"

namespace vek::engine {
namespace {

CalculationSettings sample() {
  CalculationSettings s;
  s.enable_iterative_calculation = true;
  s.max_iterations = 100;
  s.max_change = 0.001;
  s.calc_mode = CalcMode::AutoNoTable;
  s.full_precision = true;
  s.r1c1_mode = false;
  s.full_calc_on_load = false;
  s.calc_completed = false;
  s.calc_on_save = false;
  s.concurrent_calc = true;
  s.force_full_calc = false;
  return s;
}

TEST(SettingsJson, CalculationSettingsForms) {
  struct Case {
    const char* name;
    CalculationSettings settings;
    std::string expected;
  };
  CalculationSettings with_id = sample();
  with_id.calc_id = 191029;
  with_id.concurrent_manual_count = 4;
  CalculationSettings not_finite = sample();
  not_finite.max_change = std::numeric_limits<double>::infinity();
  CalculationSettings manual = sample();
  manual.calc_mode = CalcMode::Manual;
  manual.max_change = std::numeric_limits<double>::quiet_NaN();

  const std::vector<Case> cases = {
      {"without calcId: 14 members, null count", sample(),
       R"({"enableIterativeCalculation":true,"maxIterations":100,"maxChange":0.001,"calcMode":"autoNoTable",)"
       R"("fullPrecision":true,"r1c1Mode":false,"fullCalcOnLoad":false,"calcCompleted":false,"calcOnSave":false,)"
       R"("concurrentCalc":true,"concurrentManualCount":null,"forceFullCalc":false,)"
       R"("hasExplicitIterateCount":false,"hasExplicitIterateDelta":false})"},
      {"with calcId: 15 members", with_id,
       R"({"enableIterativeCalculation":true,"maxIterations":100,"maxChange":0.001,"calcMode":"autoNoTable",)"
       R"("fullPrecision":true,"r1c1Mode":false,"fullCalcOnLoad":false,"calcCompleted":false,"calcOnSave":false,)"
       R"("concurrentCalc":true,"concurrentManualCount":4,"forceFullCalc":false,"calcId":191029,)"
       R"("hasExplicitIterateCount":false,"hasExplicitIterateDelta":false})"},
      {"infinite maxChange is null", not_finite,
       R"({"enableIterativeCalculation":true,"maxIterations":100,"maxChange":null,"calcMode":"autoNoTable",)"
       R"("fullPrecision":true,"r1c1Mode":false,"fullCalcOnLoad":false,"calcCompleted":false,"calcOnSave":false,)"
       R"("concurrentCalc":true,"concurrentManualCount":null,"forceFullCalc":false,)"
       R"("hasExplicitIterateCount":false,"hasExplicitIterateDelta":false})"},
      {"NaN maxChange is null, manual mode", manual,
       R"({"enableIterativeCalculation":true,"maxIterations":100,"maxChange":null,"calcMode":"manual",)"
       R"("fullPrecision":true,"r1c1Mode":false,"fullCalcOnLoad":false,"calcCompleted":false,"calcOnSave":false,)"
       R"("concurrentCalc":true,"concurrentManualCount":null,"forceFullCalc":false,)"
       R"("hasExplicitIterateCount":false,"hasExplicitIterateDelta":false})"},
  };
  for (const Case& c : cases) {
    const json::Value v = calculation_settings_to_json(c.settings);
    EXPECT_EQ(json::to_text(v), c.expected) << c.name;
  }
  EXPECT_EQ(calculation_settings_to_json(sample()).as_object().size(), 14u);
  EXPECT_EQ(calculation_settings_to_json(with_id).as_object().size(), 15u);
}

TEST(SettingsJson, PolicyProtectionAndDirection) {
  AutomaticConversionPolicy policy;
  policy.convert_percent_suffix = false;
  EXPECT_EQ(json::to_text(conversion_policy_to_json(policy)),
            R"({"convertDateLikeText":true,"convertTimeLikeText":true,"convertFractionLikeText":true,)"
            R"("convertScientificNotation":true,"convertLeadingZeroNumbers":true,"convertLongDigitNumbers":true,)"
            R"("convertPercentSuffix":false,"convertCurrencySymbol":true,"convertFormattedNumbers":true})");
  EXPECT_EQ(json::to_text(protection_options_to_json(WorkbookProtectionOptions{true})), R"({"structure":true})");
  const char* directions[] = {"\"down\"", "\"right\"", "\"up\"", "\"left\"", "\"none\""};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(json::to_text(enter_key_direction_to_json(static_cast<EnterKeyDirection>(i))), directions[i]);
}

}  // namespace
}  // namespace vek::engine

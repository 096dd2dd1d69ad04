#include "vek/document/workbook_settings.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "vek/document/keys.hpp"
#include "vek/document/workbook_doc.hpp"
#include "vek/json/record.hpp"
#include "vek/json/value.hpp"
#include "vek/json/writer.hpp"

namespace vek::document {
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

// The same tables read the records back: every written form reads as the
// record it came from.
TEST(SettingsJson, WrittenFormsReadBack) {
  CalculationSettings with_id = sample();
  with_id.calc_id = 191029;
  with_id.concurrent_manual_count = 4;
  with_id.max_change = 2;
  for (const CalculationSettings& s : {CalculationSettings{}, sample(), with_id}) {
    const std::string text = json::to_text(calculation_settings_to_json(s));
    auto back = json::read_json<CalculationSettings>(text);
    ASSERT_TRUE(back) << text << ": " << back.error().message();
    EXPECT_EQ(*back, s) << text;
    auto from_tree = json::from_json_value<CalculationSettings>(calculation_settings_to_json(s));
    ASSERT_TRUE(from_tree) << from_tree.error().message();
    EXPECT_EQ(*from_tree, s) << text;
  }
  AutomaticConversionPolicy policy;
  policy.convert_currency_symbol = false;
  EXPECT_EQ(json::read_json<AutomaticConversionPolicy>(json::to_text(conversion_policy_to_json(policy))), policy);
  EXPECT_EQ(json::read_json<WorkbookProtectionOptions>(R"({"structure":true})"), WorkbookProtectionOptions{true});
  for (int i = 0; i < 5; ++i) {
    const auto d = static_cast<EnterKeyDirection>(i);
    EXPECT_EQ(json::read_json<EnterKeyDirection>(json::to_text(enter_key_direction_to_json(d))), d);
  }
}

TEST(SettingsJson, ReadingCalculationSettings) {
  struct Case {
    const char* text;
    std::string expected;  // the record written back, or the error
  };
  const std::string defaults =
      R"({"enableIterativeCalculation":false,"maxIterations":100,"maxChange":0.001,"calcMode":"auto",)"
      R"("fullPrecision":true,"r1c1Mode":false,"fullCalcOnLoad":false,"calcCompleted":true,"calcOnSave":true,)"
      R"("concurrentCalc":true,"concurrentManualCount":null,"forceFullCalc":false,)"
      R"("hasExplicitIterateCount":false,"hasExplicitIterateDelta":false})";
  auto with = [&](const std::string& from, const std::string& to) {
    std::string s = defaults;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  const std::vector<Case> cases = {
      {"{}", defaults},
      {"[]", defaults},
      {R"({"calcId":null,"unknown":[1]})", defaults},
      {R"({"maxChange":-0.0})", with(R"("maxChange":0.001)", R"("maxChange":0.0)")},
      {R"({"maxChange":5})", with(R"("maxChange":0.001)", R"("maxChange":5.0)")},
      {R"({"maxIterations":4294967295})", with(R"("maxIterations":100)", R"("maxIterations":4294967295)")},
      {"[true,7]", with(R"(false,"maxIterations":100)", R"(true,"maxIterations":7)")},
      {R"({"maxIterations":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 19"},
      {R"({"fullPrecision":null})", "invalid type: null, expected a boolean at line 1 column 21"},
      {R"({"calcMode":"Manual"})",
       "unknown variant `Manual`, expected one of `auto`, `autoNoTable`, `manual` at line 1 column 20"},
      {R"({"calcMode":null})", "expected value at line 1 column 13"},
      {R"({"maxIterations":1,"maxIterations":2})", "duplicate field `maxIterations` at line 1 column 34"},
      {"[false,100,0.001,\"auto\",true,false,false,true,true,true,null,false,null,false,false,1]",
       "trailing characters at line 1 column 85"},
      {"null", "invalid type: null, expected struct CalculationSettings at line 1 column 4"},
  };
  for (const Case& c : cases) {
    auto r = json::read_json<CalculationSettings>(c.text);
    EXPECT_EQ(r ? json::to_text(calculation_settings_to_json(*r)) : r.error().message(), c.expected) << c.text;
  }
  json::Object infinite;
  infinite.insert("maxChange", std::numeric_limits<double>::infinity());
  auto r = json::from_json_value<CalculationSettings>(json::Value(std::move(infinite)));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "expected finite f64, got NaN or Infinity");
}

// ---------------------------------------------------------------- the settings record

using collab::InEntry;
using collab::InValue;

std::string settings_json(const WorkbookSettings& s) {
  std::string out;
  {
    json::Writer w(out);
    w.value(s.serialize());
  }
  return out;
}

// A workbook whose settings map holds the given entries (none: no map).
struct SettingsDoc {
  WorkbookDoc wb = new_workbook_doc(7);
  explicit SettingsDoc(std::initializer_list<InEntry> entries, bool with_map = true) {
    if (!with_map) return;
    auto txn = wb.doc->write();
    collab::MapRef m = wb.workbook.insert_map(txn, key::kWorkbookSettings);
    for (const auto& e : entries) m.insert(txn, e.key, e.value);
  }
  collab::MapRef settings_map(collab::WriteTxn& txn) { return wb.workbook.get(txn, key::kWorkbookSettings)->as_map(); }
};

constexpr const char* kAllDefaults =
    R"({"showHorizontalScrollbar":true,"showVerticalScrollbar":true,"autoHideScrollBars":false,"showTabStrip":true,)"
    R"("showFormulaBar":true,"allowSheetReorder":true,"autoFitOnDoubleClick":true,"showCutCopyIndicator":true,)"
    R"("allowDragFill":%s,"enterKeyDirection":"down","allowCellDragDrop":false,"themeId":"office","culture":"en-US",)"
    R"("isWorkbookProtected":false,"date1904":false,"automaticConversionPolicy":{"convertDateLikeText":true,)"
    R"("convertTimeLikeText":true,"convertFractionLikeText":true,"convertScientificNotation":true,)"
    R"("convertLeadingZeroNumbers":true,"convertLongDigitNumbers":true,"convertPercentSuffix":true,)"
    R"("convertCurrencySymbol":true,"convertFormattedNumbers":true}})";

std::string all_defaults(bool drag_fill) {
  std::string out = kAllDefaults;
  out.replace(out.find("%s"), 2, drag_fill ? "true" : "false");
  return out;
}

TEST(WorkbookSettingsRecord, Defaults) {
  const WorkbookSettings none = read_workbook_settings(SettingsDoc({}, false).wb);
  EXPECT_FALSE(none.allow_drag_fill) << "no settings map";
  EXPECT_EQ(settings_json(none), all_defaults(false));
  EXPECT_EQ(none.serialize().as_object().size(), 16u);
  EXPECT_EQ(json_object_keys(none.serialize()).front(), "showHorizontalScrollbar");

  const WorkbookSettings only_date = read_workbook_settings(SettingsDoc({{key::kDate1904, InValue::boolean(true)}}).wb);
  EXPECT_TRUE(only_date.allow_drag_fill) << "a settings map without the key";
  EXPECT_TRUE(only_date.date1904);
  EXPECT_EQ(settings_json(WorkbookSettings{}), all_defaults(true));
}

TEST(WorkbookSettingsRecord, LenientEntries) {
  const InEntry custom[] = {{"a", InValue::text("1")}, {"b", InValue::number(2)}};
  const InEntry numbers_only[] = {{"b", InValue::number(2)}};
  const InEntry direction_map[] = {{"up", InValue::null()}};
  const InValue ids[] = {InValue::text("s1"), InValue::text("s2")};
  const InValue mixed_ids[] = {InValue::text("s1"), InValue::number(2)};
  const struct {
    const char* what;
    std::vector<InEntry> entries;
    std::string member;  // expected JSON text of one member, or "-" when it is left out
    std::string key;
  } cases[] = {
      {"only booleans count", {{key::kShowTabStrip, InValue::number(0)}}, "true", "showTabStrip"},
      {"direction by name", {{key::kEnterKeyDirection, InValue::text("left")}}, R"("left")", "enterKeyDirection"},
      {"direction as JSON text", {{key::kEnterKeyDirection, InValue::text("\"right\"")}}, R"("right")", "enterKeyDirection"},
      {"direction of no name", {{key::kEnterKeyDirection, InValue::text("sideways")}}, R"("down")", "enterKeyDirection"},
      {"direction as a one-key map", {{key::kEnterKeyDirection, InValue::object(direction_map)}}, R"("up")", "enterKeyDirection"},
      {"empty theme stays empty", {{key::kThemeId, InValue::text("")}}, R"("")", "themeId"},
      {"custom settings keep texts", {{key::kCustomSettings, InValue::map(custom)}}, R"({"a":"1"})", "customSettings"},
      {"custom settings of numbers only", {{key::kCustomSettings, InValue::map(numbers_only)}}, "-", "customSettings"},
      {"selected sheets as JSON text", {{key::kSelectedSheetIds, InValue::text(R"(["s1","s2"])")}}, R"(["s1","s2"])", "selectedSheetIds"},
      {"selected sheets as an array", {{key::kSelectedSheetIds, InValue::array(ids)}}, R"(["s1","s2"])", "selectedSheetIds"},
      {"selected sheets not JSON", {{key::kSelectedSheetIds, InValue::text("s1")}}, "-", "selectedSheetIds"},
      {"selected sheets with a number", {{key::kSelectedSheetIds, InValue::array(mixed_ids)}}, "-", "selectedSheetIds"},
  };
  for (const auto& c : cases) {
    SettingsDoc doc({});
    {
      auto txn = doc.wb.doc->write();
      collab::MapRef m = doc.settings_map(txn);
      for (const auto& e : c.entries) m.insert(txn, e.key, e.value);
    }
    const json::Value j = read_workbook_settings(doc.wb).serialize();
    const json::Value* member = j.as_object().find(c.key);
    if (c.member == "-") {
      EXPECT_EQ(member, nullptr) << c.what;
      continue;
    }
    ASSERT_NE(member, nullptr) << c.what;
    EXPECT_EQ(json::to_json(*member), c.member) << c.what;
  }
}

TEST(WorkbookSettingsRecord, ProtectionHashStaysOutOfTheJsonForm) {
  SettingsDoc doc({});
  {
    auto txn = doc.wb.doc->write();
    collab::MapRef p = doc.settings_map(txn).insert_map(txn, key::kProtection);
    p.insert(txn, key::kIsProtected, InValue::boolean(true));
    p.insert(txn, key::kWorkbookHashValue, InValue::text("c2VjcmV0"));
  }
  WorkbookSettings s = read_workbook_settings(doc.wb);
  EXPECT_TRUE(s.is_workbook_protected);
  EXPECT_EQ(s.workbook_protection_password_hash, "c2VjcmV0") << "kept for the protection check";
  EXPECT_FALSE(s.workbook_protection_options) << "no lockStructure";
  std::string text = settings_json(s);
  EXPECT_EQ(text.find("c2VjcmV0"), std::string::npos) << text;
  EXPECT_EQ(text.find("workbookProtectionPasswordHash"), std::string::npos);
  EXPECT_NE(text.find(R"("isWorkbookProtected":true)"), std::string::npos);

  {
    auto txn = doc.wb.doc->write();
    doc.settings_map(txn).get(txn, key::kProtection)->as_map().insert(txn, key::kLockStructure, InValue::boolean(true));
  }
  s = read_workbook_settings(doc.wb);
  EXPECT_NE(settings_json(s).find(R"("workbookProtectionOptions":{"structure":true})"), std::string::npos);
}

TEST(WorkbookSettingsRecord, NestedRecords) {
  const InEntry calc[] = {{"maxIterations", InValue::number(7)}, {"calcMode", InValue::text("manual")}};
  const InEntry policy[] = {{"convertPercentSuffix", InValue::boolean(false)}};
  const InEntry bad_policy[] = {{"convertPercentSuffix", InValue::text("no")}};
  SettingsDoc doc({{key::kCalculationSettings, InValue::map(calc)}, {key::kAutomaticConversionPolicy, InValue::map(policy)}});
  WorkbookSettings s = read_workbook_settings(doc.wb);
  ASSERT_TRUE(s.calculation_settings);
  EXPECT_EQ(s.calculation_settings->max_iterations, 7u);
  EXPECT_EQ(s.calculation_settings->calc_mode, CalcMode::Manual);
  EXPECT_FALSE(s.automatic_conversion_policy.convert_percent_suffix);
  EXPECT_TRUE(s.automatic_conversion_policy.convert_date_like_text);

  SettingsDoc unreadable({{key::kAutomaticConversionPolicy, InValue::map(bad_policy)}});
  EXPECT_EQ(read_workbook_settings(unreadable.wb).automatic_conversion_policy, AutomaticConversionPolicy{});
}

}  // namespace
}  // namespace vek::document

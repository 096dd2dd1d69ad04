#include "vek/functions/call_path.hpp"
#include "vek/functions/result_limits.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vek::functions {
namespace {

using types::CellErrorKind;
using types::CellValue;

CellValue n(double x) { return CellValue::number(x); }
CellValue t(std::string_view s) { return CellValue::from_text(s); }
CellValue err(CellErrorKind k) { return CellValue::error(k); }
CellValue arr(std::vector<CellValue> data, std::size_t cols) { return CellValue::new_array(std::move(data), cols); }

// Test bodies standing in for real functions.
CellValue abs_body(std::span<const CellValue> args) {
  if (args[0].is_error()) return args[0];
  if (!args[0].is_number()) return err(CellErrorKind::Value);
  return n(std::fabs(args[0].as_number()));
}
CellValue power_body(std::span<const CellValue> args) {
  for (const CellValue& a : args)
    if (a.is_error()) return a;
  return n(std::pow(args[0].as_number(), args[1].as_number()));
}
// Describes what arrived: "A" for an array with its size, the kind otherwise.
CellValue shape_body(std::span<const CellValue> args) {
  std::string out;
  for (const CellValue& a : args) {
    if (!out.empty()) out += ",";
    out += a.is_array() ? "A" + std::to_string(a.as_array().size()) : std::string(types::kind_name(a.kind()));
  }
  return t(out);
}

const FunctionRow kAbsRow{"ABS", 1, 1};
const FunctionRow kPowerRow{"POWER", 2, 2};
const FunctionRow kWholeRow{"ISNUMBER", 1, 1, catalog::kNoTraits, kNoScalar};
const FunctionRow kArrayResultRow{"TRANSPOSE", 1, 1, catalog::kArrayResult};
const FunctionRow kFirstOnlyRow{"SWITCH", 3, kUnboundedArgs, catalog::kNoTraits, ScalarPositions{1, false}};
const FunctionRow kAllShapeRow{"SHAPE", 1, kUnboundedArgs};
const RegisteredFunction kAbs(kAbsRow, abs_body);
const RegisteredFunction kPower(kPowerRow, power_body);
const RegisteredFunction kWhole(kWholeRow, shape_body);
const RegisteredFunction kArrayResult(kArrayResultRow, shape_body);
const RegisteredFunction kFirstOnly(kFirstOnlyRow, shape_body);
const RegisteredFunction kAllShape(kAllShapeRow, shape_body);

constexpr CriteriaParam kCountIfParams[] = {{"range", CriteriaParamKind::Range, false},
                                            {"criteria", CriteriaParamKind::Criteria, false}};
constexpr CriteriaArgSpec kCountIfSpec{2, kCountIfParams, std::nullopt, 2};
constexpr CriteriaParam kScalarParams[] = {{"x", CriteriaParamKind::Scalar, false},
                                           {"criteria", CriteriaParamKind::Criteria, false}};
constexpr CriteriaArgSpec kScalarSpec{std::nullopt, kScalarParams, std::nullopt, 1};
const FunctionRow kCountIfRow{"COUNTIF", 2, 2, catalog::kNoTraits, kNoScalar, nullptr, &kCountIfSpec};
const FunctionRow kCriteriaScalarRow{"CRIT", 1, kUnboundedArgs, catalog::kNoTraits, kNoScalar, nullptr, &kScalarSpec};
const RegisteredFunction kCountIf(kCountIfRow, shape_body);
const RegisteredFunction kCriteriaScalar(kCriteriaScalarRow, shape_body);

CellValue lift(const RegisteredFunction& function, std::vector<CellValue> args) {
  return array_lift(function, args);
}

TEST(ArrayLift, SingleLiftedPosition) {
  struct Case {
    const char* what;
    const RegisteredFunction* def;
    std::vector<CellValue> args;
    CellValue expected;
  };
  const Case cases[] = {
      {"ABS over 2x2", &kAbs, {arr({n(-1), n(2), n(-3), n(4)}, 2)}, arr({n(1), n(2), n(3), n(4)}, 2)},
      {"scalar call", &kAbs, {n(-5)}, n(5)},
      {"error element stays with its element", &kAbs, {arr({n(-1), err(CellErrorKind::Div0), t("x")}, 1)},
       arr({n(1), err(CellErrorKind::Div0), err(CellErrorKind::Value)}, 1)},
      {"empty array gives empty array", &kAbs, {CellValue::new_array({}, 0)}, CellValue::new_array({}, 0)},
      {"nested array element lifts in turn", &kAbs, {arr({n(-1), arr({n(-2), n(-3)}, 2)}, 2)},
       arr({n(1), arr({n(2), n(3)}, 2)}, 2)},
      {"array at a non-lifted position arrives whole", &kWhole, {arr({n(1), n(2)}, 2)}, t("A2")},
      {"array-returning function is never lifted", &kArrayResult, {arr({n(1), n(2), n(3)}, 3)}, t("A3")},
      {"SWITCH lifts position 0, passes others whole", &kFirstOnly,
       {arr({n(1), n(2)}, 1), arr({n(1), n(2), n(3)}, 3), n(0)},
       arr({t("Number,A3,Number"), t("Number,A3,Number")}, 1)},
  };
  for (const Case& c : cases) EXPECT_EQ(lift(*c.def, c.args), c.expected) << c.what;
}

TEST(ArrayLift, SeveralLiftedPositionsBroadcast) {
  struct Case {
    const char* what;
    const RegisteredFunction* def;
    std::vector<CellValue> args;
    CellValue expected;
  };
  const Case cases[] = {
      {"row base and column exponent", &kPower, {arr({n(1), n(2), n(3)}, 3), arr({n(2), n(3)}, 1)},
       arr({n(1), n(4), n(9), n(1), n(8), n(27)}, 3)},
      {"row counts differ", &kPower, {arr({n(1), n(2)}, 1), arr({n(1), n(2), n(3)}, 1)}, err(CellErrorKind::Value)},
      {"column counts differ", &kPower, {arr({n(1), n(2)}, 2), arr({n(1), n(2), n(3)}, 3)},
       err(CellErrorKind::Value)},
      {"1x1 array used for every cell", &kPower, {arr({n(2)}, 1), arr({n(1), n(2), n(3), n(4), n(5), n(6)}, 2)},
       arr({n(2), n(4), n(8), n(16), n(32), n(64)}, 2)},
      {"empty array gives #N/A in every cell", &kPower, {CellValue::new_array({}, 0), arr({n(1), n(2)}, 2)},
       arr({err(CellErrorKind::Na), err(CellErrorKind::Na)}, 2)},
      {"the #N/A reaches the body as an argument", &kAllShape, {CellValue::new_array({}, 0), arr({n(1), n(2)}, 2)},
       arr({t("Error,Number"), t("Error,Number")}, 2)},
      {"elements are not lifted again", &kAllShape,
       {arr({arr({n(1), n(2)}, 2), n(3)}, 2), arr({n(1), n(2)}, 2)},
       arr({t("A2,Number"), t("Number,Number")}, 2)},
  };
  for (const Case& c : cases) {
    CellValue got = lift(*c.def, c.args);
    EXPECT_EQ(got, c.expected) << c.what << ": " << got;
  }
}

TEST(ArrayLift, BroadcastHeldToTheBoundOnBuiltArrays) {
  std::vector<CellValue> column(3000, n(2));
  std::vector<CellValue> row(1000, n(1));
  // 3000 x 1000 results from 4000 values: refused before anything is built.
  CellValue got = lift(kPower, {arr(column, 1), arr(row, 1000)});
  ASSERT_TRUE(got.is_error());
  EXPECT_EQ(got, *oversized_result("POWER", 3000, 1000)) << got;
  // A result no larger than its largest argument is never refused.
  got = lift(kPower, {arr(column, 1), n(2)});
  ASSERT_TRUE(got.is_array());
  EXPECT_EQ(got.as_array().size(), 3000u);
}

TEST(ArrayLift, CriteriaErrorRule) {
  CellValue div0 = CellValue::error(CellErrorKind::Div0, "with message");
  // An error at a Range position is the result, kind only; at a Criteria
  // position it reaches the function.
  CellValue at_range = lift(kCountIf, {div0, n(1)});
  ASSERT_TRUE(at_range.is_error());
  EXPECT_EQ(at_range.error_kind(), CellErrorKind::Div0);
  EXPECT_FALSE(at_range.has_error_message());
  EXPECT_EQ(lift(kCountIf, {arr({n(1)}, 1), div0}), t("A1,Error"));
  // Arrays at Range and Criteria positions are not lifted.
  EXPECT_EQ(lift(kCountIf, {arr({n(1), n(2)}, 1), arr({n(1), n(2)}, 1)}), t("A2,A2"));
  // A Scalar position lifts; positions beyond the listed argument kinds count as Scalar.
  EXPECT_EQ(lift(kCriteriaScalar, {arr({n(1), n(2)}, 2), n(0)}), arr({t("Number,Number"), t("Number,Number")}, 2));
  EXPECT_EQ(lift(kCriteriaScalar, {n(1), n(0), arr({n(1), n(2)}, 1)}),
            arr({t("Number,Number,Number"), t("Number,Number,Number")}, 1));
}

TEST(CallPath, UnknownNamesAndArgumentCounts) {
  struct Case {
    const char* name;
    std::size_t count;
    CellErrorKind kind;
    const char* message;
  };
  const Case cases[] = {
      {"NOSUCH", 1, CellErrorKind::Name, "Unknown function 'NOSUCH'"},
      {"_xlfn.nosuch", 0, CellErrorKind::Name, "Unknown function '_xlfn.nosuch'"},
      {"countif", 1, CellErrorKind::Value, "countif requires at least 2 argument(s), got 1"},
      {"COUNTIF", 3, CellErrorKind::Value, "COUNTIF accepts at most 2 argument(s), got 3"},
      {"_xlfn.XLOOKUP", 7, CellErrorKind::Value, "_xlfn.XLOOKUP accepts at most 6 argument(s), got 7"},
      {"TRUE", 1, CellErrorKind::Value, "TRUE accepts at most 0 argument(s), got 1"},
      {"SUMIFS", 2, CellErrorKind::Value, "SUMIFS requires at least 3 argument(s), got 2"},
      {"ACCRINT", 0, CellErrorKind::Value, "ACCRINT requires at least 6 argument(s), got 0"},
  };
  for (const Case& c : cases) {
    std::vector<CellValue> args(c.count, n(1));
    CellValue got = call_registry_function(c.name, args);
    ASSERT_TRUE(got.is_error()) << c.name;
    EXPECT_EQ(got.error_kind(), c.kind) << c.name;
    EXPECT_EQ(got.error_message(), c.message) << c.name;
  }
  // Unbounded maximum: many arguments pass the count check.
  const RegisteredFunction* xor_fn = FunctionRegistry::global().lookup("XOR");
  ASSERT_NE(xor_fn, nullptr);
  EXPECT_FALSE(check_arg_count(*xor_fn, "XOR", 300).has_value());
  EXPECT_FALSE(check_arg_count(*xor_fn, "XOR", 1).has_value());
}

TEST(CallPath, OmittedArguments) {
  const RegisteredFunction* log = FunctionRegistry::global().lookup("LOG");
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(omitted_arg_value(*log, 1), n(10));
  EXPECT_EQ(omitted_arg_value(*log, 0), CellValue());
  const RegisteredFunction* countif = FunctionRegistry::global().lookup("COUNTIF");
  ASSERT_NE(countif, nullptr);
  EXPECT_EQ(omitted_arg_value(*countif, 1), CellValue());
}

}  // namespace
}  // namespace vek::functions

#pragma once
// Tables of function calls for the family tests: each case calls a
// registered function as a formula does (count check and lifting) and names
// the value it must give.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "vek/functions/call_path.hpp"
#include "vek/types/cell_value.hpp"
#include "vek/types/value_display.hpp"

namespace vek::functions::testing {

using types::CellErrorKind;
using types::CellValue;

inline constexpr auto Value = CellErrorKind::Value;
inline constexpr auto Num = CellErrorKind::Num;
inline constexpr auto Div0 = CellErrorKind::Div0;
inline constexpr auto Na = CellErrorKind::Na;
inline constexpr auto Calc = CellErrorKind::Calc;

inline CellValue num(double x) { return CellValue::number(x); }
inline CellValue txt(std::string_view s) { return CellValue::from_text(s); }
inline CellValue boolean(bool b) { return CellValue::boolean(b); }
inline CellValue empty() { return CellValue(); }
inline CellValue err(CellErrorKind kind) { return CellValue::error(kind); }
inline CellValue err(CellErrorKind kind, std::string_view message) { return CellValue::error(kind, message); }
// Arrays, row-major with `cols` columns.
inline CellValue array(std::vector<CellValue> elements, std::size_t cols) {
  return CellValue::new_array(std::move(elements), cols);
}

// A row and a column of numbers.
inline CellValue number_row(std::initializer_list<double> xs) {
  std::vector<CellValue> out;
  for (double x : xs) out.push_back(num(x));
  return array(std::move(out), xs.size());
}
inline CellValue number_column(std::initializer_list<double> xs) {
  std::vector<CellValue> out;
  for (double x : xs) out.push_back(num(x));
  return array(std::move(out), 1);
}

inline CellValue call(std::string_view name, std::vector<CellValue> args) {
  return call_registry_function(name, args);
}

// A value for failure messages: errors with their messages.
inline std::string show(const CellValue& v) {
  if (v.is_error()) {
    std::string out(types::error_display_text(v.error_kind()));
    if (auto m = v.error_message()) out += "(" + std::string(*m) + ")";
    return out;
  }
  if (v.is_text()) return "\"" + std::string(v.text()) + "\"";
  if (v.is_number()) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v.as_number());
    return buf;
  }
  return types::display_text(v);
}

// Numbers within `rel` of each other (relative to the larger magnitude),
// or exactly equal values; arrays of one shape element by element.
inline bool close(const CellValue& got, const CellValue& want, double rel) {
  if (got.is_array() && want.is_array()) {
    const types::CellArray& a = got.as_array();
    const types::CellArray& b = want.as_array();
    if (a.rows() != b.rows() || a.cols() != b.cols()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!close(a.data()[i], b.data()[i], rel)) return false;
    return true;
  }
  if (rel > 0 && got.is_number() && want.is_number()) {
    const double a = got.as_number();
    const double b = want.as_number();
    return std::fabs(a - b) <= rel * std::max(std::fabs(a), std::fabs(b));
  }
  if (got.is_number() && want.is_number())  // +0 and -0 are told apart
    return got.as_number() == want.as_number() && std::signbit(got.as_number()) == std::signbit(want.as_number());
  return got == want;
}

struct Case {
  const char* name;
  std::vector<CellValue> args;
  CellValue want;
  double rel = 0;  // relative tolerance of a number; 0: exact
};

inline void run_cases(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    const CellValue got = call(c.name, c.args);
    std::string args;
    for (const CellValue& a : c.args) args += (args.empty() ? "" : ", ") + show(a);
    EXPECT_TRUE(close(got, c.want, c.rel))
        << c.name << "(" << args << "): got " << show(got) << ", want " << show(c.want);
  }
}

}  // namespace vek::functions::testing

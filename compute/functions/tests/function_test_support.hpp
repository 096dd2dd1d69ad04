#pragma once
// Short names for the values of the function-body tests, and calls paired
// with the value they must give; the calls go through function_cases.hpp.
#include <string_view>
#include <vector>

#include "function_cases.hpp"

namespace vek::functions::testing {

inline CellValue N(double x) { return num(x); }
inline CellValue T(std::string_view s) { return txt(s); }
inline CellValue B(bool b) { return boolean(b); }
inline CellValue E(CellErrorKind k) { return err(k); }
inline CellValue E(CellErrorKind k, std::string_view message) { return err(k, message); }
inline CellValue Empty() { return empty(); }
inline CellValue box(bool value) { return CellValue::control({types::CellControlType::Checkbox, value, value}); }
inline CellValue row(std::vector<CellValue> values) { return CellValue::single_row_array(std::move(values)); }
inline CellValue col(std::vector<CellValue> values) { return CellValue::single_column_array(std::move(values)); }
inline CellValue grid(std::vector<std::vector<CellValue>> rows) { return CellValue::array_from_rows(std::move(rows)); }

// One call and the value it must give, messages included.
struct CallCase {
  const char* what;
  CellValue got;
  CellValue want;
};

inline void expect_calls(const std::vector<CallCase>& cases) {
  for (const CallCase& c : cases) EXPECT_EQ(c.got, c.want) << c.what << ": got " << c.got;
}

}  // namespace vek::functions::testing

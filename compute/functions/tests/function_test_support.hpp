#pragma once
// Values and calls for the tests of the function bodies: every call goes
// through the registry's call path, as a formula's call does.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "vek/functions/call_path.hpp"
#include "vek/types/cell_value.hpp"

namespace vek::functions::testing {

using types::CellErrorKind;
using types::CellValue;

inline CellValue N(double x) { return CellValue::number(x); }
inline CellValue T(std::string_view s) { return CellValue::from_text(s); }
inline CellValue B(bool b) { return CellValue::boolean(b); }
inline CellValue E(CellErrorKind k) { return CellValue::error(k); }
inline CellValue E(CellErrorKind k, std::string_view message) { return CellValue::error(k, message); }
inline CellValue Empty() { return CellValue(); }
inline CellValue box(bool value) { return CellValue::control({types::CellControlType::Checkbox, value, value}); }
inline CellValue row(std::vector<CellValue> values) { return CellValue::single_row_array(std::move(values)); }
inline CellValue col(std::vector<CellValue> values) { return CellValue::single_column_array(std::move(values)); }
inline CellValue grid(std::vector<std::vector<CellValue>> rows) { return CellValue::array_from_rows(std::move(rows)); }

inline CellValue call(std::string_view name, std::vector<CellValue> args) { return call_registry_function(name, args); }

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

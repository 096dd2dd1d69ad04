#include <gtest/gtest.h>

#include "vek/functions/result_limits.hpp"

namespace vek::functions {
namespace {

TEST(ResultLimits, BoundsOfRowsColumnsAndValues) {
  struct Case {
    std::uint64_t rows, cols;
    bool fits;
  };
  const Case cases[] = {
      {1048576, 1, true},  {1048577, 1, false}, {1, 16384, true},       {1, 16385, false},
      {2000, 1000, true},  {2001, 1000, false}, {0, 0, true},           {UINT64_MAX, UINT64_MAX, false},
      {1048576, 2, false}, {122, 16384, true},  {123, 16384, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(oversized_result("F", c.rows, c.cols).has_value(), !c.fits) << c.rows << "x" << c.cols;
  EXPECT_EQ(oversized_result("SEQUENCE", 2000, 2000),
            types::CellValue::error(types::CellErrorKind::Calc, "SEQUENCE: dimensions 2000x2000 too large"));
}

}  // namespace
}  // namespace vek::functions

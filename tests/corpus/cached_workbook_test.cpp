#include "cached_workbook.hpp"

#include <gtest/gtest.h>

namespace vek::corpus {
namespace {

TEST(SharedFormulas, RelativePartsMove) {
  struct Case {
    const char* formula;
    std::int64_t rows, cols;
    const char* shifted;
  };
  const Case cases[] = {
      {"ERROR.TYPE(C4)", 0, 2, "ERROR.TYPE(E4)"},
      {"SUM($A1,A$1,$A$1,B2:C3)", 1, 1, "SUM($A2,B$1,$A$1,C3:D4)"},
      {"LOG10(A1)+ATAN2(B1,C1)+BIN2DEC(D1)", 1, 0, "LOG10(A2)+ATAN2(B2,C2)+BIN2DEC(D2)"},
      {"\"A1\"&'My Sheet'!A1&CORE!B2", 0, 1, "\"A1\"&'My Sheet'!B1&CORE!C2"},
      {"T[Col1]+A1", 1, 0, "T[Col1]+A2"},
      {"A1", -1, 0, "#REF!"},
      {"_xlfn.SWITCH(C25,1,2)", 3, 0, "_xlfn.SWITCH(C28,1,2)"},
  };
  for (const Case& c : cases) EXPECT_EQ(shift_formula(c.formula, c.rows, c.cols), c.shifted) << c.formula;
}

}  // namespace
}  // namespace vek::corpus

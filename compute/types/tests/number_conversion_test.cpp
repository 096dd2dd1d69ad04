#include "vek/types/number_conversion.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vek::types {
namespace {

TEST(NumberConversion, TruncatesTowardZeroAndSaturates) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  constexpr auto i64max = std::numeric_limits<std::int64_t>::max();
  constexpr auto i64min = std::numeric_limits<std::int64_t>::min();
  struct Case {
    double x;
    std::int64_t i64;
    std::int32_t i32;
    std::uint64_t u64;
    std::uint32_t u32;
  };
  const Case cases[] = {
      {2.9, 2, 2, 2, 2},
      {-2.9, -2, -2, 0, 0},
      {nan, 0, 0, 0, 0},
      {inf, i64max, 2147483647, UINT64_MAX, 4294967295u},
      {-inf, i64min, -2147483648, 0, 0},
      {9223372036854775808.0, i64max, 2147483647, 9223372036854775808u, 4294967295u},
      {-9223372036854775808.0, i64min, -2147483648, 0, 0},
      {4294967296.5, 4294967296, 2147483647, 4294967296u, 4294967295u},
      {1e30, i64max, 2147483647, UINT64_MAX, 4294967295u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trunc_to_i64(c.x), c.i64) << c.x;
    EXPECT_EQ(trunc_to_i32(c.x), c.i32) << c.x;
    EXPECT_EQ(trunc_to_u64(c.x), c.u64) << c.x;
    EXPECT_EQ(trunc_to_u32(c.x), c.u32) << c.x;
  }
}

TEST(NumberConversion, RoundHalfAway) {
  EXPECT_EQ(round_half_away(2.5), 3);
  EXPECT_EQ(round_half_away(-2.5), -3);
  EXPECT_EQ(round_half_away(0.49999999999999994), 0);  // the largest double below one half
  EXPECT_EQ(round_half_away(4503599627370497.0), 4503599627370497.0);
}

}  // namespace
}  // namespace vek::types

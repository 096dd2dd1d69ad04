// RAND, RANDBETWEEN and RANDARRAY: ranges, shapes, messages, and one
// generator per thread.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <thread>

#include "function_cases.hpp"

namespace vek::functions::testing {
namespace {

TEST(Random, RandStaysInTheUnitInterval) {
  for (int i = 0; i < 1000; ++i) {
    const CellValue r = call("RAND", {});
    ASSERT_TRUE(r.is_number());
    EXPECT_GE(r.as_number(), 0);
    EXPECT_LT(r.as_number(), 1);
  }
  EXPECT_EQ(call("RAND", {num(1)}), err(Value, "RAND accepts at most 0 argument(s), got 1"));
}

TEST(Random, RandbetweenDrawsEveryIntegerOfItsBounds) {
  std::set<double> seen;
  for (int i = 0; i < 2000; ++i) {
    const CellValue r = call("RANDBETWEEN", {num(-3.5), num(3.5)});
    ASSERT_TRUE(r.is_number());
    seen.insert(r.as_number());
  }
  EXPECT_EQ(seen, (std::set<double>{-3, -2, -1, 0, 1, 2, 3}));
  run_cases({
      {"RANDBETWEEN", {num(1), num(1)}, num(1)},
      {"RANDBETWEEN", {num(1.2), num(1.8)}, err(Num, "RANDBETWEEN: bottom (2) must be <= top (1)")},
      {"RANDBETWEEN", {txt("x"), num(3)}, err(Value)},
      {"RANDBETWEEN", {array({num(1)}, 1), num(3)}, err(Value)},  // not lifted
      {"RANDBETWEEN", {err(Na, "b"), err(Num, "t")}, err(Na, "b")},
  });
  for (int i = 0; i < 100; ++i) {
    const double r = call("RANDBETWEEN", {boolean(true), num(3)}).as_number();
    EXPECT_TRUE(r >= 1 && r <= 3) << r;
  }
  // The whole 64-bit range, and its two ends.
  EXPECT_TRUE(call("RANDBETWEEN", {num(-1e300), num(1e300)}).is_number());
  EXPECT_EQ(call("RANDBETWEEN", {num(1e300), num(1e300)}), num(9223372036854775807.0));
}

TEST(Random, RandarrayShapesAndMessages) {
  EXPECT_TRUE(call("RANDARRAY", {}).is_number());
  const CellValue a = call("RANDARRAY", {num(2), num(3)});
  ASSERT_TRUE(a.is_array());
  EXPECT_EQ(a.as_array().rows(), 2u);
  EXPECT_EQ(a.as_array().cols(), 3u);
  for (const CellValue& v : a.as_array().data()) EXPECT_TRUE(v.is_number() && v.as_number() >= 0 && v.as_number() < 1);
  run_cases({
      {"RANDARRAY", {num(2), num(2), num(5)}, err(Value, "RANDARRAY: min (5) must be <= max (1)")},
      {"RANDARRAY", {num(0)}, err(Value, "RANDARRAY: rows (0) and cols (1) must be >= 1")},
      {"RANDARRAY", {num(2), num(-1)}, err(Value, "RANDARRAY: rows (2) and cols (-1) must be >= 1")},
      {"RANDARRAY", {num(2000), num(2000)}, err(Calc, "RANDARRAY: dimensions 2000x2000 too large")},
      {"RANDARRAY", {num(1048577)}, err(Calc, "RANDARRAY: dimensions 1048577x1 too large")},
      {"RANDARRAY", {num(1), num(16385)}, err(Calc, "RANDARRAY: dimensions 1x16385 too large")},
      {"RANDARRAY", {num(1), num(1), num(1), num(2), err(Na)}, err(Na)},
      {"RANDARRAY", {num(0), num(1), num(1), num(2), err(Na)}, err(Na)},
      {"RANDARRAY", {num(1), txt("x")}, err(Value)},
  });
  const CellValue none = err(Value, "RANDARRAY: no integers between 1.2 and 1.8");
  EXPECT_EQ(call("RANDARRAY", {num(2), num(2), num(1.2), num(1.8), boolean(true)}),
            array({none, none, none, none}, 2));
  const CellValue dice = call("RANDARRAY", {num(3), num(1), num(1), num(6), boolean(true)});
  ASSERT_TRUE(dice.is_array());
  for (const CellValue& v : dice.as_array().data())
    EXPECT_TRUE(v.as_number() >= 1 && v.as_number() <= 6 && v.as_number() == std::trunc(v.as_number()));
}

TEST(Random, RandarrayWithoutARoomBetweenItsBounds) {
  // min = max: every element is the bound. A span beyond the double range is
  // drawn without forming it.
  EXPECT_EQ(call("RANDARRAY", {num(2), num(1), num(7.5), num(7.5)}), array({num(7.5), num(7.5)}, 1));
  const CellValue wide = call("RANDARRAY", {num(50), num(1), num(-1.5e308), num(1.5e308)});
  ASSERT_TRUE(wide.is_array());
  for (const CellValue& v : wide.as_array().data()) {
    ASSERT_TRUE(v.is_number()) << show(v);
    EXPECT_TRUE(v.as_number() >= -1.5e308 && v.as_number() < 1.5e308);
  }
  const CellValue narrow = call("RANDARRAY", {num(20), num(1), num(1), num(std::nextafter(1.0, 2.0))});
  for (const CellValue& v : narrow.as_array().data()) EXPECT_EQ(v, num(1));
}

TEST(Random, EachThreadDrawsItsOwnSequence) {
  auto draws = [] {
    std::vector<double> out;
    for (int i = 0; i < 8; ++i) out.push_back(call("RAND", {}).as_number());
    return out;
  };
  std::vector<double> a, b;
  std::thread ta([&] { a = draws(); });
  std::thread tb([&] { b = draws(); });
  ta.join();
  tb.join();
  EXPECT_NE(a, b);
  EXPECT_NE(a, draws());
}

}  // namespace
}  // namespace vek::functions::testing

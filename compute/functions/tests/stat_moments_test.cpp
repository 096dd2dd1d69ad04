// The moments of lists and pairs: variances and deviations, shape,
// covariances and correlation, FISHER, MAXA, MINA and COUNTBLANK.
#include <cmath>
#include <cstdint>
#include <vector>

#include "function_cases.hpp"

namespace vek::functions::testing {
namespace {

const CellValue kEight = number_row({2, 4, 4, 4, 5, 5, 7, 9});
const CellValue kTen = number_row({3, 4, 5, 2, 3, 4, 5, 6, 4, 7});

TEST(StatMoments, VarianceFamily) {
  run_cases({
      {"STDEV.S", {kEight}, num(2.138089935299395), 1e-15},
      {"STDEV", {kEight}, num(2.138089935299395), 1e-15},
      {"STDEV.P", {kEight}, num(2)},
      {"STDEVP", {kEight}, num(2)},
      {"VAR.S", {kEight}, num(32.0 / 7), 1e-15},
      {"VAR", {kEight}, num(32.0 / 7), 1e-15},
      {"VAR.P", {kEight}, num(4)},
      {"VARP", {kEight}, num(4)},
      {"DEVSQ", {kEight}, num(32)},
      {"AVEDEV", {kEight}, num(1.5)},
      // The numbers of every argument count, text and booleans do not;
      // the A forms read them.
      {"VAR.S", {num(2), number_row({4, 4}), num(4), number_row({5, 5, 7}), num(9)}, num(32.0 / 7), 1e-15},
      {"VAR.S", {num(1), txt("2"), boolean(true)}, err(Div0, "VAR.S: need at least 2 data points")},
      {"VARA", {num(1), txt("2"), boolean(true)}, num(1.0 / 3), 1e-15},
      {"VARPA", {num(1), txt("2"), boolean(true)}, num(2.0 / 9), 1e-15},
      {"STDEVA", {txt(""), txt(" "), num(2)}, num(std::sqrt(2.0)), 1e-15},
      {"STDEVPA", {txt("abc"), num(2)}, num(1)},
      // Too few numbers, each name with its own message (the legacy names
      // give their modern names' messages).
      {"VAR", {num(1)}, err(Div0, "VAR.S: need at least 2 data points")},
      {"VAR.S", {num(1)}, err(Div0, "VAR.S: need at least 2 data points")},
      {"STDEV", {num(1)}, err(Div0, "STDEV.S: need at least 2 data points")},
      {"VAR.P", {num(5)}, num(0)},
      {"VAR.P", {txt("a")}, err(Div0, "VAR.P: need at least 1 data point")},
      {"VARP", {txt("a")}, err(Div0, "VAR.P: need at least 1 data point")},
      {"STDEVP", {txt("a")}, err(Div0, "STDEV.P: need at least 1 data point")},
      {"VARA", {num(1)}, err(Div0, "VARA: need at least 2 data points")},
      {"VARPA", {empty()}, err(Div0, "VARPA: need at least 1 data point")},
      {"STDEVA", {empty()}, err(Div0, "STDEVA: need at least 2 data points")},
      {"STDEVPA", {txt("")}, err(Div0, "STDEVPA: need at least 1 data point")},
      {"DEVSQ", {txt("a"), boolean(true)}, err(Num, "DEVSQ: no numeric values in data")},
      {"AVEDEV", {txt("a")}, err(Num, "AVEDEV: no numeric values in data")},
      // The first error among the values, by its kind alone.
      {"VAR.S", {number_row({1, 2}), err(Na, "gone"), err(Div0)}, err(Na)},
      {"VARA", {num(1), err(Value)}, err(Value)},
      // inf read from text by the A rule overflows.
      {"VARA", {num(1), txt("inf")}, err(Num)},
      {"VAR.P", {num(1e300), num(-1e300)}, err(Num)},
  });
}

TEST(StatMoments, Shape) {
  run_cases({
      {"KURT", {kTen}, num(-0.1517996372), 1e-9},
      {"SKEW", {kTen}, num(0.3595430714), 1e-9},
      {"SKEW.P", {kTen}, num(0.3031933394), 1e-9},
      {"KURT", {number_row({1, 2, 3})}, err(Div0, "KURT: need at least 4 data points, got 3")},
      {"KURT", {number_row({1, 1, 1, 1})}, err(Div0, "KURT: standard deviation is zero (all values identical)")},
      {"SKEW", {number_row({1, 2})}, err(Div0, "SKEW: need at least 3 data points, got 2")},
      {"SKEW", {number_row({4, 4, 4})}, err(Div0, "SKEW: standard deviation is zero (all values identical)")},
      {"SKEW.P", {number_row({5, 5})}, num(0)},
      {"SKEW.P", {num(5)}, err(Div0, "SKEW.P: need at least 2 data points")},
      {"SKEW.P", {txt("5")}, err(Div0, "SKEW.P: need at least 1 data point")},
      {"KURT", {kTen, err(Num)}, err(Num)},
  });
}

TEST(StatMoments, Pairs) {
  const CellValue x = number_row({1, 2, 3});
  run_cases({
      {"COVARIANCE.P", {number_row({1, 2}), array({num(3), txt("a")}, 2)}, num(0)},
      {"COVAR", {number_row({1, 2}), array({num(3), txt("a")}, 2)}, num(0)},
      {"COVARIANCE.P", {number_row({1, 2, 3}), number_row({1, 2, 5})}, num(4.0 / 3), 1e-15},
      {"COVARIANCE.P", {txt("a"), num(1)}, err(Div0, "COVARIANCE.P: need at least 1 paired data point")},
      {"COVAR", {txt("a"), num(1)}, err(Div0, "COVARIANCE.P: need at least 1 paired data point")},
      {"COVARIANCE.S", {x, x}, num(1)},
      {"COVARIANCE.S", {num(1), num(2)}, err(Div0, "COVARIANCE.S: need at least 2 paired data points")},
      {"CORREL", {x, number_row({5, 5, 5})}, err(Div0, "CORREL: one or both arrays have zero variance")},
      {"RSQ", {x, number_row({5, 5, 5})}, err(Div0, "CORREL: one or both arrays have zero variance")},
      {"PEARSON", {num(1), num(2)}, err(Div0, "CORREL: need at least 2 paired data points")},
      {"RSQ", {x, number_row({2, 4, 6})}, num(1), 1e-15},
      {"CORREL", {x, number_row({3, 2, 1})}, num(-1), 1e-15},
      {"PEARSON", {number_row({1, 2, 3, 4}), number_row({1, 3, 2, 4})}, num(0.8), 1e-15},
      // Pairs stop at an error without message; one with a message drops
      // its pair.
      {"CORREL", {number_row({1, 2, 3, 4}), array({num(1), err(Na), num(2), num(4)}, 4)}, err(Na)},
      {"CORREL", {number_row({1, 2, 3, 4}), array({num(1), err(Na, "m"), num(2), num(4)}, 4)}, num(39.0 / 42),
       1e-14},
  });
}

TEST(StatMoments, FisherExtremesAndBlanks) {
  run_cases({
      {"FISHER", {num(0.5)}, num(0.5493061443340549), 1e-15},
      {"FISHER", {txt("0.5")}, num(0.5493061443340549), 1e-15},
      {"FISHER", {num(1)}, err(Num, "FISHER: x must be strictly between -1 and 1, got 1")},
      {"FISHER", {boolean(true)}, err(Num, "FISHER: x must be strictly between -1 and 1, got 1")},
      {"FISHER", {num(-1.5)}, err(Num, "FISHER: x must be strictly between -1 and 1, got -1.5")},
      {"FISHER", {txt("x")}, err(Value)},
      {"FISHER", {number_row({0, 0.5})}, array({num(0), num(0.5493061443340549)}, 2)},
      {"MAXA", {empty()}, num(0)},
      {"MAXA", {txt("abc"), num(-5)}, num(0)},
      {"MAXA", {boolean(true), num(0.5)}, num(1)},
      {"MINA", {txt(""), num(3)}, num(3)},
      {"MINA", {txt(" "), num(3)}, num(0)},
      {"MAXA", {txt("nan"), num(2)}, num(2)},
      {"MAXA", {txt("inf"), num(2)}, err(Num)},
      {"MINA", {num(1), err(CellErrorKind::Ref, "x")}, err(CellErrorKind::Ref)},
      {"COUNTBLANK", {array({empty(), txt(""), txt(" "), num(0), err(Na)}, 5)}, num(2)},
      {"COUNTBLANK", {empty()}, num(1)},
  });
}

// A million values near 1e9 with a spread near 1 and a long right tail.
// Each value is 1e9 plus a multiple of 2^-20, so the value is exact and its
// deviation from 1e9 is known exactly; the reference moments come from the
// deviations in long double.
TEST(StatMoments, LargeOffsetKeepsNineDigits) {
  constexpr std::size_t kCount = 1'000'000;
  std::vector<CellValue> xs;
  std::vector<CellValue> ys;
  std::vector<long double> d(kCount);
  std::vector<long double> e(kCount);
  xs.reserve(kCount);
  ys.reserve(kCount);
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  auto uniform = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (static_cast<double>(state >> 11) + 0.5) * 0x1p-53;
  };
  for (std::size_t i = 0; i < kCount; ++i) {
    const double dev = std::ldexp(std::round(std::ldexp(-std::log(uniform()) - 1, 20)), -20);
    const double noise = std::ldexp(std::round(std::ldexp(uniform() - 0.5, 20)), -20);
    d[i] = dev;
    e[i] = 3 * static_cast<long double>(dev) + noise;
    xs.push_back(num(1e9 + dev));
    ys.push_back(num(5e8 + 3 * dev + noise));
  }
  long double mean = 0, mean_e = 0;
  for (std::size_t i = 0; i < kCount; ++i) mean += d[i], mean_e += e[i];
  mean /= kCount;
  mean_e /= kCount;
  long double m2 = 0, m3 = 0, m4 = 0, abs_dev = 0, sxy = 0, syy = 0;
  for (std::size_t i = 0; i < kCount; ++i) {
    const long double c = d[i] - mean;
    const long double ce = e[i] - mean_e;
    m2 += c * c;
    m3 += c * c * c;
    m4 += c * c * c * c;
    abs_dev += std::fabs(c);
    sxy += c * ce;
    syy += ce * ce;
  }
  const long double n = kCount;
  const long double var_s = m2 / (n - 1);
  const long double s = std::sqrt(var_s);
  const long double skew = (m3 / (s * s * s)) * n / ((n - 1) * (n - 2));
  const long double skew_p = (m3 / n) / std::pow(m2 / n, 1.5L);
  const long double kurt =
      (m4 / (var_s * var_s)) * (n + 1) * n / ((n - 1) * (n - 2) * (n - 3)) - 3 * (n - 1) * (n - 1) / ((n - 2) * (n - 3));
  const CellValue x = array(std::move(xs), 1);
  const CellValue y = array(std::move(ys), 1);
  struct Want {
    const char* name;
    std::vector<CellValue> args;
    long double value;
  };
  const Want wants[] = {
      {"VAR.S", {x}, var_s},
      {"STDEV.S", {x}, s},
      {"STDEV.P", {x}, std::sqrt(m2 / n)},
      {"DEVSQ", {x}, m2},
      {"AVEDEV", {x}, abs_dev / n},
      {"SKEW", {x}, skew},
      {"SKEW.P", {x}, skew_p},
      {"KURT", {x}, kurt},
      {"COVARIANCE.S", {y, x}, sxy / (n - 1)},
      {"CORREL", {y, x}, sxy / std::sqrt(m2 * syy)},
      {"SLOPE", {y, x}, sxy / m2},
  };
  for (const Want& w : wants) {
    const CellValue got = call(w.name, w.args);
    ASSERT_TRUE(got.is_number()) << w.name << ": " << show(got);
    const double want = static_cast<double>(w.value);
    EXPECT_NEAR(got.as_number(), want, 1e-9 * std::fabs(want)) << w.name;
  }
}

}  // namespace
}  // namespace vek::functions::testing

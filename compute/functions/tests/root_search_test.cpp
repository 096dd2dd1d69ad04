// The root searches of the iterative financial functions: outcomes and their
// messages, the clock reading, Newton runs, and the bracketing search, whose
// work is bounded by its iteration limits whatever the objective does.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "vek/functions/root_search.hpp"

namespace vek::functions {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(RootSearch, OutcomeAndClock) {
  const RootOutcome found = root_outcome(true, 7, 0.25, 1.5e-9);
  EXPECT_EQ(found.x, std::vector<double>{0.25});
  EXPECT_EQ(found.message, "Root found (0 evals, residual 1.50e-9)");
  EXPECT_EQ(found.residual, 1.5e-9);
  EXPECT_EQ(found.elapsed_ms, 7u);
  EXPECT_EQ(found.iterations, 0u);
  EXPECT_EQ(found.evaluations, 0u);
  EXPECT_TRUE(found.converged);
  EXPECT_FALSE(found.failed);
  const struct {
    double residual;
    const char* message;
  } not_found[] = {
      {std::numeric_limits<double>::max(), "Root not found (0 evals, best residual 1.80e308)"},
      {0, "Root not found (0 evals, best residual 0.00e0)"},
      {1234.5, "Root not found (0 evals, best residual 1.23e3)"},
      {kNaN, "Root not found (0 evals, best residual NaN)"},
  };
  for (const auto& c : not_found) {
    const RootOutcome o = root_outcome(false, 0, kNaN, c.residual);
    EXPECT_EQ(o.message, c.message);
    EXPECT_TRUE(o.failed);
    EXPECT_FALSE(o.converged);
  }
  const auto now = std::chrono::steady_clock::now();
  EXPECT_EQ(elapsed_ms(now + std::chrono::hours(1)), 0u);  // an instant read out of order
  EXPECT_GE(elapsed_ms(now - std::chrono::milliseconds(2500)), 2500u);
}

TEST(RootSearch, NewtonRuns) {
  const auto square_minus_two = [](double x) { return x * x - 2; };
  const auto root = newton_root(square_minus_two, 100, 1, 0, 10, 1e-12);
  ASSERT_TRUE(root.has_value());
  EXPECT_NEAR(root->root, std::sqrt(2.0), 1e-12);
  EXPECT_LT(root->residual, 1e-12);
  // An exact zero ends at once with residual 0.
  const auto exact = newton_root([](double x) { return x - 0.5; }, 100, 0.5, 0, 1, 1e-12);
  ASSERT_TRUE(exact.has_value());
  EXPECT_EQ(exact->root, 0.5);
  EXPECT_EQ(exact->residual, 0);
  // A step past a bound, a flat slope, a value that is not finite, or too few steps fail.
  EXPECT_FALSE(newton_root(square_minus_two, 100, 1, 0, 1.2, 1e-12).has_value());
  EXPECT_FALSE(newton_root([](double) { return 1.0; }, 100, 1, 0, 10, 1e-12).has_value());
  EXPECT_FALSE(
      newton_root([](double x) { return std::log(x - 1); }, 100, 0.5, 0, 10, 1e-12).has_value());
  EXPECT_FALSE(newton_root(square_minus_two, 2, 8, 0, 10, 1e-12).has_value());
}

// An objective that counts its evaluations.
template <class F>
struct Counted {
  F f;
  mutable std::uint64_t evaluations = 0;
  double operator()(double x) const {
    ++evaluations;
    return f(x);
  }
};

// The most evaluations the limits allow: five Newton runs (two evaluations a
// step and one at the end), the grid, two ends and the Brent iterations for
// each neighbouring pair, and two polishing runs.
constexpr std::uint64_t kMostEvaluations = 5 * (2 * kRootNewtonLimit + 1) + kRootGridPoints +
                                           (kRootGridPoints - 1) * (2 + kRootBrentLimit) +
                                           2 * (2 * kRootPolishLimit + 1);

TEST(RootSearch, BracketingSearchCases) {
  const RootSearchConfig config{0.1, -1, 10, 1e-10, 1e-7};
  struct Case {
    const char* what;
    double (*f)(double);
    bool converged;
    double root;  // NaN: not checked
  } cases[] = {
      {"Newton from the start", [](double x) { return x - 0.3; }, true, 0.3},
      {"only the grid brackets a root behind a pole",
       [](double x) { return x < 0.6 ? 1 / (x - 0.6) : std::tanh(50 * (x - 0.9)); }, true, 0.9},
      {"not finite below 2", [](double x) { return x < 2 ? kNaN : std::log(x / 3); }, true, 3},
      {"no root", [](double x) { return x * x + 1; }, false, kNaN},
      {"not finite anywhere", [](double) { return kNaN; }, false, kNaN},
      {"a jump without a root", [](double x) { return x < 0.33 ? -1.0 : 1.0; }, false, kNaN},
  };
  for (const Case& c : cases) {
    Counted<double (*)(double)> f{c.f};
    const RootOutcome o = yield_root_search(f, config);
    EXPECT_EQ(o.converged, c.converged) << c.what << ": " << o.message;
    EXPECT_NE(o.failed, o.converged) << c.what;
    EXPECT_LE(f.evaluations, kMostEvaluations) << c.what;
    ASSERT_EQ(o.x.size(), 1u) << c.what;
    if (c.converged) {
      EXPECT_LT(o.residual, 1e-7) << c.what;
    }
    if (!std::isnan(c.root)) {
      EXPECT_NEAR(o.x[0], c.root, 1e-9) << c.what;
    }
    EXPECT_EQ(o.message.rfind(c.converged ? "Root found (0 evals, residual "
                                          : "Root not found (0 evals, best residual ",
                              0),
              0u)
        << c.what << ": " << o.message;
  }
}

// Random objectives of the shape of a price gap, some with poles, gaps of
// values that are not finite and steep walls: the search always ends within
// its limits, with a finite root when it reports one.
TEST(RootSearch, RandomObjectivesStayWithinTheLimits) {
  std::mt19937_64 gen(7);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int i = 0; i < 500; ++i) {
    const double scale = std::pow(10, -8 + 16 * unit(gen));
    const double target = std::pow(10, -8 + 16 * unit(gen));
    const double power = 1 + 400 * unit(gen);
    const double pole = -1 + 11 * unit(gen);
    const int shape = i % 4;
    auto gap = [=](double y) {
      switch (shape) {
        case 0:
          return scale / std::pow(1 + y, power) - target;
        case 1:
          return scale / (y - pole) - target;
        case 2:
          return y > pole ? kNaN : scale * (pole - y) - target;
        default:
          return std::sin(power * y) * scale - target;
      }
    };
    Counted<decltype(gap)> f{gap};
    const RootOutcome o = yield_root_search(f, RootSearchConfig{unit(gen), -1, 10, 1e-10, 1e-7});
    EXPECT_LE(f.evaluations, kMostEvaluations) << i;
    EXPECT_NE(o.failed, o.converged) << i;
    if (o.converged) {
      EXPECT_TRUE(std::isfinite(o.x[0])) << i;
      EXPECT_GT(o.x[0], -1) << i;
      EXPECT_LT(o.x[0], 10) << i;
      EXPECT_LT(o.residual, 1e-7) << i;
    }
  }
}

}  // namespace
}  // namespace vek::functions

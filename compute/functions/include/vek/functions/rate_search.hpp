#pragma once
// The rate search of the rate-of-return functions (IRR, XIRR, RATE):
// Newton's method from a guess and from a list of starting rates, then a scan
// of a grid of rates for sign changes with Brent's method on every bracket,
// and a final Newton polish. Its work is bounded by iteration limits alone;
// it never reads a clock.
#include <cstdint>
#include <optional>
#include <span>

namespace vek::functions {

// A function of the rate whose root is searched. Outside its domain (a rate
// at or below -1 for the present-value functions) the value is NaN.
class RateFunction {
 public:
  virtual ~RateFunction() = default;
  virtual double value(double rate) const = 0;
  // The value and its derivative at one rate (the derivative may be NaN).
  struct WithSlope {
    double value;
    double slope;
  };
  virtual WithSlope value_with_slope(double rate) const = 0;
};

// The limits of the search.
inline constexpr int kNewtonIterations = 100;  // per start
inline constexpr int kPolishIterations = 20;   // of the final polish
inline constexpr int kBrentIterations = 2000;  // per bracket of the scan
inline constexpr double kNewtonStep = 1e-14;   // a shorter step has converged
inline constexpr double kSlopeFloor = 1e-30;   // a smaller slope stops Newton's method

// The 29 rates of the scan grid that every search shares, ascending.
std::span<const double> common_rate_grid() noexcept;

struct RateSearch {
  double guess = 0.1;
  double lower = 0;  // the interval, both ends excluded
  double upper = 0;
  std::span<const double> starts;  // Newton's starting rates after the guess
  double tolerance = 0;            // the residual accepted as a root
};

// The work a search did, for tests and measurements.
struct RateSearchCounts {
  std::uint32_t newton_runs = 0;
  std::uint32_t newton_iterations = 0;
  std::uint32_t brackets = 0;
  std::uint32_t brent_iterations = 0;
  std::uint32_t evaluations = 0;  // of the value function, with or without slope
};

struct RateCandidate {
  double rate;
  double residual;  // |value(rate)|
};

struct RateSearchResult {
  bool converged = false;
  double rate = 0;  // the best rate found, when converged
  RateSearchCounts counts;
};

// Newton's method from `start`, at most `limit` iterations: not found when a
// value or slope is not finite, the slope is below kSlopeFloor, or a step
// lands on or beyond a bound; found on a value of exactly 0 or a step shorter
// than kNewtonStep.
std::optional<RateCandidate> rate_newton(const RateFunction& f, double start, int limit, double lower, double upper,
                                         RateSearchCounts& counts);

// The search: Newton from the guess, then from each starting rate, then the
// scan of the guess, the starting rates and the common grid with Brent's
// method on each sign change, then a polish of the best candidate. Converged
// once a candidate's residual is below the tolerance.
RateSearchResult find_rate(const RateFunction& f, const RateSearch& search);

}  // namespace vek::functions

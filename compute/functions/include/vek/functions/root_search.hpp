#pragma once
// Root searches of the iterative financial computations and what they report:
// the outcome of a search, the milliseconds it took, and the bracketing
// search YIELD runs (Newton from chosen starts, then a grid scan with Brent's
// method on every sign change). A search is bounded by its iteration limits
// only; the clock is read to report the time spent, never to stop or steer.
#include <chrono>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace vek::functions {

// The outcome of an iterative root search.
struct RootOutcome {
  std::vector<double> x;  // the root (one element for a search in one unknown)
  std::string message;    // "Root found (...)" or "Root not found (...)"
  double residual = 0;    // |f| at the root, the best found when not converged
  std::uint32_t iterations = 0;
  std::uint32_t evaluations = 0;
  std::uint32_t elapsed_ms = 0;
  bool converged = false;
  bool failed = true;  // always !converged
};

// The milliseconds from `instant` to now on the monotonic clock: whole
// seconds times 1000 plus the nanoseconds over 1,000,000, in wrapping 32-bit
// arithmetic; 0 when the instant lies after now.
std::uint32_t elapsed_ms(std::chrono::steady_clock::time_point instant);

// An outcome of one root with no iterations or evaluations recorded; its
// message reports an evaluation count of 0 and the residual.
RootOutcome root_outcome(bool converged, std::uint32_t elapsed, double root, double residual);

// A function of one number borrowed for the length of a search (no copy, no
// allocation).
class RootObjective {
 public:
  template <class F>
  requires(!std::same_as<std::remove_cvref_t<F>, RootObjective> && std::invocable<const F&, double>)
      RootObjective(const F& f)
  noexcept  // NOLINT(google-explicit-constructor)
      : self_(&f), call_([](const void* self, double x) {
          return static_cast<double>((*static_cast<const F*>(self))(x));
        }) {}
  double operator()(double x) const { return call_(self_, x); }

 private:
  const void* self_;
  double (*call_)(const void*, double);
};

// One Newton run: from `start`, at most `limit` steps with a forward
// difference of 1e-7 as the slope; it fails on a value or slope that is not
// finite, a slope below 1e-30 in magnitude, or a step that leaves the open
// interval (lower, upper); it succeeds at an exact zero (residual 0) or once
// a step is shorter than `step_tolerance` (residual |f| there, or the last
// |f| when that is not finite).
struct NewtonRoot {
  double root;
  double residual;
};
std::optional<NewtonRoot> newton_root(RootObjective f, std::uint32_t limit, double start,
                                      double lower, double upper, double step_tolerance);

// The configuration of yield_root_search: the start point, the bounds
// (both exclusive), the step tolerance of the Newton runs (1e-12 when not
// positive) and the residual below which a root counts as found (1e-8 when
// not positive).
struct RootSearchConfig {
  double start = 0;
  double lower = 0;
  double upper = 0;
  double step_tolerance = 0;
  double residual_tolerance = 0;
};

// The limits that bound yield_root_search: Newton runs from the start point
// and four fixed starts, a grid of at most kRootGridPoints points, Brent's
// method on each sign change between neighbours, and at most two polishing
// Newton runs.
inline constexpr std::uint32_t kRootNewtonLimit = 100;
inline constexpr std::uint32_t kRootPolishLimit = 20;
inline constexpr std::uint32_t kRootBrentLimit = 2000;
inline constexpr std::uint32_t kRootGridPoints = 34;

// The search for a root of `f` in (lower, upper): Newton from the start point,
// then from 0, 0.05, 0.1 and 0.5; then the grid scan. The outcome records 0
// iterations and 0 evaluations.
RootOutcome yield_root_search(RootObjective f, const RootSearchConfig& config);

}  // namespace vek::functions

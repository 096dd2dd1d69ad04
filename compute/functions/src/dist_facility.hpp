#pragma once
// The statistical-distribution facility of the distribution and test
// functions: the special functions and distribution operations they are
// built from. None of these throws: a parameter outside an operation's
// domain gives NaN, a pole or an overflow gives an infinity, and an
// evaluation that does not converge gives its best value; the callers turn
// what is not finite into their error values.
//
// Counts (trials, successes, population sizes) are passed as doubles holding
// whole numbers.
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

namespace vek::functions::dist {

inline constexpr double kSqrt2 = 1.4142135623730951;    // sqrt(2)
inline constexpr double kSqrt2Pi = 2.5066282746310007;  // sqrt(2 pi)

// The complementary error function: erfc(+inf) = 0, erfc(-inf) = 2.
double erfc(double x) noexcept;
// The inverse of erfc on (0, 2): erfc_inv(0) = +inf, erfc_inv(2) = -inf.
double erfc_inv(double z) noexcept;

// Γ(x), also for negative x that are not integers.
double tgamma(double x) noexcept;
// ln |Γ(x)|.
double lgamma(double x) noexcept;

// The regularized incomplete beta function I_x(a, b) and its complement
// 1 - I_x(a, b), each computed without cancellation.
double ibeta(double a, double b, double x) noexcept;
double ibetac(double a, double b, double x) noexcept;
// d/dx I_x(a, b): the density of the beta distribution at x.
double ibeta_derivative(double a, double b, double x) noexcept;

// The x in [0, 1] with I_x(a, b) = p, and 1 - x computed without
// cancellation. p = 0 gives 0, p = 1 gives 1.
struct BetaPoint {
  double x = 0;
  double complement = 1;
};
BetaPoint ibeta_inv(double a, double b, double p) noexcept;

// The regularized lower and upper incomplete gamma functions P(a, x) and
// Q(a, x) = 1 - P(a, x).
double gamma_p(double a, double x) noexcept;
double gamma_q(double a, double x) noexcept;
// d/dx P(a, x): the density of the gamma distribution of unit scale at x.
double gamma_p_derivative(double a, double x) noexcept;
// The x >= 0 with P(a, x) = p; p = 1 gives +inf.
double gamma_p_inv(double a, double p) noexcept;
// The x >= 0 with Q(a, x) = q; q = 0 gives +inf.
double gamma_q_inv(double a, double q) noexcept;

// The standard normal cumulative distribution 0.5 * erfc(-z / sqrt(2)), and
// the density exp(-z^2 / 2) / sqrt(2 pi).
double standard_normal_cdf(double z) noexcept;
inline double standard_normal_pdf(double z) noexcept {
  return std::exp(-0.5 * z * z) / kSqrt2Pi;
}

// The F distribution with d1 and d2 degrees of freedom: 0 below 0, 1 at
// +inf, else I_t(d1/2, d2/2) with t = x d1 / (d2 + x d1).
double fisher_f_cdf(double d1, double d2, double x) noexcept;

// The chi-squared distribution with df degrees of freedom: 0 at x <= 0, 1
// at +inf, else P(df/2, x/2).
double chi_squared_cdf(double df, double x) noexcept;

// Student's t distribution with location 0, scale 1 and df > 0 degrees of
// freedom (df = +inf is the standard normal): the cumulative distribution
// 0.5 * I_h(df/2, 1/2) with h = df / (t^2 + df) for t <= 0 and its
// complement above (so 0.5 at t = 0), and the density.
double students_t_cdf(double df, double t) noexcept;
double students_t_pdf(double df, double t) noexcept;
// The t >= 0 whose two tails together hold the probability p: from the y
// with I_y(df/2, 1/2) = p, t = sqrt(df * (1 - y) / y). p = 1 gives 0, p = 0
// gives +inf.
double students_t_two_tailed_quantile(double df, double p) noexcept;

// Quantiles of the F distribution with d1 and d2 degrees of freedom: the x
// whose cumulative probability is p, and the x whose right tail is q.
double fisher_f_quantile(double d1, double d2, double p) noexcept;
double fisher_f_quantile_right(double d1, double d2, double q) noexcept;

// Probability masses of the discrete distributions, each computed without
// overflow of its factorials.
double binomial_pmf(double trials, double successes, double p) noexcept;
double poisson_pmf(double mean, double k) noexcept;
double negative_binomial_pmf(double successes, double failures, double p) noexcept;

// The hypergeometric distribution of the successes in `draws` draws without
// replacement from `population` items of which `marked` are successes. The
// facility refuses populations above 2^30 (none).
std::optional<double> hypergeometric_pmf(std::uint64_t k, std::uint64_t draws, std::uint64_t marked,
                                         std::uint64_t population) noexcept;
std::optional<double> hypergeometric_cdf(std::uint64_t k, std::uint64_t draws, std::uint64_t marked,
                                         std::uint64_t population) noexcept;

// The bracketing quantile search over a cumulative distribution of whole
// numbers: the smallest k in [0, upper] with reaches(k), for a predicate that
// never turns false again once true as k grows and that holds at `upper`.
// The search starts at `guess`, brackets the answer by doubling steps and
// then halves the bracket, so it evaluates the predicate about twice the
// binary logarithm of the guess's error times, whatever the size of `upper`.
template <class Reaches>
std::uint64_t smallest_reaching(std::uint64_t upper, std::uint64_t guess, Reaches&& reaches) {
  if (guess > upper) guess = upper;
  std::uint64_t lo = 0;  // reaches(lo) is false
  std::uint64_t hi = 0;  // reaches(hi) is true
  std::uint64_t step = 1;
  if (reaches(guess)) {
    hi = guess;
    while (true) {
      if (hi == 0) return 0;
      const std::uint64_t probe = hi > step ? hi - step : 0;
      if (!reaches(probe)) {
        lo = probe;
        break;
      }
      hi = probe;
      if (step < (std::uint64_t{1} << 63)) step *= 2;
    }
  } else {
    lo = guess;
    while (true) {
      const std::uint64_t probe = upper - lo > step ? lo + step : upper;
      if (probe == upper || reaches(probe)) {
        hi = probe;
        break;
      }
      lo = probe;
      if (step < (std::uint64_t{1} << 63)) step *= 2;
    }
  }
  while (hi - lo > 1) {
    const std::uint64_t mid = lo + (hi - lo) / 2;
    if (reaches(mid)) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return hi;
}

// The continuous form: the smallest double x in [0, upper] (upper > 0) with
// reaches(x), for a predicate that holds at `upper` and stays true once true.
// The search halves the range of the doubles' bit patterns, so it evaluates
// the predicate at most 64 times.
template <class Reaches>
double smallest_double_reaching(double upper, Reaches&& reaches) {
  std::uint64_t lo = 0;  // the bits of 0, which may reach
  std::uint64_t hi = std::bit_cast<std::uint64_t>(upper);
  if (reaches(0.0)) return 0.0;
  while (hi - lo > 1) {
    const std::uint64_t mid = lo + (hi - lo) / 2;
    if (reaches(std::bit_cast<double>(mid))) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return std::bit_cast<double>(hi);
}

}  // namespace vek::functions::dist

// The distribution facility over Boost.Math, with an error policy under which
// every operation returns a value (NaN, an infinity or its best estimate)
// instead of throwing.
#include "dist_facility.hpp"

#include "boost_quiet_policy.hpp"

#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/negative_binomial.hpp>
#include <boost/math/distributions/poisson.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <boost/math/special_functions/beta.hpp>
#include <boost/math/special_functions/erf.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <cmath>
#include <limits>

namespace vek::functions::dist {

namespace {

namespace bp = boost::math::policies;

// Quiet evaluates in long double internally; Fast stays in double, for the
// operations whose double-precision paths keep their accuracy (erfc and its
// inverse, the incomplete beta and gamma functions and their inverses).
using Quiet = BoostQuiet;
using Fast = bp::normalise<Quiet, bp::promote_double<false>>::type;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Boost's root finders raise some failures past the policy; they become
// NaN here, as every other failure of the facility does.
template <class F>
double guarded(F&& f) noexcept {
  try {
    return f();
  } catch (...) {
    return kNaN;
  }
}

// From these shapes on, I_x(a, b) near its mean comes from the uniform
// asymptotic expansion: the continued fraction Boost evaluates there needs
// a number of terms that grows with the shapes.
constexpr double kLargeShapes = 100000;

// x - ln(1 + x), without cancellation for small x.
double rlog1(double x) {
  if (std::fabs(x) > 0.5) return x - std::log1p(x);
  const double r = x / (2 + x);  // ln(1 + x) = 2 atanh(r)
  const double r2 = r * r;
  double term = r * r2, series = 0;
  for (int k = 3; k < 80; k += 2) {
    const double add = term / k;
    series += add;
    if (std::fabs(add) <= 1e-17 * std::fabs(series)) break;
    term *= r2;
  }
  return r * x - 2 * series;
}

// ln Gamma(x) - ((x - 1/2) ln x - x + ln sqrt(2 pi)) for x >= 100.
double stirling_correction(double x) {
  const double u = 1 / (x * x);
  return (1.0 / 12 - u * (1.0 / 360 - u * (1.0 / 1260 - u / 1680))) / x;
}

// I_x(a, b) for large a and b (both at least 100) and x at or below the
// mean, lambda = (a + b) y - b >= 0 with y = 1 - x: the uniform asymptotic
// expansion of Temme in the form of DiDonato and Morris.
double ibeta_large_shapes(double a, double b, double lambda) {
  constexpr double e0 = 1.1283791670955126;   // 2 / sqrt(pi)
  constexpr double e1 = 0.35355339059327373;  // 2^(-3/2)
  constexpr int kTerms = 20;
  double a0[kTerms + 1], b0[kTerms + 1], c[kTerms + 1], d[kTerms + 1];
  const double f = a * rlog1(-lambda / a) + b * rlog1(lambda / b);
  if (f > 700) return 0;
  const double t = std::exp(-f);
  const double z0 = std::sqrt(f);
  const double z = z0 / e1 * 0.5;
  const double z2 = f + f;
  double h, r0, r1, w0;
  if (a < b) {
    h = a / b;
    r0 = 1 / (h + 1);
    r1 = (b - a) / b;
    w0 = 1 / std::sqrt(a * (h + 1));
  } else {
    h = b / a;
    r0 = 1 / (h + 1);
    r1 = (b - a) / a;
    w0 = 1 / std::sqrt(b * (h + 1));
  }
  a0[0] = r1 * 0.66666666666666663;
  c[0] = a0[0] * -0.5;
  d[0] = -c[0];
  double j0 = 0.5 / e0 * (std::erfc(z0) * std::exp(f));
  double j1 = e1;
  double sum = j0 + d[0] * w0 * j1;
  double s = 1, h2 = h * h, hn = 1, w = w0, znm1 = z, zn = z2;
  for (int n = 2; n <= kTerms; n += 2) {
    hn *= h2;
    a0[n - 1] = r0 * 2 * (h * hn + 1) / (n + 2.0);
    const int np1 = n + 1;
    s += hn;
    a0[np1 - 1] = r1 * 2 * s / (n + 3.0);
    for (int i = n; i <= np1; ++i) {
      const double r = (i + 1.0) * -0.5;
      b0[0] = r * a0[0];
      for (int m = 2; m <= i; ++m) {
        double bsum = 0;
        for (int j = 1; j <= m - 1; ++j) bsum += (j * r - (m - j)) * a0[j - 1] * b0[m - j - 1];
        b0[m - 1] = r * a0[m - 1] + bsum / m;
      }
      c[i - 1] = b0[i - 1] / (i + 1.0);
      double dsum = 0;
      for (int j = 1; j <= i - 1; ++j) dsum += d[i - j - 1] * c[j - 1];
      d[i - 1] = -(dsum + c[i - 1]);
    }
    j0 = e1 * znm1 + (n - 1.0) * j0;
    j1 = e1 * zn + n * j1;
    znm1 = z2 * znm1;
    zn = z2 * zn;
    w *= w0;
    const double t0 = d[n - 1] * w * j0;
    w *= w0;
    const double t1 = d[np1 - 1] * w * j1;
    sum += t0 + t1;
    if (std::fabs(t0) + std::fabs(t1) <= 1e-16 * sum) break;
  }
  const double u =
      std::exp(-(stirling_correction(a) + stirling_correction(b) - stirling_correction(a + b)));
  return e0 * t * u * sum;
}

// lambda = (a + b)(1 - x) - b = a - (a + b) x, with a + b and the product
// taken exactly.
double lambda_of(double a, double b, double x) {
  const double s = a + b;
  const double bb = s - a;
  const double e = (a - (s - bb)) + (b - bb);  // a + b = s + e exactly
  return std::fma(-s, x, a) - e * x;
}

// Whether the expansion serves I_x(a, b): large shapes, x within a few
// hundredths of the shapes of the mean (further out the continued fraction
// converges at once).
bool large_shapes_near_mean(double a, double b, double lambda) {
  return a >= kLargeShapes && b >= kLargeShapes && std::fabs(lambda) <= 0.03 * std::min(a, b);
}

// Boost's double-precision incomplete beta function loses digits where its
// value nears the bottom of the double range (7e-7 relative at 1e-290);
// below this it is evaluated again in long double.
constexpr double kBetaRecheckedBelow = 1e-250;

}  // namespace

double erfc(double x) noexcept {
  if (std::isnan(x)) return kNaN;
  return guarded([&] { return boost::math::erfc(x, Fast()); });
}

double erfc_inv(double z) noexcept {
  if (!(z >= 0 && z <= 2)) return kNaN;
  if (z == 0) return kInf;
  if (z == 2) return -kInf;
  return guarded([&] { return boost::math::erfc_inv(z, Fast()); });
}

double tgamma(double x) noexcept {
  return guarded([&] { return boost::math::tgamma(x, Quiet()); });
}

double lgamma(double x) noexcept {
  return guarded([&] { return boost::math::lgamma(x, Quiet()); });
}

double ibeta(double a, double b, double x) noexcept {
  if (std::isinf(a + b)) return kNaN;  // shapes whose sum overflows: Boost would not end
  if (x > 0 && x < 1) {
    const double lambda = lambda_of(a, b, x);
    if (large_shapes_near_mean(a, b, lambda))
      return lambda >= 0 ? ibeta_large_shapes(a, b, lambda) : 1 - ibeta_large_shapes(b, a, -lambda);
  }
  const double value = guarded([&] { return boost::math::ibeta(a, b, x, Fast()); });
  if (value >= kBetaRecheckedBelow) return value;
  return guarded([&] { return boost::math::ibeta(a, b, x, Quiet()); });
}

// Boost's ibetac loses digits where its value is close to 1 (a lower-tail x
// with small shapes: about 5e-12 at a = b = 1/2, x = 2.5e-18); there the
// complement of I_x is taken instead.
double ibetac(double a, double b, double x) noexcept {
  if (std::isinf(a + b)) return kNaN;  // shapes whose sum overflows: Boost would not end
  if (x > 0 && x < 1) {
    const double lambda = lambda_of(a, b, x);
    if (large_shapes_near_mean(a, b, lambda))
      return lambda >= 0 ? 1 - ibeta_large_shapes(a, b, lambda) : ibeta_large_shapes(b, a, -lambda);
  }
  if (x < a / (a + b)) {
    const double lower = ibeta(a, b, x);
    if (lower <= 0.5) return 1 - lower;
  }
  const double value = guarded([&] { return boost::math::ibetac(a, b, x, Fast()); });
  if (value >= kBetaRecheckedBelow) return value;
  return guarded([&] { return boost::math::ibetac(a, b, x, Quiet()); });
}

double ibeta_derivative(double a, double b, double x) noexcept {
  return guarded([&] { return boost::math::ibeta_derivative(a, b, x, Quiet()); });
}

namespace {

// The shapes for which Boost's root finder serves ibeta_inv.
bool shapes_for_root_finder(double shape) {
  return shape >= 1e-200 && shape <= 9007199254740992.0;  // 2^53
}

// The x with I_x(a, b) = p by halving over the doubles: the smallest x whose
// I_x(a, b) reaches p. Where that x lies above 1/2 the search runs again
// over y = 1 - x, the smallest y with 1 - I_y(b, a) = I_(1-y)(a, b) at or
// below p, so that the complement keeps its digits.
BetaPoint ibeta_inv_by_search(double a, double b, double p) {
  // Shapes whose sum overflows have no I_x(a, b) to search.
  if (!(a > 0 && b > 0) || std::isinf(a + b)) return {kNaN, kNaN};
  const double x = smallest_double_reaching(1.0, [&](double t) { return ibeta(a, b, t) >= p; });
  if (!(x > 0.5)) return {x, 1 - x};
  const double y = smallest_double_reaching(1.0, [&](double t) { return ibetac(b, a, t) <= p; });
  return {1 - y, y};
}

// Below this p the root of Boost's finder is checked: in the far lower tail
// it may stop far from the root (I_x(a, b) off by a factor of 10^5 at
// p = 1e-100 for a = 2.5, b = 100).
constexpr double kTailChecked = 1e-6;

// The x with I_x(a, b) = p in the lower tail by Newton's method on ln I_x
// against ln x, nearly a straight line there, from `x`; none where the
// iteration leaves (0, 1) or does not settle.
std::optional<double> lower_tail_root(double a, double b, double p, double x) {
  const double target = std::log(p);
  for (int i = 0; i < 16; ++i) {
    const double value = ibeta(a, b, x);
    const double slope = x * ibeta_derivative(a, b, x) / value;  // d ln I / d ln x
    if (!(value > 0) || !(slope > 0) || !std::isfinite(slope)) return std::nullopt;
    const double step = (std::log(value) - target) / slope;
    const double next = x * std::exp(-step);
    if (!(next > 0 && next < 1)) return std::nullopt;
    if (std::fabs(step) <= 1e-15) return next;
    x = next;
  }
  return std::nullopt;
}

}  // namespace

BetaPoint ibeta_inv(double a, double b, double p) noexcept {
  if (p <= 0) return {0, 1};
  if (p >= 1) return {1, 0};
  // Boost's root finder fails internal checks for subnormal p, for shapes
  // near the bottom of the double range and for shapes beyond 2^53 (whose
  // sum may overflow).
  if (p < std::numeric_limits<double>::min() || !shapes_for_root_finder(a) ||
      !shapes_for_root_finder(b))
    return ibeta_inv_by_search(a, b, p);
  double complement = kNaN;
  const double x = guarded([&] { return boost::math::ibeta_inv(a, b, p, &complement, Fast()); });
  const bool found = std::isfinite(x) && std::isfinite(complement) && x > 0 && complement > 0;
  // (A root above 1/2 is kept: its complement is Boost's own, with its digits.)
  if (found && (p >= kTailChecked || x > 0.5)) return {x, complement};
  if (found)
    if (auto root = lower_tail_root(a, b, p, x)) return {*root, 1 - *root};
  // Where it gives up (far tails of skewed shapes), the search.
  return ibeta_inv_by_search(a, b, p);
}

double gamma_p(double a, double x) noexcept {
  return guarded([&] { return boost::math::gamma_p(a, x, Fast()); });
}

double gamma_q(double a, double x) noexcept {
  return guarded([&] { return boost::math::gamma_q(a, x, Fast()); });
}

double gamma_p_derivative(double a, double x) noexcept {
  return guarded([&] { return boost::math::gamma_p_derivative(a, x, Quiet()); });
}

double gamma_p_inv(double a, double p) noexcept {
  if (p <= 0) return 0;
  if (p >= 1) return kInf;
  return guarded([&] { return boost::math::gamma_p_inv(a, p, Fast()); });
}

double gamma_q_inv(double a, double q) noexcept {
  if (q >= 1) return 0;
  if (q <= 0) return kInf;
  return guarded([&] { return boost::math::gamma_q_inv(a, q, Fast()); });
}

double standard_normal_cdf(double z) noexcept {
  return 0.5 * erfc((0 - z) / kSqrt2);
}

double fisher_f_cdf(double d1, double d2, double x) noexcept {
  if (std::isnan(x)) return kNaN;
  if (x < 0) return 0;
  if (std::isinf(x)) return 1;
  const double v = x * d1;
  // I_t(d1/2, d2/2) with t = v / (d2 + v), near t = 1 as 1 - I_(1-t)(d2/2, d1/2).
  if (v > d2) return ibetac(d2 * 0.5, d1 * 0.5, d2 / (d2 + v));
  return ibeta(d1 * 0.5, d2 * 0.5, v / (d2 + v));
}

double chi_squared_cdf(double df, double x) noexcept {
  if (std::isnan(x)) return kNaN;
  if (x <= 0) return 0;
  if (std::isinf(x)) return 1;
  return gamma_p(df * 0.5, x * 0.5);
}

double students_t_cdf(double df, double t) noexcept {
  if (std::isnan(t) || std::isnan(df)) return kNaN;
  // Beyond 1/epsilon degrees of freedom the distribution is the normal one
  // to double precision.
  if (df > 4.5e15) return standard_normal_cdf(t);
  if (t == 0) return 0.5;
  const double t2 = t * t;
  // b = I_h(df/2, 1/2) / 2 with h = df / (t^2 + df); for small t as
  // 1 - I_(1-h)(1/2, df/2), 1 - h = t^2 / (t^2 + df) taken exactly.
  const double b = df > 2 * t2 ? 0.5 * ibetac(0.5, df * 0.5, t2 / (df + t2))
                               : 0.5 * ibeta(df * 0.5, 0.5, df / (df + t2));
  return t < 0 ? b : 1 - b;
}

double students_t_pdf(double df, double t) noexcept {
  if (std::isnan(t) || std::isnan(df)) return kNaN;
  return guarded(
      [&] { return boost::math::pdf(boost::math::students_t_distribution<double, Quiet>(df), t); });
}

// t = sqrt(df (1 - y) / y) with I_y(df/2, 1/2) = p, 1 - y taken without
// cancellation; where y leaves the normal range of doubles, the same t from
// the right tail p/2 of the distribution.
double students_t_two_tailed_quantile(double df, double p) noexcept {
  if (p >= 1) return 0;
  if (p <= 0) return kInf;
  const BetaPoint y = ibeta_inv(df * 0.5, 0.5, p);
  if (y.x >= 1e-290) return std::sqrt(df * y.complement / y.x);
  return guarded([&] {
    return boost::math::quantile(
        boost::math::complement(boost::math::students_t_distribution<double, Quiet>(df), p * 0.5));
  });
}

// x = d2 t / (d1 (1 - t)) with I_t(d1/2, d2/2) = p; the right tail q is
// the left tail of I_(1-t)(d2/2, d1/2).
double fisher_f_quantile(double d1, double d2, double p) noexcept {
  if (p <= 0) return 0;
  if (p >= 1) return kInf;
  const BetaPoint t = ibeta_inv(d1 * 0.5, d2 * 0.5, p);
  return d2 * t.x / (d1 * t.complement);
}

double fisher_f_quantile_right(double d1, double d2, double q) noexcept {
  if (q >= 1) return 0;
  if (q <= 0) return kInf;
  const BetaPoint u = ibeta_inv(d2 * 0.5, d1 * 0.5, q);
  return d2 * u.complement / (d1 * u.x);
}

double binomial_pmf(double trials, double successes, double p) noexcept {
  return guarded([&] {
    return boost::math::pdf(boost::math::binomial_distribution<double, Quiet>(trials, p),
                            successes);
  });
}

double poisson_pmf(double mean, double k) noexcept {
  return guarded(
      [&] { return boost::math::pdf(boost::math::poisson_distribution<double, Quiet>(mean), k); });
}

double negative_binomial_pmf(double successes, double failures, double p) noexcept {
  return guarded([&] {
    return boost::math::pdf(
        boost::math::negative_binomial_distribution<double, Quiet>(successes, p), failures);
  });
}

namespace {

// Populations up to 2^30: the cumulative sum then needs at most some 150,000
// terms (about nine times the largest spread, sqrt(2^30) / 2).
constexpr std::uint64_t kLargestPopulation = std::uint64_t{1} << 30;

// ln(n!) - ((n + 1/2) ln n - n + ln sqrt(2 pi)), the error of Stirling's
// formula, for whole n >= 1.
double stirling_error(double n) {
  if (n <= 15) return lgamma(n + 1) - (n + 0.5) * std::log(n) + n - 0.91893853320467274178;
  const double nn = n * n;
  constexpr double s0 = 1.0 / 12, s1 = 1.0 / 360, s2 = 1.0 / 1260, s3 = 1.0 / 1680, s4 = 1.0 / 1188;
  if (n > 500) return (s0 - s1 / nn) / n;
  if (n > 80) return (s0 - (s1 - s2 / nn) / nn) / n;
  if (n > 35) return (s0 - (s1 - (s2 - s3 / nn) / nn) / nn) / n;
  return (s0 - (s1 - (s2 - (s3 - s4 / nn) / nn) / nn) / nn) / n;
}

// x ln(x / m) + m - x, without cancellation when x is close to m.
double deviance_term(double x, double m) {
  if (std::fabs(x - m) < 0.1 * (x + m)) {
    double v = (x - m) / (x + m);
    double sum = (x - m) * v;
    double e = 2 * x * v;
    v *= v;
    for (int j = 1; j < 1000; ++j) {
      e *= v;
      const double next = sum + e / (2 * j + 1);
      if (next == sum) return next;
      sum = next;
    }
  }
  return x * std::log(x / m) + m - x;
}

// The binomial mass C(n, x) p^x q^(n - x) by the saddle-point form of
// Loader, accurate for large counts.
double binomial_mass(double x, double n, double p, double q) {
  if (p == 0) return x == 0 ? 1 : 0;
  if (q == 0) return x == n ? 1 : 0;
  if (x == 0)
    return n == 0 ? 1 : std::exp(p < 0.1 ? -deviance_term(n, n * q) - n * p : n * std::log(q));
  if (x == n) return std::exp(q < 0.1 ? -deviance_term(n, n * p) - n * q : n * std::log(p));
  if (x < 0 || x > n) return 0;
  const double lc = stirling_error(n) - stirling_error(x) - stirling_error(n - x) -
                    deviance_term(x, n * p) - deviance_term(n - x, n * q);
  const double lf =
      1.8378770664093454836 + std::log(x) + std::log1p(-x / n);  // ln(2 pi x (n - x) / n)
  return std::exp(lc - 0.5 * lf);
}

}  // namespace

// C(K, k) C(N - K, n - k) / C(N, n) as a quotient of three binomial masses
// with p = n / N, whose powers of p and q cancel.
std::optional<double> hypergeometric_pmf(std::uint64_t k, std::uint64_t draws, std::uint64_t marked,
                                         std::uint64_t population) noexcept {
  if (population > kLargestPopulation) return std::nullopt;
  const std::uint64_t lowest = draws + marked > population ? draws + marked - population : 0;
  if (k < lowest || k > std::min(draws, marked)) return 0.0;
  const double x = static_cast<double>(k), n = static_cast<double>(draws),
               K = static_cast<double>(marked), N = static_cast<double>(population);
  const double p = n / N, q = (N - n) / N;
  return binomial_mass(x, K, p, q) * binomial_mass(n - x, N - K, p, q) / binomial_mass(n, N, p, q);
}

// The masses are summed from k toward the nearer end, each from the one
// before by the ratio of neighbouring masses, until they no longer change
// the sum: a number of terms of the order of the distribution's spread.
// Below the mode the sum is the lower tail itself, from the mode on the
// complement of the upper tail.
std::optional<double> hypergeometric_cdf(std::uint64_t k, std::uint64_t draws, std::uint64_t marked,
                                         std::uint64_t population) noexcept {
  if (population > kLargestPopulation) return std::nullopt;
  const std::uint64_t low = draws + marked > population ? draws + marked - population : 0;
  const std::uint64_t high = std::min(draws, marked);
  if (k < low) return 0.0;
  if (k >= high) return 1.0;
  const double n = static_cast<double>(draws), K = static_cast<double>(marked),
               N = static_cast<double>(population);
  const double mode = std::floor((K + 1) * (n + 1) / (N + 2));
  constexpr double kNegligible = 1e-17;
  double j = static_cast<double>(k);
  const double lowest = static_cast<double>(low), highest = static_cast<double>(high);
  if (j < mode) {
    auto first = hypergeometric_pmf(k, draws, marked, population);
    if (!first) return std::nullopt;
    double term = *first, sum = term;
    while (j > lowest && term > kNegligible * sum) {
      term *= j * (N - K - n + j) / ((n - j + 1) * (K - j + 1));
      sum += term;
      j -= 1;
    }
    return std::min(sum, 1.0);
  }
  auto first = hypergeometric_pmf(k + 1, draws, marked, population);
  if (!first) return std::nullopt;
  double term = *first, upper = term;
  j += 1;
  while (j < highest && term > kNegligible * upper) {
    term *= (K - j) * (n - j) / ((j + 1) * (N - K - n + j + 1));
    upper += term;
    j += 1;
  }
  return std::max(1 - upper, 0.0);
}

}  // namespace vek::functions::dist

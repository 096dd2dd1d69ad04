// BESSELI, BESSELJ, BESSELK and BESSELY of integer order, with the power
// series of I and J and the kernels of K and Y of orders 0 and 1; ERF, ERFC
// and their PRECISE forms.
#include <fmt/format.h>

#include <boost/math/special_functions/bessel.hpp>
#include <cmath>
#include <cstdint>

#include "boost_quiet_policy.hpp"
#include "family_bodies.hpp"
#include "scalar_args.hpp"
#include "vek/functions/arg_readers.hpp"
#include "vek/functions/math_routines.hpp"
#include "vek/functions/stat_values.hpp"

namespace vek::functions {

namespace {

using namespace detail;

constexpr double kEulerGamma = 0.5772156649015329;
constexpr double kTwoOverPi = 0.6366197723675814;
constexpr double kOneOverPi = 0.3183098861837907;
constexpr double kTwoGamma = 1.1544313298030657;
constexpr double kTwoPi = 6.283185307179586;

// Boost.Math's Bessel functions answer infinities and not-a-numbers instead
// of raising.
using Quiet = BoostQuiet;

// ln(n!): the logarithm of the product below 171, Stirling's series above.
double ln_factorial(unsigned n) noexcept {
  if (n < 2) return 0;
  if (n < 171) {
    double p = 1;
    for (unsigned i = 2; i <= n; ++i) p *= i;
    return std::log(p);
  }
  const double x = n;
  return x * std::log(x) - x + 0.5 * std::log(kTwoPi * x) + 1 / (12 * x) - 1 / (360 * x * x * x);
}

// Sum over k >= 0 of sign^k (x/2)^(2k+n) / (k! (n+k)!): I_n for sign +1,
// J_n for sign -1. At most 100 terms; it stops after a term below 1e-12 of
// the sum.
double bessel_power_series(double x, unsigned n, int sign) noexcept {
  const double l = n == 0 ? 0.0 : n * std::log(std::fabs(x / 2)) - ln_factorial(n);
  if (l < -700) return 0;
  double term = std::exp(l);
  if ((n & 1) != 0 && x < 0) term = -term;
  double sum = term;
  const double step = sign * x * x;
  for (unsigned k = 1; k <= 99; ++k) {
    term *= step / (4.0 * k * (n + k));
    sum += term;
    if (std::fabs(term) < 1e-12 * std::fabs(sum)) break;
  }
  return sum;
}

// K0 and K1 by the polynomial approximations of Abramowitz and Stegun
// 9.8.5 to 9.8.8 (x > 0).
double bessel_k0(double x) noexcept {
  if (x <= 2) {
    const double t2 = (x / 2) * (x / 2);
    return -std::log(x / 2) * bessel_power_series(x, 0, 1) - 0.57721566 +
           t2 * (0.42278420 + t2 * (0.23069756 + t2 * (0.03488590 + t2 * (0.00262698 + t2 * (0.00010750 +
                                                                                            t2 * 0.00000740)))));
  }
  const double u = 2 / x;
  return std::exp(-x) / std::sqrt(x) *
         (1.25331414 + u * (-0.07832358 + u * (0.02189568 + u * (-0.01062446 + u * (0.00587872 +
                                                                                   u * (-0.00251540 +
                                                                                        u * 0.00053208))))));
}

double bessel_k1(double x) noexcept {
  if (x <= 2) {
    const double t2 = (x / 2) * (x / 2);
    return std::log(x / 2) * bessel_power_series(x, 1, 1) +
           (1 / x) * (1 + t2 * (0.15443144 + t2 * (-0.67278579 + t2 * (-0.18156897 + t2 * (-0.01919402 +
                                                                                          t2 * (-0.00110404 +
                                                                                                t2 * -0.00004686))))));
  }
  const double u = 2 / x;
  return std::exp(-x) / std::sqrt(x) *
         (1.25331414 + u * (0.23498619 + u * (-0.03655620 + u * (0.01504268 + u * (-0.00780353 +
                                                                                  u * (0.00325614 +
                                                                                       u * -0.00068245))))));
}

// Y0 and Y1 (x > 0): the series forms up to x = 5; beyond, Boost.Math's
// Y0 and Y1 in double precision, which join the series there (the modulus
// and phase polynomials of Abramowitz and Stegun combined to first order
// are off by up to 6e-4 just above 5 and jump there by 2e-4).
double bessel_y0(double x) noexcept {
  if (x <= 5) {
    const double t = x / 2;
    double sum = 0;
    double harmonic = 0;
    double factorial = 1;
    for (unsigned k = 1; k <= 25; ++k) {
      harmonic += 1.0 / k;
      factorial *= k;
      const double term = harmonic * integer_power(t, 2 * k) / (factorial * factorial);
      sum += (k % 2 == 1) ? term : -term;
    }
    return kTwoOverPi * (std::log(t) + kEulerGamma) * bessel_power_series(x, 0, -1) + kTwoOverPi * sum;
  }
  return boost::math::cyl_neumann(0, x, Quiet());
}

double bessel_y1(double x) noexcept {
  if (x <= 5) {
    const double t = x / 2;
    double sum = 0;
    double h_k = 0;       // H_k
    double fact_k = 1;    // k!
    double fact_k1 = 1;   // (k+1)!
    for (unsigned k = 0; k <= 30; ++k) {
      if (k > 0) {
        h_k += 1.0 / k;
        fact_k *= k;
        fact_k1 *= k + 1;
      }
      const double h_k1 = h_k + 1.0 / (k + 1);
      const double term = (h_k + h_k1 - kTwoGamma) * integer_power(t, 2 * k + 1) / (fact_k * fact_k1);
      sum += (k % 2 == 0) ? term : -term;
      if (k >= 3 && std::fabs(term) < 1e-12 * std::fabs(sum)) break;
    }
    return -2 / (kPi * x) + kTwoOverPi * std::log(t) * bessel_power_series(x, 1, -1) - kOneOverPi * sum;
  }
  return boost::math::cyl_neumann(1, x, Quiet());
}

// Up to these magnitudes of x the power series serves: beyond, J's
// alternating terms cancel (about e^|x| / 10^16 of the value is lost) and
// I's terms need more than its 100 steps past their peak.
constexpr double kSeriesLimitJ = 10;
constexpr double kSeriesLimitI = 100;

// I_n(x) or J_n(x): the power series, Boost.Math's functions of |x| (with
// the sign of an odd order's value at negative x) beyond its reach.
double bessel_first_kind_value(double x, unsigned n, bool modified) {
  if (std::fabs(x) <= (modified ? kSeriesLimitI : kSeriesLimitJ)) return bessel_power_series(x, n, modified ? 1 : -1);
  const double a = std::fabs(x);
  const double r = modified ? boost::math::cyl_bessel_i(static_cast<double>(n), a, Quiet())
                            : boost::math::cyl_bessel_j(static_cast<double>(n), a, Quiet());
  return (n & 1) != 0 && x < 0 ? -r : r;
}

// An order from 0 to 200, whole within 1e-10 above its truncation.
std::optional<unsigned> bessel_order(double v) {
  const double n = std::trunc(v);
  if (!(n >= 0 && n <= 200) || !(std::fabs(v - n) <= 1e-10)) return std::nullopt;
  return static_cast<unsigned>(n);
}

CellValue order_error(std::string_view name, double v) {
  return error_with(CellErrorKind::Num,
                    fmt::format("{}: order must be a non-negative integer <= 200, got {}", name, shown(v)));
}

template <bool Modified>
CellValue bessel_first_kind(std::span<const CellValue> args) {
  auto x = number_arg(args, 0);
  if (!x) return x.error();
  auto v = number_arg(args, 1);
  if (!v) return v.error();
  auto n = bessel_order(*v);
  if (!n) return order_error(Modified ? "BESSELI" : "BESSELJ", *v);
  return finite_number_result(bessel_first_kind_value(*x, *n, Modified));
}

template <bool Modified>
CellValue bessel_second_kind(std::span<const CellValue> args) {
  constexpr std::string_view name = Modified ? "BESSELK" : "BESSELY";
  auto x = number_arg(args, 0);
  if (!x) return x.error();
  auto v = number_arg(args, 1);
  if (!v) return v.error();
  if (*x <= 0) return error_with(CellErrorKind::Num, fmt::format("{}: x must be positive, got {}", name, shown(*x)));
  auto n = bessel_order(*v);
  if (!n) return order_error(name, *v);
  double previous = Modified ? bessel_k0(*x) : bessel_y0(*x);
  if (*n == 0) return finite_number_result(previous);
  double current = Modified ? bessel_k1(*x) : bessel_y1(*x);
  for (unsigned j = 1; j < *n; ++j) {
    const double next = Modified ? previous + (2.0 * j / *x) * current : (2.0 * j / *x) * current - previous;
    previous = current;
    current = next;
  }
  return finite_number_result(current);
}

constexpr double kMachineEpsilon = 2.220446049250313e-16;

double erf_of(double x) { return std::fabs(x) <= kMachineEpsilon ? 0.0 : std::erf(x); }

CellValue erf_body(std::span<const CellValue> args) {
  auto lower = number_arg(args, 0);
  if (!lower) return lower.error();
  if (args.size() < 2) return finite_number_result(erf_of(*lower));
  auto upper = number_arg(args, 1);
  if (!upper) return upper.error();
  return finite_number_result(erf_of(*upper) - erf_of(*lower));
}

CellValue erf_precise_body(std::span<const CellValue> args) {
  auto x = number_arg(args, 0);
  if (!x) return x.error();
  return finite_number_result(erf_of(*x));
}

CellValue erfc_body(std::span<const CellValue> args) {
  auto x = number_arg(args, 0);
  if (!x) return x.error();
  return finite_number_result(std::erfc(*x));
}

constexpr BodyRow kBodies[] = {
    over_values("BESSELI", bessel_first_kind<true>),   over_values("BESSELJ", bessel_first_kind<false>),
    over_values("BESSELK", bessel_second_kind<true>),  over_values("BESSELY", bessel_second_kind<false>),
    over_values("ERF", erf_body),                      over_values("ERF.PRECISE", erf_precise_body),
    over_values("ERFC", erfc_body),                    over_values("ERFC.PRECISE", erfc_body),
};

}  // namespace

namespace detail {
std::span<const BodyRow> eng_bessel_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions

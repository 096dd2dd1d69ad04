// The F and chi-squared distributions: F.DIST, F.DIST.RT (FDIST), F.INV,
// F.INV.RT (FINV), CHISQ.DIST, CHISQ.DIST.RT (CHIDIST), CHISQ.INV and
// CHISQ.INV.RT (CHIINV).
//
// The densities are evaluated exactly as their formulas are written, so
// that where their powers overflow the result overflows too. The inverses
// are the quantiles to full precision, the right-tailed ones taken from the
// right tail itself.
#include <cmath>

#include "dist_args.hpp"
#include "dist_facility.hpp"
#include "family_bodies.hpp"
#include "vek/functions/stat_values.hpp"

namespace vek::functions {

namespace {

using dist::flag_at;
using dist::ParamMessage;
using dist::read_args;
using types::CellValue;

// From this shape on, the chi-squared density is taken in logarithms.
constexpr double kLogDensityAbove = 160;

double f_density(double x, double d1, double d2) {
  if (x <= 0 || std::isinf(x)) return 0;
  const double g = std::pow(x * d1, d1) * std::pow(d2, d2) / std::pow(x * d1 + d2, d1 + d2);
  const double beta =
      std::exp(dist::lgamma(d2 * 0.5) + dist::lgamma(d1 * 0.5) - dist::lgamma(d1 * 0.5 + d2 * 0.5));
  return std::sqrt(g) / (x * beta);
}

double chisq_density(double x, double df) {
  constexpr double r = 0.5;
  const double a = df * 0.5;
  if (x < 0) return 0;
  if (dist::shape_is_one(a)) return std::exp(x * -r) * r;
  if (std::isinf(x)) return 0;
  // exp(ln x (a - 1) + ln r a - x r - lnGamma(a)) without the rounding of
  // its large terms.
  if (a > kLogDensityAbove) return dist::gamma_p_derivative(a, x * r) * r;
  return (std::pow(x, a - 1) * std::pow(r, a)) * std::exp(-r * x) / dist::tgamma(a);
}

// The arguments of an F function: x or a probability, then the two degrees
// of freedom (and the flag of F.DIST), read and checked; the message of a
// failed check starts with `head`.
std::optional<CellValue> read_f(std::span<const CellValue> args, std::span<double> v,
                                std::string_view head, bool probability) {
  if (auto e = read_args(args, v, probability ? 0 : flag_at(3))) return e;
  const double first = v[0], d1 = v[1], d2 = v[2];
  if (probability ? (first < 0 || d2 < 1 || d1 < 1 || first > 1) : (first < 0 || d1 < 1 || d2 < 1))
    return ParamMessage(head)(probability ? "p=" : "x=", first)(", df1=", d1)(", df2=", d2).error();
  return std::nullopt;
}

// The same for a chi-squared function: x or a probability, the degrees of
// freedom (and the flag of CHISQ.DIST).
std::optional<CellValue> read_chisq(std::span<const CellValue> args, std::span<double> v,
                                    std::string_view head, bool probability) {
  if (auto e = read_args(args, v, probability ? 0 : flag_at(2))) return e;
  const double first = v[0], df = v[1];
  if (probability ? (first < 0 || df < 1 || first > 1) : (first < 0 || df < 1))
    return ParamMessage(head)(probability ? "p=" : "x=", first)(", df=", df).error();
  return std::nullopt;
}

CellValue f_dist(std::span<const CellValue> args) {
  double v[4];
  if (auto e = read_f(args, v,
                      "F.DIST: requires x >= 0, deg_freedom1 >= 1, deg_freedom2 >= 1, got ", false))
    return *e;
  return finite_number_result(v[3] != 0 ? dist::fisher_f_cdf(v[1], v[2], v[0])
                                        : f_density(v[0], v[1], v[2]));
}

CellValue f_dist_rt(std::span<const CellValue> args) {
  double v[3];
  if (auto e = read_f(
          args, v, "F.DIST.RT: requires x >= 0, deg_freedom1 >= 1, deg_freedom2 >= 1, got ", false))
    return *e;
  return finite_number_result(1 - dist::fisher_f_cdf(v[1], v[2], v[0]));
}

CellValue f_inv(std::span<const CellValue> args) {
  double v[3];
  if (auto e = read_f(
          args, v,
          "F.INV: requires 0 <= probability <= 1, deg_freedom1 >= 1, deg_freedom2 >= 1, got ",
          true))
    return *e;
  return finite_number_result(dist::fisher_f_quantile(v[1], v[2], v[0]));
}

CellValue f_inv_rt(std::span<const CellValue> args) {
  double v[3];
  if (auto e = read_f(
          args, v,
          "F.INV.RT: requires 0 <= probability <= 1, deg_freedom1 >= 1, deg_freedom2 >= 1, got ",
          true))
    return *e;
  return finite_number_result(dist::fisher_f_quantile_right(v[1], v[2], v[0]));
}

CellValue chisq_dist(std::span<const CellValue> args) {
  double v[3];
  if (auto e =
          read_chisq(args, v, "CHISQ.DIST: requires x >= 0 and degrees_freedom >= 1, got ", false))
    return *e;
  return finite_number_result(v[2] != 0 ? dist::chi_squared_cdf(v[1], v[0])
                                        : chisq_density(v[0], v[1]));
}

CellValue chisq_dist_rt(std::span<const CellValue> args) {
  double v[2];
  if (auto e = read_chisq(args, v, "CHISQ.DIST.RT: requires x >= 0 and degrees_freedom >= 1, got ",
                          false))
    return *e;
  return finite_number_result(1 - dist::chi_squared_cdf(v[1], v[0]));
}

CellValue chisq_inv(std::span<const CellValue> args) {
  double v[2];
  if (auto e = read_chisq(
          args, v, "CHISQ.INV: requires 0 <= probability <= 1 and degrees_freedom >= 1, got ",
          true))
    return *e;
  return finite_number_result(2 * dist::gamma_p_inv(v[1] * 0.5, v[0]));
}

CellValue chisq_inv_rt(std::span<const CellValue> args) {
  double v[2];
  if (auto e = read_chisq(
          args, v, "CHISQ.INV.RT: requires 0 <= probability <= 1 and degrees_freedom >= 1, got ",
          true))
    return *e;
  return finite_number_result(2 * dist::gamma_q_inv(v[1] * 0.5, v[0]));
}

constexpr detail::BodyRow kBodies[] = {
    detail::over_values("F.DIST", f_dist),
    detail::over_values("F.DIST.RT", f_dist_rt),
    detail::over_values("FDIST", f_dist_rt),
    detail::over_values("F.INV", f_inv),
    detail::over_values("F.INV.RT", f_inv_rt),
    detail::over_values("FINV", f_inv_rt),
    detail::over_values("CHISQ.DIST", chisq_dist),
    detail::over_values("CHISQ.DIST.RT", chisq_dist_rt),
    detail::over_values("CHIDIST", chisq_dist_rt),
    detail::over_values("CHISQ.INV", chisq_inv),
    detail::over_values("CHISQ.INV.RT", chisq_inv_rt),
    detail::over_values("CHIINV", chisq_inv_rt),
};

}  // namespace

namespace detail {
std::span<const BodyRow> dist_f_chisq_bodies() {
  return kBodies;
}
}  // namespace detail

}  // namespace vek::functions

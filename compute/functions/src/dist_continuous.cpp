// The lognormal, exponential, Weibull, gamma and beta distributions, GAMMA
// and GAMMALN.
#include <cmath>

#include "dist_args.hpp"
#include "dist_facility.hpp"
#include "family_bodies.hpp"
#include "vek/functions/stat_values.hpp"

namespace vek::functions {

namespace {

using dist::flag_at;
using dist::kSqrt2;
using dist::kSqrt2Pi;
using dist::ParamMessage;
using dist::read_args;
using types::CellErrorKind;
using types::CellValue;

constexpr double kEpsilon = 2.220446049250313e-16;

// The cumulative lognormal distribution; steps shared by LOGNORM.DIST and
// LOGNORMDIST, which differ in their messages.
double lognormal_cdf(double x, double mean, double sd) {
  return 0.5 * dist::erfc((mean - std::log(x)) / (sd * kSqrt2));
}

CellValue lognorm_dist(std::span<const CellValue> args) {
  double v[4];
  if (auto e = read_args(args, v, flag_at(3))) return *e;
  const double x = v[0], mean = v[1], sd = v[2];
  if (x <= 0 || sd <= 0)
    return ParamMessage("LOGNORM.DIST: requires x > 0 and standard_dev > 0, got ")("x=", x)(
               ", standard_dev=", sd)
        .error();
  if (v[3] != 0) return finite_number_result(lognormal_cdf(x, mean, sd));
  const double d = (std::log(x) - mean) / sd;
  return finite_number_result(std::exp(-0.5 * d * d) / (x * kSqrt2Pi * sd));
}

CellValue lognormdist(std::span<const CellValue> args) {
  double v[3];
  if (auto e = read_args(args, v)) return *e;
  const double x = v[0], mean = v[1], sd = v[2];
  if (x <= 0 || sd <= 0)
    return ParamMessage("LOGNORMDIST: requires x > 0 and standard_dev > 0, got ")("x=", x)(
               ", standard_dev=", sd)
        .error();
  return finite_number_result(lognormal_cdf(x, mean, sd));
}

CellValue lognorm_inv(std::span<const CellValue> args) {
  double v[3];
  if (auto e = read_args(args, v)) return *e;
  const double p = v[0], mean = v[1], sd = v[2];
  if (p <= 0 || p >= 1 || sd <= 0)
    return ParamMessage("LOGNORM.INV: requires 0 < probability < 1 and standard_dev > 0, got ")(
               "p=", p)(", standard_dev=", sd)
        .error();
  return finite_number_result(std::exp(mean - (sd * kSqrt2) * dist::erfc_inv(2 * p)));
}

// The cumulative value 1 - exp(-lambda x) is taken as -expm1(-lambda x),
// which keeps its digits for small lambda x.
CellValue expon_dist(std::span<const CellValue> args) {
  double v[3];
  if (auto e = read_args(args, v, flag_at(2))) return *e;
  const double x = v[0], lambda = v[1];
  if (x < 0 || lambda <= 0)
    return ParamMessage("EXPON.DIST: requires x >= 0 and lambda > 0, got ")("x=", x)(", lambda=",
                                                                                     lambda)
        .error();
  const double u = x * (-lambda);
  if (v[2] != 0) return finite_number_result(-std::expm1(u));
  return finite_number_result(lambda * std::exp(u));
}

CellValue weibull_dist(std::span<const CellValue> args) {
  double v[4];
  if (auto e = read_args(args, v, flag_at(3))) return *e;
  const double x = v[0], alpha = v[1], beta = v[2];
  if (x < 0 || alpha <= 0 || beta <= 0)
    return ParamMessage("WEIBULL.DIST: requires x >= 0, alpha > 0, beta > 0, got ")("x=", x)(
               ", alpha=", alpha)(", beta=", beta)
        .error();
  const double s = std::pow(beta, -alpha);
  if (v[3] != 0) {
    const double r = std::expm1(-std::pow(x, alpha) * s);
    if (!std::isfinite(r)) return CellValue::error(CellErrorKind::Num);
    return finite_number_result(-r);
  }
  if (std::fabs(x) <= kEpsilon && dist::shape_is_one(alpha)) return finite_number_result(1 / beta);
  return finite_number_result(std::pow(x / beta, alpha - 1) * alpha *
                              std::exp(-std::pow(x, alpha) * s) / beta);
}

CellValue gamma_fn(std::span<const CellValue> args) {
  double x;
  if (auto e = read_args(args, {&x, 1})) return *e;
  if (x <= 0 && x == std::floor(x))
    return ParamMessage("GAMMA: x must not be a non-positive integer, got ")("", x).error();
  const double g = dist::tgamma(x);
  if (!std::isfinite(g))
    return ParamMessage("GAMMA: result is too large or undefined for x=")("", x).error();
  return finite_number_result(g);
}

CellValue gammaln(std::span<const CellValue> args) {
  double x;
  if (auto e = read_args(args, {&x, 1})) return *e;
  if (x <= 0) return ParamMessage("GAMMALN: x must be > 0, got ")("", x).error();
  return finite_number_result(dist::lgamma(x));
}

// The gamma distribution of shape alpha and scale beta (rate 1/beta).
CellValue gamma_dist(std::span<const CellValue> args) {
  double v[4];
  if (auto e = read_args(args, v, flag_at(3))) return *e;
  const double x = v[0], alpha = v[1], beta = v[2];
  if (x < 0 || alpha <= 0 || beta <= 0)
    return ParamMessage("GAMMA.DIST: requires x >= 0, alpha > 0, beta > 0, got ")("x=", x)(
               ", alpha=", alpha)(", beta=", beta)
        .error();
  const double u = x / beta;
  if (v[3] != 0) return finite_number_result(std::isinf(u) ? 1.0 : dist::gamma_p(alpha, u));
  if (std::isinf(u)) return finite_number_result(0);
  return finite_number_result(dist::gamma_p_derivative(alpha, u) / beta);
}

CellValue gamma_inv(std::span<const CellValue> args) {
  double v[3];
  if (auto e = read_args(args, v)) return *e;
  const double p = v[0], alpha = v[1], beta = v[2];
  if (p < 0 || alpha <= 0 || beta <= 0 || p > 1)
    return ParamMessage("GAMMA.INV: requires 0 <= probability <= 1, alpha > 0, beta > 0, got ")(
               "p=", p)(", alpha=", alpha)(", beta=", beta)
        .error();
  if (p == 0) return finite_number_result(0);
  return finite_number_result(dist::gamma_p_inv(alpha, p) * beta);
}

// BETA.DIST and BETADIST after reading: the check of `head`'s message, then
// the distribution on [A, B].
CellValue beta_dist_of(std::string_view head, double x, double alpha, double beta, bool cumulative,
                       double a, double b) {
  if (alpha <= 0 || beta <= 0 || a > x || x > b || a >= b)
    return ParamMessage(head)("alpha=", alpha)(", beta=", beta)(", x=", x)(", A=", a)(", B=", b)
        .error();
  const double z = (x - a) / (b - a);
  if (cumulative) return finite_number_result(dist::ibeta(alpha, beta, z));
  return finite_number_result(dist::ibeta_derivative(alpha, beta, z) / (b - a));
}

CellValue beta_dist(std::span<const CellValue> args) {
  double v[6] = {0, 0, 0, 0, 0, 1};
  if (auto e = read_args(args, v, flag_at(3))) return *e;
  return beta_dist_of("BETA.DIST: requires alpha > 0, beta > 0, A < x <= B, A < B, got ", v[0],
                      v[1], v[2], v[3] != 0, v[4], v[5]);
}

CellValue betadist(std::span<const CellValue> args) {
  double v[5] = {0, 0, 0, 0, 1};
  if (auto e = read_args(args, v)) return *e;
  return beta_dist_of("BETADIST: requires alpha > 0, beta > 0, A <= x <= B, A < B, got ", v[0],
                      v[1], v[2], true, v[3], v[4]);
}

CellValue beta_inv(std::span<const CellValue> args) {
  double v[5] = {0, 0, 0, 0, 1};
  if (auto e = read_args(args, v)) return *e;
  const double p = v[0], alpha = v[1], beta = v[2], a = v[3], b = v[4];
  if (p < 0 || alpha <= 0 || beta <= 0 || p > 1 || a >= b)
    return ParamMessage(
               "BETA.INV: requires 0 <= probability <= 1, alpha > 0, beta > 0, A < B, got ")(
               "p=", p)(", alpha=", alpha)(", beta=", beta)(", A=", a)(", B=", b)
        .error();
  const double q = dist::ibeta_inv(alpha, beta, p).x;
  return finite_number_result((b - a) * q + a);
}

constexpr detail::BodyRow kBodies[] = {
    detail::over_values("LOGNORM.DIST", lognorm_dist),
    detail::over_values("LOGNORMDIST", lognormdist),
    detail::over_values("LOGNORM.INV", lognorm_inv),
    detail::over_values("LOGINV", lognorm_inv),
    detail::over_values("EXPON.DIST", expon_dist),
    detail::over_values("EXPONDIST", expon_dist),
    detail::over_values("WEIBULL.DIST", weibull_dist),
    detail::over_values("WEIBULL", weibull_dist),
    detail::over_values("GAMMA", gamma_fn),
    detail::over_values("GAMMALN", gammaln),
    detail::over_values("GAMMALN.PRECISE", gammaln),
    detail::over_values("GAMMA.DIST", gamma_dist),
    detail::over_values("GAMMADIST", gamma_dist),
    detail::over_values("GAMMA.INV", gamma_inv),
    detail::over_values("GAMMAINV", gamma_inv),
    detail::over_values("BETA.DIST", beta_dist),
    detail::over_values("BETADIST", betadist),
    detail::over_values("BETA.INV", beta_inv),
    detail::over_values("BETAINV", beta_inv),
};

}  // namespace

namespace detail {
std::span<const BodyRow> dist_continuous_bodies() {
  return kBodies;
}
}  // namespace detail

}  // namespace vek::functions

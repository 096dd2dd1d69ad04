// The normal distribution family, PHI, GAUSS, STANDARDIZE, FISHERINV and the
// confidence intervals.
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
using dist::standard_normal_pdf;
using types::CellValue;

CellValue norm_dist(std::span<const CellValue> args) {
  double v[4];
  if (auto e = read_args(args, v, flag_at(3))) return *e;
  const double x = v[0], mean = v[1], sd = v[2];
  if (sd <= 0) return ParamMessage("NORM.DIST: standard_dev must be > 0, got ")("", sd).error();
  if (v[3] != 0) return finite_number_result(0.5 * dist::erfc((mean - x) / (sd * kSqrt2)));
  const double t = (x - mean) / sd;
  return finite_number_result(std::exp(-0.5 * t * t) / (sd * kSqrt2Pi));
}

CellValue norm_s_dist(std::span<const CellValue> args) {
  double v[2];
  if (auto e = read_args(args, v, flag_at(1))) return *e;
  return finite_number_result(v[1] != 0 ? dist::standard_normal_cdf(v[0])
                                        : standard_normal_pdf(v[0]));
}

CellValue normsdist(std::span<const CellValue> args) {
  double z;
  if (auto e = read_args(args, {&z, 1})) return *e;
  return finite_number_result(dist::standard_normal_cdf(z));
}

CellValue norm_inv(std::span<const CellValue> args) {
  double v[3];
  if (auto e = read_args(args, v)) return *e;
  const double p = v[0], mean = v[1], sd = v[2];
  if (p >= 1 || p <= 0 || sd <= 0)
    return ParamMessage("NORM.INV: requires standard_dev > 0 and 0 < probability < 1, got ")(
               "standard_dev=", sd)(", p=", p)
        .error();
  return finite_number_result(mean + (sd * -kSqrt2) * dist::erfc_inv(2 * p));
}

CellValue norm_s_inv(std::span<const CellValue> args) {
  double p;
  if (auto e = read_args(args, {&p, 1})) return *e;
  if (p <= 0 || p >= 1)
    return ParamMessage("NORM.S.INV: probability must be > 0 and < 1, got ")("", p).error();
  return finite_number_result(dist::erfc_inv(2 * p) * -kSqrt2);
}

CellValue phi(std::span<const CellValue> args) {
  double x;
  if (auto e = read_args(args, {&x, 1})) return *e;
  return finite_number_result(standard_normal_pdf(x));
}

CellValue gauss(std::span<const CellValue> args) {
  double z;
  if (auto e = read_args(args, {&z, 1})) return *e;
  return finite_number_result(dist::standard_normal_cdf(z) + (-0.5));
}

CellValue standardize(std::span<const CellValue> args) {
  double v[3];
  if (auto e = read_args(args, v)) return *e;
  if (v[2] <= 0)
    return ParamMessage("STANDARDIZE: standard_dev must be > 0, got ")("", v[2]).error();
  return finite_number_result((v[0] - v[1]) / v[2]);
}

CellValue fisherinv(std::span<const CellValue> args) {
  double y;
  if (auto e = read_args(args, {&y, 1})) return *e;
  const double e = std::exp(y + y);
  return finite_number_result((e - 1) / (e + 1));
}

// The upper quantile of the standard normal distribution at 1 - alpha/2,
// from erfc_inv(alpha) (the same as erfc_inv(2 - alpha) negated, without
// rounding 2 - alpha).
CellValue confidence_norm(std::span<const CellValue> args) {
  double v[3];
  if (auto e = read_args(args, v)) return *e;
  const double alpha = v[0], sd = v[1], n = std::floor(v[2]);
  if (alpha <= 0 || alpha >= 1 || sd <= 0 || n < 1)
    return ParamMessage(
               "CONFIDENCE.NORM: requires 0 < alpha < 1, standard_dev > 0, size >= 1, got ")(
               "alpha=", alpha)(", standard_dev=", sd)(", size=", n)
        .error();
  const double z = dist::erfc_inv(alpha) * kSqrt2;
  return finite_number_result((sd * z) / std::sqrt(n));
}

CellValue confidence_t(std::span<const CellValue> args) {
  double v[3];
  if (auto e = read_args(args, v)) return *e;
  const double alpha = v[0], sd = v[1], n = std::floor(v[2]);
  if (alpha <= 0 || alpha >= 1 || sd <= 0 || n < 2)
    return ParamMessage("CONFIDENCE.T: requires 0 < alpha < 1, standard_dev > 0, size >= 2, got ")(
               "alpha=", alpha)(", standard_dev=", sd)(", size=", n)
        .error();
  const double t = dist::students_t_two_tailed_quantile(n - 1, alpha);
  return finite_number_result((sd * t) / std::sqrt(n));
}

constexpr detail::BodyRow kBodies[] = {
    detail::over_values("NORM.DIST", norm_dist),
    detail::over_values("NORMDIST", norm_dist),
    detail::over_values("NORM.INV", norm_inv),
    detail::over_values("NORMINV", norm_inv),
    detail::over_values("NORM.S.DIST", norm_s_dist),
    detail::over_values("NORMSDIST", normsdist),
    detail::over_values("NORM.S.INV", norm_s_inv),
    detail::over_values("NORMSINV", norm_s_inv),
    detail::over_values("PHI", phi),
    detail::over_values("GAUSS", gauss),
    detail::over_values("STANDARDIZE", standardize),
    detail::over_values("FISHERINV", fisherinv),
    detail::over_values("CONFIDENCE.NORM", confidence_norm),
    detail::over_values("CONFIDENCE", confidence_norm),
    detail::over_values("CONFIDENCE.T", confidence_t),
};

}  // namespace

namespace detail {
std::span<const BodyRow> dist_normal_bodies() {
  return kBodies;
}
}  // namespace detail

}  // namespace vek::functions

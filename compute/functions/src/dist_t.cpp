// Student's t distribution: T.DIST, T.DIST.RT, T.DIST.2T, TDIST, T.INV and
// T.INV.2T (TINV).
#include <cmath>

#include "dist_args.hpp"
#include "dist_facility.hpp"
#include "family_bodies.hpp"
#include "vek/functions/stat_values.hpp"
#include "vek/types/number_conversion.hpp"

namespace vek::functions {

namespace {

using dist::flag_at;
using dist::kSqrt2;
using dist::ParamMessage;
using dist::read_args;
using types::CellValue;

// From this many degrees of freedom on, the density is the standard normal one.
constexpr double kNormalDensityFrom = 100000000;

double t_cdf(double df, double x) {
  return dist::students_t_cdf(df, x);
}

CellValue t_dist(std::span<const CellValue> args) {
  double v[3];
  if (auto e = read_args(args, v, flag_at(2))) return *e;
  const double x = v[0], df = v[1];
  if (df < 1) return ParamMessage("T.DIST: degrees_freedom must be >= 1, got ")("", df).error();
  if (v[2] != 0) return finite_number_result(t_cdf(df, x));
  if (df >= kNormalDensityFrom) return finite_number_result(dist::standard_normal_pdf(x));
  return finite_number_result(dist::students_t_pdf(df, x));
}

CellValue t_dist_rt(std::span<const CellValue> args) {
  double v[2];
  if (auto e = read_args(args, v)) return *e;
  if (v[1] < 1)
    return ParamMessage("T.DIST.RT: degrees_freedom must be >= 1, got ")("", v[1]).error();
  return finite_number_result(1 - t_cdf(v[1], v[0]));
}

CellValue t_dist_2t(std::span<const CellValue> args) {
  double v[2];
  if (auto e = read_args(args, v)) return *e;
  const double x = v[0], df = v[1];
  if (x < 0 || df < 1)
    return ParamMessage("T.DIST.2T: requires x >= 0 and degrees_freedom >= 1, got ")("x=", x)(
               ", df=", df)
        .error();
  const double c = 1 - t_cdf(df, std::fabs(x));
  return finite_number_result(c + c);
}

CellValue tdist(std::span<const CellValue> args) {
  double v[3];
  if (auto e = read_args(args, v)) return *e;
  const double x = v[0], df = v[1];
  const std::int32_t tails = types::trunc_to_i32(v[2]);
  if (x < 0 || df < 1 || (tails != 1 && tails != 2))
    return ParamMessage("TDIST: requires x >= 0, degrees_freedom >= 1, and tails in {1,2}, got ")(
               "x=", x)(", df=", df)(", tails=", tails)
        .error();
  const double c = 1 - t_cdf(df, x);
  return finite_number_result(tails == 1 ? c : c + c);
}

CellValue t_inv(std::span<const CellValue> args) {
  double v[2];
  if (auto e = read_args(args, v)) return *e;
  const double p = v[0], df = v[1];
  if (p <= 0 || p >= 1 || df < 1)
    return ParamMessage("T.INV: requires 0 < probability < 1 and degrees_freedom >= 1, got ")(
               "p=", p)(", df=", df)
        .error();
  if (p < 0.5) return finite_number_result(-dist::students_t_two_tailed_quantile(df, 2 * p));
  return finite_number_result(dist::students_t_two_tailed_quantile(df, 2 * (1 - p)));
}

// The two tails hold the probability itself, 2 * (1 - (1 - p/2)) without
// the rounding of 1 - p/2.
CellValue t_inv_2t(std::span<const CellValue> args) {
  double v[2];
  if (auto e = read_args(args, v)) return *e;
  const double p = v[0], df = v[1];
  if (p <= 0 || p > 1 || df < 1)
    return ParamMessage("T.INV.2T: requires 0 < probability <= 1 and degrees_freedom >= 1, got ")(
               "p=", p)(", df=", df)
        .error();
  return finite_number_result(dist::students_t_two_tailed_quantile(df, p));
}

constexpr detail::BodyRow kBodies[] = {
    detail::over_values("T.DIST", t_dist),       detail::over_values("T.DIST.RT", t_dist_rt),
    detail::over_values("T.DIST.2T", t_dist_2t), detail::over_values("TDIST", tdist),
    detail::over_values("T.INV", t_inv),         detail::over_values("T.INV.2T", t_inv_2t),
    detail::over_values("TINV", t_inv_2t),
};

}  // namespace

namespace detail {
std::span<const BodyRow> dist_t_bodies() {
  return kBodies;
}
}  // namespace detail

}  // namespace vek::functions

// The moments of a list of numbers and of a list of pairs: the variance and
// standard-deviation family, DEVSQ, AVEDEV, KURT, SKEW and SKEW.P, the
// covariances, CORREL and RSQ; FISHER, MAXA, MINA and COUNTBLANK. The legacy
// names (VAR, STDEV, VARP, STDEVP, COVAR, PEARSON) share the bodies of their
// modern names, messages included.
#include <cmath>
#include <limits>
#include <string>

#include "family_bodies.hpp"
#include "vek/functions/flatten.hpp"
#include "vek/functions/stat_values.hpp"
#include "vek/functions/text_helpers.hpp"
#include "vek/types/value_coercion.hpp"

namespace vek::functions {

namespace {

using types::CellErrorKind;
using types::CellValue;
using Args = std::span<const CellValue>;

// Below this a standard deviation counts as zero.
constexpr double kZeroSpread = 1e-15;

CellValue fail(CellErrorKind kind, std::string_view message) { return CellValue::error(kind, message); }

std::string with_count(std::string_view text, std::size_t n) {
  std::string out(text);
  out += std::to_string(n);
  return out;
}

// ---------------------------------------------------------------------------
// Variance and standard deviation

struct Dispersion {
  std::string_view too_few;  // the message when fewer than `fewest` numbers are found
  bool a_rule = false;       // numbers_a_variant instead of numbers_only
  bool sample = true;        // divide by n - 1 (else by n)
  bool root = false;         // the standard deviation
};

constexpr Dispersion kDispersions[] = {
    {"VAR.S: need at least 2 data points", false, true, false},
    {"VAR.P: need at least 1 data point", false, false, false},
    {"VARA: need at least 2 data points", true, true, false},
    {"VARPA: need at least 1 data point", true, false, false},
    {"STDEV.S: need at least 2 data points", false, true, true},
    {"STDEV.P: need at least 1 data point", false, false, true},
    {"STDEVA: need at least 2 data points", true, true, true},
    {"STDEVPA: need at least 1 data point", true, false, true},
};

template <std::size_t I>
CellValue dispersion_body(Args args) {
  constexpr Dispersion d = kDispersions[I];
  auto x = d.a_rule ? numbers_a_variant_of_args(args) : numbers_only_of_args(args);
  if (!x) return CellValue::error(x.error());
  const std::size_t n = x->size();
  if (n < (d.sample ? 2u : 1u)) return fail(CellErrorKind::Div0, d.too_few);
  const double ss = sum_squared_deviations(*x).sum;
  const double v = ss / static_cast<double>(d.sample ? n - 1 : n);
  return finite_number_result(d.root ? std::sqrt(v) : v);
}

CellValue devsq_body(Args args) {
  auto x = numbers_only_of_args(args);
  if (!x) return CellValue::error(x.error());
  if (x->empty()) return fail(CellErrorKind::Num, "DEVSQ: no numeric values in data");
  return finite_number_result(sum_squared_deviations(*x).sum);
}

CellValue avedev_body(Args args) {
  auto x = numbers_only_of_args(args);
  if (!x) return CellValue::error(x.error());
  if (x->empty()) return fail(CellErrorKind::Num, "AVEDEV: no numeric values in data");
  center_on_mean(*x);
  double total = 0;
  for (double d : *x) total += std::fabs(d);
  return finite_number_result(total / static_cast<double>(x->size()));
}

// ---------------------------------------------------------------------------
// Shape: KURT, SKEW, SKEW.P

// The sums of the third and fourth powers of the deviations scaled by s.
struct ScaledPowers {
  double cubes = 0;
  double fourths = 0;
};

ScaledPowers scaled_powers(std::span<const double> deviations, double s) {
  ScaledPowers out;
  for (double d : deviations) {
    const double z = d / s;
    const double z2 = z * z;
    out.cubes += z2 * z;
    out.fourths += z2 * z2;
  }
  return out;
}

CellValue kurt_body(Args args) {
  auto x = numbers_only_of_args(args);
  if (!x) return CellValue::error(x.error());
  const std::size_t count = x->size();
  if (count < 4) return fail(CellErrorKind::Div0, with_count("KURT: need at least 4 data points, got ", count));
  center_on_mean(*x);
  double ss = 0;
  for (double d : *x) ss += d * d;
  const double n = static_cast<double>(count);
  const double s = std::sqrt(ss / (n - 1));
  if (s < kZeroSpread) return fail(CellErrorKind::Div0, "KURT: standard deviation is zero (all values identical)");
  const double h = scaled_powers(*x, s).fourths;
  const double result =
      h * (n + 1) * n / ((n - 1) * (n - 2) * (n - 3)) - 3 * (n - 1) * (n - 1) / ((n - 2) * (n - 3));
  return finite_number_result(result);
}

CellValue skew_body(Args args) {
  auto x = numbers_only_of_args(args);
  if (!x) return CellValue::error(x.error());
  const std::size_t count = x->size();
  if (count < 3) return fail(CellErrorKind::Div0, with_count("SKEW: need at least 3 data points, got ", count));
  center_on_mean(*x);
  double ss = 0;
  for (double d : *x) ss += d * d;
  const double n = static_cast<double>(count);
  const double s = std::sqrt(ss / (n - 1));
  if (s < kZeroSpread) return fail(CellErrorKind::Div0, "SKEW: standard deviation is zero (all values identical)");
  const double g = scaled_powers(*x, s).cubes;
  return finite_number_result(g * n / ((n - 1) * (n - 2)));
}

CellValue skew_p_body(Args args) {
  auto x = numbers_only_of_args(args);
  if (!x) return CellValue::error(x.error());
  const std::size_t count = x->size();
  if (count == 0) return fail(CellErrorKind::Div0, "SKEW.P: need at least 1 data point");
  center_on_mean(*x);
  double ss = 0;
  for (double d : *x) ss += d * d;
  const double n = static_cast<double>(count);
  const double sigma = std::sqrt(ss / n);
  if (sigma < kZeroSpread) {
    if (count == 1) return fail(CellErrorKind::Div0, "SKEW.P: need at least 2 data points");
    return CellValue::number(0);
  }
  return finite_number_result(scaled_powers(*x, sigma).cubes / n);
}

// ---------------------------------------------------------------------------
// Pairs: covariances and correlation

// The pairs of the first two arguments, each list replaced by its
// deviations from its mean.
std::expected<PairedNumbers, CellErrorKind> centered_pairs(Args args) {
  auto pairs = paired_numbers(args[0], args[1]);
  if (pairs && !pairs->first.empty()) {
    center_on_mean(pairs->first);
    center_on_mean(pairs->second);
  }
  return pairs;
}

double sum_of_products(std::span<const double> a, std::span<const double> b) {
  double total = 0;
  for (std::size_t i = 0; i < a.size(); ++i) total += b[i] * a[i];
  return total;
}

CellValue covariance_p_body(Args args) {
  auto pairs = centered_pairs(args);
  if (!pairs) return CellValue::error(pairs.error());
  const std::size_t n = pairs->first.size();
  if (n == 0) return fail(CellErrorKind::Div0, "COVARIANCE.P: need at least 1 paired data point");
  return finite_number_result(sum_of_products(pairs->first, pairs->second) / static_cast<double>(n));
}

CellValue covariance_s_body(Args args) {
  auto pairs = centered_pairs(args);
  if (!pairs) return CellValue::error(pairs.error());
  const std::size_t n = pairs->first.size();
  if (n < 2) return fail(CellErrorKind::Div0, "COVARIANCE.S: need at least 2 paired data points");
  return finite_number_result(sum_of_products(pairs->first, pairs->second) / static_cast<double>(n - 1));
}

CellValue correl_body(Args args) {
  auto pairs = centered_pairs(args);
  if (!pairs) return CellValue::error(pairs.error());
  const std::vector<double>& x = pairs->first;
  const std::vector<double>& y = pairs->second;
  if (x.size() < 2) return fail(CellErrorKind::Div0, "CORREL: need at least 2 paired data points");
  const double sxx = sum_of_products(x, x);
  const double syy = sum_of_products(y, y);
  if (std::sqrt(sxx) < kZeroSpread || std::sqrt(syy) < kZeroSpread)
    return fail(CellErrorKind::Div0, "CORREL: one or both arrays have zero variance");
  return finite_number_result(sum_of_products(x, y) / (std::sqrt(sxx) * std::sqrt(syy)));
}

CellValue rsq_body(Args args) {
  CellValue r = correl_body(args);
  if (!r.is_number()) return r;
  return finite_number_result(r.as_number() * r.as_number());
}

// ---------------------------------------------------------------------------
// FISHER, MAXA, MINA, COUNTBLANK

CellValue fisher_body(Args args) {
  auto x = types::coerce_to_number(args[0]);
  if (!x) return CellValue::error(x.error());
  if (std::fabs(*x) >= 1)
    return fail(CellErrorKind::Num, "FISHER: x must be strictly between -1 and 1, got " + message_number(*x));
  return finite_number_result(0.5 * std::log((1 + *x) / (1 - *x)));
}

template <bool Largest>
CellValue extreme_a_body(Args args) {
  auto x = numbers_a_variant_of_args(args);
  if (!x) return CellValue::error(x.error());
  if (x->empty()) return CellValue::number(0);
  double best = Largest ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  for (double v : *x)
    if (Largest ? v > best : v < best) best = v;  // a NaN never compares greater or less
  return finite_number_result(best);
}

CellValue countblank_body(Args args) {
  std::size_t blanks = 0;
  for (const CellValue& v : value_elements(args[0]))
    if (v.is_null() || (v.is_text() && v.text().empty())) ++blanks;
  return CellValue::number(static_cast<double>(blanks));
}

constexpr detail::BodyRow kBodies[] = {
    detail::over_values("VAR.S", dispersion_body<0>),
    detail::over_values("VAR", dispersion_body<0>),
    detail::over_values("VAR.P", dispersion_body<1>),
    detail::over_values("VARP", dispersion_body<1>),
    detail::over_values("VARA", dispersion_body<2>),
    detail::over_values("VARPA", dispersion_body<3>),
    detail::over_values("STDEV.S", dispersion_body<4>),
    detail::over_values("STDEV", dispersion_body<4>),
    detail::over_values("STDEV.P", dispersion_body<5>),
    detail::over_values("STDEVP", dispersion_body<5>),
    detail::over_values("STDEVA", dispersion_body<6>),
    detail::over_values("STDEVPA", dispersion_body<7>),
    detail::over_values("DEVSQ", devsq_body),
    detail::over_values("AVEDEV", avedev_body),
    detail::over_values("KURT", kurt_body),
    detail::over_values("SKEW", skew_body),
    detail::over_values("SKEW.P", skew_p_body),
    detail::over_values("COVARIANCE.P", covariance_p_body),
    detail::over_values("COVAR", covariance_p_body),
    detail::over_values("COVARIANCE.S", covariance_s_body),
    detail::over_values("CORREL", correl_body),
    detail::over_values("PEARSON", correl_body),
    detail::over_values("RSQ", rsq_body),
    detail::over_values("FISHER", fisher_body),
    detail::over_values("MAXA", extreme_a_body<true>),
    detail::over_values("MINA", extreme_a_body<false>),
    detail::over_values("COUNTBLANK", countblank_body),
};

}  // namespace

namespace detail {
std::span<const BodyRow> stat_moments_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions

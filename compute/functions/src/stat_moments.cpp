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
  const SplitMean center = sum_squared_deviations(*x).center;
  const std::vector<double>& v = *x;
  const double total = interleaved_sum(v.size(), [&](std::size_t i) { return std::fabs(center.deviation(v[i])); });
  return finite_number_result(total / static_cast<double>(v.size()));
}

// ---------------------------------------------------------------------------
// Shape: KURT, SKEW, SKEW.P

// The sums of the third and fourth powers of the deviations scaled by s.
double scaled_cubes(std::span<const double> x, const SplitMean& center, double s) {
  return interleaved_sum(x.size(), [&](std::size_t i) {
    const double z = center.deviation(x[i]) / s;
    return z * z * z;
  });
}

double scaled_fourths(std::span<const double> x, const SplitMean& center, double s) {
  return interleaved_sum(x.size(), [&](std::size_t i) {
    const double z = center.deviation(x[i]) / s;
    const double z2 = z * z;
    return z2 * z2;
  });
}

// A sample of at least `fewest` numbers with a spread: the numbers, their
// deviations' center and the sample standard deviation; or the refusal,
// named for the function.
struct Sample {
  std::vector<double> x;
  SplitMean center;
  double n = 0;
  double s = 0;
};

std::expected<Sample, CellValue> spread_sample(Args args, std::size_t fewest, std::string_view name) {
  auto x = numbers_only_of_args(args);
  if (!x) return std::unexpected(CellValue::error(x.error()));
  const std::size_t count = x->size();
  if (count < fewest) {
    return std::unexpected(fail(CellErrorKind::Div0, with_count(std::string(name) + ": need at least " +
                                                                    std::to_string(fewest) + " data points, got ",
                                                                count)));
  }
  Sample out;
  const SquaredDeviations sd = sum_squared_deviations(*x);
  out.center = sd.center;
  out.n = static_cast<double>(count);
  out.s = std::sqrt(sd.sum / (out.n - 1));
  if (out.s < kZeroSpread)
    return std::unexpected(fail(CellErrorKind::Div0, std::string(name) + ": standard deviation is zero (all values identical)"));
  out.x = std::move(*x);
  return out;
}

CellValue kurt_body(Args args) {
  auto sample = spread_sample(args, 4, "KURT");
  if (!sample) return sample.error();
  const double n = sample->n;
  const double h = scaled_fourths(sample->x, sample->center, sample->s);
  return finite_number_result(h * (n + 1) * n / ((n - 1) * (n - 2) * (n - 3)) -
                              3 * (n - 1) * (n - 1) / ((n - 2) * (n - 3)));
}

CellValue skew_body(Args args) {
  auto sample = spread_sample(args, 3, "SKEW");
  if (!sample) return sample.error();
  const double n = sample->n;
  return finite_number_result(scaled_cubes(sample->x, sample->center, sample->s) * n / ((n - 1) * (n - 2)));
}

CellValue skew_p_body(Args args) {
  auto x = numbers_only_of_args(args);
  if (!x) return CellValue::error(x.error());
  const std::size_t count = x->size();
  if (count == 0) return fail(CellErrorKind::Div0, "SKEW.P: need at least 1 data point");
  const SquaredDeviations sd = sum_squared_deviations(*x);
  const double n = static_cast<double>(count);
  const double sigma = std::sqrt(sd.sum / n);
  if (sigma < kZeroSpread) {
    if (count == 1) return fail(CellErrorKind::Div0, "SKEW.P: need at least 2 data points");
    return CellValue::number(0);
  }
  return finite_number_result(scaled_cubes(*x, sd.center, sigma) / n);
}

// ---------------------------------------------------------------------------
// Pairs: covariances and correlation

CellValue covariance_p_body(Args args) {
  auto pairs = paired_summary(args[0], args[1]);
  if (!pairs) return CellValue::error(pairs.error());
  if (pairs->n == 0) return fail(CellErrorKind::Div0, "COVARIANCE.P: need at least 1 paired data point");
  return finite_number_result(pairs->moments.products / static_cast<double>(pairs->n));
}

CellValue covariance_s_body(Args args) {
  auto pairs = paired_summary(args[0], args[1]);
  if (!pairs) return CellValue::error(pairs.error());
  if (pairs->n < 2) return fail(CellErrorKind::Div0, "COVARIANCE.S: need at least 2 paired data points");
  return finite_number_result(pairs->moments.products / static_cast<double>(pairs->n - 1));
}

CellValue correl_body(Args args) {
  auto pairs = paired_summary(args[0], args[1]);
  if (!pairs) return CellValue::error(pairs.error());
  if (pairs->n < 2) return fail(CellErrorKind::Div0, "CORREL: need at least 2 paired data points");
  const PairedMoments& m = pairs->moments;
  if (std::sqrt(m.ss_first) < kZeroSpread || std::sqrt(m.ss_second) < kZeroSpread)
    return fail(CellErrorKind::Div0, "CORREL: one or both arrays have zero variance");
  return finite_number_result(m.products / (std::sqrt(m.ss_first) * std::sqrt(m.ss_second)));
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

// The hypothesis tests: F.TEST, T.TEST, Z.TEST and CHISQ.TEST, with their
// legacy names FTEST, TTEST, ZTEST and CHITEST. Array arguments arrive whole;
// each is collected on its own by numbers_only, and an error value among
// them gives its kind without its message.
#include <cmath>
#include <expected>
#include <string>

#include "dist_args.hpp"
#include "dist_facility.hpp"
#include "family_bodies.hpp"
#include "vek/functions/flatten.hpp"
#include "vek/functions/stat_values.hpp"
#include "vek/types/number_conversion.hpp"
#include "vek/types/value_coercion.hpp"

namespace vek::functions {

namespace {

using types::CellErrorKind;
using types::CellValue;

// A variance or standard error below this is taken as zero.
constexpr double kZeroSpread = 1e-15;

CellValue err(CellErrorKind kind) {
  return CellValue::error(kind);
}

CellValue counts_error(CellErrorKind kind, std::string_view head, std::size_t n1, std::size_t n2) {
  std::string text(head);
  text += std::to_string(n1);
  text += " and ";
  text += std::to_string(n2);
  return CellValue::error(kind, text);
}

// The numbers of the first two arguments, each collected on its own, at
// least 2 of each; `too_few` heads the message of fewer.
struct TwoSamples {
  std::vector<double> a;
  std::vector<double> b;
};

std::expected<TwoSamples, CellValue> two_samples(std::span<const CellValue> args,
                                                 std::string_view too_few) {
  auto a = numbers_only(value_elements(args[0]));
  if (!a) return std::unexpected(err(a.error()));
  auto b = numbers_only(value_elements(args[1]));
  if (!b) return std::unexpected(err(b.error()));
  if (a->size() < 2 || b->size() < 2)
    return std::unexpected(counts_error(CellErrorKind::Div0, too_few, a->size(), b->size()));
  return TwoSamples{std::move(*a), std::move(*b)};
}

CellValue f_test(std::span<const CellValue> args) {
  auto samples = two_samples(args, "F.TEST: need at least 2 data points in each array, got ");
  if (!samples) return samples.error();
  const std::vector<double>& a = samples->a;
  const std::vector<double>& b = samples->b;
  const std::size_t n1 = a.size(), n2 = b.size();
  const double d1 = static_cast<double>(n1 - 1), d2 = static_cast<double>(n2 - 1);
  const double v2 = sum_squared_deviations(b).sum / d2;
  if (v2 < kZeroSpread)
    return CellValue::error(CellErrorKind::Div0, "F.TEST: second array has zero variance");
  const double f = sum_squared_deviations(a).sum / d1 / v2;
  const double cdf = dist::fisher_f_cdf(d1, d2, f);
  const double twice = 2 * (f >= 1 ? 1 - cdf : cdf);
  return finite_number_result(twice < 1 ? twice : 1.0);
}

CellValue t_test(std::span<const CellValue> args) {
  auto tails_read = types::coerce_to_number(args[2]);
  if (!tails_read) return err(tails_read.error());
  auto type_read = types::coerce_to_number(args[3]);
  if (!type_read) return err(type_read.error());
  const std::int32_t tails = types::trunc_to_i32(*tails_read);
  const std::int32_t type = types::trunc_to_i32(*type_read);
  if (tails != 1 && tails != 2)
    return CellValue::error(CellErrorKind::Num,
                            "T.TEST: tails must be 1 or 2, got " + std::to_string(tails));
  if (type < 1 || type > 3)
    return CellValue::error(CellErrorKind::Num,
                            "T.TEST: type must be 1, 2, or 3, got " + std::to_string(type));
  auto samples = two_samples(args, "T.TEST: need at least 2 data points in each array, got ");
  if (!samples) return samples.error();
  const std::vector<double>& a = samples->a;
  const std::vector<double>& b = samples->b;
  const std::size_t n1 = a.size(), n2 = b.size();
  const double c1 = static_cast<double>(n1), c2 = static_cast<double>(n2);
  const SquaredDeviations s1 = sum_squared_deviations(a), s2 = sum_squared_deviations(b);
  const double v1 = s1.sum / (c1 - 1), v2 = s2.sum / (c2 - 1);
  double t = 0, df = 0;
  if (type == 1) {
    if (n1 != n2)
      return counts_error(CellErrorKind::Na,
                          "T.TEST: paired test requires equal-length arrays, got ", n1, n2);
    const std::vector<double> d = paired_differences(a, b);
    const SquaredDeviations sd = sum_squared_deviations(d);
    const double vd = sd.sum / (c1 - 1);
    if (vd < kZeroSpread)
      return CellValue::error(CellErrorKind::Div0, "T.TEST: paired differences have zero variance");
    t = sd.mean / std::sqrt(vd / c1);
    df = c1 - 1;
  } else if (type == 2) {
    df = c1 + c2 - 2;
    const double se = std::sqrt(((c2 - 1) * v2 + (c1 - 1) * v1) / df * (1 / c2 + 1 / c1));
    if (se < kZeroSpread)
      return CellValue::error(CellErrorKind::Div0, "T.TEST: pooled standard error is zero");
    t = (s1.mean - s2.mean) / se;
  } else {
    const double wa = v1 / c1, wb = v2 / c2;
    const double se = std::sqrt(wb + wa);
    if (se < kZeroSpread)
      return CellValue::error(CellErrorKind::Div0, "T.TEST: Welch standard error is zero");
    t = (s1.mean - s2.mean) / se;
    df = (wb + wa) * (wb + wa) / (wb * wb / (c2 - 1) + wa * wa / (c1 - 1));
  }
  if (!(df > 0)) return dist::invalid_parameters("T.TEST");
  const double p = 1 - dist::students_t_cdf(df, std::fabs(t));
  return finite_number_result(tails == 2 ? 2 * p : p);
}

CellValue z_test(std::span<const CellValue> args) {
  auto x = types::coerce_to_number(args[1]);
  if (!x) return err(x.error());
  auto numbers = numbers_only(value_elements(args[0]));
  if (!numbers) return err(numbers.error());
  const std::size_t n = numbers->size();
  if (n == 0)
    return CellValue::error(CellErrorKind::Na, "Z.TEST: data array contains no numeric values");
  const SquaredDeviations s = sum_squared_deviations(*numbers);
  double sigma = 0;
  if (args.size() < 3) {
    if (n == 1)
      return CellValue::error(CellErrorKind::Num,
                              "Z.TEST: need at least 2 data points when sigma is not provided");
    sigma = std::sqrt(s.sum / static_cast<double>(n - 1));
  } else {
    auto given = types::coerce_to_number(args[2]);
    if (!given) return err(given.error());
    sigma = *given;
  }
  if (sigma <= 0)
    return dist::ParamMessage("Z.TEST: sigma must be positive, got ")("", sigma).error();
  const double z = (s.mean - *x) / (sigma / std::sqrt(static_cast<double>(n)));
  return finite_number_result(1 - dist::standard_normal_cdf(z));
}

CellValue chisq_test(std::span<const CellValue> args) {
  std::size_t rows = 1, cols = 1;
  if (args[0].is_array()) {
    const types::CellArray& shape = args[0].as_array();
    cols = shape.cols();
    rows = cols == 0 ? 0 : shape.rows();
  }
  auto observed = numbers_only(value_elements(args[0]));
  if (!observed) return err(observed.error());
  auto expected = numbers_only(value_elements(args[1]));
  if (!expected) return err(expected.error());
  const std::size_t n = observed->size();
  if (n != expected->size() || n == 0)
    return counts_error(
        CellErrorKind::Na,
        "CHISQ.TEST: observed and expected arrays must be non-empty and same length, got ", n,
        expected->size());
  for (double e : *expected)
    if (!(e > 0))
      return CellValue::error(CellErrorKind::Num,
                              "CHISQ.TEST: all expected values must be positive");
  double chi2 = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double d = (*observed)[i] - (*expected)[i];
    chi2 += d * d / (*expected)[i];
  }
  std::size_t df = rows >= 2 && cols >= 2 ? (rows - 1) * (cols - 1) : n - 1;
  if (df == 0) df = 1;
  return finite_number_result(1 - dist::chi_squared_cdf(static_cast<double>(df), chi2));
}

constexpr detail::BodyRow kBodies[] = {
    detail::over_values("F.TEST", f_test),         detail::over_values("FTEST", f_test),
    detail::over_values("T.TEST", t_test),         detail::over_values("TTEST", t_test),
    detail::over_values("Z.TEST", z_test),         detail::over_values("ZTEST", z_test),
    detail::over_values("CHISQ.TEST", chisq_test), detail::over_values("CHITEST", chisq_test),
};

}  // namespace

namespace detail {
std::span<const BodyRow> stat_tests_bodies() {
  return kBodies;
}
}  // namespace detail

}  // namespace vek::functions

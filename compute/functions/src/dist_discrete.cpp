// The discrete distributions: binomial (BINOM.DIST, BINOM.INV,
// BINOM.DIST.RANGE and the legacy names), Poisson, hypergeometric and
// negative binomial.
//
// Count arguments are read as numbers, floored, tested against zero in that
// form and then taken as unsigned 64-bit counts (saturating). Each count is
// tested as soon as the steps of its function say, so a failing test ends
// the evaluation before later arguments are read. No evaluation's work grows
// with a count: BINOM.INV searches the cumulative distribution by bracketing
// and halving, and BINOM.DIST.RANGE takes a long range from the regularized
// incomplete beta function.
#include <cmath>

#include "dist_args.hpp"
#include "dist_facility.hpp"
#include "family_bodies.hpp"
#include "vek/functions/stat_values.hpp"
#include "vek/types/number_conversion.hpp"

namespace vek::functions {

namespace {

using dist::ParamMessage;
using dist::read_arg;
using types::CellValue;

// Ranges of up to this many masses are summed mass by mass.
constexpr std::uint64_t kRangeSummedUpTo = 32;

std::optional<CellValue> read_floored(const CellValue& arg, double& out) {
  if (auto e = read_arg(arg, out)) return e;
  out = std::floor(out);
  return std::nullopt;
}

std::uint64_t count_of(double floored) {
  return types::trunc_to_u64(floored);
}

double as_double(std::uint64_t n) {
  return static_cast<double>(n);
}

// P(X <= k) for n trials: 1 from k = n on, else I_(1-p)(n - k, k + 1).
double binomial_cdf(std::uint64_t k, std::uint64_t n, double p) {
  if (k >= n) return 1;
  return dist::ibetac(as_double(k) + 1, as_double(n - k), p);
}

// P(X >= k) for n trials, k >= 1: I_p(k, n - k + 1).
double binomial_upper(std::uint64_t k, std::uint64_t n, double p) {
  if (k > n) return 0;
  return dist::ibeta(as_double(k), as_double(n - k) + 1, p);
}

CellValue binom_dist(std::span<const CellValue> args) {
  double s_read, n_read;
  if (auto e = read_floored(args[0], s_read)) return *e;
  if (auto e = read_floored(args[1], n_read)) return *e;
  if (s_read < 0 || n_read < 0)
    return ParamMessage("BINOM.DIST: number_s and trials must be >= 0, got ")("number_s=", s_read)(
               ", trials=", n_read)
        .error();
  const std::uint64_t s = count_of(s_read), n = count_of(n_read);
  double p, cumulative;
  if (auto e = read_arg(args[2], p)) return *e;
  if (auto e = read_arg(args[3], cumulative, true)) return *e;
  if (p < 0 || p > 1 || s > n)
    return ParamMessage(
               "BINOM.DIST: requires 0 <= probability_s <= 1 and number_s <= trials, got ")("p=", p)
        .count(", number_s=", s)
        .count(", trials=", n)
        .error();
  if (cumulative != 0) return finite_number_result(binomial_cdf(s, n, p));
  return finite_number_result(dist::binomial_pmf(as_double(n), as_double(s), p));
}

// The smallest k whose cumulative probability reaches alpha, searched from
// the normal approximation of the quantile.
std::uint64_t binomial_quantile(std::uint64_t n, double p, double alpha) {
  const double nd = as_double(n);
  const double z = alpha <= 0   ? -INFINITY
                   : alpha >= 1 ? INFINITY
                                : -dist::kSqrt2 * dist::erfc_inv(2 * alpha);
  const double sd = std::sqrt(nd * p * (1 - p));
  double guess = nd * p + z * sd + (z * z - 1) * (1 - 2 * p) / 6 - 0.5;
  if (!(guess > 0)) guess = 0;
  const std::uint64_t start = guess >= nd ? n : static_cast<std::uint64_t>(guess);
  return dist::smallest_reaching(n, start,
                                 [&](std::uint64_t k) { return binomial_cdf(k, n, p) >= alpha; });
}

CellValue binom_inv(std::span<const CellValue> args) {
  double n_read;
  if (auto e = read_floored(args[0], n_read)) return *e;
  if (n_read < 0) return ParamMessage("BINOM.INV: trials must be >= 0, got ")("", n_read).error();
  const std::uint64_t n = count_of(n_read);
  double p, alpha;
  if (auto e = read_arg(args[1], p)) return *e;
  if (auto e = read_arg(args[2], alpha)) return *e;
  if (p < 0 || p > 1 || alpha < 0 || alpha > 1)
    return ParamMessage("BINOM.INV: requires 0 <= probability_s <= 1 and 0 <= alpha <= 1, got ")(
               "p=", p)(", alpha=", alpha)
        .error();
  return finite_number_result(as_double(binomial_quantile(n, p, alpha)));
}

// The probability of s <= X <= s2: short ranges mass by mass in increasing
// k, longer ones as a difference of two tails, the pair of tails (lower or
// upper) whose values are the smaller.
double binomial_range(std::uint64_t n, double p, std::uint64_t s, std::uint64_t s2) {
  if (s2 - s < kRangeSummedUpTo) {
    double sum = 0;
    // Counted from s, so that s2 = 2^64 - 1 ends the loop.
    for (std::uint64_t i = 0; i <= s2 - s; ++i)
      sum += dist::binomial_pmf(as_double(n), as_double(s + i), p);
    return sum;
  }
  const double below = s == 0 ? 0.0 : binomial_cdf(s - 1, n, p);
  if (below <= 0.5) return binomial_cdf(s2, n, p) - below;
  return binomial_upper(s, n, p) - binomial_upper(s2 + 1, n, p);
}

CellValue binom_dist_range(std::span<const CellValue> args) {
  double n_read, p, s_read;
  if (auto e = read_floored(args[0], n_read)) return *e;
  if (n_read < 0)
    return ParamMessage("BINOM.DIST.RANGE: trials must be >= 0, got ")("", n_read).error();
  const std::uint64_t n = count_of(n_read);
  if (auto e = read_arg(args[1], p)) return *e;
  if (auto e = read_floored(args[2], s_read)) return *e;
  if (s_read < 0)
    return ParamMessage("BINOM.DIST.RANGE: number_s must be >= 0, got ")("", s_read).error();
  const std::uint64_t s = count_of(s_read);
  std::uint64_t s2 = s;
  if (args.size() > 3) {
    double s2_read;
    if (auto e = read_floored(args[3], s2_read)) return *e;
    if (s2_read < 0)
      return ParamMessage("BINOM.DIST.RANGE: number_s2 must be >= 0, got ")("", s2_read).error();
    s2 = count_of(s2_read);
  }
  if (p < 0 || p > 1 || s > n || s > s2 || s2 > n)
    return ParamMessage(
               "BINOM.DIST.RANGE: requires 0 <= probability_s <= 1, number_s <= trials, number_s2 "
               "<= trials, "
               "number_s <= number_s2, got ")("p=", p)
        .count(", s=", s)
        .count(", s2=", s2)
        .count(", n=", n)
        .error();
  return finite_number_result(binomial_range(n, p, s, s2));
}

CellValue poisson_dist(std::span<const CellValue> args) {
  double k_read, mean, cumulative;
  if (auto e = read_floored(args[0], k_read)) return *e;
  if (k_read < 0) return ParamMessage("POISSON.DIST: x must be >= 0, got ")("", k_read).error();
  const double k = as_double(count_of(k_read));
  if (auto e = read_arg(args[1], mean)) return *e;
  if (auto e = read_arg(args[2], cumulative, true)) return *e;
  if (mean < 0) return ParamMessage("POISSON.DIST: mean must be >= 0, got ")("", mean).error();
  if (mean == 0) return dist::invalid_parameters("POISSON.DIST");
  if (cumulative != 0) return finite_number_result(dist::gamma_q(k + 1, mean));
  return finite_number_result(dist::poisson_pmf(mean, k));
}

// HYPGEOM.DIST and HYPGEOMDIST: the names and texts of their messages.
struct HypergeometricNames {
  std::string_view name;
  std::string_view negative;
  std::string_view order;
};

constexpr HypergeometricNames kHypgeomDist{"HYPGEOM.DIST",
                                           "HYPGEOM.DIST: all parameters must be >= 0, got ",
                                           "HYPGEOM.DIST: requires sample_s <= number_sample <= "
                                           "number_pop, population_s <= number_pop, sample_s <= "
                                           "population_s, got "};
constexpr HypergeometricNames kHypgeomdist{"HYPGEOMDIST",
                                           "HYPGEOMDIST: all parameters must be >= 0, got ",
                                           "HYPGEOMDIST: requires sample_s <= number_sample <= "
                                           "number_pop, population_s <= number_pop, sample_s <= "
                                           "population_s, got "};

CellValue hypergeometric(std::span<const CellValue> args, const HypergeometricNames& names,
                         bool with_flag) {
  double read[4];
  for (std::size_t i = 0; i < 4; ++i)
    if (auto e = read_floored(args[i], read[i])) return *e;
  if (read[0] < 0 || read[1] < 0 || read[2] < 0 || read[3] < 0)
    return ParamMessage(names.negative)("sample_s=", read[0])(", number_sample=", read[1])(
               ", population_s=", read[2])(", number_pop=", read[3])
        .error();
  const std::uint64_t s = count_of(read[0]), n = count_of(read[1]), k = count_of(read[2]),
                      pop = count_of(read[3]);
  double cumulative = 0;
  if (with_flag)
    if (auto e = read_arg(args[4], cumulative, true)) return *e;
  if (pop < n || pop < k || n < s || k < s)
    return ParamMessage(names.order)
        .count("s=", s)
        .count(", n_sample=", n)
        .count(", k_pop=", k)
        .count(", n_pop=", pop)
        .error();
  const auto r = cumulative != 0 ? dist::hypergeometric_cdf(s, n, k, pop)
                                 : dist::hypergeometric_pmf(s, n, k, pop);
  if (!r) return dist::invalid_parameters(names.name);
  return finite_number_result(*r);
}

CellValue hypgeom_dist(std::span<const CellValue> args) {
  return hypergeometric(args, kHypgeomDist, true);
}
CellValue hypgeomdist(std::span<const CellValue> args) {
  return hypergeometric(args, kHypgeomdist, false);
}

struct NegativeBinomialNames {
  std::string_view negative;
  std::string_view requires_;
};

constexpr NegativeBinomialNames kNegbinomDist{
    "NEGBINOM.DIST: number_f and number_s must be >= 0, got ",
    "NEGBINOM.DIST: requires 0 <= probability_s <= 1 and number_s >= 1, got "};
constexpr NegativeBinomialNames kNegbinomdist{
    "NEGBINOMDIST: number_f and number_s must be >= 0, got ",
    "NEGBINOMDIST: requires 0 <= probability_s <= 1 and number_s >= 1, got "};

CellValue negative_binomial(std::span<const CellValue> args, const NegativeBinomialNames& names,
                            bool with_flag) {
  double f_read, r_read;
  if (auto e = read_floored(args[0], f_read)) return *e;
  if (auto e = read_floored(args[1], r_read)) return *e;
  if (f_read < 0 || r_read < 0)
    return ParamMessage(names.negative)("number_f=", f_read)(", number_s=", r_read).error();
  const std::uint64_t f = count_of(f_read), r = count_of(r_read);
  double p, cumulative = 0;
  if (auto e = read_arg(args[2], p)) return *e;
  if (with_flag)
    if (auto e = read_arg(args[3], cumulative, true)) return *e;
  if (p < 0 || p > 1 || r == 0)
    return ParamMessage(names.requires_)("p=", p).count(", number_s=", r).error();
  if (cumulative != 0) return finite_number_result(dist::ibeta(as_double(r), as_double(f) + 1, p));
  return finite_number_result(dist::negative_binomial_pmf(as_double(r), as_double(f), p));
}

CellValue negbinom_dist(std::span<const CellValue> args) {
  return negative_binomial(args, kNegbinomDist, true);
}
CellValue negbinomdist(std::span<const CellValue> args) {
  return negative_binomial(args, kNegbinomdist, false);
}

constexpr detail::BodyRow kBodies[] = {
    detail::over_values("BINOM.DIST", binom_dist),
    detail::over_values("BINOMDIST", binom_dist),
    detail::over_values("BINOM.INV", binom_inv),
    detail::over_values("CRITBINOM", binom_inv),
    detail::over_values("BINOM.DIST.RANGE", binom_dist_range),
    detail::over_values("POISSON.DIST", poisson_dist),
    detail::over_values("POISSON", poisson_dist),
    detail::over_values("HYPGEOM.DIST", hypgeom_dist),
    detail::over_values("HYPGEOMDIST", hypgeomdist),
    detail::over_values("NEGBINOM.DIST", negbinom_dist),
    detail::over_values("NEGBINOMDIST", negbinomdist),
};

}  // namespace

namespace detail {
std::span<const BodyRow> dist_discrete_bodies() {
  return kBodies;
}
}  // namespace detail

}  // namespace vek::functions

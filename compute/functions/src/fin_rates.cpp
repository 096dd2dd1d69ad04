// The rates of return IRR, XIRR and MIRR, and the rate search they share
// with RATE (rate_search.hpp).
#include "fin_rates.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "family_bodies.hpp"
#include "fin_args.hpp"
#include "vek/functions/flatten.hpp"
#include "vek/functions/math_routines.hpp"
#include "vek/functions/rate_search.hpp"

namespace vek::functions {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMaxDouble = std::numeric_limits<double>::max();
constexpr double kEpsilon = 2.220446049250313e-16;
constexpr double kScanSpacing = 1e-15;  // scan rates closer than this to the previous one are dropped

constexpr double kCommonGrid[] = {-0.999, -0.99, -0.98, -0.95, -0.9, -0.8, -0.7, -0.6, -0.5, -0.4,
                                  -0.3,   -0.2,  -0.1,  -0.05, 0,    0.05, 0.1,  0.15, 0.2,  0.25,
                                  0.3,    0.4,   0.5,   0.75,  1,    2,    5,    10,   100};

// Brent's method on [a, b], f(a)·f(b) < 0, in the formulation with the
// bisection flag; none when a value on the way is not finite.
std::optional<RateCandidate> brent(const RateFunction& f, double a, double fa, double b, double fb, double tolerance,
                                   RateSearchCounts& counts) {
  if (std::fabs(fa) < std::fabs(fb)) {
    std::swap(a, b);
    std::swap(fa, fb);
  }
  double c = a;
  double fc = fa;
  double d = 0;
  bool bisected = true;
  for (int iteration = 0; iteration < kBrentIterations; ++iteration) {
    const double tol = 2 * kEpsilon * std::fabs(b) + tolerance / 2;
    if (std::fabs(fb) <= tolerance || std::fabs((a - b) / 2) <= tol) return RateCandidate{b, std::fabs(fb)};
    double s;
    if (std::fabs(fa - fc) > kEpsilon && std::fabs(fb - fc) > kEpsilon) {
      s = a * fb * fc / ((fa - fb) * (fa - fc)) + b * fa * fc / ((fb - fa) * (fb - fc)) +
          c * fa * fb / ((fc - fa) * (fc - fb));
    } else {
      s = b - fb * (b - a) / (fb - fa);
    }
    const double quarter = (3 * a + b) / 4;
    const bool outside = !(s >= std::min(quarter, b) && s <= std::max(quarter, b));
    if (outside || (bisected && std::fabs(s - b) >= std::fabs(b - c) / 2) ||
        (!bisected && std::fabs(s - b) >= std::fabs(c - d) / 2) || (bisected && std::fabs(b - c) < tol) ||
        (!bisected && std::fabs(c - d) < tol)) {
      s = (a + b) / 2;
      bisected = true;
    } else {
      bisected = false;
    }
    const double fs = f.value(s);
    ++counts.evaluations;
    if (!std::isfinite(fs)) return std::nullopt;
    if (std::fabs(fs) <= tolerance) return RateCandidate{s, std::fabs(fs)};
    ++counts.brent_iterations;
    d = c;
    c = b;
    fc = fb;
    if (fa * fs < 0) {
      b = s;
      fb = fs;
    } else {
      a = s;
      fa = fs;
    }
    if (std::fabs(fa) < std::fabs(fb)) {
      std::swap(a, b);
      std::swap(fa, fb);
    }
  }
  return RateCandidate{b, std::fabs(fb)};
}

}  // namespace

std::span<const double> common_rate_grid() noexcept { return kCommonGrid; }

std::optional<RateCandidate> rate_newton(const RateFunction& f, double start, int limit, double lower, double upper,
                                         RateSearchCounts& counts) {
  ++counts.newton_runs;
  double x = start;
  for (int iteration = 0; iteration < limit; ++iteration) {
    if (!(1 + x > 0)) return std::nullopt;
    const auto [fx, slope] = f.value_with_slope(x);
    ++counts.evaluations;
    if (!std::isfinite(fx)) return std::nullopt;
    if (fx == 0) return RateCandidate{x, 0};
    if (!std::isfinite(slope) || std::fabs(slope) < kSlopeFloor) return std::nullopt;
    const double next = x - fx / slope;
    if (!std::isfinite(next) || next >= upper || next <= lower) return std::nullopt;
    ++counts.newton_iterations;
    if (std::fabs(next - x) < kNewtonStep) {
      double at_next = kNaN;
      if (1 + next > 0) {
        at_next = f.value(next);
        ++counts.evaluations;
      }
      return RateCandidate{next, std::isfinite(at_next) ? std::fabs(at_next) : std::fabs(fx)};
    }
    x = next;
  }
  return std::nullopt;
}

RateSearchResult find_rate(const RateFunction& f, const RateSearch& search) {
  RateSearchResult out;
  RateSearchCounts& counts = out.counts;
  std::optional<RateCandidate> best;
  const auto best_residual = [&] { return best ? best->residual : kMaxDouble; };
  const auto offer = [&](std::optional<RateCandidate> candidate) {
    if (candidate && candidate->residual < best_residual()) best = candidate;
  };
  const auto inside = [&](double r) { return search.lower < r && r < search.upper; };
  const auto newton = [&](double start, int limit) {
    return rate_newton(f, start, limit, search.lower, search.upper, counts);
  };
  const auto accept = [&] {
    out.converged = true;
    out.rate = best->rate;
    return out;
  };
  const auto polish = [&] {
    auto polished = newton(best->rate, kPolishIterations);
    if (polished && polished->residual < best->residual) best = polished;
  };

  // Newton's method from the guess, then from each starting rate.
  if (inside(search.guess)) offer(newton(search.guess, kNewtonIterations));
  if (best_residual() < search.tolerance) return accept();
  for (double start : search.starts) {
    if (!inside(start)) continue;
    offer(newton(start, kNewtonIterations));
    if (best_residual() < search.tolerance) return accept();
  }

  // The scan: every sign change between neighbouring rates is a bracket.
  std::vector<double> rates;
  rates.reserve(1 + search.starts.size() + std::size(kCommonGrid));
  rates.push_back(search.guess);
  rates.insert(rates.end(), search.starts.begin(), search.starts.end());
  rates.insert(rates.end(), std::begin(kCommonGrid), std::end(kCommonGrid));
  std::erase_if(rates, [&](double r) { return !inside(r); });
  std::sort(rates.begin(), rates.end());
  struct Sample {
    double rate;
    double value;
  };
  std::vector<Sample> samples;
  samples.reserve(rates.size());
  double previous = kNaN;
  for (double r : rates) {
    if (!std::isnan(previous) && std::fabs(r - previous) <= kScanSpacing) continue;
    previous = r;
    const double v = f.value(r);
    ++counts.evaluations;
    if (std::isfinite(v)) samples.push_back({r, v});
  }
  for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
    const auto [a, fa] = samples[i];
    const auto [b, fb] = samples[i + 1];
    if (!(fa * fb < 0)) continue;
    ++counts.brackets;
    std::optional<RateCandidate> candidate;
    if (std::fabs(fa) < search.tolerance) {
      candidate = RateCandidate{a, std::fabs(fa)};
    } else if (std::fabs(fb) < search.tolerance) {
      candidate = RateCandidate{b, std::fabs(fb)};
    } else {
      candidate = brent(f, a, fa, b, fb, search.tolerance, counts);
    }
    offer(candidate);
    if (best_residual() < search.tolerance) {
      polish();
      return accept();
    }
  }

  // The best candidate, polished.
  if (best && !std::isnan(best->rate)) polish();
  if (best_residual() < search.tolerance) return accept();
  return out;
}

namespace {

using namespace detail;

// IRR's present value of periodic flows: Σ cf_t / (1+r)^t with integer
// powers, added in order.
class PeriodicFlows final : public RateFunction {
 public:
  explicit PeriodicFlows(std::span<const double> flows) : flows_(flows), powers_(flows.size()) {}

  double value(double rate) const override {
    if (!(rate > -1)) return kNaN;
    fill_powers(1 + rate);
    double sum = 0;
    for (std::size_t t = 0; t < flows_.size(); ++t) sum += flows_[t] / powers_[t];
    return sum;
  }

  WithSlope value_with_slope(double rate) const override {
    if (!(rate > -1)) return {kNaN, kNaN};
    const double base = 1 + rate;
    fill_powers(base);
    double sum = 0;
    double slope = 0;
    for (std::size_t t = 0; t < flows_.size(); ++t) {
      sum += flows_[t] / powers_[t];
      if (t > 0) slope += -(static_cast<double>(t) * flows_[t]) / (powers_[t] * base);
    }
    return {sum, slope};
  }

 private:
  // powers_[t] = base^t as integer_power makes it: the running squares
  // multiply the result for each set bit, lowest first, so base^t is the
  // power of t without its highest bit times the square of that bit.
  void fill_powers(double base) const {
    if (powers_.empty()) return;
    powers_[0] = 1;
    double square = base;
    std::size_t bit = 1;
    for (std::size_t t = 1; t < powers_.size(); ++t) {
      if (t == 2 * bit) {
        square *= square;
        bit *= 2;
      }
      powers_[t] = powers_[t - bit] * square;
    }
  }

  std::span<const double> flows_;
  mutable std::vector<double> powers_;
};

// XIRR's present value of dated flows: Σ v_j / (1+r)^((d_j − d0)/365) with
// the general power function, compensated summation.
class DatedFlows final : public RateFunction {
 public:
  DatedFlows(std::span<const double> values, std::span<const double> dates) : values_(values) {
    exponents_.reserve(dates.size());
    for (double d : dates) exponents_.push_back((d - dates.front()) / 365);
  }

  double value(double rate) const override {
    if (!(1 + rate > 0)) return kNaN;
    KahanSum sum;
    for (std::size_t j = 0; j < values_.size(); ++j) {
      const double q = std::pow(1 + rate, exponents_[j]);
      if (q == 0 || !std::isfinite(q)) return kNaN;
      sum.add(values_[j] / q);
    }
    return sum.sum;
  }

  WithSlope value_with_slope(double rate) const override {
    if (!(1 + rate > 0)) return {kNaN, kNaN};
    const double base = 1 + rate;
    KahanSum sum;
    KahanSum slope;
    for (std::size_t j = 0; j < values_.size(); ++j) {
      const double q = std::pow(base, exponents_[j]);
      if (q == 0 || !std::isfinite(q)) return {kNaN, kNaN};
      sum.add(values_[j] / q);
      slope.add(-exponents_[j] * values_[j] / (q * base));
    }
    return {sum.sum, slope.sum};
  }

 private:
  std::span<const double> values_;
  std::vector<double> exponents_;
};

constexpr double kIrrStarts[] = {0, 0.5, -0.5, -0.9, 1};
constexpr double kXirrStarts[] = {0, 0.01, 0.05, 0.1, 0.15, 0.2, 0.25, 0.5, -0.1, -0.3,
                                  -0.5, -0.7, -0.9, -0.95, -0.99, 1, 2, 5, 10};

// A rate argument as coerce_to_number reads it; `fallback` when absent.
std::expected<double, CellErrorKind> rate_arg(std::span<const CellValue> args, std::size_t index, double fallback) {
  if (index >= args.size()) return fallback;
  if (args[index].is_number()) return args[index].as_number();
  return types::coerce_to_number(args[index]);
}

bool has_both_signs(std::span<const double> flows) {
  return std::any_of(flows.begin(), flows.end(), [](double x) { return x > 0; }) &&
         std::any_of(flows.begin(), flows.end(), [](double x) { return x < 0; });
}

double residual_tolerance(std::span<const double> flows) {
  double largest = 1;
  for (double x : flows) largest = std::max(largest, std::fabs(x));
  return 1e-10 * largest;
}

CellValue num_message(std::string_view message) { return CellValue::error(CellErrorKind::Num, message); }

CellValue irr_body(std::span<const CellValue> args) {
  auto flows = numbers_only_of_args(args.first(1));
  if (!flows) return CellValue::error(flows.error());
  if (flows->size() < 2) return num_message("IRR: need at least 2 cash flows");
  if (!has_both_signs(*flows)) return num_message("IRR: cash flows must have both positive and negative values");
  auto guess = rate_arg(args, 1, 0.1);
  if (!guess) return CellValue::error(guess.error());
  const PeriodicFlows npv(*flows);
  const RateSearchResult found = find_rate(npv, {*guess, -0.99, 1e6, kIrrStarts, residual_tolerance(*flows)});
  if (!found.converged)
    return num_message("IRR: failed to converge \u2014 check that cash flows have both positive and negative values");
  return finite_number_result(found.rate);
}

CellValue xirr_body(std::span<const CellValue> args) {
  auto flows = collect_dated_cash_flows(flatten_values(args.subspan(0, 1)), flatten_values(args.subspan(1, 1)));
  if (!flows) return CellValue::error(flows.error());
  if (flows->values.size() < 2) return num_message("XIRR: need at least 2 value/date pairs");
  if (!has_both_signs(flows->values))
    return num_message("XIRR: cash flows must have both positive and negative values");
  auto guess = rate_arg(args, 2, 0.1);
  if (!guess) return CellValue::error(guess.error());
  const DatedFlows xnpv(flows->values, flows->dates);
  const RateSearchResult found =
      find_rate(xnpv, {*guess, -0.9999999999, kMaxDouble, kXirrStarts, residual_tolerance(flows->values)});
  if (!found.converged)
    return num_message("XIRR: failed to converge \u2014 check that cash flows have both positive and negative values");
  return finite_number_result(found.rate);
}

CellValue mirr_body(std::span<const CellValue> args) {
  auto flows = numbers_only_of_args(args.first(1));
  if (!flows) return CellValue::error(flows.error());
  auto finance_rate = rate_arg(args, 1, 0);
  if (!finance_rate) return CellValue::error(finance_rate.error());
  auto reinvest_rate = rate_arg(args, 2, 0);
  if (!reinvest_rate) return CellValue::error(reinvest_rate.error());
  const std::size_t n = flows->size();
  if (n < 2) return num_message("MIRR: need at least 2 cash flows");
  if (!has_both_signs(*flows)) return num_message("MIRR: cash flows must have both positive and negative values");
  double pv = 0;
  double fv = 0;
  for (std::size_t t = 0; t < n; ++t) {
    const double cf = (*flows)[t];
    if (cf < 0) {
      pv += cf / integer_power(1 + *finance_rate, static_cast<std::int64_t>(t));
    } else {
      fv += cf * integer_power(1 + *reinvest_rate, static_cast<std::int64_t>(n - 1 - t));
    }
  }
  if (!(pv < 0)) return num_message("MIRR: present value of negative cash flows is non-negative");
  const double ratio = fv / -pv;
  if (!(ratio > 0)) return num_message("MIRR: fv/pv ratio is non-positive");
  return finite_number_result(std::pow(ratio, 1.0 / static_cast<double>(n - 1)) - 1);
}

// A date of a pair: its serial, none to skip the pair, or an error kind.
std::expected<std::optional<double>, CellErrorKind> pair_date(const CellValue& v) {
  switch (v.kind()) {
    case CellValue::Kind::Number:
      return v.as_number();
    case CellValue::Kind::Text:
      return types::parse_numeric_text(v.text());
    case CellValue::Kind::Error:
      return std::unexpected(v.error_kind());
    default:
      return std::nullopt;
  }
}

// A value of a pair (not an error): its cash flow, or none to skip the pair.
std::optional<double> pair_value(const CellValue& v) {
  switch (v.kind()) {
    case CellValue::Kind::Number:
      return v.as_number();
    case CellValue::Kind::Text:
      return types::parse_numeric_text(v.text());
    case CellValue::Kind::Null:
      return 0.0;
    default:
      return std::nullopt;
  }
}

constexpr BodyRow kBodies[] = {
    over_values("IRR", irr_body),
    over_values("MIRR", mirr_body),
    over_values("XIRR", xirr_body),
};

}  // namespace

namespace detail {

std::expected<DatedCashFlows, CellErrorKind> collect_dated_cash_flows(std::span<const CellValue> values,
                                                                      std::span<const CellValue> dates) {
  static const CellValue& empty = *new CellValue();
  DatedCashFlows out;
  const std::size_t n = std::max(values.size(), dates.size());
  out.values.reserve(n);
  out.dates.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const CellValue& value = i < values.size() ? values[i] : empty;
    if (value.is_error()) return std::unexpected(value.error_kind());
    auto date = pair_date(i < dates.size() ? dates[i] : empty);
    if (!date) return std::unexpected(date.error());
    if (!*date) continue;
    auto flow = pair_value(value);
    if (!flow) continue;
    out.values.push_back(*flow);
    out.dates.push_back(**date);
  }
  return out;
}

std::span<const BodyRow> fin_rates_bodies() { return kBodies; }

}  // namespace detail

}  // namespace vek::functions

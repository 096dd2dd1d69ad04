// The time value of money: PV, FV, PMT, NPER, RATE, IPMT, PPMT, CUMIPMT,
// CUMPRINC, ISPMT, RRI and PDURATION. For rate r, n periods, payment pmt,
// present value pv, future value fv and payments at the end (k = 1) or the
// start (k = 1 + r) of each period they solve
//   pv·(1+r)^n + pmt·k·((1+r)^n − 1)/r + fv = 0   (r ≠ 0)
//   pv + pmt·n + fv = 0                           (r = 0)
// with money paid out negative and money received positive.
#include <algorithm>
#include <cmath>
#include <limits>

#include "family_bodies.hpp"
#include "fin_args.hpp"
#include "vek/functions/rate_search.hpp"
#include "vek/types/number_conversion.hpp"

namespace vek::functions {

namespace {

using namespace detail;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// PV, FV and PMT: rate, nper, a third amount, the fourth amount (default 0)
// and the type (default 0).
struct AnnuityArgs {
  double rate;
  double nper;
  double third;
  double fourth;
  bool at_start;
};

std::expected<AnnuityArgs, CellValue> annuity_args(std::string_view name, std::span<const CellValue> args) {
  double a[5];
  if (auto read = read_fin_numbers(args, 3, {0, 0}, a); !read) return std::unexpected(kind_error(read.error()));
  auto at_start = payment_at_start(name, a[4]);
  if (!at_start) return std::unexpected(at_start.error());
  return AnnuityArgs{a[0], a[1], a[2], a[3], *at_start};
}

double timing(bool at_start, double r) { return at_start ? 1 + r : 1; }

CellValue pv_body(std::span<const CellValue> args) {
  auto a = annuity_args("PV", args);
  if (!a) return a.error();
  const auto [r, nper, pmt, fv, at_start] = *a;
  if (r == 0) return finite_number_result(-(fv + pmt * nper));
  const double pn = std::pow(1 + r, nper);
  const double k = timing(at_start, r);
  return finite_number_result(-(fv / pn + pmt * k * ((pn - 1) / r) / pn));
}

CellValue fv_body(std::span<const CellValue> args) {
  auto a = annuity_args("FV", args);
  if (!a) return a.error();
  const auto [r, nper, pmt, pv, at_start] = *a;
  if (r == 0) return finite_number_result(-(pv + pmt * nper));
  const double pn = std::pow(1 + r, nper);
  const double k = timing(at_start, r);
  return finite_number_result(-(pmt * ((pn - 1) / r) * k + pv * pn));
}

// The payment of a loan of pv that leaves fv after n periods at rate r ≠ 0.
double payment(double r, double nper, double pv, double fv, bool at_start) {
  const double pn = std::pow(1 + r, nper);
  return -(fv + pv * pn) / (((pn - 1) / r) * timing(at_start, r));
}

CellValue pmt_body(std::span<const CellValue> args) {
  auto a = annuity_args("PMT", args);
  if (!a) return a.error();
  const auto [r, nper, pv, fv, at_start] = *a;
  if (r == 0) return finite_number_result(-(pv + fv) / nper);
  return finite_number_result(payment(r, nper, pv, fv, at_start));
}

CellValue nper_body(std::span<const CellValue> args) {
  auto a = annuity_args("NPER", args);
  if (!a) return a.error();
  const auto [r, pmt, pv, fv, at_start] = *a;
  if (r == 0) {
    if (pmt == 0) return error_with(CellErrorKind::Div0, "NPER: pmt must not be 0 when rate is 0");
    return finite_number_result(-(pv + fv) / pmt);
  }
  const double k = timing(at_start, r);
  const double d = pv * r + pmt * k;
  if (d == 0) return fin_error("NPER", "denominator is zero \u2014 no solution exists");
  const double x = (pmt * k - fv * r) / d;
  if (x <= 0) return fin_error("NPER", "no solution \u2014 logarithm argument is non-positive");
  const double n = std::log(x) / std::log(1 + r);
  if (!std::isfinite(n)) return fin_error("NPER", "result is not finite");
  return number(n);
}

// IPMT and PPMT: rate, per, nper, pv, fv (default 0), type (default 0),
// checked in that order.
struct PeriodArgs {
  double rate;
  double per;
  double nper;
  double pv;
  double fv;
  bool at_start;
};

std::expected<PeriodArgs, CellValue> period_args(std::string_view name, std::span<const CellValue> args) {
  double a[6];
  if (auto read = read_fin_numbers(args, 4, {0, 0}, a); !read) return std::unexpected(kind_error(read.error()));
  const double per = a[1];
  const double nper = a[2];
  if (per < 1 || per > nper)
    return std::unexpected(fin_error(name, "per must be in 1..{}, got {}", shown(nper), shown(per)));
  if (nper <= 0) return std::unexpected(fin_error(name, "nper must be > 0, got {}", shown(nper)));
  auto at_start = payment_at_start(name, a[5]);
  if (!at_start) return std::unexpected(at_start.error());
  return PeriodArgs{a[0], per, nper, a[3], a[4], *at_start};
}

CellValue ipmt_body(std::span<const CellValue> args) {
  auto a = period_args("IPMT", args);
  if (!a) return a.error();
  const auto [r, per, nper, pv, fv, at_start] = *a;
  if (r == 0) return number(0);
  if (at_start && per - 1 == 0) return number(0);
  const double k = timing(at_start, r);
  const double pmt = payment(r, nper, pv, fv, at_start);
  const double q = std::pow(1 + r, at_start ? per - 2 : per - 1);
  return finite_number_result(-(pv * q + pmt * k * (q - 1) / r) * r);
}

CellValue ppmt_body(std::span<const CellValue> args) {
  auto a = period_args("PPMT", args);
  if (!a) return a.error();
  const auto [r, per, nper, pv, fv, at_start] = *a;
  const double pmt = r == 0 ? -(pv + fv) / nper : payment(r, nper, pv, fv, at_start);
  const CellValue interest = ipmt_body(args);
  if (!interest.is_number()) return interest;
  return finite_number_result(pmt - interest.as_number());
}

// RATE's value function F(r) of the annuity relation and its derivative.
class AnnuityRelation final : public RateFunction {
 public:
  AnnuityRelation(double nper, double pmt, double pv, double fv, bool at_start)
      : n_(nper), pmt_(pmt), pv_(pv), fv_(fv), at_start_(at_start) {}

  double value(double r) const override {
    const double k = timing(at_start_, r);
    if (r < -0.99) {
      if (1 + r <= 0) return kNaN;
      const double u = std::exp(n_ * std::log(1 + r));
      return pv_ * u + (u - 1) * k * pmt_ / r + fv_;
    }
    if (std::fabs(r) < 1e-14) return pv_ + pmt_ * n_ + fv_;
    const double u = std::pow(1 + r, n_);
    return pv_ * u + pmt_ * k * (u - 1) / r + fv_;
  }

  WithSlope value_with_slope(double r) const override { return {value(r), slope(r)}; }

 private:
  double slope(double r) const {
    if (std::fabs(r) < 1e-14) return n_ * pv_ + pmt_ * n_ * (n_ - 1) / 2;
    double a = 0;
    double b = 0;
    if (r < -0.99) {
      if (1 + r <= 0) return kNaN;
      a = std::exp(n_ * std::log(1 + r));
      b = n_ * a / (1 + r);
    } else {
      a = std::pow(1 + r, n_);
      b = n_ * std::pow(1 + r, n_ - 1);
    }
    const double c1 = at_start_ ? 1 : 0;
    const double c2 = at_start_ ? 1 + r : 1;
    return pv_ * b + pmt_ * (c1 * (a - 1) / r + c2 * (r * b - (a - 1)) / (r * r));
  }

  double n_;
  double pmt_;
  double pv_;
  double fv_;
  bool at_start_;
};

constexpr double kRateStarts[] = {0,     0.5,    0.1,     -0.5,     -0.9,   1,      -0.99, -0.999,
                                  -0.9999, -0.99999, -0.999999, -0.997, -0.998, -0.9975, -0.9979};

CellValue rate_body(std::span<const CellValue> args) {
  double a[6];
  if (auto read = read_fin_numbers(args, 3, {0, 0, 0.1}, a); !read) return kind_error(read.error());
  const auto [nper, pmt, pv, fv, type, guess] = a;
  auto at_start = payment_at_start("RATE", type);
  if (!at_start) return at_start.error();
  if (nper <= 0) return fin_error("RATE", "nper must be > 0, got {}", shown(nper));
  if (pv != 0 && pmt == 0 && fv == 0) return fin_error("RATE", "no solution \u2014 pmt=0 and fv=0 with non-zero pv");
  const double scale = std::max({1.0, std::fabs(pv), std::fabs(nper * pmt), std::fabs(fv)});
  const AnnuityRelation relation(nper, pmt, pv, fv, *at_start);
  const RateSearchResult found =
      find_rate(relation, {guess, -0.9999999999, std::numeric_limits<double>::max(), kRateStarts, 1e-10 * scale});
  if (!found.converged) return fin_error("RATE", "failed to converge \u2014 check inputs");
  return finite_number_result(found.rate);
}

template <bool Interest>
CellValue cumulative_body(std::span<const CellValue> args) {
  constexpr std::string_view name = Interest ? "CUMIPMT" : "CUMPRINC";
  double a[6];
  if (auto read = read_fin_numbers(args, 6, {}, a); !read) return kind_error(read.error());
  const auto [r, nper, pv, start, end, type] = a;
  if (r <= 0 || nper <= 0 || pv <= 0)
    return fin_error(name, "rate, nper, pv must be > 0 (rate={}, nper={}, pv={})", shown(r), shown(nper), shown(pv));
  if (end > nper || start < 1 || start > end)
    return fin_error(name, "invalid period range (start={}, end={}, nper={})", shown(start), shown(end), shown(nper));
  auto at_start = payment_at_start(name, type);
  if (!at_start) return at_start.error();
  const std::int64_t s = types::trunc_to_i64(start);
  const std::int64_t e = types::trunc_to_i64(end);
  const double pn = std::pow(1 + r, nper);
  const double pmt = (pv * pn) / (timing(*at_start, r) * ((pn - 1) / r));
  double total = 0;
  if (e <= kWalkedPeriods) {
    double balance = pv;
    for (std::int64_t p = 1; p <= e; ++p) {
      const double interest = *at_start && p == 1 ? 0 : r * balance;
      if (p >= s) total += Interest ? interest : interest - pmt;
      balance += interest - pmt;
    }
  } else {
    // The balance after p periods; each period's principal is the change of
    // the balance, its interest that change plus the payment.
    const auto balance = [&](std::int64_t p) {
      if (p == 0) return pv;
      const double periods = static_cast<double>(*at_start ? p - 1 : p);
      const double u = std::pow(1 + r, periods);
      return (*at_start ? pv - pmt : pv) * u - pmt * (u - 1) / r;
    };
    total = balance(e) - balance(s - 1);
    if (Interest) total += pmt * static_cast<double>(e - s + 1);
  }
  return finite_number_result(Interest ? -total : total);
}

CellValue ispmt_body(std::span<const CellValue> args) {
  double a[4];
  if (auto read = read_fin_numbers(args, 4, {}, a); !read) return kind_error(read.error());
  const auto [rate, per, nper, pv] = a;
  if (nper == 0) return fin_error("ISPMT", "nper must not be 0");
  return finite_number_result((per / nper - 1) * (rate * pv));
}

CellValue rri_body(std::span<const CellValue> args) {
  double a[3];
  if (auto read = read_fin_numbers(args, 3, {}, a); !read) return kind_error(read.error());
  const auto [nper, pv, fv] = a;
  if (nper <= 0) return fin_error("RRI", "nper must be > 0, got {}", shown(nper));
  if (pv <= 0) return fin_error("RRI", "pv must be > 0, got {}", shown(pv));
  if (fv <= 0) return fin_error("RRI", "fv must be > 0, got {}", shown(fv));
  return finite_number_result(std::pow(fv / pv, 1 / nper) - 1);
}

CellValue pduration_body(std::span<const CellValue> args) {
  double a[3];
  if (auto read = read_fin_numbers(args, 3, {}, a); !read) return kind_error(read.error());
  const auto [rate, pv, fv] = a;
  if (rate <= 0) return fin_error("PDURATION", "rate must be > 0, got {}", shown(rate));
  if (pv <= 0) return fin_error("PDURATION", "pv must be > 0, got {}", shown(pv));
  if (fv <= 0) return fin_error("PDURATION", "fv must be > 0, got {}", shown(fv));
  const double n = (std::log(fv) - std::log(pv)) / std::log(1 + rate);
  if (!std::isfinite(n)) return fin_error("PDURATION", "result is not finite");
  return number(n);
}

constexpr BodyRow kBodies[] = {
    over_values("CUMIPMT", cumulative_body<true>),
    over_values("CUMPRINC", cumulative_body<false>),
    over_values("FV", fv_body),
    over_values("IPMT", ipmt_body),
    over_values("ISPMT", ispmt_body),
    over_values("NPER", nper_body),
    over_values("PDURATION", pduration_body),
    over_values("PMT", pmt_body),
    over_values("PPMT", ppmt_body),
    over_values("PV", pv_body),
    over_values("RATE", rate_body),
    over_values("RRI", rri_body),
};

}  // namespace

namespace detail {
std::span<const BodyRow> fin_time_value_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions

// Depreciation: DB, DDB, SLN, SYD, VDB, and the French accounting methods
// AMORLINC (linear) and AMORDEGRC (degressive), both with a prorated first
// period.
#include <algorithm>
#include <cmath>

#include "family_bodies.hpp"
#include "fin_args.hpp"
#include "vek/types/date_serial.hpp"
#include "vek/types/number_conversion.hpp"

namespace vek::functions {

namespace {

using namespace detail;

// min(a, b), or `fallback` when the comparison gives no number.
double min_or(double a, double b, double fallback) {
  if (std::isnan(a) || std::isnan(b)) return fallback;
  return std::min(a, b);
}

// The integer periods of a period argument, saturated to 32 bits.
std::int32_t floor_to_i32(double x) { return types::trunc_to_i32(std::floor(x)); }

CellValue cost_salvage_error(std::string_view name, double cost, double salvage) {
  return fin_error(name, "cost and salvage must be >= 0 (cost={}, salvage={})", shown(cost), shown(salvage));
}

CellValue db_body(std::span<const CellValue> args) {
  double a[5];
  if (auto read = read_fin_numbers(args, 4, {12}, a); !read) return kind_error(read.error());
  const auto [cost, salvage, life, period, month] = a;
  if (cost < 0 || salvage < 0) return cost_salvage_error("DB", cost, salvage);
  if (life == 0) return error_with(CellErrorKind::Div0, "DB: life must not be 0");
  if (period > life + 1 || life < 0 || period < 1)
    return fin_error("DB", "invalid life/period (life={}, period={})", shown(life), shown(period));
  if (!(month >= 1 && month <= 12)) return fin_error("DB", "month must be 1..12, got {}", shown(month));
  const double rate =
      salvage == 0 ? 1 : types::round_half_away((1 - std::pow(salvage / cost, 1 / life)) * 1000) / 1000;
  const std::int32_t last = types::trunc_to_i32(period);
  if (last <= 0) return fin_error("DB", "period out of range for given life");
  const double m = types::round_half_away(month);
  const std::int64_t partial_year = std::int64_t{types::trunc_to_i32(life)} + 1;
  const auto depreciation = [&](std::int64_t p, double total) {
    if (p == 1) return cost * rate * m / 12;
    const double d = (cost - total) * rate;
    return p == partial_year ? d * (12 - m) / 12 : d;
  };
  double total = 0;
  for (std::int32_t p = 1;; ++p) {
    const double d = depreciation(p, total);
    if (p == last) return finite_number_result(d);
    const double next = total + d;
    // Once the total stops moving every later period repeats this one's rule.
    if (p > 1 && p != partial_year && next == total) return finite_number_result(depreciation(last, total));
    total = next;
  }
}

// (1 − rate)^periods, also for rates too small to change 1 − rate.
double decay(double rate, double periods) {
  return rate < 1 ? std::exp(periods * std::log1p(-rate)) : std::pow(1 - rate, periods);
}

// The book value `periods` periods of the declining balance at `rate` after
// `book`, never below the salvage value: the closed form of the walk.
double declining_book(double book, double salvage, double rate, double periods) {
  if (periods == 0 || !(book > salvage)) return book;
  if (rate >= 1) return salvage;
  return std::max(book * decay(rate, periods), salvage);
}

CellValue ddb_body(std::span<const CellValue> args) {
  double a[5];
  if (auto read = read_fin_numbers(args, 4, {2}, a); !read) return kind_error(read.error());
  const auto [cost, salvage, life, period, factor] = a;
  if (cost < 0 || salvage < 0) return cost_salvage_error("DDB", cost, salvage);
  if (life == 0) return error_with(CellErrorKind::Div0, "DDB: life must not be 0");
  if (period > life || life < 0 || period < 1)
    return fin_error("DDB", "invalid life/period (life={}, period={})", shown(life), shown(period));
  if (factor <= 0) return fin_error("DDB", "factor must be > 0, got {}", shown(factor));
  const std::int32_t last = types::trunc_to_i32(period);
  if (last <= 0) return fin_error("DDB", "period out of range for given life");
  const double rate = factor / life;
  double book = cost;
  for (std::int32_t p = 1;; ++p) {
    if (p > kWalkedPeriods) book = declining_book(book, salvage, rate, last - p);
    const double d = std::max(min_or(rate * book, book - salvage, rate * book), 0.0);
    // The last period, or a book value that no longer moves (every later
    // period then depreciates the same).
    if (p == last || p > kWalkedPeriods || book - d == book) return finite_number_result(d);
    book -= d;
  }
}

CellValue sln_body(std::span<const CellValue> args) {
  double a[3];
  if (auto read = read_fin_numbers(args, 3, {}, a); !read) return kind_error(read.error());
  const auto [cost, salvage, life] = a;
  if (life == 0) return error_with(CellErrorKind::Div0, "SLN: life must not be 0");
  if (life < 0) return fin_error("SLN", "life must be > 0, got {}", shown(life));
  return finite_number_result((cost - salvage) / life);
}

CellValue syd_body(std::span<const CellValue> args) {
  double a[4];
  if (auto read = read_fin_numbers(args, 4, {}, a); !read) return kind_error(read.error());
  const auto [cost, salvage, life, per] = a;
  if (life <= 0) return fin_error("SYD", "life must be > 0, got {}", shown(life));
  if (per < 1 || per > life) return fin_error("SYD", "per must be in 1..{}, got {}", shown(life), shown(per));
  return finite_number_result((cost - salvage) * (life - per + 1) / (life * (life + 1) * 0.5));
}

// VDB's no_switch: an error ends VDB, a boolean is itself, a number is true
// when not 0, anything else false.
std::expected<bool, CellErrorKind> no_switch_arg(std::span<const CellValue> args) {
  if (args.size() < 7) return false;
  const CellValue& v = args[6];
  if (v.is_error()) return std::unexpected(v.error_kind());
  if (v.is_boolean()) return v.as_boolean();
  if (v.is_number()) return v.as_number() != 0;
  return false;
}

// VDB's book value after the walked periods, in closed form: it declines by
// the rate, cost·(1 − rate)^j, until the declining step would pass the
// salvage value (the book value then falls to it) or, with the switch, until
// the straight-line amount (b − salvage)/(life − j) reaches the declining
// one; from there it falls by that amount each period down to the salvage
// value.
struct BookTail {
  std::int64_t from;  // the period of `book`
  double book;        // above the salvage value
  double salvage;
  double life;
  double rate;
  bool no_switch;
  std::int64_t end;

  double declining(std::int64_t j) const { return book * decay(rate, static_cast<double>(j - from)); }
  bool floor_reached(double b) const { return !(b - rate * b >= salvage); }
  bool straight_line(double b, std::int64_t j) const {
    return !no_switch && !(b - salvage < rate * b * (life - static_cast<double>(j)));
  }

  // The first period from which the book value no longer declines by the
  // rate (`end` when it declines throughout).
  std::int64_t turn() const {
    std::int64_t lo = from;
    std::int64_t hi = end;
    while (lo < hi) {
      const std::int64_t mid = lo + (hi - lo) / 2;
      const double b = declining(mid);
      if (floor_reached(b) || straight_line(b, mid)) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    return lo;
  }

  double book_at(std::int64_t j) const {
    const std::int64_t t = turn();
    if (j <= t) return declining(j);
    const double b = declining(t);
    if (floor_reached(b)) return salvage;
    const double step = (b - salvage) / (life - static_cast<double>(t));
    return std::max(b - static_cast<double>(j - t) * step, salvage);
  }
};

CellValue vdb_body(std::span<const CellValue> args) {
  double a[6];
  if (auto read = read_fin_numbers(args, 5, {2}, a); !read) return kind_error(read.error());
  auto no_switch = no_switch_arg(args);
  if (!no_switch) return kind_error(no_switch.error());
  const auto [cost, salvage, life, start, end, factor] = a;
  if (cost < 0 || salvage < 0) return cost_salvage_error("VDB", cost, salvage);
  if (life <= 0) return fin_error("VDB", "life must be > 0, got {}", shown(life));
  if (end > life || start < 0 || start > end)
    return fin_error("VDB", "invalid period range (start={}, end={}, life={})", shown(start), shown(end), shown(life));
  if (factor <= 0) return fin_error("VDB", "factor must be > 0, got {}", shown(factor));
  const std::int64_t s = types::trunc_to_i64(std::floor(start));
  const std::int64_t e = types::trunc_to_i64(std::floor(end));
  const double rate = factor / life;
  double book = cost;
  const auto depreciation = [&](std::int64_t j) {
    if (salvage >= book) return 0.0;
    if (*no_switch) return std::max(min_or(rate * book, book - salvage, rate * book), 0.0);
    const double remaining = life - static_cast<double>(j);
    const double straight = remaining > 0 ? (book - salvage) / remaining : 0;
    const double x = std::isnan(rate * book) || std::isnan(straight) ? rate * book : std::max(rate * book, straight);
    return std::max(min_or(x, book - salvage, x), 0.0);
  };
  double sum = 0;
  std::int64_t j = 0;
  for (; j < e && j < kWalkedPeriods; ++j) {
    // Once the book value has reached the salvage value nothing more is
    // depreciated.
    if (salvage >= book) break;
    const double d = depreciation(j);
    if (j >= s) sum += d;
    book -= d;
  }
  if (j == kWalkedPeriods && j < e && book > salvage) {
    const BookTail tail{j, book, salvage, life, rate, *no_switch, e};
    sum += tail.book_at(std::max(s, j)) - tail.book_at(e);
  }
  return finite_number_result(sum);
}

// AMORLINC and AMORDEGRC: cost, date_purchased, first_period, salvage,
// period, rate, basis (default 0, truncated), checked in that order.
struct FrenchArgs {
  double cost;
  double purchased;
  double first_period;
  double salvage;
  double period;
  double rate;
  std::int32_t basis;
};

std::expected<FrenchArgs, CellValue> french_args(std::string_view name, std::span<const CellValue> args) {
  double a[7];
  if (auto read = read_fin_numbers(args, 6, {0}, a); !read) return std::unexpected(kind_error(read.error()));
  const auto [cost, purchased, first_period, salvage, period, rate, basis_arg] = a;
  const std::int32_t basis = types::trunc_to_i32(basis_arg);
  if (salvage > cost || cost < 0 || salvage < 0)
    return std::unexpected(
        fin_error(name, "invalid cost/salvage (cost={}, salvage={})", shown(cost), shown(salvage)));
  if (rate <= 0) return std::unexpected(fin_error(name, "rate must be > 0, got {}", shown(rate)));
  if (period < 0) return std::unexpected(fin_error(name, "period must be >= 0, got {}", shown(period)));
  if (basis < 0 || basis > 4) return std::unexpected(fin_error(name, "basis must be 0..4, got {}", basis));
  return FrenchArgs{cost, purchased, first_period, salvage, period, rate, basis};
}

// The year fraction of the first period, from the purchase to its end.
double first_period_fraction(const FrenchArgs& a) {
  return types::year_fraction(static_cast<types::DayCountBasis>(a.basis), a.purchased, a.first_period);
}

CellValue amorlinc_body(std::span<const CellValue> args) {
  auto a = french_args("AMORLINC", args);
  if (!a) return a.error();
  const double full = a->rate * a->cost;
  const double first = first_period_fraction(*a) * full;
  const std::int32_t p = floor_to_i32(a->period);
  const double depreciable = a->cost - a->salvage;
  if (p == 0) return finite_number_result(min_or(first, depreciable, first));
  double accumulated = first;
  for (std::int32_t i = 1; i < p; ++i) {
    // Once nothing remains (or nothing more accumulates) the answer is fixed.
    if (depreciable - accumulated <= 0) return number(0);
    if (i > kWalkedPeriods) {
      accumulated += static_cast<double>(p - i) * full;
      break;
    }
    const double next = accumulated + full;
    if (next == accumulated) break;
    accumulated = next;
  }
  const double remaining = depreciable - accumulated;
  if (remaining <= 0) return number(0);
  return finite_number_result(min_or(full, remaining, full));
}

// The degressive coefficient of an asset's life in years.
double degressive_coefficient(double life) {
  if (life < 3) return 1;
  if (life < 5) return 1.5;
  if (life < 7) return 2;
  return 2.5;
}

CellValue amordegrc_body(std::span<const CellValue> args) {
  auto a = french_args("AMORDEGRC", args);
  if (!a) return a.error();
  const double rate = a->rate * degressive_coefficient(1 / a->rate);
  const std::int32_t p = floor_to_i32(a->period);
  const double first = a->cost * rate * first_period_fraction(*a);
  if (p == 0) return finite_number_result(min_or(first, a->cost - a->salvage, first));
  double book = a->cost - first;
  for (std::int32_t i = 1; i < p; ++i) {
    const double next = i > kWalkedPeriods ? book * decay(rate, static_cast<double>(p - i)) : book - rate * book;
    if (next <= a->salvage) {
      book = a->salvage;
      break;
    }
    if (next == book) break;  // a book value that no longer moves
    book = next;
    if (i > kWalkedPeriods) break;
  }
  if (book <= a->salvage) return number(0);
  return finite_number_result(min_or(rate * book, book - a->salvage, rate * book));
}

constexpr BodyRow kBodies[] = {
    over_values("AMORDEGRC", amordegrc_body),
    over_values("AMORLINC", amorlinc_body),
    over_values("DB", db_body),
    over_values("DDB", ddb_body),
    over_values("SLN", sln_body),
    over_values("SYD", syd_body),
    over_values("VDB", vdb_body),
};

}  // namespace

namespace detail {
std::span<const BodyRow> fin_depreciation_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions

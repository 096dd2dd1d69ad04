// Short-term securities: the discount family DISC, INTRATE, RECEIVED,
// PRICEDISC and YIELDDISC, the interest-at-maturity pair PRICEMAT and
// YIELDMAT over the year fraction of a day-count basis, and the Treasury-bill
// functions TBILLEQ, TBILLPRICE and TBILLYIELD over calendar days.
#include <fmt/format.h>

#include <array>
#include <cmath>
#include <string_view>

#include "family_bodies.hpp"
#include "fin_args.hpp"
#include "fin_coupons.hpp"
#include "scalar_args.hpp"
#include "vek/functions/stat_values.hpp"
#include "vek/types/date_serial.hpp"
#include "vek/types/number_conversion.hpp"

namespace vek::functions {

namespace {

using namespace detail;
using Args = std::span<const CellValue>;

double year_fraction_of(std::int32_t basis, double start, double end) {
  return types::year_fraction(static_cast<types::DayCountBasis>(basis), start, end);
}

// ---------------------------------------------------------------------------
// The discount family: settlement, maturity, two amounts, [basis]

enum class Discount { Disc, Intrate, Received, Pricedisc, Yielddisc };

struct DiscountSpec {
  std::string_view name;
  std::string_view first;   // the label of the first amount in the positivity message
  std::string_view second;  // and of the second
};

constexpr DiscountSpec kDiscountSpecs[] = {
    {"DISC", "pr", "redemption"},           {"INTRATE", "investment", "redemption"},
    {"RECEIVED", "investment", "discount"}, {"PRICEDISC", "discount", "redemption"},
    {"YIELDDISC", "pr", "redemption"},
};

template <Discount K>
CellValue discount_body(Args args) {
  constexpr DiscountSpec spec = kDiscountSpecs[static_cast<int>(K)];
  std::array<double, 5> x{};
  if (auto read = read_fin_numbers(args, 4, {0}, x.data()); !read)
    return CellValue::error(read.error());
  const auto [settlement, maturity, a, b, basis_number] = x;
  if (settlement >= maturity) return fin_error(spec.name, "settlement must be before maturity");
  if (a <= 0 || b <= 0)
    return fin_error(spec.name, "{} and {} must be > 0 ({}={}, {}={})", spec.first, spec.second,
                     spec.first, shown(a), spec.second, shown(b));
  const std::int32_t basis = types::trunc_to_i32(basis_number);
  if (!valid_basis(basis)) return fin_error(spec.name, "basis must be 0..4, got {}", basis);
  const double yf = year_fraction_of(basis, settlement, maturity);
  const auto zero_year = [&] { return fin_error(spec.name, "year fraction is zero"); };
  switch (K) {
    case Discount::Disc:  // a = pr, b = redemption
      if (yf == 0) return zero_year();
      return finite_number_result((b - a) / b / yf);
    case Discount::Intrate:  // a = investment, b = redemption
      if (yf == 0) return zero_year();
      return finite_number_result((b - a) / a / yf);
    case Discount::Received: {  // a = investment, b = discount
      const double d = 1 - b * yf;
      if (d <= 0) return fin_error("RECEIVED", "denominator (1 - discount * year_frac) is <= 0");
      return finite_number_result(a / d);
    }
    case Discount::Pricedisc:  // a = discount, b = redemption
      return finite_number_result(b - a * b * yf);
    case Discount::Yielddisc:  // a = pr, b = redemption
      if (yf == 0) return zero_year();
      return finite_number_result((b - a) / a / yf);
  }
  return CellValue::error(CellErrorKind::Num);
}

// ---------------------------------------------------------------------------
// Interest at maturity: settlement, maturity, issue, rate, yld or pr, [basis]

template <bool Yield>
CellValue at_maturity_body(Args args) {
  constexpr std::string_view name = Yield ? "YIELDMAT" : "PRICEMAT";
  std::array<double, 6> x{};
  if (auto read = read_fin_numbers(args, 5, {0}, x.data()); !read)
    return CellValue::error(read.error());
  const auto [settlement, maturity, issue, rate, v, basis_number] = x;
  if (settlement >= maturity) return fin_error(name, "settlement must be before maturity");
  if (issue >= settlement) return fin_error(name, "issue must be before settlement");
  if constexpr (Yield) {
    if (rate < 0 || v <= 0)
      return fin_error(name, "rate must be >= 0 and pr must be > 0 (rate={}, pr={})", shown(rate),
                       shown(v));
  } else {
    if (rate < 0 || v < 0)
      return fin_error(name, "rate and yield must be >= 0 (rate={}, yield={})", shown(rate),
                       shown(v));
  }
  const std::int32_t basis = types::trunc_to_i32(basis_number);
  if (!valid_basis(basis)) return fin_error(name, "basis must be 0..4, got {}", basis);
  const double issue_to_maturity = year_fraction_of(basis, issue, maturity);
  const double settlement_to_maturity = year_fraction_of(basis, settlement, maturity);
  const double issue_to_settlement = year_fraction_of(basis, issue, settlement);
  if constexpr (Yield) {
    if (settlement_to_maturity <= 0) return fin_error(name, "denominator or year fraction is <= 0");
    const double d = issue_to_settlement * rate + v / 100;
    if (d <= 0) return fin_error(name, "denominator or year fraction is <= 0");
    return finite_number_result(((1 + rate * issue_to_maturity) / d - 1) / settlement_to_maturity);
  } else {
    const double d = 1 + v * settlement_to_maturity;
    if (d <= 0) return fin_error(name, "denominator (1 + yield * year_frac) is <= 0");
    return finite_number_result((1 + issue_to_maturity * rate) * 100 / d -
                                rate * 100 * issue_to_settlement);
  }
}

// ---------------------------------------------------------------------------
// Treasury bills: settlement, maturity and the discount rate or the price

enum class Bill { Eq, Price, Yield };

template <Bill K>
CellValue tbill_body(Args args) {
  constexpr std::string_view name =
      K == Bill::Eq ? "TBILLEQ" : (K == Bill::Price ? "TBILLPRICE" : "TBILLYIELD");
  std::array<double, 3> x{};
  if (auto read = read_fin_numbers(args, 3, {}, x.data()); !read)
    return CellValue::error(read.error());
  const auto [settlement, maturity, v] = x;
  if (settlement >= maturity) return fin_error(name, "settlement must be before maturity");
  if (v <= 0) {
    return fin_error(name, "{} must be > 0, got {}", K == Bill::Yield ? "price" : "discount",
                     shown(v));
  }
  const double days =
      static_cast<double>(types::serial_day_count(maturity) - types::serial_day_count(settlement));
  if (days > 360) return fin_error(name, "days to maturity must be <= 360, got {}", shown(days));
  switch (K) {
    case Bill::Price:
      return finite_number_result((days * v / -360 + 1) * 100);
    case Bill::Eq: {
      const double price = (v * days / -360 + 1) * 100;
      return finite_number_result(365 / days * ((100 - price) / price));
    }
    case Bill::Yield:
      return finite_number_result(360 / days * ((100 - v) / v));
  }
  return CellValue::error(CellErrorKind::Num);
}

constexpr BodyRow kBodies[] = {
    over_values("DISC", discount_body<Discount::Disc>),
    over_values("INTRATE", discount_body<Discount::Intrate>),
    over_values("RECEIVED", discount_body<Discount::Received>),
    over_values("PRICEDISC", discount_body<Discount::Pricedisc>),
    over_values("YIELDDISC", discount_body<Discount::Yielddisc>),
    over_values("PRICEMAT", at_maturity_body<false>),
    over_values("YIELDMAT", at_maturity_body<true>),
    over_values("TBILLEQ", tbill_body<Bill::Eq>),
    over_values("TBILLPRICE", tbill_body<Bill::Price>),
    over_values("TBILLYIELD", tbill_body<Bill::Yield>),
};

}  // namespace

namespace detail {
std::span<const BodyRow> fin_securities_bodies() {
  return kBodies;
}
}  // namespace detail

}  // namespace vek::functions

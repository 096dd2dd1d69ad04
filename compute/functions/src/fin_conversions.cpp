// Rate conversions (EFFECT, NOMINAL), fractional prices (DOLLARDE,
// DOLLARFR), present and future values of lists of flows (NPV, XNPV,
// FVSCHEDULE) and the conversions between the euro and the currencies it
// replaced (EUROCONVERT).
#include <cmath>
#include <optional>
#include <string>

#include "family_bodies.hpp"
#include "fin_args.hpp"
#include "fin_rates.hpp"
#include "vek/functions/flatten.hpp"
#include "vek/functions/math_routines.hpp"
#include "vek/types/number_conversion.hpp"
#include "vek/types/text.hpp"

namespace vek::functions {

namespace {

using namespace detail;

CellValue effect_body(std::span<const CellValue> args) {
  double a[2];
  if (auto read = read_fin_numbers(args, 2, {}, a); !read) return kind_error(read.error());
  const auto [nominal, npery] = a;
  if (nominal <= 0) return fin_error("EFFECT", "nominal_rate must be > 0, got {}", shown(nominal));
  if (npery < 1) return fin_error("EFFECT", "npery must be >= 1, got {}", shown(npery));
  const double n = std::floor(npery);
  return finite_number_result(std::pow(1 + nominal / n, n) - 1);
}

CellValue nominal_body(std::span<const CellValue> args) {
  double a[2];
  if (auto read = read_fin_numbers(args, 2, {}, a); !read) return kind_error(read.error());
  const auto [effect, npery] = a;
  if (effect <= 0) return fin_error("NOMINAL", "effect_rate must be > 0, got {}", shown(effect));
  if (npery < 1) return fin_error("NOMINAL", "npery must be >= 1, got {}", shown(npery));
  const double n = std::floor(npery);
  return finite_number_result((std::pow(1 + effect, 1 / n) - 1) * n);
}

// DOLLARDE reads the fractional part of a price as a count of 1/fraction
// parts written in as many decimal places as the fraction has digits
// (1.02 in sixteenths is 1 + 2/16); DOLLARFR writes it that way.
template <bool ToDecimal>
CellValue dollar_body(std::span<const CellValue> args) {
  constexpr std::string_view name = ToDecimal ? "DOLLARDE" : "DOLLARFR";
  double a[2];
  if (auto read = read_fin_numbers(args, 2, {}, a); !read) return kind_error(read.error());
  const auto [dollar, fraction] = a;
  if (fraction < 1) return fin_error(name, "fraction must be >= 1, got {}", shown(fraction));
  const double f = std::floor(fraction);
  const double x = std::fabs(dollar);
  const double whole = std::floor(x);
  const double part = x - whole;
  const double digits = std::log10(f);
  const double rounded = types::round_half_away(digits);
  const double places = std::fabs(digits - rounded) < 1e-10 ? rounded : std::ceil(digits);
  const double p = integer_power(10, types::trunc_to_i32(places));
  const double g = ToDecimal ? p * part / f + whole : part * f / p + whole;
  return finite_number_result(dollar < 0 ? -g : g);
}

CellValue npv_body(std::span<const CellValue> args) {
  auto rate = fin_number_arg(args, 0);
  if (!rate) return kind_error(rate.error());
  const double base = 1 + *rate;
  double sum = 0;
  std::int64_t t = 1;
  for (const CellValue& arg : args.subspan(1)) {
    for (const CellValue& v : value_elements(arg)) {
      if (v.is_number()) {
        sum += v.as_number() / integer_power(base, t++);
      } else if (v.is_error()) {
        return kind_error(v.error_kind());
      }
    }
  }
  if (!std::isfinite(sum)) return fin_error("NPV", "result is not finite");
  return number(sum);
}

CellValue xnpv_body(std::span<const CellValue> args) {
  auto rate = fin_number_arg(args, 0);
  if (!rate) return kind_error(rate.error());
  if (*rate <= 0) return fin_error("XNPV", "rate must be > 0, got {}", shown(*rate));
  auto flows = collect_dated_cash_flows(flatten_values(args.subspan(1, 1)), flatten_values(args.subspan(2, 1)));
  if (!flows) return kind_error(flows.error());
  if (flows->values.empty()) return fin_error("XNPV", "no valid value/date pairs");
  const double d0 = flows->dates.front();
  if (d0 < 0) return fin_error("XNPV", "base date must be >= 0");
  for (double d : flows->dates)
    if (!(d >= 0 && d >= d0)) return fin_error("XNPV", "all dates must be >= base date ({}), got {}", shown(d0), shown(d));
  double sum = 0;
  for (std::size_t j = 0; j < flows->values.size(); ++j) {
    const double q = std::pow(1 + *rate, (flows->dates[j] - d0) / 365);
    if (q == 0 || !std::isfinite(q)) return fin_error("XNPV", "discount factor overflow");
    sum += flows->values[j] / q;
  }
  if (!std::isfinite(sum)) return fin_error("XNPV", "result is not finite");
  return number(sum);
}

CellValue fvschedule_body(std::span<const CellValue> args) {
  if (args[0].is_error()) return args[0];
  auto principal = fin_number_arg(args, 0);
  if (!principal) return kind_error(principal.error());
  auto rates = numbers_and_booleans(flatten_values(args.subspan(1, 1)));
  if (!rates) return kind_error(rates.error());
  double value = *principal;
  for (double r : *rates) value *= 1 + r;
  return finite_number_result(value);
}

// The fixed conversion rates of the euro: units of each currency per euro,
// and whether amounts in it round to whole units rather than cents.
struct EuroRate {
  std::string_view code;
  double units_per_euro;
  bool whole_units;
};

constexpr EuroRate kEuroRates[] = {
    {"EUR", 1, false},        {"ATS", 13.7603, false},  {"BEF", 40.3399, false}, {"DEM", 1.95583, false},
    {"ESP", 166.386, true},   {"FIM", 5.94573, false},  {"FRF", 6.55957, false}, {"GRD", 340.75, true},
    {"IEP", 0.787564, false}, {"ITL", 1936.27, true},   {"LUF", 40.3399, false}, {"NLG", 2.20371, false},
    {"PTE", 200.482, true},   {"SIT", 239.64, false},   {"CYP", 0.585274, false}, {"MTL", 0.4293, false},
    {"SKK", 30.126, false},   {"EEK", 15.6466, false},  {"LVL", 0.702804, false}, {"LTL", 3.4528, false},
};

const EuroRate* euro_rate(std::string_view code) {
  for (const EuroRate& rate : kEuroRates)
    if (rate.code == code) return &rate;
  return nullptr;
}

double round_to_places(double v, double scale) { return types::round_half_away(v * scale) / scale; }

// A currency code argument, upper-cased.
std::expected<std::string, CellValue> currency_arg(const CellValue& v, std::string_view which) {
  if (v.is_error()) return std::unexpected(kind_error(v.error_kind()));
  if (!v.is_text())
    return std::unexpected(
        error_with(CellErrorKind::Value, fmt::format("EUROCONVERT: {}_currency must be text", which)));
  return types::unicode_uppercase(v.text());
}

CellValue euroconvert_body(std::span<const CellValue> args) {
  if (args[0].is_error()) return args[0];
  auto amount = fin_number_arg(args, 0);
  if (!amount) return kind_error(amount.error());
  auto source_code = currency_arg(args[1], "source");
  if (!source_code) return source_code.error();
  auto target_code = currency_arg(args[2], "target");
  if (!target_code) return target_code.error();
  const EuroRate* source = euro_rate(*source_code);
  if (source == nullptr)
    return error_with(CellErrorKind::Value, fmt::format("EUROCONVERT: unknown source currency '{}'", *source_code));
  const EuroRate* target = euro_rate(*target_code);
  if (target == nullptr)
    return error_with(CellErrorKind::Value, fmt::format("EUROCONVERT: unknown target currency '{}'", *target_code));
  bool full_precision = false;
  if (args.size() > 3) {
    const CellValue& v = args[3];
    if (v.is_error()) return kind_error(v.error_kind());
    full_precision = v.is_boolean() ? v.as_boolean() : v.is_number() && v.as_number() != 0;
  }
  double triangulation = 1000;
  if (args.size() > 4) {
    auto places = fin_number_arg(args, 4);
    if (!places) return kind_error(places.error());
    const std::int32_t h = types::trunc_to_i32(std::floor(*places));
    if (h < 0 || h > 15) return fin_error("EUROCONVERT", "precision must be 0..15, got {}", h);
    triangulation = power_of_ten(h);
  }
  if (source == target) return finite_number_result(*amount);
  double v = *amount;
  if (source->code != "EUR") {
    v /= source->units_per_euro;
    if (!full_precision) v = round_to_places(v, triangulation);
  }
  if (target->code != "EUR") v *= target->units_per_euro;
  if (!full_precision) v = round_to_places(v, target->whole_units ? 1 : 100);
  return finite_number_result(v);
}

constexpr BodyRow kBodies[] = {
    over_values("DOLLARDE", dollar_body<true>),
    over_values("DOLLARFR", dollar_body<false>),
    over_values("EFFECT", effect_body),
    over_values("EUROCONVERT", euroconvert_body),
    over_values("FVSCHEDULE", fvschedule_body),
    over_values("NOMINAL", nominal_body),
    over_values("NPV", npv_body),
    over_values("XNPV", xnpv_body),
};

}  // namespace

namespace detail {
std::span<const BodyRow> fin_conversions_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions

// ABS, SIGN, PI, the roots, exponentials and logarithms, POWER with the odd
// roots of negative bases, and the trigonometric and hyperbolic functions.
#include <fmt/format.h>

#include <cfloat>
#include <cmath>

#include "family_bodies.hpp"
#include "scalar_args.hpp"
#include "vek/functions/math_routines.hpp"

namespace vek::functions {

namespace {

using namespace detail;

constexpr double kHalfPi = 1.5707963267948966;

// What a function answers for a result that is not finite: #NUM!, plain
// or with the message "<NAME>: result is not a finite number".
enum class NotFinite { Plain, Named };

CellValue finish(std::string_view name, NotFinite not_finite, double r) {
  if (std::isfinite(r)) return number(r);
  if (not_finite == NotFinite::Named)
    return error_with(CellErrorKind::Num, fmt::format("{}: result is not a finite number", name));
  return num_error();
}

// Reads the single argument of a one-argument function.
#define VEK_READ_X(args, x)                         \
  double x = 0;                                     \
  if (auto e = read_numbers(args, &x)) return *e;

// "<NAME>: number must <condition>, got <x>".
CellValue domain_error(std::string_view name, std::string_view condition, double x) {
  return error_with(CellErrorKind::Num, fmt::format("{}: number must {}, got {}", name, condition, shown(x)));
}

CellValue division_by_zero(std::string_view name, std::string_view of, double x) {
  return error_with(CellErrorKind::Div0, fmt::format("{}: {}({}) is 0 (division by zero)", name, of, shown(x)));
}

// A function defined where `Outside` is false; elsewhere the domain
// error with `Condition`.
template <const char* Name, double (*F)(double), bool (*Outside)(double), const char* Condition>
CellValue checked_unary(std::span<const CellValue> args) {
  VEK_READ_X(args, x)
  if (Outside(x)) return domain_error(Name, Condition, x);
  return finish(Name, NotFinite::Plain, F(x));
}

// COT, CSC, SEC and their hyperbolic kin: top(x) / bottom(x), a zero
// bottom (the function named `Of`) a division by zero.
template <const char* Name, const char* Of, double (*Top)(double), double (*Bottom)(double)>
CellValue ratio_body(std::span<const CellValue> args) {
  VEK_READ_X(args, x)
  const double d = Bottom(x);
  if (d == 0) return division_by_zero(Name, Of, x);
  return finish(Name, NotFinite::Plain, Top(x) / d);
}

// Functions whose non-finite result carries the "result is not a finite
// number" message.
template <double (*F)(double), const char* Name>
CellValue named_unary(std::span<const CellValue> args) {
  VEK_READ_X(args, x)
  return finish(Name, NotFinite::Named, F(x));
}

double abs_of(double x) { return std::fabs(x); }
double sin_of(double x) { return std::sin(x); }
double cos_of(double x) { return std::cos(x); }
double atan_of(double x) { return std::atan(x); }
double sinh_of(double x) { return std::sinh(x); }
double cosh_of(double x) { return std::cosh(x); }
double tanh_of(double x) { return std::tanh(x); }
double asinh_of(double x) { return std::asinh(x); }
double degrees_of(double x) { return (x * 180) / kPi; }
double radians_of(double x) { return (x * kPi) / 180; }

double one(double) { return 1; }
double sqrt_of(double x) { return std::sqrt(x); }
double sqrtpi_of(double x) { return std::sqrt(x * kPi); }
double ln_of(double x) { return std::log(x); }
double log10_of(double x) { return std::log10(x); }
double asin_of(double x) { return std::asin(x); }
double acos_of(double x) { return std::acos(x); }
double acosh_of(double x) { return std::acosh(x); }
double atanh_of(double x) { return 0.5 * std::log1p(2 * x / (1 - x)); }
double acoth_of(double x) { return 0.5 * std::log((x + 1) / (x - 1)); }

// Domains, by where a function is not defined.
bool negative(double x) { return x < 0; }
bool not_positive(double x) { return x <= 0; }
bool beyond_one(double x) { return std::fabs(x) > 1; }
bool below_one(double x) { return x < 1; }
bool one_or_beyond(double x) { return std::fabs(x) >= 1; }
bool one_or_within(double x) { return std::fabs(x) <= 1; }

constexpr char kAtLeastZero[] = "be >= 0";
constexpr char kAboveZero[] = "be > 0";
constexpr char kWithinOne[] = "be between -1 and 1";
constexpr char kAtLeastOne[] = "be >= 1";
constexpr char kStrictlyWithinOne[] = "be between -1 and 1 (exclusive)";
constexpr char kBeyondOne[] = "have |n| > 1";

constexpr char kSqrt[] = "SQRT";
constexpr char kSqrtPi[] = "SQRTPI";
constexpr char kLn[] = "LN";
constexpr char kLog10[] = "LOG10";
constexpr char kAsin[] = "ASIN";
constexpr char kAcos[] = "ACOS";
constexpr char kAcosh[] = "ACOSH";
constexpr char kAtanh[] = "ATANH";
constexpr char kAcoth[] = "ACOTH";

constexpr char kSinName[] = "sin";
constexpr char kCosName[] = "cos";
constexpr char kSinhName[] = "sinh";
constexpr char kCoshName[] = "cosh";
constexpr char kCot[] = "COT";
constexpr char kCsc[] = "CSC";
constexpr char kSec[] = "SEC";
constexpr char kCoth[] = "COTH";
constexpr char kCsch[] = "CSCH";
constexpr char kSech[] = "SECH";
constexpr char kAbs[] = "ABS";
constexpr char kSin[] = "SIN";
constexpr char kCos[] = "COS";
constexpr char kAtan[] = "ATAN";
constexpr char kSinh[] = "SINH";
constexpr char kCosh[] = "COSH";
constexpr char kTanh[] = "TANH";
constexpr char kAsinh[] = "ASINH";
constexpr char kDegrees[] = "DEGREES";
constexpr char kRadians[] = "RADIANS";

CellValue sign_body(std::span<const CellValue> args) {
  VEK_READ_X(args, x)
  return number(x > 0 ? 1 : (x < 0 ? -1 : 0));
}

CellValue pi_body(std::span<const CellValue>) { return number(kPi); }

CellValue exp_body(std::span<const CellValue> args) {
  VEK_READ_X(args, x)
  const double r = std::exp(x);
  if (std::isinf(r) && r > 0)
    return error_with(CellErrorKind::Num, fmt::format("EXP: result overflow for exponent {}", shown(x)));
  return finish("EXP", NotFinite::Plain, r);
}

// LOG(number, [base]): the base is checked before the number.
CellValue log_body(std::span<const CellValue> args) {
  if (const CellValue* e = first_error_arg(args)) return *e;
  double divisor = kLn10;
  if (args.size() > 1) {
    auto base = number_of(args[1]);
    if (!base) return value_error();
    if (*base <= 0)
      return error_with(CellErrorKind::Num, fmt::format("LOG: base must be > 0, got {}", shown(*base)));
    if (*base == 1) return error_with(CellErrorKind::Div0, "LOG: base must not be 1 (division by ln(1)=0)");
    divisor = std::log(*base);
  }
  auto x = number_of(args[0]);
  if (!x) return value_error();
  if (*x <= 0) return error_with(CellErrorKind::Num, fmt::format("LOG: number must be > 0, got {}", shown(*x)));
  return finish("LOG", NotFinite::Plain, std::log(*x) / divisor);
}

CellValue power_body(std::span<const CellValue> args) {
  double v[2];
  if (auto e = read_numbers(args, v)) return *e;
  const double x = v[0];
  const double y = v[1];
  if (x == 0) {
    if (y == 0) return error_with(CellErrorKind::Num, "POWER: 0 raised to power 0 is undefined");
    if (y > 0) return number(0);
    return error_with(CellErrorKind::Div0,
                      fmt::format("POWER: 0 raised to negative power {} (division by zero)", shown(y)));
  }
  if (x < 0 && std::isfinite(y) && y != 0 && y != std::trunc(y)) {
    if (auto r = odd_root_power(x, y)) return number(*r);
    return error_with(CellErrorKind::Num,
                      fmt::format("POWER: negative base {} with non-integer exponent {}", shown(x), shown(y)));
  }
  if (x == 1) return number(1);
  if (std::fabs(y) >= 1e308) {
    if (x > 0 && y < 0) return number(0);
    return error_with(CellErrorKind::Num, fmt::format("POWER: exponent {} too large for base {}", shown(y), shown(x)));
  }
  if (std::fabs(y) > 9007199254740992.0) {
    if (x > 0 && y < 0) return number(0);
    return error_with(CellErrorKind::Num,
                      fmt::format("POWER: exponent {} exceeds precision for base {}", shown(y), shown(x)));
  }
  if (std::fabs(x) < DBL_MIN && y < 0)
    return error_with(CellErrorKind::Div0, fmt::format("POWER: subnormal base {} with negative exponent {} "
                                                       "(division by zero)",
                                                       shown(x), shown(y)));
  if (x == -1) return number(y - 2 * std::trunc(y / 2) == 0 ? 1 : -1);
  const double r = std::pow(x, y);
  if (std::isfinite(r)) return number(r);
  if (std::isinf(r) && y < 0 && x > 0 && x < 1)
    return error_with(CellErrorKind::Div0,
                      fmt::format("POWER: {}^{} overflows (division by zero)", shown(x), shown(y)));
  return error_with(CellErrorKind::Num, fmt::format("POWER: {}^{} is not a finite number", shown(x), shown(y)));
}

// ---------------------------------------------------------------------------
// Trigonometry

CellValue tan_body(std::span<const CellValue> args) {
  VEK_READ_X(args, x)
  const double r = std::tan(x);
  if (!std::isfinite(r))
    return error_with(CellErrorKind::Num,
                      fmt::format("TAN: undefined at {} (near odd multiple of pi/2)", shown(x)));
  return number(r);
}

CellValue acot_body(std::span<const CellValue> args) {
  VEK_READ_X(args, x)
  const double r = x == 0 ? kHalfPi : (x > 0 ? std::atan(1 / x) : std::atan(1 / x) + kPi);
  return finish("ACOT", NotFinite::Plain, r);
}

// ATAN2(x, y): the angle of the point (x, y).
CellValue atan2_body(std::span<const CellValue> args) {
  double v[2];
  if (auto e = read_numbers(args, v)) return *e;
  if (v[0] == 0 && v[1] == 0) return error_with(CellErrorKind::Div0, "ATAN2: both x and y are 0");
  return finish("ATAN2", NotFinite::Plain, std::atan2(v[1], v[0]));
}

// ---------------------------------------------------------------------------
// Hyperbolic functions

#undef VEK_READ_X

constexpr BodyRow kBodies[] = {
    over_values("ABS", named_unary<abs_of, kAbs>),
    over_values("SIGN", sign_body),
    over_values("PI", pi_body),
    over_values("SIN", named_unary<sin_of, kSin>),
    over_values("COS", named_unary<cos_of, kCos>),
    over_values("TAN", tan_body),
    over_values("ASIN", checked_unary<kAsin, asin_of, beyond_one, kWithinOne>),
    over_values("ACOS", checked_unary<kAcos, acos_of, beyond_one, kWithinOne>),
    over_values("ATAN", named_unary<atan_of, kAtan>),
    over_values("ATAN2", atan2_body),
    over_values("COT", ratio_body<kCot, kSinName, cos_of, sin_of>),
    over_values("ACOT", acot_body),
    over_values("SEC", ratio_body<kSec, kCosName, one, cos_of>),
    over_values("CSC", ratio_body<kCsc, kSinName, one, sin_of>),
    over_values("DEGREES", named_unary<degrees_of, kDegrees>),
    over_values("RADIANS", named_unary<radians_of, kRadians>),
    over_values("EXP", exp_body),
    over_values("LN", checked_unary<kLn, ln_of, not_positive, kAboveZero>),
    over_values("LOG", log_body),
    over_values("LOG10", checked_unary<kLog10, log10_of, not_positive, kAboveZero>),
    over_values("POWER", power_body),
    over_values("SQRT", checked_unary<kSqrt, sqrt_of, negative, kAtLeastZero>),
    over_values("SQRTPI", checked_unary<kSqrtPi, sqrtpi_of, negative, kAtLeastZero>),
    over_values("SINH", named_unary<sinh_of, kSinh>),
    over_values("COSH", named_unary<cosh_of, kCosh>),
    over_values("TANH", named_unary<tanh_of, kTanh>),
    over_values("ASINH", named_unary<asinh_of, kAsinh>),
    over_values("ACOSH", checked_unary<kAcosh, acosh_of, below_one, kAtLeastOne>),
    over_values("ATANH", checked_unary<kAtanh, atanh_of, one_or_beyond, kStrictlyWithinOne>),
    over_values("COTH", ratio_body<kCoth, kSinhName, cosh_of, sinh_of>),
    over_values("ACOTH", checked_unary<kAcoth, acoth_of, one_or_within, kBeyondOne>),
    over_values("SECH", ratio_body<kSech, kCoshName, one, cosh_of>),
    over_values("CSCH", ratio_body<kCsch, kSinhName, one, sinh_of>),
};

}  // namespace

std::optional<double> odd_root_power(double base, double exponent) noexcept {
  for (int d = 3; d <= 99; d += 2) {
    const double t = d * exponent;
    const double n = std::round(t);
    if (n == 0 || !(std::fabs(t - n) < 1e-9)) continue;
    const double r = std::pow(std::fabs(base), exponent);
    if (!std::isfinite(r)) return std::nullopt;
    const bool odd_numerator = std::fmod(std::fabs(n), 2.0) == 1.0;
    if (r == 0) return 0.0;
    return odd_numerator ? -r : r;
  }
  return std::nullopt;
}

namespace detail {
std::span<const BodyRow> math_elementary_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions

// COMPLEX and the IM functions over complex numbers written as text
// ("3+4i", "-2.5j"): the reading and writing of that text, the rules of the
// imaginary suffix, and the complex arithmetic.
#include <fmt/format.h>

#include <cmath>
#include <optional>
#include <string>

#include "family_bodies.hpp"
#include "scalar_args.hpp"
#include "vek/functions/arg_readers.hpp"
#include "vek/functions/stat_values.hpp"
#include "vek/types/text.hpp"
#include "vek/types/value_coercion.hpp"

namespace vek::functions {

namespace {

using namespace detail;

struct Complex {
  double re = 0;
  double im = 0;
};

struct ComplexNumber {
  Complex z;
  char suffix = 'i';
};

// ---------------------------------------------------------------------------
// The text form

std::optional<double> read_part(std::string_view piece) { return types::parse_float_literal(piece); }

bool is_sign(char c) { return c == '+' || c == '-'; }

// A sign at `i` of the body that splits a real part from an imaginary part:
// not directly after an exponent's e.
bool splits_at(std::string_view body, std::size_t i) {
  return is_sign(body[i]) && (i == 0 || (body[i - 1] != 'e' && body[i - 1] != 'E'));
}

std::optional<ComplexNumber> parse_complex(std::string_view text) {
  text = types::trim_white_space(text);
  if (text.empty()) return std::nullopt;
  const char last = text.back();
  if (last != 'i' && last != 'j') {
    auto re = read_part(text);
    if (!re) return std::nullopt;
    return ComplexNumber{{*re, 0}, 'i'};
  }
  const std::string_view body = text.substr(0, text.size() - 1);
  if (body.empty() || body == "+") return ComplexNumber{{0, 1}, last};
  if (body == "-") return ComplexNumber{{0, -1}, last};
  std::size_t split = std::string_view::npos;
  for (std::size_t i = body.size(); i-- > 1;) {
    if (splits_at(body, i)) {
      split = i;
      break;
    }
  }
  if (split == std::string_view::npos) {
    auto im = read_part(body);
    if (!im) return std::nullopt;
    return ComplexNumber{{0, *im}, last};
  }
  auto re = read_part(body.substr(0, split));
  if (!re) return std::nullopt;
  const std::string_view im_text = body.substr(split);
  double im = 0;
  if (im_text.size() == 1) {
    im = im_text[0] == '-' ? -1 : 1;
  } else {
    auto read = read_part(im_text);
    if (!read) return std::nullopt;
    im = *read;
  }
  return ComplexNumber{{*re, im}, last};
}

// Parts below 1e-14 in magnitude are written as 0.
double cleaned(double x) { return std::fabs(x) < 1e-14 ? 0.0 : x; }

std::string format_complex(Complex z, char suffix) {
  const double re = cleaned(z.re);
  const double im = cleaned(z.im);
  std::string out;
  if (im == 0) {
    append_message_number(out, re);
    return out;
  }
  if (re != 0) append_message_number(out, re);
  if (im == 1) {
    if (re != 0) out += '+';
  } else if (im == -1) {
    out += '-';
  } else {
    if (re != 0 && im > 0) out += '+';
    append_message_number(out, im);
  }
  out += suffix;
  return out;
}

CellValue complex_text(Complex z, char suffix) { return CellValue::from_text(format_complex(z, suffix)); }

// ---------------------------------------------------------------------------
// Arithmetic

double norm(Complex w) { return w.re * w.re + w.im * w.im; }

Complex quotient(Complex n, Complex d) {
  const double m = norm(d);
  return {(n.re * d.re + n.im * d.im) / m, (n.im * d.re - n.re * d.im) / m};
}

Complex reciprocal(Complex w) {
  const double m = norm(w);
  return {w.re / m, -w.im / m};
}

Complex sin_of(Complex z) { return {std::sin(z.re) * std::cosh(z.im), std::cos(z.re) * std::sinh(z.im)}; }
Complex cos_of(Complex z) { return {std::cos(z.re) * std::cosh(z.im), -std::sin(z.re) * std::sinh(z.im)}; }
Complex sinh_of(Complex z) { return {std::sinh(z.re) * std::cos(z.im), std::cosh(z.re) * std::sin(z.im)}; }
Complex cosh_of(Complex z) { return {std::cosh(z.re) * std::cos(z.im), std::sinh(z.re) * std::sin(z.im)}; }

// ---------------------------------------------------------------------------
// Reading arguments

// The #NUM! of an argument that is not a complex number: "<NAME>: <what>
// is not a valid complex number".
CellValue invalid_complex(std::string_view name, std::string_view what) {
  return error_with(CellErrorKind::Num, fmt::format("{}: {} is not a valid complex number", name, what));
}

// A complex argument: text_arg, then the text form.
std::expected<ComplexNumber, CellValue> complex_arg(std::span<const CellValue> args, std::size_t index,
                                                    std::string_view name, std::string_view what) {
  auto text = text_arg(args, index);
  if (!text) return std::unexpected(text.error());
  auto z = parse_complex(text->view());
  if (!z) return std::unexpected(invalid_complex(name, what));
  return *z;
}

// ---------------------------------------------------------------------------
// One complex argument, a complex result with its suffix

// A computation of one complex number: the result, or a domain error's
// message (#NUM!).
struct UnaryResult {
  Complex z;
  std::string_view error;  // empty: no error
};
using UnaryOp = UnaryResult (*)(Complex);

template <const char* Name, UnaryOp Op>
CellValue complex_unary(std::span<const CellValue> args) {
  auto z = complex_arg(args, 0, Name, "argument");
  if (!z) return z.error();
  const UnaryResult r = Op(z->z);
  if (!r.error.empty()) return error_with(CellErrorKind::Num, std::string(r.error));
  return complex_text(r.z, z->suffix);
}

UnaryResult conjugate_op(Complex z) { return {{z.re, -z.im}, {}}; }
UnaryResult exp_op(Complex z) {
  const double e = std::exp(z.re);
  return {{e * std::cos(z.im), e * std::sin(z.im)}, {}};
}
Complex ln_of(Complex z) { return {std::log(std::sqrt(norm(z))), std::atan2(z.im, z.re)}; }
UnaryResult ln_op(Complex z) {
  if (norm(z) == 0) return {{}, "IMLN: logarithm of zero is undefined"};
  return {ln_of(z), {}};
}
UnaryResult log10_op(Complex z) {
  if (norm(z) == 0) return {{}, "IMLOG10: logarithm of zero is undefined"};
  const Complex l = ln_of(z);
  return {{l.re / kLn10, l.im / kLn10}, {}};
}
UnaryResult log2_op(Complex z) {
  if (norm(z) == 0) return {{}, "IMLOG2: logarithm of zero is undefined"};
  const Complex l = ln_of(z);
  return {{l.re / 0.6931471805599453, l.im / 0.6931471805599453}, {}};
}
UnaryResult sqrt_op(Complex z) {
  const double r = std::sqrt(norm(z));
  const double theta = std::atan2(z.im, z.re);
  const double s = std::sqrt(r);
  return {{s * std::cos(theta / 2), s * std::sin(theta / 2)}, {}};
}
UnaryResult sin_op(Complex z) { return {sin_of(z), {}}; }
UnaryResult cos_op(Complex z) { return {cos_of(z), {}}; }
UnaryResult sinh_op(Complex z) { return {sinh_of(z), {}}; }
UnaryResult cosh_op(Complex z) { return {cosh_of(z), {}}; }
UnaryResult tan_op(Complex z) {
  const Complex c = cos_of(z);
  if (norm(c) == 0) return {{}, "IMTAN: division by zero (cos(z) = 0)"};
  return {quotient(sin_of(z), c), {}};
}
UnaryResult cot_op(Complex z) {
  const Complex s = sin_of(z);
  if (norm(s) == 0) return {{}, "IMCOT: division by zero (sin(z) = 0)"};
  return {quotient(cos_of(z), s), {}};
}
UnaryResult sec_op(Complex z) {
  const Complex c = cos_of(z);
  if (norm(c) == 0) return {{}, "IMSEC: division by zero (cos(z) = 0)"};
  return {reciprocal(c), {}};
}
UnaryResult csc_op(Complex z) {
  const Complex s = sin_of(z);
  if (norm(s) == 0) return {{}, "IMCSC: division by zero (sin(z) = 0)"};
  return {reciprocal(s), {}};
}
UnaryResult sech_op(Complex z) {
  const Complex c = cosh_of(z);
  if (norm(c) == 0) return {{}, "IMSECH: division by zero (cosh(z) = 0)"};
  return {reciprocal(c), {}};
}
UnaryResult csch_op(Complex z) {
  const Complex s = sinh_of(z);
  if (norm(s) == 0) return {{}, "IMCSCH: division by zero (sinh(z) = 0)"};
  return {reciprocal(s), {}};
}

constexpr char kConjugate[] = "IMCONJUGATE";
constexpr char kExp[] = "IMEXP";
constexpr char kLn[] = "IMLN";
constexpr char kLog10[] = "IMLOG10";
constexpr char kLog2[] = "IMLOG2";
constexpr char kSqrt[] = "IMSQRT";
constexpr char kSin[] = "IMSIN";
constexpr char kCos[] = "IMCOS";
constexpr char kTan[] = "IMTAN";
constexpr char kCot[] = "IMCOT";
constexpr char kSec[] = "IMSEC";
constexpr char kCsc[] = "IMCSC";
constexpr char kSinh[] = "IMSINH";
constexpr char kCosh[] = "IMCOSH";
constexpr char kSech[] = "IMSECH";
constexpr char kCsch[] = "IMCSCH";

// ---------------------------------------------------------------------------
// One complex argument, a number

enum class Part { Abs, Imaginary, Real, Argument };

template <Part P>
CellValue complex_number_part(std::span<const CellValue> args) {
  constexpr std::string_view name = P == Part::Abs         ? "IMABS"
                                    : P == Part::Imaginary ? "IMAGINARY"
                                    : P == Part::Real      ? "IMREAL"
                                                           : "IMARGUMENT";
  auto z = complex_arg(args, 0, name, "argument");
  if (!z) return z.error();
  const Complex w = z->z;
  double r = 0;
  switch (P) {
    case Part::Abs:
      r = std::sqrt(norm(w));
      break;
    case Part::Imaginary:
      r = w.im;
      break;
    case Part::Real:
      r = w.re;
      break;
    case Part::Argument:
      if (w.re == 0 && w.im == 0) return error_with(CellErrorKind::Div0, "IMARGUMENT: argument of zero is undefined");
      r = std::atan2(w.im, w.re);
      break;
  }
  return finite_number_result(r);
}

// ---------------------------------------------------------------------------
// Several complex arguments

// The suffix of IMSUB and IMDIV: the first number's when its imaginary part
// is non-zero (a second one with another suffix and a non-zero imaginary
// part is a mismatch), else the second number's.
std::optional<char> pair_suffix(const ComplexNumber& a, const ComplexNumber& b) {
  if (a.z.im == 0) return b.suffix;
  if (a.suffix != b.suffix && b.z.im != 0) return std::nullopt;
  return a.suffix;
}

template <bool Divide>
CellValue complex_pair(std::span<const CellValue> args) {
  constexpr std::string_view name = Divide ? "IMDIV" : "IMSUB";
  auto first_text = text_arg(args, 0);
  if (!first_text) return first_text.error();
  auto second_text = text_arg(args, 1);
  if (!second_text) return second_text.error();
  auto a = parse_complex(first_text->view());
  if (!a) return invalid_complex(name, Divide ? "numerator" : "first argument");
  auto b = parse_complex(second_text->view());
  if (!b) return invalid_complex(name, Divide ? "denominator" : "second argument");
  Complex r;
  if (Divide) {
    if (norm(b->z) == 0) return error_with(CellErrorKind::Num, "IMDIV: division by zero");
    r = quotient(a->z, b->z);
  } else {
    r = {a->z.re - b->z.re, a->z.im - b->z.im};
  }
  auto suffix = pair_suffix(*a, *b);
  if (!suffix)
    return error_with(CellErrorKind::Value, fmt::format("{}: mismatched imaginary suffixes ('i' vs 'j')", name));
  return complex_text(r, *suffix);
}

template <bool Product>
CellValue complex_fold(std::span<const CellValue> args) {
  constexpr std::string_view name = Product ? "IMPRODUCT" : "IMSUM";
  Complex acc = Product ? Complex{1, 0} : Complex{0, 0};
  char suffix = 0;  // unset
  for (std::size_t i = 0; i < args.size(); ++i) {
    auto text = text_arg(args, i);
    if (!text) return text.error();
    auto z = parse_complex(text->view());
    if (!z) return invalid_complex(name, fmt::format("argument {}", i + 1));
    if (z->suffix == 'j' || z->z.im != 0) {
      if (suffix == 0) {
        suffix = z->suffix;
      } else if (suffix != z->suffix) {
        return error_with(CellErrorKind::Value,
                          fmt::format("{}: mismatched imaginary suffixes ('i' vs 'j')", name));
      }
    }
    if (Product) {
      acc = {acc.re * z->z.re - acc.im * z->z.im, acc.im * z->z.re + acc.re * z->z.im};
    } else {
      acc = {acc.re + z->z.re, acc.im + z->z.im};
    }
  }
  return complex_text(acc, suffix == 0 ? 'i' : suffix);
}

CellValue impower_body(std::span<const CellValue> args) {
  auto z = complex_arg(args, 0, "IMPOWER", "first argument");
  if (!z) return z.error();
  auto power = number_arg(args, 1);
  if (!power) return power.error();
  const double n = *power;
  const double m = norm(z->z);
  if (m == 0) {
    if (n <= 0) return error_with(CellErrorKind::Num, "IMPOWER: cannot raise zero to a negative or zero power");
    return complex_text({0, 0}, z->suffix);
  }
  const double r = std::pow(std::sqrt(m), n);
  const double theta = std::atan2(z->z.im, z->z.re);
  return complex_text({r * std::cos(n * theta), r * std::sin(n * theta)}, z->suffix);
}

CellValue complex_body(std::span<const CellValue> args) {
  auto re = number_arg(args, 0);
  if (!re) return re.error();
  auto im = number_arg(args, 1);
  if (!im) return im.error();
  char suffix = 'i';
  if (args.size() > 2) {
    auto text = text_arg(args, 2);
    if (!text) return text.error();
    const std::string_view given = text->view();
    if (given != "i" && given != "j")
      return error_with(CellErrorKind::Value, fmt::format("COMPLEX: suffix must be 'i' or 'j', got '{}'", given));
    suffix = given[0];
  }
  return complex_text({*re, *im}, suffix);
}

constexpr BodyRow kBodies[] = {
    over_values("COMPLEX", complex_body),
    over_values("IMABS", complex_number_part<Part::Abs>),
    over_values("IMAGINARY", complex_number_part<Part::Imaginary>),
    over_values("IMARGUMENT", complex_number_part<Part::Argument>),
    over_values("IMCONJUGATE", complex_unary<kConjugate, conjugate_op>),
    over_values("IMCOS", complex_unary<kCos, cos_op>),
    over_values("IMCOSH", complex_unary<kCosh, cosh_op>),
    over_values("IMCOT", complex_unary<kCot, cot_op>),
    over_values("IMCSC", complex_unary<kCsc, csc_op>),
    over_values("IMCSCH", complex_unary<kCsch, csch_op>),
    over_values("IMDIV", complex_pair<true>),
    over_values("IMEXP", complex_unary<kExp, exp_op>),
    over_values("IMLN", complex_unary<kLn, ln_op>),
    over_values("IMLOG10", complex_unary<kLog10, log10_op>),
    over_values("IMLOG2", complex_unary<kLog2, log2_op>),
    over_values("IMPOWER", impower_body),
    over_values("IMPRODUCT", complex_fold<true>),
    over_values("IMREAL", complex_number_part<Part::Real>),
    over_values("IMSEC", complex_unary<kSec, sec_op>),
    over_values("IMSECH", complex_unary<kSech, sech_op>),
    over_values("IMSIN", complex_unary<kSin, sin_op>),
    over_values("IMSINH", complex_unary<kSinh, sinh_op>),
    over_values("IMSQRT", complex_unary<kSqrt, sqrt_op>),
    over_values("IMSUB", complex_pair<false>),
    over_values("IMSUM", complex_fold<false>),
    over_values("IMTAN", complex_unary<kTan, tan_op>),
};

}  // namespace

namespace detail {
std::span<const BodyRow> eng_complex_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions

// PRODUCT, SUMSQ, the paired sums SUMXMY2, SUMX2MY2 and SUMX2PY2, SERIESSUM
// and PERCENTOF. The sums are compensated (Kahan); the product is a plain
// left-to-right product.
#include <fmt/format.h>

#include <cmath>

#include "family_bodies.hpp"
#include "scalar_args.hpp"
#include "vek/functions/flatten.hpp"
#include "vek/functions/stat_values.hpp"

namespace vek::functions {

namespace {

using namespace detail;


// One element coerced: an error element its kind, a failure #VALUE!, both
// without message.
std::expected<double, CellErrorKind> element_number(const CellValue& v) {
  if (v.is_number()) return v.as_number();
  return types::coerce_to_number(v);
}

// The Kahan sum of the numbers among the elements of a value; an error
// element ends it with its kind.
std::expected<double, CellErrorKind> sum_of_numbers(const CellValue& value) {
  KahanSum sum;
  for (const CellValue& v : value_elements(value)) {
    if (v.is_number()) {
      sum.add(v.as_number());
    } else if (v.is_error()) {
      return std::unexpected(v.error_kind());
    }
  }
  return sum.sum;
}

CellValue product_body(std::span<const CellValue> args) {
  auto numbers = numbers_and_booleans(flatten_values(args));
  if (!numbers) return CellValue::error(numbers.error());
  if (numbers->empty()) return number(0);
  double p = 1;
  for (double x : *numbers) p *= x;
  return finite_number_result(p);
}

CellValue sumsq_body(std::span<const CellValue> args) {
  KahanSum sum;
  for (const CellValue& arg : args) {
    for (const CellValue& v : value_elements(arg)) {
      if (v.is_number()) {
        sum.add(v.as_number() * v.as_number());
      } else if (v.is_error()) {
        return CellValue::error(v.error_kind());
      }
    }
  }
  return finite_number_result(sum.sum);
}

enum class Paired { XMinusYSquared, XSquaredMinusYSquared, XSquaredPlusYSquared };

template <Paired P>
CellValue paired_sum(std::span<const CellValue> args) {
  constexpr std::string_view name = P == Paired::XMinusYSquared          ? "SUMXMY2"
                                    : P == Paired::XSquaredMinusYSquared ? "SUMX2MY2"
                                                                         : "SUMX2PY2";
  if (args[0].is_error()) return args[0];
  if (args[1].is_error()) return args[1];
  std::span<const CellValue> xs = value_elements(args[0]);
  std::span<const CellValue> ys = value_elements(args[1]);
  if (xs.size() != ys.size())
    return error_with(CellErrorKind::Value,
                      fmt::format("{}: arrays must be same size, got {} and {}", name, xs.size(), ys.size()));
  KahanSum sum;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    auto x = element_number(xs[i]);
    if (!x) return CellValue::error(x.error());
    auto y = element_number(ys[i]);
    if (!y) return CellValue::error(y.error());
    switch (P) {
      case Paired::XMinusYSquared: {
        const double d = *x - *y;
        sum.add(d * d);
        break;
      }
      case Paired::XSquaredMinusYSquared:
        sum.add(*x * *x - *y * *y);
        break;
      case Paired::XSquaredPlusYSquared:
        sum.add(*x * *x + *y * *y);
        break;
    }
  }
  return finite_number_result(sum.sum);
}

CellValue seriessum_body(std::span<const CellValue> args) {
  double v[3];
  if (auto e = read_numbers(args.first(3), v)) return *e;
  const double x = v[0];
  double power = v[1];
  const double step = v[2];
  KahanSum sum;
  for (const CellValue& c : value_elements(args[3])) {
    auto a = element_number(c);
    if (!a) return CellValue::error(a.error());
    sum.add(std::pow(x, power) * *a);
    power += step;
  }
  return finite_number_result(sum.sum);
}

CellValue percentof_body(std::span<const CellValue> args) {
  auto part = sum_of_numbers(args[0]);
  if (!part) return CellValue::error(part.error());
  auto total = sum_of_numbers(args[1]);
  if (!total) return CellValue::error(total.error());
  if (*total == 0) return CellValue::error(CellErrorKind::Div0);
  return finite_number_result(*part / *total);
}

constexpr BodyRow kBodies[] = {
    over_values("PRODUCT", product_body),
    over_values("SUMSQ", sumsq_body),
    over_values("SUMX2MY2", paired_sum<Paired::XSquaredMinusYSquared>),
    over_values("SUMX2PY2", paired_sum<Paired::XSquaredPlusYSquared>),
    over_values("SUMXMY2", paired_sum<Paired::XMinusYSquared>),
    over_values("SERIESSUM", seriessum_body),
    over_values("PERCENTOF", percentof_body),
};

}  // namespace

namespace detail {
std::span<const BodyRow> math_sums_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions

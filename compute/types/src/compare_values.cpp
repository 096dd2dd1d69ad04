#include "vek/types/compare_values.hpp"

#include <cmath>

#include "vek/types/text.hpp"
#include "vek/types/cell_value.hpp"

namespace vek::types {

namespace {

int rank(const CellValue& v) {
  switch (v.kind()) {
    case CellValue::Kind::Null:
      return 0;
    case CellValue::Kind::Number:
      return 1;
    case CellValue::Kind::Text:
      return 2;
    case CellValue::Kind::Boolean:
    case CellValue::Kind::Control:
      return 3;
    case CellValue::Kind::Error:
      return 4;
    case CellValue::Kind::Array:
    case CellValue::Kind::Image:
      return 5;
  }
  return 5;
}

// x rounded half away from zero to 15 significant digits when its decimal
// exponent lies in -6..14; other numbers unchanged.
double round_significant(double x) {
  if (x == 0 || !std::isfinite(x)) return x;
  const int e = static_cast<int>(std::floor(std::log10(std::fabs(x))));
  if (e < -6 || e > 14) return x;
  static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9, 1e10,
                                      1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20};
  const double factor = kPow10[14 - e];
  return std::round(x * factor) / factor;
}

std::weak_ordering order_of(int c) {
  return c < 0 ? std::weak_ordering::less : (c > 0 ? std::weak_ordering::greater : std::weak_ordering::equivalent);
}

}  // namespace

std::weak_ordering compare_values(const CellValue& a, const CellValue& b) {
  const int ra = rank(a);
  const int rb = rank(b);
  if (ra != rb) return ra <=> rb;
  switch (a.kind()) {
    case CellValue::Kind::Number: {
      const double x = round_significant(a.as_number());
      const double y = round_significant(b.as_number());
      return order_of(x < y ? -1 : (x > y ? 1 : 0));
    }
    case CellValue::Kind::Text:
      return order_of(compare_ignore_case_unicode(a.text(), b.text()));
    case CellValue::Kind::Boolean:
      if (b.is_boolean()) return a.as_boolean() <=> b.as_boolean();
      return std::weak_ordering::equivalent;
    default:
      return std::weak_ordering::equivalent;
  }
}

}  // namespace vek::types

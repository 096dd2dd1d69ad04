#include "vek/types/compare_values.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "vek/types/cell_value.hpp"
#include "vek/types/hash_mix.hpp"
#include "vek/types/number_conversion.hpp"
#include "vek/types/text.hpp"

namespace vek::types {

namespace {

int rank(const CellValue& v) noexcept {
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

bool truth(const CellValue& v) noexcept { return v.is_boolean() ? v.as_boolean() : v.as_control().value; }

}  // namespace

namespace {

// The powers of ten from 10^-7 to 10^16, nearest doubles.
constexpr double kDecades[24] = {1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0,  1e1,  1e2,  1e3,  1e4,
                                 1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16};

// floor(log10(a)) for a finite a > 0, as the library's log10 gives it: from
// the table of decades, asking log10 itself outside the table and within a
// relative 1e-12 of a power of ten, where its rounding decides (elsewhere
// log10, good to an ulp, is far from an integer).
int decimal_exponent(double a) noexcept {
  if (!(a >= kDecades[0] && a < kDecades[23])) return static_cast<int>(std::floor(std::log10(a)));
  // The binary exponent times log10(2) (1233 / 4096) estimates the decade
  // to within one.
  const int binary = static_cast<int>((std::bit_cast<std::uint64_t>(a) >> 52) & 0x7FF) - 1023;
  int i = std::clamp(((binary * 1233) >> 12) + 7, 0, 22);
  while (i > 0 && a < kDecades[i]) --i;
  while (i < 22 && a >= kDecades[i + 1]) ++i;
  if (a < kDecades[i] * (1 + 1e-12) || a > kDecades[i + 1] * (1 - 1e-12))
    return static_cast<int>(std::floor(std::log10(a)));
  return i - 7;
}

}  // namespace

namespace {

// compare_values of two numbers. Rounding to 15 significant digits moves a
// number by at most half a unit of its fifteenth digit (below 0.5e-14 of its
// magnitude) and never reverses an order, so numbers further apart than
// that keep their order and only close ones are rounded.
std::weak_ordering compare_numbers(double x, double y) noexcept {
  const double apart = (std::fabs(x) + std::fabs(y)) * 1e-14;
  if (y - x > apart) return std::weak_ordering::less;
  if (x - y > apart) return std::weak_ordering::greater;
  x = round_for_ordering(x);
  y = round_for_ordering(y);
  if (x < y) return std::weak_ordering::less;
  if (x > y) return std::weak_ordering::greater;
  return std::weak_ordering::equivalent;  // also when undecided
}

}  // namespace

double round_for_ordering(double x) noexcept {
  if (x == 0 || !std::isfinite(x)) return x;
  static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9, 1e10,
                                      1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20};
  const int e = decimal_exponent(std::fabs(x));
  if (e < -6 || e > 14) return x;
  const double factor = kPow10[14 - e];
  return round_half_away(x * factor) / factor;
}

std::weak_ordering compare_values(const CellValue& a, const CellValue& b) {
  const int ra = rank(a);
  const int rb = rank(b);
  if (ra != rb) return ra <=> rb;
  switch (ra) {
    case 1:
      return compare_numbers(a.as_number(), b.as_number());
    case 2: {
      const int c = compare_ignore_case_unicode(a.text(), b.text());
      return c < 0 ? std::weak_ordering::less : (c > 0 ? std::weak_ordering::greater : std::weak_ordering::equivalent);
    }
    case 3:
      return truth(a) <=> truth(b);
    default:
      return std::weak_ordering::equivalent;
  }
}

OrderKey::OrderKey(const CellValue& v) noexcept : rank_(static_cast<std::uint8_t>(rank(v))) {
  switch (rank_) {
    case 1:
      number_ = v.as_number();
      break;
    case 2: {
      const std::string_view t = v.text();
      text_ = t.data();
      length_ = static_cast<std::uint32_t>(t.size());
      break;
    }
    case 3:
      truth_ = truth(v);
      break;
    default:
      break;
  }
}

std::weak_ordering compare_keys(const OrderKey& a, const OrderKey& b) noexcept {
  if (a.rank_ != b.rank_) return a.rank_ <=> b.rank_;
  switch (a.rank_) {
    case 1:
      return compare_numbers(a.number_, b.number_);
    case 2: {
      const int c = compare_ignore_case_unicode(std::string_view(a.text_, a.length_), std::string_view(b.text_, b.length_));
      return c < 0 ? std::weak_ordering::less : (c > 0 ? std::weak_ordering::greater : std::weak_ordering::equivalent);
    }
    case 3:
      return a.truth_ <=> b.truth_;
    default:
      return std::weak_ordering::equivalent;
  }
}

std::uint64_t ordering_hash(const CellValue& v) noexcept {
  const auto r = static_cast<std::uint64_t>(rank(v));
  switch (r) {
    case 1: {
      double x = round_for_ordering(v.as_number());
      if (x == 0) x = 0;  // -0 compares equal to 0
      return mix64(std::bit_cast<std::uint64_t>(x) + r);
    }
    case 2: {
      // FNV-1a over the lower-case characters.
      std::uint64_t h = 0xcbf29ce484222325ULL;
      const std::string_view s = v.text();
      std::size_t i = 0;
      while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) {
        h = (h ^ static_cast<unsigned char>(ascii_lower(s[i]))) * 0x100000001b3ULL;
        ++i;
      }
      if (i < s.size()) {
        LowerCursor cursor(s.substr(i));
        char32_t c = 0;
        while (cursor.peek(c)) {
          h = (h ^ c) * 0x100000001b3ULL;
          cursor.advance();
        }
      }
      return mix64(h + r);
    }
    case 3:
      return mix64((truth(v) ? 2 : 1) + (r << 8));
    default:
      return mix64(r << 8);
  }
}

}  // namespace vek::types

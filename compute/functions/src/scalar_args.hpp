#pragma once
// How the scalar math and engineering bodies read their arguments and build
// their results: error arguments first (whole, in argument order), then the
// number coercion of each argument; error values with messages; numbers
// written into messages.
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vek/functions/text_args.hpp"
#include "vek/functions/text_helpers.hpp"
#include "vek/types/cell_value.hpp"
#include "vek/types/value_coercion.hpp"

namespace vek::functions::detail {

using types::CellErrorKind;
using types::CellValue;

// The constants the math and engineering families compute with.
inline constexpr double kPi = 3.141592653589793;
inline constexpr double kLn10 = 2.302585092994046;

// A value read by coerce_to_number; none when it cannot be read.
inline std::optional<double> number_of(const CellValue& v) {
  if (v.is_number()) return v.as_number();
  auto n = types::coerce_to_number(v);
  if (!n) return std::nullopt;
  return *n;
}

// The arguments as numbers, the order of checks of the scalar math
// functions: an error argument first (returned whole, the first in argument
// order), then each argument coerced in order (a failure is #VALUE! without
// message). `out` holds one slot per argument.
inline std::optional<CellValue> read_numbers(std::span<const CellValue> args, double* out) {
  if (const CellValue* e = first_error_arg(args)) return *e;
  for (std::size_t i = 0; i < args.size(); ++i) {
    auto n = number_of(args[i]);
    if (!n) return CellValue::error(CellErrorKind::Value);
    out[i] = *n;
  }
  return std::nullopt;
}

inline CellValue value_error() noexcept { return CellValue::error(CellErrorKind::Value); }
inline CellValue num_error() noexcept { return CellValue::error(CellErrorKind::Num); }

inline CellValue error_with(CellErrorKind kind, const std::string& message) {
  return CellValue::error(kind, std::string_view(message));
}

// A number as messages write it (message_number).
inline std::string shown(double x) { return message_number(x); }

// A numeric result: zero as +0; `x` itself otherwise. Callers check
// finiteness where their messages differ.
inline CellValue number(double x) noexcept { return CellValue::number(x == 0 ? 0.0 : x); }

}  // namespace vek::functions::detail

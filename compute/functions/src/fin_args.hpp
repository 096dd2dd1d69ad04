#pragma once
// How the scalar financial functions read their number arguments and write
// their messages. An argument converts as coerce_to_number converts it; the
// first one that does not ends the function with its error kind, without
// message, and the arguments after it are not read. An optional argument
// that is absent or empty takes its default (number_arg_or).
#include <fmt/format.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "scalar_args.hpp"
#include "vek/functions/arg_readers.hpp"
#include "vek/functions/stat_values.hpp"
#include "vek/types/value_coercion.hpp"

namespace vek::functions::detail {

// A required number argument. The registry's least argument count keeps
// `index` below the count; an index beyond it is a broken invariant.
std::expected<double, CellErrorKind> fin_number_arg(std::span<const CellValue> args, std::size_t index);

// The arguments 0 .. required + defaults.size() - 1 into `out`, in index
// order: the first `required` by fin_number_arg, the optional ones after them
// by number_arg_or with their defaults. The error kind of the first argument
// that does not convert.
std::expected<void, CellErrorKind> read_fin_numbers(std::span<const CellValue> args, std::size_t required,
                                                    std::initializer_list<double> defaults, double* out);

// The functions that walk a schedule period by period (CUMIPMT, CUMPRINC,
// DDB, VDB, AMORLINC, AMORDEGRC) walk at most this many periods; the rest of
// a longer schedule comes from its closed form, so that no period count
// makes a call slow.
inline constexpr std::int64_t kWalkedPeriods = std::int64_t{1} << 20;

// The error of an argument that does not convert: its kind, no message.
inline CellValue kind_error(CellErrorKind kind) noexcept { return CellValue::error(kind); }

// A Num error whose message is `name`, ": " and the formatted text; numbers
// are passed through shown() by the caller.
template <typename... Args>
CellValue fin_error(std::string_view name, fmt::format_string<Args...> text, Args&&... args) {
  return error_with(CellErrorKind::Num, fmt::format("{}: ", name) + fmt::format(text, std::forward<Args>(args)...));
}

// The payment-timing rule: type truncated toward zero must be 0 or 1.
// Gives whether payments fall at the start of a period, or the error
// "<NAME>: type must be 0 or 1, got <t>".
std::expected<bool, CellValue> payment_at_start(std::string_view name, double type);

}  // namespace vek::functions::detail

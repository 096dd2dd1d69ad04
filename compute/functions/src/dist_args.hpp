#pragma once
// The argument and result conventions of the distribution functions: the
// arguments are read first, in order (numbers as coerce_to_number reads
// them, a cumulative flag as coerce_to_bool reads it, an error or an
// unreadable value giving its kind without a message); failed parameter
// checks are Num errors whose message is the function's text followed by
// the values. Results are formed by finite_number_result.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vek/types/cell_value.hpp"

namespace vek::functions::dist {

using types::CellErrorKind;
using types::CellValue;

// The bit of an argument position read as a flag.
constexpr std::uint32_t flag_at(std::size_t position) {
  return std::uint32_t{1} << position;
}

// Reads the arguments into `out`, one per position, the positions in `flags`
// as 1 or 0; positions beyond the call keep the values `out` holds (the
// defaults of omitted arguments). The first argument that cannot be read
// gives its error, and no later one is read.
std::optional<CellValue> read_args(std::span<const CellValue> args, std::span<double> out,
                                   std::uint32_t flags = 0);

// One argument read as a number or, with `flag`, as 1 or 0.
std::optional<CellValue> read_arg(const CellValue& arg, double& out, bool flag = false);

// A failed parameter check: the function's text followed by the values, as
// in "NORM.INV: requires ..., got standard_dev=1, p=0".
class ParamMessage {
 public:
  explicit ParamMessage(std::string_view head) : text_(head) {}
  ParamMessage& operator()(std::string_view label, double value);
  ParamMessage& count(std::string_view label, std::uint64_t value);
  CellValue error() const { return CellValue::error(CellErrorKind::Num, text_); }

 private:
  std::string text_;
};

// The refusal of parameters by the distribution facility: Num with
// "<NAME>: invalid distribution parameters".
CellValue invalid_parameters(std::string_view name);

// Whether a shape parameter counts as 1 for the special cases of the
// densities at zero: within the machine epsilon of 1, or within 4 units in
// the last place of 1 with the same sign.
bool shape_is_one(double a) noexcept;

}  // namespace vek::functions::dist

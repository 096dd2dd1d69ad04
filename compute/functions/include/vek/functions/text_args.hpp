#pragma once
// How the text functions read their arguments and word their messages.
//
// A text function first returns the first error value among its arguments,
// whole (kind and message); then it reads them in its own order, and the
// first reading that fails is the result. Lengths, positions and counts are
// counted in characters (code points).
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vek/types/cell_value.hpp"
#include "vek/types/shared_text.hpp"

namespace vek::functions {

// The first error value among the arguments, in order.
const types::CellValue* first_error_arg(std::span<const types::CellValue> args) noexcept;

// The text an argument reads as; a text value's characters are shared, not
// copied.
class ArgText {
 public:
  std::string_view view() const noexcept { return shared_ ? shared_->view() : std::string_view(owned_); }

 private:
  friend std::expected<ArgText, types::CellValue> read_text_arg(const types::CellValue& value);
  std::optional<types::SharedText> shared_;
  std::string owned_;
};

// A value read as text (coerce_to_text): an array, or an error, fails with
// an error value of its kind without message.
std::expected<ArgText, types::CellValue> read_text_arg(const types::CellValue& value);

// A value read as a number (coerce_to_number); a failure is an error value
// of its kind without message.
std::expected<double, types::CellValue> read_number_arg(const types::CellValue& value);

// A Value error "<NAME>: <condition>, got <x>", the number as messages write
// it.
types::CellValue value_error_got(std::string_view name, std::string_view condition, double x);

}  // namespace vek::functions

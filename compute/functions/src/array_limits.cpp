#include "vek/functions/array_limits.hpp"

#include <string>

namespace vek::functions {

std::optional<types::CellValue> result_dimensions_error(std::string_view name, std::uint64_t rows,
                                                        std::uint64_t cols) {
  if (result_dimensions_fit(rows, cols)) return std::nullopt;
  std::string message(name);
  message += ": dimensions ";
  message += std::to_string(rows);
  message += 'x';
  message += std::to_string(cols);
  message += " too large";
  return types::CellValue::error(types::CellErrorKind::Calc, message);
}

}  // namespace vek::functions

#include "vek/functions/result_limits.hpp"

#include <fmt/format.h>

namespace vek::functions {

std::optional<types::CellValue> oversized_result(std::string_view name, std::uint64_t rows, std::uint64_t columns) {
  if (result_fits(rows, columns)) return std::nullopt;
  return types::CellValue::error(types::CellErrorKind::Calc,
                                 fmt::format("{}: dimensions {}x{} too large", name, rows, columns));
}

}  // namespace vek::functions

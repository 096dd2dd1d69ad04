#include "vek/functions/call_path.hpp"

#include <absl/container/inlined_vector.h>
#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lift_scratch.hpp"
#include "vek/functions/result_limits.hpp"

namespace vek::functions {

using types::CellArray;
using types::CellErrorKind;
using types::CellValue;

CellValue unknown_function_error(std::string_view name_as_written) {
  std::string message;
  message.reserve(kUnknownFunctionPrefix.size() + name_as_written.size() + kUnknownFunctionSuffix.size());
  message += kUnknownFunctionPrefix;
  message += name_as_written;
  message += kUnknownFunctionSuffix;
  return CellValue::error(CellErrorKind::Name, message);
}

CellValue omitted_arg_value(const RegisteredFunction& function, std::size_t position) {
  std::optional<CellValue> value = function.default_arg(position);
  return value ? std::move(*value) : CellValue();
}

std::optional<CellValue> check_arg_count(const RegisteredFunction& function, std::string_view name_as_written,
                                         std::size_t count) {
  std::uint32_t min = function.min_args();
  if (count < min) {
    return CellValue::error(CellErrorKind::Value,
                            fmt::format("{}{}{}{}{}", name_as_written, kRequiresAtLeast, min, kArgumentsGot, count));
  }
  std::optional<std::uint32_t> max = function.max_args();
  if (max && count > *max) {
    return CellValue::error(CellErrorKind::Value,
                            fmt::format("{}{}{}{}{}", name_as_written, kAcceptsAtMost, *max, kArgumentsGot, count));
  }
  return std::nullopt;
}

std::optional<CellErrorKind> first_argument_error(std::span<const CellValue> args,
                                                  const CriteriaArgSpec& spec) noexcept {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (!args[i].is_error()) continue;
    // Bit 0 of a position's kind lets errors through.
    if ((static_cast<std::uint8_t>(spec.kind_at(i)) & 1u) == 0) return args[i].error_kind();
  }
  return std::nullopt;
}

namespace {

// One call without lifting. A criteria function first answers the first
// error value at a position whose kind lets no errors through, kind only.
CellValue evaluate_direct(const RegisteredFunction& function, std::span<const CellValue> args) {
  if (function.kind() == RegisteredFunction::Kind::Criteria)
    if (auto kind = first_argument_error(args, function.as_criteria().arg_spec())) return CellValue::error(*kind);
  return function.eval(args);
}

// The element of a lifted array for result cell (r, c): an array of one row
// (column) stretches over every result row (column); a place outside the
// array is #N/A.
CellValue broadcast_element(const CellArray& array, std::size_t r, std::size_t c) {
  std::size_t rows = array.rows();
  std::size_t cols = array.cols();
  std::size_t row = rows == 1 ? 0 : r;
  std::size_t col = cols == 1 ? 0 : c;
  if (row >= rows || col >= cols) return CellValue::error(CellErrorKind::Na);
  return array.data()[row * cols + col];
}

}  // namespace

CellValue array_lift(const RegisteredFunction& function, std::span<const CellValue> args) {
  if (function.returns_array()) return evaluate_direct(function, args);

  absl::InlinedVector<std::size_t, 4> lifted;
  for (std::size_t i = 0; i < args.size(); ++i)
    if (args[i].is_array() && function.lifts_position(i)) lifted.push_back(i);
  if (lifted.empty()) return evaluate_direct(function, args);

  // What the elements' evaluations share lives as long as this evaluation.
  detail::LiftScope scope;
  std::vector<CellValue> call(args.begin(), args.end());

  if (lifted.size() == 1) {
    std::size_t p = lifted.front();
    // Keep the array alive while its slot in `call` is overwritten.
    CellValue source = args[p];
    const CellArray& array = source.as_array();
    std::vector<CellValue> results;
    results.reserve(array.size());
    for (const CellValue& element : array.data()) {
      call[p] = element;
      // An element that is an array lifts in turn; any other element leaves
      // no array at a lifted position.
      results.push_back(element.is_array() ? array_lift(function, call) : evaluate_direct(function, call));
    }
    return CellValue::new_array(std::move(results), array.cols());
  }

  // Several lifted arrays: rows and columns above 1 must agree.
  std::size_t result_rows = 1;
  std::size_t result_cols = 1;
  bool rows_set = false;
  bool cols_set = false;
  for (std::size_t p : lifted) {
    const CellArray& array = args[p].as_array();
    if (array.cols() == 0) continue;
    std::size_t rows = array.rows();
    if (rows > 1) {
      if (!rows_set) {
        result_rows = rows;
        rows_set = true;
      } else if (rows != result_rows) {
        return CellValue::error(CellErrorKind::Value);
      }
    }
    if (array.cols() > 1) {
      if (!cols_set) {
        result_cols = array.cols();
        cols_set = true;
      } else if (array.cols() != result_cols) {
        return CellValue::error(CellErrorKind::Value);
      }
    }
  }

  // A row against a column builds more values than either holds: such a
  // result is held to the bound on built arrays before it is allocated.
  std::size_t largest = 0;
  for (std::size_t p : lifted) largest = std::max(largest, args[p].as_array().size());
  if (result_rows * result_cols > largest)
    if (std::optional<CellValue> refused =
            oversized_result(function.name(), result_rows, result_cols))
      return std::move(*refused);

  std::vector<CellValue> results;
  results.reserve(result_rows * result_cols);
  for (std::size_t r = 0; r < result_rows; ++r) {
    for (std::size_t c = 0; c < result_cols; ++c) {
      for (std::size_t p : lifted) call[p] = broadcast_element(args[p].as_array(), r, c);
      results.push_back(evaluate_direct(function, call));  // elements are not lifted again
    }
  }
  return CellValue::new_array(std::move(results), result_cols);
}

CellValue call_registered_function(const RegisteredFunction& function, std::string_view name_as_written,
                                   std::span<const CellValue> args) {
  if (std::optional<CellValue> error = check_arg_count(function, name_as_written, args.size()))
    return std::move(*error);
  return array_lift(function, args);
}

CellValue call_registry_function(std::string_view name, std::span<const CellValue> args) {
  const RegisteredFunction* function = FunctionRegistry::global().lookup(name);
  if (function == nullptr) return unknown_function_error(name);
  return call_registered_function(*function, name, args);
}

}  // namespace vek::functions

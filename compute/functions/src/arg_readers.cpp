#include "vek/functions/arg_readers.hpp"

#include "vek/types/value_coercion.hpp"

namespace vek::functions {

using types::CellErrorKind;
using types::CellValue;

namespace {

const CellValue& arg_at(std::span<const CellValue> args, std::size_t index) {
  static const CellValue& empty = *new CellValue();
  return index < args.size() ? args[index] : empty;
}

}  // namespace

std::expected<double, CellValue> number_arg(std::span<const CellValue> args, std::size_t index) {
  const CellValue& v = arg_at(args, index);
  if (v.is_number()) return v.as_number();
  if (v.is_error()) return std::unexpected(v);
  return read_number_arg(v);
}

std::expected<ArgText, CellValue> text_arg(std::span<const CellValue> args, std::size_t index) {
  const CellValue& v = arg_at(args, index);
  if (v.is_error()) return std::unexpected(v);
  return read_text_arg(v);
}

std::expected<double, CellErrorKind> number_arg_or(std::span<const CellValue> args, std::size_t index,
                                                   double fallback) {
  if (index >= args.size() || args[index].is_null()) return fallback;
  return types::coerce_to_number(args[index]);
}

}  // namespace vek::functions

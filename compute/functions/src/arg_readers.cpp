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
  auto n = types::coerce_to_number(v);
  if (!n) return std::unexpected(CellValue::error(CellErrorKind::Value));
  return *n;
}

std::expected<std::string, CellValue> text_arg(std::span<const CellValue> args, std::size_t index) {
  const CellValue& v = arg_at(args, index);
  if (v.is_error()) return std::unexpected(v);
  auto t = types::coerce_to_text(v);
  if (!t) return std::unexpected(CellValue::error(CellErrorKind::Value));
  return std::move(*t);
}

std::expected<double, CellErrorKind> number_arg_or(std::span<const CellValue> args, std::size_t index,
                                                   double fallback) {
  if (index >= args.size() || args[index].is_null()) return fallback;
  return types::coerce_to_number(args[index]);
}

}  // namespace vek::functions

#include "vek/functions/text_args.hpp"

#include "vek/functions/text_helpers.hpp"
#include "vek/types/value_coercion.hpp"

namespace vek::functions {

using types::CellErrorKind;
using types::CellValue;

const CellValue* first_error_arg(std::span<const CellValue> args) noexcept {
  for (const CellValue& a : args)
    if (a.is_error()) return &a;
  return nullptr;
}

std::expected<ArgText, CellValue> read_text_arg(const CellValue& value) {
  ArgText out;
  if (value.is_text()) {
    out.shared_ = value.shared_text();
    return out;
  }
  if (auto failed = types::append_coerced_text(out.owned_, value)) return std::unexpected(CellValue::error(*failed));
  return out;
}

std::expected<double, CellValue> read_number_arg(const CellValue& value) {
  auto x = types::coerce_to_number(value);
  if (!x) return std::unexpected(CellValue::error(x.error()));
  return *x;
}

CellValue value_error_got(std::string_view name, std::string_view condition, double x) {
  std::string message(name);
  message += ": ";
  message += condition;
  message += ", got ";
  message += message_number(x);
  return CellValue::error(CellErrorKind::Value, message);
}

}  // namespace vek::functions

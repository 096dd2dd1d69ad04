#include "vek/functions/bool_coercion.hpp"

#include "vek/types/value_coercion.hpp"

namespace vek::functions {

using types::CellErrorKind;
using types::CellValue;

std::expected<bool, CellErrorKind> coerce_to_bool(const CellValue& value) {
  switch (value.kind()) {
    case CellValue::Kind::Number:
      return value.as_number() != 0.0;
    case CellValue::Kind::Text: {
      std::string_view text = value.text();
      if (types::eq_ignore_ascii_case(text, "TRUE")) return true;
      if (types::eq_ignore_ascii_case(text, "FALSE")) return false;
      return std::unexpected(CellErrorKind::Value);
    }
    case CellValue::Kind::Boolean:
      return value.as_boolean();
    case CellValue::Kind::Control:
      return value.as_control().checked;
    case CellValue::Kind::Null:
      return false;
    case CellValue::Kind::Error:
      return std::unexpected(value.error_kind());
    case CellValue::Kind::Array:
    case CellValue::Kind::Image:
      break;
  }
  return std::unexpected(CellErrorKind::Value);
}

}  // namespace vek::functions

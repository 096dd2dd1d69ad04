// The registered logical functions: TRUE, FALSE, XOR and SWITCH. (IF, AND,
// OR, NOT and the other control-flow forms are the evaluator's own.)
#include <cmath>

#include "family_bodies.hpp"
#include "vek/functions/bool_coercion.hpp"
#include "vek/functions/flatten.hpp"
#include "vek/types/text.hpp"

namespace vek::functions {

namespace {

using types::CellErrorKind;
using types::CellValue;

constexpr double kSwitchTolerance = 1e-10;

CellValue true_body(std::span<const CellValue>) { return CellValue::boolean(true); }
CellValue false_body(std::span<const CellValue>) { return CellValue::boolean(false); }

CellValue xor_body(std::span<const CellValue> args) {
  static constexpr std::string_view kNoBooleans = "XOR: no valid boolean arguments provided";
  const std::vector<CellValue> values = flatten_values(args);
  for (const CellValue& v : values)
    if (v.is_error()) return CellValue::error(v.error_kind());
  std::size_t read = 0;
  bool odd = false;
  for (const CellValue& v : values) {
    if (v.is_text() || v.is_null()) continue;
    auto b = coerce_to_bool(v);
    if (!b) return CellValue::error(b.error(), "XOR: could not convert argument to boolean");
    ++read;
    odd ^= *b;
  }
  if (read == 0) return CellValue::error(CellErrorKind::Value, kNoBooleans);
  return CellValue::boolean(odd);
}

// Whether a SWITCH value matches the expression: the same kind and equal
// (numbers within 1e-10, texts with ASCII letters folded).
bool switch_matches(const CellValue& expression, const CellValue& value) {
  if (expression.kind() != value.kind()) return false;
  switch (expression.kind()) {
    case CellValue::Kind::Number:
      return std::fabs(expression.as_number() - value.as_number()) < kSwitchTolerance;
    case CellValue::Kind::Text:
      return types::eq_ignore_ascii_case(expression.text(), value.text());
    case CellValue::Kind::Boolean:
      return expression.as_boolean() == value.as_boolean();
    case CellValue::Kind::Null:
      return true;
    default:
      return false;
  }
}

CellValue switch_body(std::span<const CellValue> args) {
  const CellValue& expression = args[0];
  if (expression.is_error()) return CellValue::error(expression.error_kind());
  const std::size_t rest = args.size() - 1;
  for (std::size_t i = 1; i + 1 < args.size(); i += 2)
    if (switch_matches(expression, args[i])) return args[i + 1];
  if (rest % 2 == 1) return args.back();
  return CellValue::error(CellErrorKind::Na, "SWITCH: no matching value and no default provided");
}

constexpr detail::BodyRow kBodies[] = {
    detail::over_values("TRUE", true_body),
    detail::over_values("FALSE", false_body),
    detail::over_values("SWITCH", switch_body),
    detail::over_values("XOR", xor_body),
};

}  // namespace

namespace detail {
std::span<const BodyRow> logical_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions

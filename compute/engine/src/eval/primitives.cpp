// SINGLE, ISOMITTED and ARRAYFORMULA: the special forms that read an
// argument's evaluation itself (its implicit intersection, the marker of an
// omitted parameter, its value as it is).
#include "eval_internal.hpp"

namespace vek::engine {

EvalResult<CellValue> evaluate_single(EvalState& s, Args args) {
  if (args.size() != 1) return err(CellErrorKind::Value);
  auto v = implicit_intersection(s, args[0]);
  if (!v) return std::unexpected(v.error());
  return std::move(*v).into_cell_value();
}

EvalResult<CellValue> evaluate_isomitted(EvalState& s, Args args) {
  if (args.size() != 1) return err(CellErrorKind::Value);
  if (args[0].is<ASTNode::Omitted>()) return CellValue::boolean(true);
  auto v = evaluate_boxed(s, args[0]);
  if (!v) return std::unexpected(v.error());
  if (v->is_omitted()) return CellValue::boolean(true);
  if (v->is_value() && v->value().is_error()) return v->value();
  return CellValue::boolean(false);
}

EvalResult<CellValue> evaluate_arrayformula(EvalState& s, Args args) {
  if (args.size() != 1) return err(CellErrorKind::Value);
  return evaluate_value(s, args[0]);
}

}  // namespace vek::engine

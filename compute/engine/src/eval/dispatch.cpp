// Function-call dispatch. A call was bound to its row of the function table
// when its tree was built; the row's road decides who evaluates it: an
// operator, a special form of the evaluator, a body over the argument nodes,
// the database road or the registry road.
#include "absl/container/inlined_vector.h"
#include "eval_internal.hpp"

namespace vek::engine {

namespace {

using catalog::BodyKind;
using catalog::FunctionRow;
using catalog::NameMatch;
using catalog::SpecialForm;
using functions::FunctionRegistry;
using functions::RegisteredFunction;

// The operator rows of the function table hold these operators' codes.
static_assert(static_cast<int>(BinaryOperator::Add) == 0 && static_cast<int>(BinaryOperator::Sub) == 1 &&
              static_cast<int>(BinaryOperator::Mul) == 2 && static_cast<int>(BinaryOperator::Div) == 3 &&
              static_cast<int>(BinaryOperator::Pow) == 4 && static_cast<int>(BinaryOperator::Eq) == 6 &&
              static_cast<int>(BinaryOperator::Neq) == 7 && static_cast<int>(BinaryOperator::Lt) == 8 &&
              static_cast<int>(BinaryOperator::Gt) == 9 && static_cast<int>(BinaryOperator::Lte) == 10 &&
              static_cast<int>(BinaryOperator::Gte) == 11);
static_assert(static_cast<int>(UnaryOperator::Plus) == 0 && static_cast<int>(UnaryOperator::Minus) == 1 &&
              static_cast<int>(UnaryOperator::Percent) == 2);

// Argument values of one call; calls of up to eight arguments allocate none.
using ArgValues = absl::InlinedVector<CellValue, 8>;

const FunctionRegistry& registry() {
  static const FunctionRegistry& r = FunctionRegistry::global();
  return r;
}

// The name in messages: the name as dispatched (upper-cased), which for a
// call bound by its name is its row's.
std::string message_name(const parser::FunctionName& name) {
  if (name.match() == NameMatch::Exact || name.match() == NameMatch::CaseMapped) return std::string(name.row()->name);
  return catalog::dispatched_name(name.text());
}

EvalResult<CellValue> operator_call(EvalState& s, const FunctionRow& row, Args args) {
  if (args.size() != row.min_args) return err(CellErrorKind::Value);
  auto a = evaluate_value(s, args[0]);
  if (!a) return a;
  if (row.min_args == 1) return apply_unary_operator(static_cast<UnaryOperator>(row.op), *a);
  auto b = evaluate_value(s, args[1]);
  if (!b) return b;
  return apply_binary_operator(static_cast<BinaryOperator>(row.op), *a, *b);
}

EvalResult<CellValue> special_form(EvalState& s, SpecialForm form, Args args) {
  switch (form) {
    case SpecialForm::If: return evaluate_if(s, args);
    case SpecialForm::IfError: return evaluate_iferror(s, args);
    case SpecialForm::IfNa: return evaluate_ifna(s, args);
    case SpecialForm::Ifs: return evaluate_ifs(s, args);
    case SpecialForm::And: return evaluate_and(s, args);
    case SpecialForm::Or: return evaluate_or(s, args);
    case SpecialForm::Not: return evaluate_not(s, args);
    case SpecialForm::Sum: return evaluate_aggregate(s, args, AggregateKind::Sum);
    case SpecialForm::Average: return evaluate_aggregate(s, args, AggregateKind::Average);
    case SpecialForm::Count: return evaluate_aggregate(s, args, AggregateKind::Count);
    case SpecialForm::CountA: return evaluate_aggregate(s, args, AggregateKind::CountA);
    case SpecialForm::CountBlank: return evaluate_aggregate(s, args, AggregateKind::CountBlank);
    case SpecialForm::Min: return evaluate_aggregate(s, args, AggregateKind::Min);
    case SpecialForm::Max: return evaluate_aggregate(s, args, AggregateKind::Max);
    case SpecialForm::Map: return evaluate_map(s, args);
    case SpecialForm::Reduce: return evaluate_reduce(s, args);
    case SpecialForm::Scan: return evaluate_scan(s, args);
    case SpecialForm::ByRow: return evaluate_byrow(s, args);
    case SpecialForm::ByCol: return evaluate_bycol(s, args);
    case SpecialForm::MakeArray: return evaluate_makearray(s, args);
    case SpecialForm::IsOmitted: return evaluate_isomitted(s, args);
    case SpecialForm::Single: return evaluate_single(s, args);
    case SpecialForm::ArrayFormula: return evaluate_arrayformula(s, args);
    case SpecialForm::AnchorArray: return evaluate_anchorarray(s, args);
    case SpecialForm::None:
    case SpecialForm::Let:
    case SpecialForm::Lambda:
      break;  // evaluated before the dispatch
  }
  return err(CellErrorKind::Value);
}

// Every argument evaluated as written (an omitted one is empty), then the
// registered function through the call path.
EvalResult<CellValue> database_road(EvalState& s, const FunctionRow& row, Args args) {
  ArgValues values;
  values.reserve(args.size());
  for (const ASTNode& a : args) {
    auto v = evaluate_value(s, a);
    if (!v) return v;
    values.push_back(std::move(*v));
  }
  return functions::call_registered_function(*registry().entry(row), row.name, values);
}

// The registered function of the row, or an unknown function when the
// registry holds none; every argument evaluated, an omitted one completed
// from the function's defaults.
EvalResult<CellValue> registry_road(EvalState& s, const parser::FunctionName& name, const FunctionRow& row,
                                    Args args) {
  const RegisteredFunction* entry = registry().entry(row);
  if (entry == nullptr) return functions::unknown_function_error(message_name(name));
  ArgValues values;
  values.reserve(args.size());
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i].is<ASTNode::Omitted>()) {
      values.push_back(functions::omitted_arg_value(*entry, i));
      continue;
    }
    auto v = evaluate_value(s, args[i]);
    if (!v) return v;
    values.push_back(std::move(*v));
  }
  std::optional<std::uint32_t> max = entry->max_args();
  if (values.size() < entry->min_args() || (max && values.size() > *max))
    return *functions::check_arg_count(*entry, message_name(name), values.size());
  return functions::array_lift(*entry, values);
}

}  // namespace

const FunctionRow* dispatch_row(const parser::FunctionName& name) noexcept {
  return name.match() == NameMatch::Exact || name.match() == NameMatch::CaseMapped ? name.row() : nullptr;
}

EvalResult<CellValue> dispatch_function_call(EvalState& s, const ASTNode::Function& call) {
  const parser::FunctionName& name = call.name;
  const FunctionRow* row = dispatch_row(name);
  if (row == nullptr) {
    // A prefixed name reaches the registry only.
    if (name.match() == NameMatch::Registry) return registry_road(s, name, *name.row(), call.args);
    return functions::unknown_function_error(message_name(name));
  }
  switch (row->body) {
    case BodyKind::Operator:
      return operator_call(s, *row, call.args);
    case BodyKind::SpecialForm:
      return special_form(s, row->form, call.args);
    case BodyKind::Workbook:
      if (functions::NodeBody body = registry().node_body(*row)) return body(s, *row, call.args);
      return registry_road(s, name, *row, call.args);
    case BodyKind::Database:
      return database_road(s, *row, call.args);
    case BodyKind::Values:
      break;
  }
  return registry_road(s, name, *row, call.args);
}

}  // namespace vek::engine

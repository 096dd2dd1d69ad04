// Function-call dispatch: operator aliases, the evaluator's own routines,
// the database road and the function registry.
#include <fmt/format.h>

#include "eval_internal.hpp"

namespace vek::engine {

namespace {

using Routine = EvalResult<CellValue> (*)(EvalState&, Args);

struct InlineEntry {
  std::string_view name;
  Routine routine;
};

template <AggregateKind K>
EvalResult<CellValue> aggregate_routine(EvalState& s, Args args) {
  return evaluate_aggregate(s, args, K);
}

// The routines that receive their argument nodes unevaluated.
constexpr InlineEntry kInline[] = {
    {"IF", evaluate_if},
    {"IFERROR", evaluate_iferror},
    {"IFNA", evaluate_ifna},
    {"AND", evaluate_and},
    {"OR", evaluate_or},
    {"NOT", evaluate_not},
    {"IFS", evaluate_ifs},
    {"SUM", aggregate_routine<AggregateKind::Sum>},
    {"AVERAGE", aggregate_routine<AggregateKind::Average>},
    {"COUNT", aggregate_routine<AggregateKind::Count>},
    {"COUNTA", aggregate_routine<AggregateKind::CountA>},
    {"COUNTBLANK", aggregate_routine<AggregateKind::CountBlank>},
    {"MIN", aggregate_routine<AggregateKind::Min>},
    {"MAX", aggregate_routine<AggregateKind::Max>},
    {"CELL", evaluate_cell},
    {"ROW", evaluate_row},
    {"COLUMN", evaluate_column},
    {"ROWS", evaluate_rows},
    {"COLUMNS", evaluate_columns},
    {"SHEETS", evaluate_sheets},
    {"SINGLE", evaluate_single},
    {"ISOMITTED", evaluate_isomitted},
    {"ISFORMULA", evaluate_isformula},
    {"MAP", evaluate_map},
    {"REDUCE", evaluate_reduce},
    {"SCAN", evaluate_scan},
    {"BYROW", evaluate_byrow},
    {"BYCOL", evaluate_bycol},
    {"MAKEARRAY", evaluate_makearray},
    {"PERCENTILE", evaluate_percentile_inc},
    {"PERCENTILE.INC", evaluate_percentile_inc},
    {"PERCENTILE.EXC", evaluate_percentile_exc},
    {"QUARTILE", evaluate_quartile_inc},
    {"QUARTILE.INC", evaluate_quartile_inc},
    {"QUARTILE.EXC", evaluate_quartile_exc},
    {"PERCENTRANK", evaluate_percentrank_inc},
    {"PERCENTRANK.INC", evaluate_percentrank_inc},
    {"PERCENTRANK.EXC", evaluate_percentrank_exc},
    {"MEDIAN", evaluate_median},
    {"MODE", evaluate_mode},
    {"MODE.SNGL", evaluate_mode},
    {"SMALL", evaluate_small},
    {"LARGE", evaluate_large},
    {"RANK", evaluate_rank_eq},
    {"RANK.EQ", evaluate_rank_eq},
    {"RANK.AVG", evaluate_rank_avg},
};

constexpr std::string_view kDatabaseNames[] = {"DSUM",   "DGET",    "DMAX",   "DMIN",    "DVAR",     "DVARP",
                                               "DCOUNT", "DCOUNTA", "DSTDEV", "DSTDEVP", "DAVERAGE", "DPRODUCT"};

// Names tested by length first, then as whole byte strings.
Routine find_inline(std::string_view name) {
  for (const InlineEntry& e : kInline)
    if (e.name.size() == name.size() && e.name == name) return e.routine;
  return nullptr;
}

bool is_database_name(std::string_view name) {
  if (name.empty() || name.front() != 'D') return false;
  for (std::string_view d : kDatabaseNames)
    if (d == name) return true;
  return false;
}

std::optional<BinaryOperator> binary_operator_from_name(std::string_view name) {
  switch (name.size()) {
    case 2:
      if (name == "EQ") return BinaryOperator::Eq;
      if (name == "NE") return BinaryOperator::Neq;
      if (name == "GT") return BinaryOperator::Gt;
      if (name == "LT") return BinaryOperator::Lt;
      break;
    case 3:
      if (name == "ADD") return BinaryOperator::Add;
      if (name == "POW") return BinaryOperator::Pow;
      if (name == "GTE") return BinaryOperator::Gte;
      if (name == "LTE") return BinaryOperator::Lte;
      break;
    case 5:
      if (name == "MINUS") return BinaryOperator::Sub;
      break;
    case 6:
      if (name == "DIVIDE") return BinaryOperator::Div;
      break;
    case 8:
      if (name == "MULTIPLY") return BinaryOperator::Mul;
      break;
    default:
      break;
  }
  return std::nullopt;
}

std::optional<UnaryOperator> unary_operator_from_name(std::string_view name) {
  if (name == "UPLUS") return UnaryOperator::Plus;
  if (name == "UMINUS") return UnaryOperator::Minus;
  if (name == "UNARY_PERCENT") return UnaryOperator::Percent;
  return std::nullopt;
}

EvalResult<CellValue> registry_road(EvalState& s, std::string_view name, Args args) {
  const functions::RegisteredFunction* entry = functions::FunctionRegistry::global().lookup(name);
  if (entry == nullptr) return functions::unknown_function_error(name);
  std::vector<CellValue> values;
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
  if (auto wrong = functions::check_arg_count(*entry, name, values.size())) return std::move(*wrong);
  return functions::array_lift(*entry, values);
}

}  // namespace

EvalResult<CellValue> dispatch_function_call(EvalState& s, std::string_view name, Args args) {
  if (auto op = binary_operator_from_name(name)) {
    if (args.size() != 2) return err(CellErrorKind::Value);
    auto a = evaluate_value(s, args[0]);
    if (!a) return a;
    auto b = evaluate_value(s, args[1]);
    if (!b) return b;
    return apply_binary_operator(*op, *a, *b);
  }
  if (auto op = unary_operator_from_name(name)) {
    if (args.size() != 1) return err(CellErrorKind::Value);
    auto a = evaluate_value(s, args[0]);
    if (!a) return a;
    return apply_unary_operator(*op, *a);
  }
  if (Routine r = find_inline(name)) return r(s, args);
  if (is_database_name(name)) {
    std::vector<CellValue> values;
    values.reserve(args.size());
    for (const ASTNode& a : args) {
      auto v = evaluate_value(s, a);
      if (!v) return v;
      values.push_back(std::move(*v));
    }
    return call_registry_function(name, values);
  }
  bool handled = false;
  auto primitive = evaluate_inline_primitive(s, name, args, handled);
  if (handled) return primitive;
  return registry_road(s, name, args);
}

}  // namespace vek::engine

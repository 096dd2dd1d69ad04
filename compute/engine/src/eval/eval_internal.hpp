#pragma once
// The evaluator's routines, shared by its source files.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vek/engine/eval_context.hpp"
#include "vek/engine/eval_value.hpp"
#include "vek/engine/evaluator.hpp"
#include "vek/engine/eval_names.hpp"
#include "vek/engine/eval_operators.hpp"
#include "vek/functions/bool_coercion.hpp"
#include "vek/functions/call_path.hpp"
#include "vek/functions/registry.hpp"
#include "vek/functions/stat_values.hpp"
#include "vek/table/structured_ref.hpp"

namespace vek::engine {

using parser::NodeKind;
using parser::NodeList;
using types::CellArray;

using Args = NodeList;

inline CellValue err(CellErrorKind kind) { return CellValue::error(kind); }

// Node evaluation (dispatch over the node kinds).
EvalResult<EvalValue> evaluate_node(EvalState& state, const ASTNode& node);
// Reference kinds of node evaluation.
EvalResult<EvalValue> evaluate_reference_node(EvalState& state, const ASTNode& node);
// The row a call of the name dispatches to by name (not through a prefix);
// nullptr for none.
const catalog::FunctionRow* dispatch_row(const parser::FunctionName& name) noexcept;
// Function calls other than LET and LAMBDA.
EvalResult<CellValue> dispatch_function_call(EvalState& state, const ASTNode::Function& call);

// Charges one step (and polls the deadline) without touching the depth.
std::optional<EvalFailure> charge_step(EvalState& state);
// Reads the clock when a deadline is set: the poll of work that grows with
// the size of values rather than with the steps taken.
std::optional<EvalFailure> poll_deadline(const EvalState& state);
// A flattened operator chain that holds a &: the leftmost operand, then the
// links (operator, right operand) from the innermost on, evaluated as the
// operators would, each run of & building its text in one buffer.
using ChainLink = std::pair<BinaryOperator, const ASTNode*>;
EvalResult<EvalValue> evaluate_concatenation_chain(EvalState& state, const ASTNode& leftmost,
                                                   std::span<const ChainLink> links);

// Local bindings.
const EvalValue* find_binding_exact(const Scope& scope, std::string_view name);
const EvalValue* find_binding_ignore_case(std::span<const Scope> scopes, std::string_view name);
void pop_scope(std::vector<Scope>& scopes);
void pop_scopes(std::vector<Scope>& scopes, std::size_t n);
EvalResult<EvalValue> evaluate_qualified_name(EvalState& state, SheetId sheet, std::string_view name);
// An unqualified name: local bindings, then defined names.
EvalResult<EvalValue> evaluate_identifier(EvalState& state, std::string_view name);

// Sheet retargeting and intersection operands.
ASTNode retarget_to_sheet(const ASTNode& node, SheetId sheet, parser::AstArena& arena);
EvalResult<CellValue> evaluate_on_sheets(EvalState& state, const ASTNode& node, std::vector<SheetId> sheets);

// The area of a reference operand, none when it denotes no cells, or the
// evaluation outcome of an operand that is no reference.
struct OperandArea {
  enum class Kind : std::uint8_t { Area, NoArea, Outcome };
  Kind kind = Kind::NoArea;
  Area area;
  std::optional<EvalResult<EvalValue>> outcome;
};
// The operands of the intersection and range operators must name cells: a
// name, a union, a literal or any other expression is the evaluation failure
// "RangeOp: expression cannot produce a reference", which those operators
// turn into #VALUE!. The implicit intersection evaluates such an operand.
enum class NonReference : std::uint8_t { Evaluate, Fail };
OperandArea resolve_intersection_operand(EvalState& state, const ASTNode& node);
OperandArea eval_reference_function(EvalState& state, const ASTNode& node,
                                    NonReference others = NonReference::Evaluate);
EvalResult<EvalValue> implicit_intersection(EvalState& state, const ASTNode& node);
// The rectangle a node in reference position denotes, or the evaluation
// failure that names why it denotes none; one evaluation step per call.
EvalResult<Area> evaluate_reference_area(EvalState& state, const ASTNode& node);
// The reference forms of INDEX and OFFSET (any other function fails).
EvalResult<Area> function_reference_area(EvalState& state, const ASTNode::Function& call);
// OFFSET's rectangle from its arguments as written.
EvalResult<Area> offset_area(EvalState& state, Args args);

// A reference corner as (sheet, row, column), resolving cell ids.
using CornerPos = CellLocation;
inline std::optional<CornerPos> resolve_corner(const EvalDataAccess& ctx, const CellRef& ref) {
  return ctx.resolve_cell_ref(ref);
}

// How many levels below its starting node a recursive analysis of a tree
// (the sub-expression cache's keys, the lambda memo's invariant search) looks
// before it gives the conservative answer. Operator chains nest one level per
// term, so a long formula is as deep as it is long; the walks run on every
// function call, recurse for speed and must stay well inside a small worker
// stack even with the sanitizers' larger frames.
inline constexpr std::uint32_t kAnalysisDepthLimit = 256;

// Marks the per-node work of those walks (names compared, key texts built).
// The sanitizer build keeps it out of the recursive frames, which there put
// guard zones around every temporary and would grow several times larger;
// an optimised build inlines it, as the walks run on every function call.
#if defined(__SANITIZE_ADDRESS__)
#define VEK_WALK_NODE_WORK [[gnu::noinline]]
#else
#define VEK_WALK_NODE_WORK [[gnu::always_inline]] inline
#endif

// The sub-expression cache's key of a function call, none when the call may
// not be cached: it reads the position of the formula's own cell or changes
// from one evaluation to the next, it calls or reads a local name (its value
// then depends on the bindings, not only on the tree), or its tree is deeper
// than kAnalysisDepthLimit.
std::optional<std::uint64_t> subexpr_cache_key(const EvalState& state, const ASTNode& node);
// The areas of a table that a structured reference selects, on the table's
// sheet; #REF! for a table no registered table is named like (ASCII case
// ignored) and for a reference that does not resolve.
struct StructuredAreas {
  SheetId sheet;
  std::vector<table::StructuredArea> areas;
};
std::expected<StructuredAreas, CellErrorKind> resolve_structured_area(const EvalDataAccess& ctx,
                                                                     const parser::StructuredRef& ref);
// Whether a structured reference names the current row.
bool names_this_row(const parser::StructuredRef& ref);
std::string col_letters(std::uint32_t col);
CellValue external_workbook_error();
// The thread's stored array result of a call under the data epoch, and the
// store of one; an epoch of 0 (a context that promises nothing) is never
// served or stored.
std::optional<CellValue> subexpr_cache_get(std::uint64_t epoch, std::uint64_t key, const ASTNode& node);
void subexpr_cache_put(std::uint64_t epoch, std::uint64_t key, const ASTNode& node, const CellValue& value);

// Argument collection and shared value operations.
using functions::collect_argument_values;
std::optional<CellValue> clone_optional_value(const CellValue* value);
std::expected<double, CellErrorKind> product_operand_number(const CellValue& value);
using functions::coerce_to_bool;
using functions::numbers_only;

// The evaluator's own routines.
enum class AggregateKind : std::uint8_t { Sum, Average, Count, CountA, CountBlank, Min, Max };
EvalResult<CellValue> evaluate_aggregate(EvalState& state, Args args, AggregateKind kind);
EvalResult<CellValue> evaluate_if(EvalState& state, Args args);
EvalResult<CellValue> evaluate_and(EvalState& state, Args args);
EvalResult<CellValue> evaluate_or(EvalState& state, Args args);
EvalResult<CellValue> evaluate_not(EvalState& state, Args args);
EvalResult<CellValue> evaluate_iferror(EvalState& state, Args args);
EvalResult<CellValue> evaluate_ifna(EvalState& state, Args args);
EvalResult<CellValue> evaluate_ifs(EvalState& state, Args args);
EvalResult<CellValue> evaluate_single(EvalState& state, Args args);
EvalResult<CellValue> evaluate_isomitted(EvalState& state, Args args);
EvalResult<CellValue> evaluate_arrayformula(EvalState& state, Args args);
EvalResult<CellValue> evaluate_anchorarray(EvalState& state, Args args);
EvalResult<CellValue> evaluate_map(EvalState& state, Args args);
EvalResult<CellValue> evaluate_reduce(EvalState& state, Args args);
EvalResult<CellValue> evaluate_scan(EvalState& state, Args args);
EvalResult<CellValue> evaluate_byrow(EvalState& state, Args args);
EvalResult<CellValue> evaluate_bycol(EvalState& state, Args args);
EvalResult<CellValue> evaluate_makearray(EvalState& state, Args args);

// The invariant memo scope of the higher-order functions, over the set of
// collect_invariant_subexpressions.
class InvariantMemoScope {
 public:
  InvariantMemoScope(EvalState& state, const EvalValue& callee);
  ~InvariantMemoScope();
  InvariantMemoScope(const InvariantMemoScope&) = delete;
  InvariantMemoScope& operator=(const InvariantMemoScope&) = delete;

 private:
  EvalState& state_;
  std::optional<absl::flat_hash_set<const ASTNode*>> saved_nodes_;
  absl::flat_hash_map<const ASTNode*, EvalValue> saved_memo_;
};

}  // namespace vek::engine

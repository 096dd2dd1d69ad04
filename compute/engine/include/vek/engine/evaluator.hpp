#pragma once
// Evaluation of one formula: the per-evaluation state with its limits, the
// entry point and the guarded evaluation of one node.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "absl/container/flat_hash_set.h"
#include "vek/engine/eval_context.hpp"
#include "vek/engine/eval_value.hpp"

namespace vek::engine {

// The state of one formula evaluation; lives on the caller's stack. It is
// the Evaluation that bodies over argument nodes receive.
struct EvalState final : functions::Evaluation {
  explicit EvalState(const EvalContext& context) noexcept;
  EvalState(const EvalState&) = delete;
  EvalState& operator=(const EvalState&) = delete;

  EvalResult<CellValue> value(const ASTNode& node) override;
  const EvalDataAccess& workbook() const noexcept override { return ctx; }
  EvalResult<Area> reference_area(const ASTNode& node) override;
  std::optional<EvalFailure> count_step() override;
  std::optional<EvalFailure> check_deadline() const override;

  std::vector<Scope> scopes;
  std::optional<std::chrono::steady_clock::time_point> deadline;
  const EvalContext& ctx;
  // The higher-order functions' memo of lambda-invariant sub-expressions.
  std::optional<absl::flat_hash_set<const ASTNode*>> invariant_nodes;
  absl::flat_hash_map<const ASTNode*, EvalValue> invariant_memo;
  std::uint32_t steps = 0;
  std::uint32_t depth = 0;
  // Lowest stack address evaluation may reach on this thread before it
  // reports DepthLimit instead of exhausting the stack.
  const char* stack_floor = nullptr;
  // The context's data epoch, read at the first function call: the data do
  // not change while a formula is evaluated.
  std::optional<std::uint64_t> data_epoch;
};

// Evaluates a formula's tree against a context: its value, or the engine
// error that stopped it. A lambda left at the root becomes #CALC!.
std::expected<CellValue, ComputeError> sync_block_on(const ASTNode& root, const EvalContext& ctx);

// The guarded evaluation of one node: charges the step and depth budgets,
// polls the deadline, then evaluates the node.
EvalResult<EvalValue> evaluate_boxed(EvalState& state, const ASTNode& node);

// Whether a formula can yield a spilled array, judged from its tree's top:
// a range or array literal, an operator over one, or a call of a function
// that spills (the "@" operator stops it).
bool expression_can_spill(const ASTNode& node);

// A node's plain value: lambdas and omitted markers give #CALC!.
EvalResult<CellValue> evaluate_value(EvalState& state, const ASTNode& node);

// Applies a lambda (or any callee) to plain argument values, as the
// higher-order functions do.
EvalResult<CellValue> apply_lambda(EvalState& state, const EvalValue& callee, std::span<const CellValue> args);

// The per-thread cache of array results of position-independent calls: its
// bounds, its size, and emptying it (a new data epoch empties it as well).
// An entry's bytes count its tree and its array's elements.
inline constexpr std::size_t kSubexprCacheMaxEntries = 4096;
inline constexpr std::size_t kSubexprCacheMaxBytes = std::size_t{32} << 20;
struct SubexprCacheSize {
  std::size_t entries = 0;
  std::size_t bytes = 0;
};
SubexprCacheSize subexpr_cache_size();
void subexpr_cache_clear();

// The largest sub-trees of a lambda's body whose value is the same at every
// application (they mention no parameter and call nothing volatile): what
// the higher-order functions compute once per loop. The search looks a
// bounded number of levels into the body; a body it cannot see whole for
// LET-bound names gets none.
absl::flat_hash_set<const ASTNode*> collect_invariant_subexpressions(const ASTNode& body,
                                                                    std::span<const LambdaParam> params);

}  // namespace vek::engine

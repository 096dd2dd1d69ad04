#pragma once
// What a node evaluates to (a plain value, a lambda or the marker of an
// omitted optional parameter), lambda values and frames of local bindings.
// The engine errors that stop an evaluation are those of the evaluation
// interface (EvalFailure).
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vek/functions/eval_access.hpp"
#include "vek/parser/ast.hpp"
#include "vek/types/cell_value.hpp"
#include "vek/types/compute_error.hpp"

namespace vek::engine {

using parser::ASTNode;
using types::CellErrorKind;
using types::CellValue;
using types::ComputeError;

using functions::EvalFailure;
using functions::EvalResult;

struct LambdaParam {
  std::string name;
  bool optional = false;
};

struct LambdaValue;
struct Scope;

// A plain value, an omitted optional parameter, or a lambda.
class EvalValue {
 public:
  struct Omitted {};

  EvalValue() = default;
  EvalValue(CellValue v) noexcept : v_(std::move(v)) {}  // NOLINT(google-explicit-constructor)
  static EvalValue omitted() noexcept {
    EvalValue e;
    e.v_ = Omitted{};
    return e;
  }
  static EvalValue lambda(std::shared_ptr<const LambdaValue> l) noexcept {
    EvalValue e;
    e.v_ = std::move(l);
    return e;
  }

  bool is_value() const noexcept { return v_.index() == 0; }
  bool is_omitted() const noexcept { return v_.index() == 1; }
  bool is_lambda() const noexcept { return v_.index() == 2; }
  const CellValue& value() const { return std::get<0>(v_); }
  CellValue& value() { return std::get<0>(v_); }
  const LambdaValue& lambda_value() const { return *std::get<2>(v_); }

  // A Value gives its CellValue; Lambda and Omitted give #CALC!.
  CellValue into_cell_value() &&;

 private:
  std::variant<CellValue, Omitted, std::shared_ptr<const LambdaValue>> v_;
};

// One frame of local bindings; keys are exact texts. Frames are small, so a
// vector scanned from the back is both the map and its insertion order.
struct Scope {
  std::vector<std::pair<std::string, EvalValue>> bindings;

  // Binds `name`, replacing an earlier binding of the same text.
  void bind(std::string name, EvalValue value);
};

// A lambda: parameters, the scopes it captured and its body. The body is a
// private copy of the LAMBDA form's last argument, shared read-only by every
// copy of the value, so node identities stay stable while it is applied.
struct LambdaValue {
  std::vector<LambdaParam> params;
  std::vector<Scope> captured;
  std::shared_ptr<const parser::Ast> body;

  const ASTNode& body_node() const { return body->root(); }
};

// The limits of one evaluation.
inline constexpr std::uint32_t kStepBudget = 10'000'000;
inline constexpr std::uint32_t kDeadlinePollInterval = 1024;
inline constexpr std::uint32_t kDepthLimit = 512;
inline constexpr std::size_t kScopeLimit = 512;

}  // namespace vek::engine

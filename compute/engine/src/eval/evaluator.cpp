// The evaluation entry, the guarded evaluation of one node and the node
// dispatch: literals, names, array literals, operator chains, LET, LAMBDA
// and the direct call of a lambda.
#include <pthread.h>

#include <algorithm>
#include <cmath>

#include "absl/container/inlined_vector.h"
#include "eval_internal.hpp"
#include "vek/types/panic.hpp"
#include "vek/types/value_coercion.hpp"

namespace vek::engine {

namespace {

// Room left below the deepest activation for leaf work (parsing a name's
// formula, formatting, the registry's own routines): a quarter of the
// thread's stack, at most 512 KiB.
constexpr std::size_t kStackReserve = 512 * 1024;

const char* compute_stack_floor() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return nullptr;
  void* addr = nullptr;
  std::size_t size = 0;
  int rc = pthread_attr_getstack(&attr, &addr, &size);
  pthread_attr_destroy(&attr);
  if (rc != 0 || addr == nullptr) return nullptr;
  return static_cast<const char*>(addr) + std::min(kStackReserve, size / 4);
}

const char* thread_stack_floor() {
  thread_local const char* floor = compute_stack_floor();
  return floor;
}

EvalValue number_literal(double x) {
  if (!std::isfinite(x)) return EvalValue(err(CellErrorKind::Num));
  return EvalValue(CellValue::number(x == 0 ? 0.0 : x));
}

bool ascii_ieq(std::string_view a, std::string_view b) { return types::eq_ignore_ascii_case(a, b); }

[[gnu::noinline]] EvalResult<EvalValue> evaluate_array_literal(EvalState& s, const ASTNode::Array& a) {
  std::vector<std::vector<CellValue>> rows;
  rows.reserve(a.rows.size());
  for (const NodeList& row : a.rows) {
    std::vector<CellValue> out;
    out.reserve(row.size());
    for (const ASTNode& e : row) {
      auto v = evaluate_boxed(s, e);
      if (!v) return std::unexpected(v.error());
      out.push_back(std::move(*v).into_cell_value());
    }
    rows.push_back(std::move(out));
  }
  if (rows.empty()) return EvalValue(CellValue::from_array(CellArray()));
  std::size_t width = rows.front().size();
  for (const auto& r : rows)
    if (r.size() != width) return EvalValue(err(CellErrorKind::Value));
  return EvalValue(CellValue::array_from_rows(std::move(rows)));
}

[[gnu::noinline]] EvalResult<EvalValue> evaluate_chain(EvalState& s, const ASTNode::BinaryOp& top) {
  absl::InlinedVector<ChainLink, 8> links;
  links.emplace_back(top.op, top.right);
  bool concatenates = top.op == BinaryOperator::Concat;
  const ASTNode* left = top.left;
  while (const auto* b = left->get_if<ASTNode::BinaryOp>()) {
    if (b->op == BinaryOperator::Intersect) break;
    if (auto f = charge_step(s)) return std::unexpected(*f);
    links.emplace_back(b->op, b->right);
    concatenates = concatenates || b->op == BinaryOperator::Concat;
    left = b->left;
  }
  if (concatenates) return evaluate_concatenation_chain(s, *left, links);
  auto first = evaluate_boxed(s, *left);
  if (!first) return std::unexpected(first.error());
  CellValue acc = std::move(*first).into_cell_value();
  for (auto it = links.rbegin(); it != links.rend(); ++it) {
    auto rhs = evaluate_boxed(s, *it->second);
    if (!rhs) return std::unexpected(rhs.error());
    acc = apply_binary_operator(it->first, acc, std::move(*rhs).into_cell_value());
  }
  return EvalValue(std::move(acc));
}

[[gnu::noinline]] EvalResult<EvalValue> evaluate_let(EvalState& s, Args args) {
  std::size_t n = args.size();
  if (n < 3 || n % 2 == 0) return EvalValue(err(CellErrorKind::Value));
  if (s.scopes.size() >= kScopeLimit) return std::unexpected(EvalFailure::depth_limit());
  s.scopes.emplace_back();
  std::size_t mine = s.scopes.size() - 1;
  for (std::size_t i = 0; i + 1 < n; i += 2) {
    const ASTNode& name_node = args[i];
    std::string name;
    if (const auto* id = name_node.get_if<ASTNode::Identifier>()) {
      name = std::string(id->name);
    } else if (const auto* cr = name_node.get_if<ASTNode::CellReference>()) {
      name = reference_key_text(cr->reference);
    } else {
      pop_scope(s.scopes);
      return EvalValue(err(CellErrorKind::Value));
    }
    auto v = evaluate_boxed(s, args[i + 1]);
    if (!v) {
      pop_scope(s.scopes);
      return std::unexpected(v.error());
    }
    s.scopes[mine].bind(std::move(name), std::move(*v));
  }
  auto body = evaluate_boxed(s, args[n - 1]);
  pop_scope(s.scopes);
  return body;
}

[[gnu::noinline]] EvalResult<EvalValue> evaluate_lambda(EvalState& s, Args args) {
  if (args.empty()) return EvalValue(err(CellErrorKind::Value));
  auto lambda = std::make_shared<LambdaValue>();
  bool seen_optional = false;
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    const ASTNode& p = args[i];
    LambdaParam param;
    if (const auto* id = p.get_if<ASTNode::Identifier>()) {
      param.name = std::string(id->name);
    } else if (const auto* cr = p.get_if<ASTNode::CellReference>()) {
      param.name = reference_key_text(cr->reference);
    } else if (const auto* op = p.get_if<ASTNode::OptionalLambdaParam>()) {
      param.name = std::string(op->name);
      param.optional = true;
    } else {
      return EvalValue(err(CellErrorKind::Value));
    }
    if (!param.optional && seen_optional) return EvalValue(err(CellErrorKind::Value));
    seen_optional = seen_optional || param.optional;
    for (const LambdaParam& earlier : lambda->params)
      if (ascii_ieq(earlier.name, param.name)) return EvalValue(err(CellErrorKind::Value));
    lambda->params.push_back(std::move(param));
  }
  lambda->captured = s.scopes;
  parser::AstArena arena;
  ASTNode root = parser::deep_copy(args[args.size() - 1], arena);
  lambda->body = std::make_shared<const parser::Ast>(std::move(arena), root);
  return EvalValue::lambda(std::move(lambda));
}

// Pushes the captured scopes and the parameter scope; false when a push
// would pass the scope limit (nothing is left pushed then).
bool push_call_scopes(EvalState& s, const LambdaValue& l, Scope params) {
  std::size_t pushed = 0;
  for (const Scope& c : l.captured) {
    if (s.scopes.size() >= kScopeLimit) {
      pop_scopes(s.scopes, pushed);
      return false;
    }
    s.scopes.push_back(c);
    ++pushed;
  }
  if (s.scopes.size() >= kScopeLimit) {
    pop_scopes(s.scopes, pushed);
    return false;
  }
  s.scopes.push_back(std::move(params));
  return true;
}

// Calls an evaluated callee with argument nodes, as a call written in the
// formula does.
EvalResult<EvalValue> call_with_nodes(EvalState& s, const EvalResult<EvalValue>& callee, NodeList args) {
  if (!callee) return callee;
  if (callee->is_value()) {
    if (callee->value().is_error()) return EvalValue(callee->value());
    return EvalValue(err(CellErrorKind::Value));
  }
  if (callee->is_omitted()) return EvalValue(err(CellErrorKind::Value));
  const LambdaValue& l = callee->lambda_value();
  std::size_t p = l.params.size();
  std::size_t r = 0;
  for (const auto& param : l.params) r += param.optional ? 0 : 1;
  std::size_t a = args.size();
  if (a > p || a < r) return EvalValue(err(CellErrorKind::Value));
  std::vector<EvalValue> recorded;
  recorded.reserve(p);
  for (std::size_t i = 0; i < a; ++i) {
    if (l.params[i].optional && args[i].is<ASTNode::Omitted>()) {
      recorded.push_back(EvalValue::omitted());
      continue;
    }
    auto v = evaluate_boxed(s, args[i]);
    if (!v) return v;
    recorded.push_back(std::move(*v));
  }
  for (std::size_t i = a; i < p; ++i) recorded.push_back(EvalValue::omitted());
  for (const EvalValue& v : recorded)
    if (v.is_value() && v.value().is_error()) return EvalValue(v.value());
  Scope params;
  params.bindings.reserve(p);
  for (std::size_t i = 0; i < p; ++i) params.bind(l.params[i].name, std::move(recorded[i]));
  // Keep the lambda alive while its body runs: the callee value owns it.
  if (!push_call_scopes(s, l, std::move(params))) return std::unexpected(EvalFailure::depth_limit());
  auto out = evaluate_boxed(s, l.body_node());
  pop_scopes(s.scopes, l.captured.size() + 1);
  return out;
}

[[gnu::noinline]] EvalResult<EvalValue> evaluate_call(EvalState& s, const ASTNode::CallExpression& call) {
  return call_with_nodes(s, evaluate_boxed(s, *call.callee), call.args);
}

[[gnu::noinline]] EvalResult<EvalValue> evaluate_function(EvalState& s, const ASTNode::Function& f) {
  // A call of a local name (a LET-bound lambda such as f(5)) calls the
  // bound value; the parser writes such calls as function calls.
  if (!s.scopes.empty() && !f.name.is_static()) {
    for (auto it = s.scopes.rbegin(); it != s.scopes.rend(); ++it)
      if (const EvalValue* bound = find_binding_exact(*it, f.name.text())) {
        EvalResult<EvalValue> callee = *bound;
        return call_with_nodes(s, callee, f.args);
      }
  }
  if (const catalog::FunctionRow* row = dispatch_row(f.name)) {
    if (row->form == catalog::SpecialForm::Let) return evaluate_let(s, f.args);
    if (row->form == catalog::SpecialForm::Lambda) return evaluate_lambda(s, f.args);
  }
  auto v = dispatch_function_call(s, f);
  if (!v) return std::unexpected(v.error());
  return EvalValue(std::move(*v));
}

EvalResult<EvalValue> evaluate_kind(EvalState& s, const ASTNode& node) {
  switch (node.kind()) {
    case NodeKind::Number:
      return number_literal(node.as<ASTNode::Number>().value);
    case NodeKind::Text:
      return EvalValue(CellValue::from_text(node.as<ASTNode::Text>().value));
    case NodeKind::Boolean:
      return EvalValue(CellValue::boolean(node.as<ASTNode::Boolean>().value));
    case NodeKind::Error:
      return EvalValue(err(node.as<ASTNode::Error>().kind));
    case NodeKind::BinaryOp: {
      const auto& b = node.as<ASTNode::BinaryOp>();
      if (b.op == BinaryOperator::Intersect) return evaluate_reference_node(s, node);
      return evaluate_chain(s, b);
    }
    case NodeKind::UnaryOp: {
      const auto& u = node.as<ASTNode::UnaryOp>();
      if (u.op == UnaryOperator::ImplicitIntersection) return implicit_intersection(s, *u.operand);
      auto v = evaluate_boxed(s, *u.operand);
      if (!v) return v;
      return EvalValue(apply_unary_operator(u.op, std::move(*v).into_cell_value()));
    }
    case NodeKind::Function:
      return evaluate_function(s, node.as<ASTNode::Function>());
    case NodeKind::Paren:
      return evaluate_boxed(s, *node.as<ASTNode::Paren>().inner);
    case NodeKind::Identifier:
      return evaluate_identifier(s, node.as<ASTNode::Identifier>().name);
    case NodeKind::OptionalLambdaParam:
      return EvalValue(err(CellErrorKind::Value));
    case NodeKind::Array:
      return evaluate_array_literal(s, node.as<ASTNode::Array>());
    case NodeKind::CallExpression:
      return evaluate_call(s, node.as<ASTNode::CallExpression>());
    case NodeKind::Omitted:
      return EvalValue(CellValue());
    default:
      return evaluate_reference_node(s, node);
  }
}

}  // namespace

CellValue EvalValue::into_cell_value() && {
  if (is_value()) return std::move(std::get<0>(v_));
  return err(CellErrorKind::Calc);
}

void Scope::bind(std::string name, EvalValue value) {
  for (auto& b : bindings) {
    if (b.first == name) {
      b.second = std::move(value);
      return;
    }
  }
  bindings.emplace_back(std::move(name), std::move(value));
}

EvalState::EvalState(const EvalContext& context) noexcept : ctx(context), stack_floor(thread_stack_floor()) {}

EvalResult<CellValue> EvalState::value(const ASTNode& node) { return evaluate_value(*this, node); }

EvalResult<Area> EvalState::reference_area(const ASTNode& node) { return evaluate_reference_area(*this, node); }

std::optional<EvalFailure> EvalState::count_step() { return charge_step(*this); }

std::optional<EvalFailure> EvalState::check_deadline() const { return poll_deadline(*this); }

std::optional<EvalFailure> charge_step(EvalState& s) {
  ++s.steps;
  if (s.steps > kStepBudget) return EvalFailure::operation_limit();
  if (s.steps % kDeadlinePollInterval == 0) return poll_deadline(s);
  return std::nullopt;
}

std::optional<EvalFailure> poll_deadline(const EvalState& s) {
  if (s.deadline && std::chrono::steady_clock::now() > *s.deadline) return EvalFailure::deadline_exceeded();
  return std::nullopt;
}

EvalResult<EvalValue> evaluate_boxed(EvalState& s, const ASTNode& node) {
  if (auto f = charge_step(s)) return std::unexpected(*f);
  if (s.depth >= kDepthLimit) return std::unexpected(EvalFailure::depth_limit());
  if (s.stack_floor != nullptr && static_cast<const char*>(__builtin_frame_address(0)) < s.stack_floor)
    return std::unexpected(EvalFailure::depth_limit());
  ++s.depth;
  auto out = evaluate_node(s, node);
  if (s.depth > 0) --s.depth;
  return out;
}

EvalResult<EvalValue> evaluate_node(EvalState& s, const ASTNode& node) {
  if (s.invariant_nodes && !s.invariant_memo.empty()) {
    auto it = s.invariant_memo.find(&node);
    if (it != s.invariant_memo.end()) return it->second;
  }
  std::optional<std::uint64_t> store_key;
  if (node.kind() == NodeKind::Function) {
    if (!s.data_epoch) s.data_epoch = s.ctx.data_epoch();
    if (*s.data_epoch != 0) store_key = subexpr_cache_key(s, node);
    if (store_key)
      if (auto hit = subexpr_cache_get(*s.data_epoch, *store_key, node)) return EvalValue(std::move(*hit));
  }
  auto out = evaluate_kind(s, node);
  if (out && s.invariant_nodes && !s.invariant_nodes->empty() && s.invariant_nodes->contains(&node))
    s.invariant_memo[&node] = *out;
  if (store_key && out && out->is_value() && out->value().is_array())
    subexpr_cache_put(*s.data_epoch, *store_key, node, out->value());
  return out;
}

EvalResult<CellValue> evaluate_value(EvalState& s, const ASTNode& node) {
  auto v = evaluate_boxed(s, node);
  if (!v) return std::unexpected(v.error());
  return std::move(*v).into_cell_value();
}

EvalResult<CellValue> apply_lambda(EvalState& s, const EvalValue& callee, std::span<const CellValue> args) {
  if (callee.is_value()) {
    if (callee.value().is_error()) return callee.value();
    return err(CellErrorKind::Value);
  }
  if (callee.is_omitted()) return err(CellErrorKind::Value);
  const LambdaValue& l = callee.lambda_value();
  std::size_t p = l.params.size();
  std::size_t r = 0;
  for (const auto& param : l.params) r += param.optional ? 0 : 1;
  if (args.size() > p || args.size() < r) return err(CellErrorKind::Value);
  Scope params;
  params.bindings.reserve(p);
  for (std::size_t i = 0; i < p; ++i)
    params.bind(l.params[i].name, i < args.size() ? EvalValue(args[i]) : EvalValue::omitted());
  if (!push_call_scopes(s, l, std::move(params))) return std::unexpected(EvalFailure::depth_limit());
  auto out = evaluate_boxed(s, l.body_node());
  pop_scopes(s.scopes, l.captured.size() + 1);
  if (!out) return std::unexpected(out.error());
  return std::move(*out).into_cell_value();
}

std::expected<CellValue, ComputeError> sync_block_on(const ASTNode& root, const EvalContext& ctx) {
  EvalState state(ctx);
  auto out = evaluate_boxed(state, root);
  if (!out) return std::unexpected(out.error().to_compute_error());
  return std::move(*out).into_cell_value();
}

}  // namespace vek::engine

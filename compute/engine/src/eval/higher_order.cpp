// MAP, REDUCE, SCAN, BYROW, BYCOL and MAKEARRAY, and the memo of the
// lambda-invariant sub-expressions they share.
#include <cmath>
#include <limits>

#include "eval_internal.hpp"
#include "vek/parser/ast_walk.hpp"
#include "vek/types/value_coercion.hpp"

namespace vek::engine {

namespace {

constexpr std::uint64_t kMakeArrayCellLimit = 1u << 20;

bool key_matches(std::string_view key, std::string_view param) {
  return types::eq_ignore_ascii_case(key, param);
}

// The walks below recurse once per tree level, with the per-node work in
// functions of its own (see VEK_WALK_NODE_WORK).

VEK_WALK_NODE_WORK bool reference_independent(const CellRef& ref, std::span<const LambdaParam> params) {
  std::string key = reference_key_text(ref);
  for (const LambdaParam& p : params)
    if (key_matches(key, p.name)) return false;
  return true;
}

VEK_WALK_NODE_WORK bool function_independent(const ASTNode::Function& f) {
  // A name the function table does not know may call a lambda bound by a
  // LET of the body, whose value changes with the parameters.
  if (!f.name.is_static()) return false;
  const catalog::FunctionRow* row = f.name.exact_row();
  return row == nullptr || !row->is_volatile();
}

// Whether the node itself leaves its value the same for every application;
// its children are not looked at.
bool own_fields_parameter_independent(const ASTNode& node, std::span<const LambdaParam> params) {
  switch (node.kind()) {
    case NodeKind::CellReference:
      return reference_independent(node.as<ASTNode::CellReference>().reference, params);
    case NodeKind::Identifier:
      return false;
    case NodeKind::Function:
      return function_independent(node.as<ASTNode::Function>());
    default:
      return true;
  }
}

// Whether the value of `node` is the same for every application. The look
// stops `levels` levels below `node`: a tree that reaches so deep counts as
// dependent.
bool is_parameter_independent(const ASTNode& node, std::span<const LambdaParam> params, std::uint32_t levels) {
  if (!own_fields_parameter_independent(node, params)) return false;
  if (levels == 0) return false;
  bool independent = true;
  parser::for_each_child(node, [&independent, params, below = levels - 1](const ASTNode& c) {
    if (independent && !is_parameter_independent(c, params, below)) independent = false;
  });
  return independent;
}

VEK_WALK_NODE_WORK void remember_invariant(const ASTNode& node, absl::flat_hash_set<const ASTNode*>& set) {
  set.insert(&node);
}

// The largest parameter-independent subtrees less than `levels` levels below
// `node`. Each test looks only as deep as the collection may go, so the two
// recursions together stay within `levels`, and the work on a long chain is
// bounded by the square of the limit, not of the chain.
void collect_invariant_nodes(const ASTNode& node, std::span<const LambdaParam> params,
                             absl::flat_hash_set<const ASTNode*>& set, std::uint32_t levels) {
  if (is_parameter_independent(node, params, levels)) {
    remember_invariant(node, set);
    return;
  }
  if (levels == 0) return;
  parser::for_each_child(node, [&set, params, below = levels - 1](const ASTNode& c) {
    collect_invariant_nodes(c, params, set, below);
  });
}

// Evaluates a lambda argument; an error value without a message ends the
// caller with that error.
EvalResult<EvalValue> evaluate_callee(EvalState& s, const ASTNode& node, std::optional<CellValue>& stop) {
  auto v = evaluate_boxed(s, node);
  if (v && v->is_value() && v->value().is_error() && !v->value().has_error_message())
    stop = err(v->value().error_kind());
  return v;
}

CellValue as_array_value(CellValue v) {
  if (v.is_array()) return v;
  std::vector<CellValue> one;
  one.push_back(std::move(v));
  return CellValue::new_array(std::move(one), 1);
}

// The cell-shaped names a LET call binds.
VEK_WALK_NODE_WORK void note_let_cell_names(const ASTNode::Function& f, std::vector<LambdaParam>& out) {
  const catalog::FunctionRow* row = f.name.exact_row();
  if (row == nullptr || row->form != catalog::SpecialForm::Let) return;
  for (std::size_t i = 0; i + 1 < f.args.size(); i += 2)
    if (const auto* c = f.args[i].get_if<ASTNode::CellReference>())
      out.push_back(LambdaParam{reference_key_text(c->reference), false});
}

// Names shaped like cell references that a LET inside the body binds: a
// reference with such a key text reads the binding, which may change from
// one application to the next, not a cell. The look stops `levels` levels
// below `node`; false when the tree reaches so deep, as the list may then be
// incomplete.
bool collect_let_cell_names(const ASTNode& node, std::vector<LambdaParam>& out, std::uint32_t levels) {
  if (const auto* f = node.get_if<ASTNode::Function>()) note_let_cell_names(*f, out);
  if (levels == 0) return false;
  bool whole = true;
  parser::for_each_child(node, [&whole, &out, below = levels - 1](const ASTNode& c) {
    if (whole && !collect_let_cell_names(c, out, below)) whole = false;
  });
  return whole;
}

}  // namespace

absl::flat_hash_set<const ASTNode*> collect_invariant_subexpressions(const ASTNode& body,
                                                                    std::span<const LambdaParam> params) {
  absl::flat_hash_set<const ASTNode*> set;
  std::vector<LambdaParam> names;
  // Without every LET-bound name a memo could serve a binding's old value.
  if (!collect_let_cell_names(body, names, kAnalysisDepthLimit)) return set;
  if (names.empty()) {
    collect_invariant_nodes(body, params, set, kAnalysisDepthLimit);
  } else {
    names.insert(names.begin(), params.begin(), params.end());
    collect_invariant_nodes(body, names, set, kAnalysisDepthLimit);
  }
  return set;
}

InvariantMemoScope::InvariantMemoScope(EvalState& state, const EvalValue& callee)
    : state_(state), saved_nodes_(std::move(state.invariant_nodes)), saved_memo_(std::move(state.invariant_memo)) {
  state_.invariant_nodes.reset();
  state_.invariant_memo.clear();
  if (callee.is_lambda()) {
    const LambdaValue& l = callee.lambda_value();
    auto set = collect_invariant_subexpressions(l.body_node(), l.params);
    if (!set.empty()) state_.invariant_nodes = std::move(set);
  }
}

InvariantMemoScope::~InvariantMemoScope() {
  state_.invariant_nodes = std::move(saved_nodes_);
  state_.invariant_memo = std::move(saved_memo_);
}

EvalResult<CellValue> evaluate_map(EvalState& s, Args args) {
  if (args.size() < 2) return err(CellErrorKind::Value);
  std::vector<CellValue> arrays;
  arrays.reserve(args.size() - 1);
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    auto v = evaluate_value(s, args[i]);
    if (!v) return v;
    if (v->is_error()) return err(v->error_kind());
    arrays.push_back(as_array_value(std::move(*v)));
  }
  std::optional<CellValue> stop;
  auto callee = evaluate_callee(s, args[args.size() - 1], stop);
  if (!callee) return std::unexpected(callee.error());
  if (stop) return *stop;
  const CellArray& first = arrays.front().as_array();
  std::size_t rows = first.rows();
  std::size_t cols = first.cols();
  for (const CellValue& a : arrays)
    if (a.as_array().rows() != rows || a.as_array().cols() != cols) return err(CellErrorKind::Value);
  InvariantMemoScope memo(s, *callee);
  std::vector<CellValue> out;
  out.reserve(rows * cols);
  std::vector<CellValue> call_args(arrays.size());
  for (std::size_t i = 0; i < rows * cols; ++i) {
    for (std::size_t k = 0; k < arrays.size(); ++k) call_args[k] = arrays[k].as_array().data()[i];
    auto r = apply_lambda(s, *callee, call_args);
    if (!r) return r;
    out.push_back(std::move(*r));
  }
  return CellValue::new_array(std::move(out), cols);
}

namespace {

struct FoldInputs {
  CellValue initial;
  std::vector<CellValue> elements;
  std::size_t cols = 1;
  EvalValue callee;
};

// The common preparation of REDUCE and SCAN; a value ends the call early.
EvalResult<std::variant<FoldInputs, CellValue>> prepare_fold(EvalState& s, Args args) {
  using Out = std::variant<FoldInputs, CellValue>;
  if (args.size() != 3) return Out(err(CellErrorKind::Value));
  FoldInputs in;
  auto init = evaluate_value(s, args[0]);
  if (!init) return std::unexpected(init.error());
  if (init->is_error()) return Out(err(init->error_kind()));
  auto arr = evaluate_value(s, args[1]);
  if (!arr) return std::unexpected(arr.error());
  if (arr->is_error()) return Out(err(arr->error_kind()));
  std::optional<CellValue> stop;
  auto callee = evaluate_callee(s, args[2], stop);
  if (!callee) return std::unexpected(callee.error());
  if (stop) return Out(*stop);
  in.initial = std::move(*init);
  if (arr->is_array()) {
    const CellArray& a = arr->as_array();
    in.elements.assign(a.data().begin(), a.data().end());
    in.cols = a.cols();
  } else {
    in.elements.push_back(std::move(*arr));
  }
  in.callee = std::move(*callee);
  return Out(std::move(in));
}

EvalResult<CellValue> fold(EvalState& s, Args args, bool scan) {
  auto prepared = prepare_fold(s, args);
  if (!prepared) return std::unexpected(prepared.error());
  if (auto* early = std::get_if<CellValue>(&*prepared)) return std::move(*early);
  FoldInputs& in = std::get<FoldInputs>(*prepared);
  InvariantMemoScope memo(s, in.callee);
  CellValue acc = std::move(in.initial);
  std::vector<CellValue> out;
  if (scan) out.reserve(in.elements.size());
  CellValue call_args[2];
  for (CellValue& e : in.elements) {
    call_args[0] = std::move(acc);
    call_args[1] = std::move(e);
    auto r = apply_lambda(s, in.callee, call_args);
    if (!r) return r;
    acc = std::move(*r);
    if (scan) {
      out.push_back(acc);
    } else if (acc.is_error()) {
      break;
    }
  }
  if (!scan) return acc;
  return CellValue::new_array(std::move(out), in.cols);
}

EvalResult<CellValue> by_slices(EvalState& s, Args args, bool by_row) {
  if (args.size() != 2) return err(CellErrorKind::Value);
  auto v = evaluate_value(s, args[0]);
  if (!v) return v;
  if (v->is_error()) return err(v->error_kind());
  std::optional<CellValue> stop;
  auto callee = evaluate_callee(s, args[1], stop);
  if (!callee) return std::unexpected(callee.error());
  if (stop) return *stop;
  CellValue grid_value = as_array_value(std::move(*v));
  const CellArray& grid = grid_value.as_array();
  InvariantMemoScope memo(s, *callee);
  std::size_t count = by_row ? grid.rows() : grid.cols();
  std::vector<CellValue> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::vector<CellValue> slice;
    if (by_row) {
      auto row = grid.row(i);
      slice.assign(row.begin(), row.end());
    } else {
      for (const CellValue& e : grid.col_iter(i)) slice.push_back(e);
    }
    std::size_t slice_cols = by_row ? slice.size() : 1;
    CellValue arg = CellValue::new_array(std::move(slice), slice_cols);
    auto r = apply_lambda(s, *callee, std::span<const CellValue>(&arg, 1));
    if (!r) return r;
    if (r->is_array() && r->as_array().rows() == 1 && r->as_array().cols() == 1) {
      CellValue single = r->as_array().data()[0];
      out.push_back(std::move(single));
    } else {
      out.push_back(std::move(*r));
    }
  }
  // BYROW gives one column, BYCOL one row; the count is read before `out`
  // is moved into the call.
  std::size_t cols = by_row ? 1 : out.size();
  return CellValue::new_array(std::move(out), cols);
}

std::optional<std::uint64_t> size_count(const CellValue& v) {
  auto n = types::coerce_to_number(v);
  if (!n || std::isnan(*n) || *n < 1) return std::nullopt;
  if (*n >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(*n);
}

}  // namespace

EvalResult<CellValue> evaluate_reduce(EvalState& s, Args args) { return fold(s, args, false); }

EvalResult<CellValue> evaluate_scan(EvalState& s, Args args) { return fold(s, args, true); }

EvalResult<CellValue> evaluate_byrow(EvalState& s, Args args) { return by_slices(s, args, true); }

EvalResult<CellValue> evaluate_bycol(EvalState& s, Args args) { return by_slices(s, args, false); }

EvalResult<CellValue> evaluate_makearray(EvalState& s, Args args) {
  if (args.size() != 3) return err(CellErrorKind::Value);
  auto rows_v = evaluate_value(s, args[0]);
  if (!rows_v) return rows_v;
  auto cols_v = evaluate_value(s, args[1]);
  if (!cols_v) return cols_v;
  auto callee = evaluate_boxed(s, args[2]);
  if (!callee) return std::unexpected(callee.error());
  if (rows_v->is_error()) return err(rows_v->error_kind());
  if (cols_v->is_error()) return err(cols_v->error_kind());
  if (callee->is_value() && callee->value().is_error() && !callee->value().has_error_message())
    return err(callee->value().error_kind());
  auto rows = size_count(*rows_v);
  if (!rows) return err(CellErrorKind::Value);
  auto cols = size_count(*cols_v);
  if (!cols) return err(CellErrorKind::Value);
  if (*rows > kMakeArrayCellLimit || *cols > kMakeArrayCellLimit || *rows * *cols > kMakeArrayCellLimit)
    return err(CellErrorKind::Value);
  InvariantMemoScope memo(s, *callee);
  std::vector<CellValue> out;
  out.reserve(*rows * *cols);
  CellValue call_args[2];
  for (std::uint64_t r = 1; r <= *rows; ++r) {
    for (std::uint64_t c = 1; c <= *cols; ++c) {
      call_args[0] = CellValue::number(static_cast<double>(r));
      call_args[1] = CellValue::number(static_cast<double>(c));
      auto v = apply_lambda(s, *callee, call_args);
      if (!v) return v;
      out.push_back(std::move(*v));
    }
  }
  return CellValue::new_array(std::move(out), *cols);
}

}  // namespace vek::engine

// IF, AND, OR, NOT, IFERROR, IFNA and IFS, and shared value operations.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "absl/container/flat_hash_map.h"
#include "eval_internal.hpp"
#include "vek/types/value_coercion.hpp"

namespace vek::engine {

namespace {

using Kind = CellValue::Kind;

// The value of an IF branch: TRUE/FALSE when missing, 0 when written empty.
EvalResult<CellValue> branch_value(EvalState& s, Args args, std::size_t index, bool missing_value) {
  if (args.size() <= index) return CellValue::boolean(missing_value);
  if (args[index].is<ASTNode::Omitted>()) return CellValue::number(0);
  return evaluate_value(s, args[index]);
}

CellValue element_or_empty(const CellValue& v, std::size_t i, std::size_t j) {
  if (!v.is_array()) return v;
  const CellArray& a = v.as_array();
  if (i < a.rows() && j < a.cols()) return a.data()[i * a.cols() + j];
  return CellValue();
}

EvalResult<CellValue> logical_fold(EvalState& s, Args args, bool is_and) {
  if (args.empty()) return err(CellErrorKind::Value);
  auto values = collect_argument_values(s, args);
  if (!values) return std::unexpected(values.error());
  for (const CellValue& v : *values)
    if (v.is_error()) return err(v.error_kind());
  bool any = false;
  for (const CellValue& v : *values) {
    if (v.is_text() || v.is_null()) continue;
    auto b = coerce_to_bool(v);
    if (!b) return err(b.error());
    any = true;
    if (is_and && !*b) return CellValue::boolean(false);
    if (!is_and && *b) return CellValue::boolean(true);
  }
  if (!any) return err(CellErrorKind::Value);
  return CellValue::boolean(is_and);
}

EvalResult<CellValue> catch_errors(EvalState& s, Args args, bool only_na) {
  if (args.size() != 2) return err(CellErrorKind::Value);
  auto caught = [only_na](const CellValue& v) {
    return v.is_error() && (!only_na || v.error_kind() == CellErrorKind::Na);
  };
  auto v = evaluate_value(s, args[0]);
  if (!v) return v;
  if (caught(*v)) return evaluate_value(s, args[1]);
  if (!v->is_array()) return v;
  const CellArray& a = v->as_array();
  if (std::none_of(a.data().begin(), a.data().end(), caught)) return v;
  auto fallback = evaluate_value(s, args[1]);
  if (!fallback) return fallback;
  std::vector<CellValue> out;
  out.reserve(a.size());
  for (const CellValue& e : a.data()) out.push_back(caught(e) ? *fallback : e);
  return CellValue::new_array(std::move(out), a.cols());
}

}  // namespace

EvalResult<CellValue> evaluate_if(EvalState& s, Args args) {
  if (args.empty() || args.size() > 3) return err(CellErrorKind::Value);
  auto cond = evaluate_value(s, args[0]);
  if (!cond) return cond;
  if (cond->is_error()) return err(cond->error_kind());
  if (!cond->is_array()) {
    auto b = coerce_to_bool(*cond);
    if (b && *b) return branch_value(s, args, 1, true);
    return branch_value(s, args, 2, false);
  }
  auto then_v = branch_value(s, args, 1, true);
  if (!then_v) return then_v;
  auto else_v = branch_value(s, args, 2, false);
  if (!else_v) return else_v;
  const CellArray& c = cond->as_array();
  std::vector<CellValue> out;
  out.reserve(c.size());
  for (std::size_t i = 0; i < c.rows(); ++i) {
    for (std::size_t j = 0; j < c.cols(); ++j) {
      const CellValue& e = c.data()[i * c.cols() + j];
      if (e.is_error()) {
        out.push_back(err(e.error_kind()));
        continue;
      }
      auto b = coerce_to_bool(e);
      out.push_back(element_or_empty(b && *b ? *then_v : *else_v, i, j));
    }
  }
  return CellValue::new_array(std::move(out), c.cols());
}

EvalResult<CellValue> evaluate_and(EvalState& s, Args args) { return logical_fold(s, args, true); }

EvalResult<CellValue> evaluate_or(EvalState& s, Args args) { return logical_fold(s, args, false); }

EvalResult<CellValue> evaluate_not(EvalState& s, Args args) {
  if (args.size() != 1) return err(CellErrorKind::Value);
  auto v = evaluate_value(s, args[0]);
  if (!v) return v;
  auto negate = [](const CellValue& e) -> CellValue {
    if (e.is_error()) return err(e.error_kind());
    auto b = coerce_to_bool(e);
    if (!b) return err(b.error());
    return CellValue::boolean(!*b);
  };
  if (!v->is_array()) return negate(*v);
  const CellArray& a = v->as_array();
  std::vector<CellValue> out;
  out.reserve(a.size());
  for (const CellValue& e : a.data()) out.push_back(negate(e));
  return CellValue::new_array(std::move(out), a.cols());
}

EvalResult<CellValue> evaluate_iferror(EvalState& s, Args args) { return catch_errors(s, args, false); }

EvalResult<CellValue> evaluate_ifna(EvalState& s, Args args) { return catch_errors(s, args, true); }

EvalResult<CellValue> evaluate_ifs(EvalState& s, Args args) {
  if (args.size() < 2 || args.size() % 2 != 0) return err(CellErrorKind::Value);
  std::size_t pairs = args.size() / 2;
  std::vector<CellValue> conds;
  conds.reserve(pairs);
  const CellValue* shape = nullptr;
  for (std::size_t p = 0; p < pairs; ++p) {
    auto c = evaluate_value(s, args[2 * p]);
    if (!c) return c;
    conds.push_back(std::move(*c));
  }
  for (const CellValue& c : conds)
    if (c.is_array()) {
      shape = &c;
      break;
    }
  if (shape == nullptr) {
    for (std::size_t p = 0; p < pairs; ++p) {
      const CellValue& c = conds[p];
      if (c.is_error()) return err(c.error_kind());
      auto b = coerce_to_bool(c);
      if (!b) return err(b.error());
      if (*b) return evaluate_value(s, args[2 * p + 1]);
    }
    return err(CellErrorKind::Na);
  }
  std::size_t n = shape->as_array().size();
  std::size_t cols = shape->as_array().cols();
  std::vector<std::optional<CellValue>> slots(n);
  std::size_t undecided = n;
  for (std::size_t p = 0; p < pairs && undecided > 0; ++p) {
    const CellValue& c = conds[p];
    std::optional<CellValue> value;
    for (std::size_t i = 0; i < n; ++i) {
      if (slots[i]) continue;
      if (c.is_error()) {
        slots[i] = err(c.error_kind());
        --undecided;
        continue;
      }
      CellValue e;
      if (c.is_array()) {
        if (i < c.as_array().size()) e = c.as_array().data()[i];
      } else {
        e = c;
      }
      if (e.is_error()) {
        slots[i] = err(e.error_kind());
        --undecided;
        continue;
      }
      auto b = coerce_to_bool(e);
      if (!b) {
        slots[i] = err(b.error());
        --undecided;
        continue;
      }
      if (!*b) continue;
      if (!value) {
        auto v = evaluate_value(s, args[2 * p + 1]);
        if (!v) return v;
        value = std::move(*v);
      }
      if (value->is_array()) {
        const CellArray& va = value->as_array();
        slots[i] = i < va.size() ? va.data()[i] : CellValue();
      } else {
        slots[i] = *value;
      }
      --undecided;
    }
  }
  std::vector<CellValue> out;
  out.reserve(n);
  for (auto& slot : slots) out.push_back(slot ? std::move(*slot) : err(CellErrorKind::Na));
  return CellValue::new_array(std::move(out), cols);
}

std::optional<CellValue> clone_optional_value(const CellValue* value) {
  if (value == nullptr) return std::nullopt;
  return *value;
}

std::expected<double, CellErrorKind> product_operand_number(const CellValue& value) {
  switch (value.kind()) {
    case Kind::Number:
      return value.as_number();
    case Kind::Text:
    case Kind::Null:
      return 0.0;
    case Kind::Boolean:
      return value.as_boolean() ? 1.0 : 0.0;
    case Kind::Error:
      return std::unexpected(value.error_kind());
    default:
      return std::unexpected(CellErrorKind::Value);
  }
}

}  // namespace vek::engine

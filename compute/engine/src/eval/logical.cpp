// IF, AND, OR, NOT, IFERROR, IFNA and IFS; argument collection and the
// shared value operations.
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

// A sequence of collected numbers, compared bit for bit.
struct NumberSeq {
  std::vector<double> seq;
  friend bool operator==(const NumberSeq& a, const NumberSeq& b) {
    return a.seq.size() == b.seq.size() &&
           (a.seq.empty() || std::memcmp(a.seq.data(), b.seq.data(), a.seq.size() * sizeof(double)) == 0);
  }
  template <class H>
  friend H AbslHashValue(H h, const NumberSeq& k) {
    for (double d : k.seq) {
      std::uint64_t bits;
      std::memcpy(&bits, &d, sizeof bits);
      h = H::combine(std::move(h), bits);
    }
    return H::combine(std::move(h), k.seq.size());
  }
};

}  // namespace

std::expected<bool, CellErrorKind> coerce_to_bool(const CellValue& value) {
  switch (value.kind()) {
    case Kind::Number:
      return value.as_number() != 0;
    case Kind::Text:
      if (types::eq_ignore_ascii_case(value.text(), "TRUE")) return true;
      if (types::eq_ignore_ascii_case(value.text(), "FALSE")) return false;
      return std::unexpected(CellErrorKind::Value);
    case Kind::Boolean:
      return value.as_boolean();
    case Kind::Error:
      return std::unexpected(value.error_kind());
    case Kind::Null:
      return false;
    case Kind::Control:
      return value.as_control().value;
    default:
      return std::unexpected(CellErrorKind::Value);
  }
}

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

EvalResult<std::vector<CellValue>> collect_argument_values(EvalState& s, Args args) {
  std::vector<CellValue> out;
  for (const ASTNode& a : args) {
    auto v = evaluate_value(s, a);
    if (!v) return std::unexpected(v.error());
    push_flattened(*v, out);
  }
  return out;
}

void push_flattened(const CellValue& value, std::vector<CellValue>& out) {
  if (value.is_array()) {
    const auto data = value.as_array().data();
    out.insert(out.end(), data.begin(), data.end());
  } else {
    out.push_back(value);
  }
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

std::vector<CellValue> flatten_values(std::span<const CellValue> values) {
  std::vector<CellValue> out;
  out.reserve(values.size());
  for (const CellValue& v : values) push_flattened(v, out);
  return out;
}

std::expected<std::vector<double>, CellErrorKind> numbers_only(std::span<const CellValue> values) {
  std::vector<double> out;
  for (const CellValue& v : values) {
    if (v.is_error()) return std::unexpected(v.error_kind());
    if (v.is_number()) out.push_back(v.as_number());
  }
  return out;
}

SortedNumbers sorted_numbers_cached(std::span<const CellValue> values) {
  auto numbers = numbers_only(values);
  if (!numbers) return std::unexpected(numbers.error());
  thread_local absl::flat_hash_map<NumberSeq, std::shared_ptr<const std::vector<double>>> cache;
  NumberSeq key{std::move(*numbers)};
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  auto sorted = std::make_shared<std::vector<double>>(key.seq);
  std::sort(sorted->begin(), sorted->end());
  if (cache.size() >= 4096) cache.clear();
  std::shared_ptr<const std::vector<double>> shared = std::move(sorted);
  cache.emplace(std::move(key), shared);
  return shared;
}

double percentile_inc_sorted(std::span<const double> v, double p) {
  std::size_t n = v.size();
  if (n == 1) return v[0];
  double x = p * static_cast<double>(n - 1);
  std::size_t i = static_cast<std::size_t>(std::floor(x));
  if (i + 1 < n) return (v[i + 1] - v[i]) * (x - static_cast<double>(i)) + v[i];
  return v[std::min(i, n - 1)];
}

std::optional<double> percentile_exc_sorted(std::span<const double> v, double p) {
  std::size_t n = v.size();
  double x = static_cast<double>(n + 1) * p;
  if (!(x >= 1) || x > static_cast<double>(n)) return std::nullopt;
  double fl = std::floor(x);
  std::size_t i = static_cast<std::size_t>(fl) - 1;
  if (i + 1 < n) return (v[i + 1] - v[i]) * (x - fl) + v[i];
  return v[i];
}

}  // namespace vek::engine

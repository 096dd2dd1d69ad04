#include "vek/engine/eval_operators.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "vek/functions/math_routines.hpp"
#include "vek/functions/result_limits.hpp"
#include "vek/functions/stat_values.hpp"
#include "vek/functions/value_search.hpp"
#include "vek/parser/printer.hpp"
#include "vek/types/text.hpp"
#include "vek/types/value_coercion.hpp"
#include "vek/types/value_display.hpp"

namespace vek::engine {

namespace {

using Kind = CellValue::Kind;

std::expected<double, CellErrorKind> to_number(const CellValue& v) { return types::coerce_to_number(v); }

CellValue error_of(CellErrorKind kind) { return CellValue::error(kind); }

CellValue compare(BinaryOperator op, const CellValue& l, const CellValue& r) {
  if (l.is_error()) return error_of(l.error_kind());
  if (r.is_error()) return error_of(r.error_kind());
  int c = compare_operands(l, r);
  switch (op) {
    case BinaryOperator::Eq:
      return CellValue::boolean(c == 0);
    case BinaryOperator::Neq:
      return CellValue::boolean(c != 0);
    case BinaryOperator::Lt:
      return CellValue::boolean(c < 0);
    case BinaryOperator::Gt:
      return CellValue::boolean(c > 0);
    case BinaryOperator::Lte:
      return CellValue::boolean(c <= 0);
    default:
      return CellValue::boolean(c >= 0);
  }
}

CellValue power(double a, double b) {
  if (a == 0) {
    if (b == 0) return error_of(CellErrorKind::Num);
    if (b > 0) return CellValue::number(0);
    return error_of(CellErrorKind::Div0);
  }
  if (a < 0 && b != std::trunc(b)) {
    if (auto r = functions::odd_root_power(a, b)) return number_result(*r);
    return error_of(CellErrorKind::Num);
  }
  if (a == 1) return CellValue::number(1);
  if (std::fabs(b) >= 1e308 || std::fabs(b) > 9007199254740992.0) {
    if (a > 0 && b < 0) return CellValue::number(0);
    return error_of(CellErrorKind::Num);
  }
  if (std::fabs(a) < std::numeric_limits<double>::min() && b < 0) return error_of(CellErrorKind::Div0);
  if (a == -1) return CellValue::number(b - 2 * std::trunc(b / 2) == 0 ? 1 : -1);
  double p = std::pow(a, b);
  if (std::isfinite(p)) return number_result(p);
  if (std::isinf(p) && b < 0 && a > 0 && a < 1) return error_of(CellErrorKind::Div0);
  return error_of(CellErrorKind::Num);
}

CellValue arithmetic(BinaryOperator op, const CellValue& l, const CellValue& r) {
  auto a = to_number(l);
  if (!a) return error_of(a.error());
  auto b = to_number(r);
  if (!b) return error_of(b.error());
  double x = *a;
  double y = *b;
  switch (op) {
    case BinaryOperator::Add:
      return number_result(x + y);
    case BinaryOperator::Sub: {
      double d = x - y;
      if (d != 0 && nearly_equal(x, y)) return CellValue::number(0);
      return number_result(d);
    }
    case BinaryOperator::Mul:
      return number_result(x * y);
    case BinaryOperator::Div:
      if (y == 0) return error_of(CellErrorKind::Div0);
      return number_result(x / y);
    default:
      return power(x, y);
  }
}

CellValue concatenate(const CellValue& l, const CellValue& r) {
  std::string out;
  if (auto e = types::append_coerced_text(out, l)) return error_of(*e);
  if (auto e = types::append_coerced_text(out, r)) return error_of(*e);
  if (out.size() > kMaxConcatenationBytes) return error_of(CellErrorKind::Value);
  return CellValue::from_text(out);
}

CellValue broadcast(BinaryOperator op, const CellValue& l, const CellValue& r) {
  if (l.is_array() && r.is_array()) {
    const CellArray& la = l.as_array();
    const CellArray& ra = r.as_array();
    std::size_t rl = la.rows(), cl = la.cols(), rr = ra.rows(), cr = ra.cols();
    bool rows_ok = rl == 1 || rr == 1 || rl == rr;
    bool cols_ok = cl == 1 || cr == 1 || cl == cr;
    if (!rows_ok || !cols_ok) return error_of(CellErrorKind::Value);
    std::size_t rows = std::max(rl, rr);
    std::size_t cols = std::max(cl, cr);
    // A row against a column builds more values than either holds: such a
    // result is held to the bound on built arrays before it is allocated.
    if (rows * cols > std::max(la.size(), ra.size()))
      if (auto refused = functions::oversized_result(parser::binary_operator_text(op), rows, cols))
        return std::move(*refused);
    std::vector<CellValue> out;
    out.reserve(rows * cols);
    const CellValue na = CellValue::error(CellErrorKind::Na);
    auto at = [&na](const CellArray& a, std::size_t nr, std::size_t nc, std::size_t i,
                    std::size_t j) -> const CellValue& {
      std::size_t ii = nr == 1 ? 0 : i;
      std::size_t jj = nc == 1 ? 0 : j;
      if (ii >= nr || jj >= nc) return na;
      return a.data()[ii * nc + jj];
    };
    for (std::size_t i = 0; i < rows; ++i)
      for (std::size_t j = 0; j < cols; ++j)
        out.push_back(apply_binary_operator(op, at(la, rl, cl, i, j), at(ra, rr, cr, i, j)));
    return CellValue::new_array(std::move(out), cols);
  }
  const CellArray& a = l.is_array() ? l.as_array() : r.as_array();
  std::vector<CellValue> out;
  out.reserve(a.size());
  if (l.is_array()) {
    for (const CellValue& e : a.data()) out.push_back(apply_binary_operator(op, e, r));
  } else {
    for (const CellValue& e : a.data()) out.push_back(apply_binary_operator(op, l, e));
  }
  return CellValue::new_array(std::move(out), a.cols());
}

}  // namespace

CellValue number_result(double x) noexcept { return functions::finite_number_result(x); }

CellValue error_with_message(CellErrorKind kind, std::string_view message) {
  return CellValue::error(kind, message);
}

bool nearly_equal(double a, double b) noexcept {
  if (a == 0 || b == 0 || !std::isfinite(a) || !std::isfinite(b)) return false;
  double ra = functions::round_to_15_significant(a);
  double rb = functions::round_to_15_significant(b);
  if (ra == rb) return true;
  return std::max(std::fabs(ra), std::fabs(rb)) * 1e-13 > std::fabs(ra - rb);
}

// The comparison operators decide with the lookups' order of values.
int compare_operands(const CellValue& a, const CellValue& b) { return functions::compare_lookup_values(a, b); }

CellValue apply_binary_operator(BinaryOperator op, const CellValue& left, const CellValue& right) {
  if (left.is_array() || right.is_array()) return broadcast(op, left, right);
  switch (op) {
    case BinaryOperator::Eq:
    case BinaryOperator::Neq:
    case BinaryOperator::Lt:
    case BinaryOperator::Gt:
    case BinaryOperator::Lte:
    case BinaryOperator::Gte:
      return compare(op, left, right);
    case BinaryOperator::Intersect:
      return error_of(CellErrorKind::Null);
    case BinaryOperator::Concat:
      return concatenate(left, right);
    default:
      return arithmetic(op, left, right);
  }
}

CellValue apply_unary_operator(UnaryOperator op, const CellValue& operand) {
  if (op == UnaryOperator::ImplicitIntersection) {
    if (!operand.is_array()) return operand;
    const CellArray& a = operand.as_array();
    if (a.cols() >= 1 && a.size() >= a.cols()) return a.data()[0];
    return CellValue();
  }
  if (operand.is_error()) return error_of(operand.error_kind());
  if (operand.is_array()) {
    const CellArray& a = operand.as_array();
    std::vector<CellValue> out;
    out.reserve(a.size());
    for (const CellValue& e : a.data()) out.push_back(apply_unary_operator(op, e));
    return CellValue::new_array(std::move(out), a.cols());
  }
  if (op == UnaryOperator::Plus) {
    if (operand.is_null()) return CellValue::number(0);
    auto n = to_number(operand);
    if (!n) return operand.is_text() ? operand : error_of(n.error());
    return number_result(*n);
  }
  auto n = to_number(operand);
  if (!n) return error_of(n.error());
  if (op == UnaryOperator::Minus) return number_result(-*n);
  return number_result(*n / 100);
}

}  // namespace vek::engine

// The aggregates that read their arguments as written: SUBTOTAL and
// AGGREGATE, which leave out cells holding other subtotals and, on request,
// hidden rows; and SUMPRODUCT, which computes the product and IF idioms in
// one pass without building the intermediate array. Errors made here carry
// no message.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "family_bodies.hpp"
#include "vek/functions/stat_values.hpp"
#include "vek/types/number_conversion.hpp"
#include "vek/types/text.hpp"
#include "vek/types/value_coercion.hpp"

namespace vek::functions {

namespace {

using catalog::FunctionRow;
using parser::NodeKind;
using types::CellArray;

CellValue err(CellErrorKind kind) { return CellValue::error(kind); }

void append_flattened(std::vector<CellValue>& out, CellValue v) {
  if (v.is_array()) {
    for (const CellValue& e : v.as_array().data()) out.push_back(e);
  } else {
    out.push_back(std::move(v));
  }
}

// ---------------------------------------------------------------------------
// The aggregates over a gathered list

std::optional<CellErrorKind> first_error(std::span<const CellValue> list) {
  for (const CellValue& v : list)
    if (v.is_error()) return v.error_kind();
  return std::nullopt;
}

std::vector<double> numbers_of(std::span<const CellValue> list) {
  std::vector<double> out;
  for (const CellValue& v : list)
    if (v.is_number()) out.push_back(v.as_number());
  return out;
}

CellValue variance_of_values(std::span<const CellValue> list, bool sample) {
  if (auto e = first_error(list)) return err(*e);
  const std::vector<double> x = numbers_of(list);
  const std::size_t n = x.size();
  if (n == 0 || (n == 1 && sample)) return err(CellErrorKind::Div0);
  double sum = 0;
  for (double v : x) sum += v;
  const double mean = sum / static_cast<double>(n);
  double ss = 0;
  for (double v : x) ss += (v - mean) * (v - mean);
  return finite_number_result(ss / static_cast<double>(sample ? n - 1 : n));
}

CellValue deviation(std::span<const CellValue> list, bool sample) {
  CellValue v = variance_of_values(list, sample);
  if (v.is_error()) return v;
  return finite_number_result(std::sqrt(v.as_number()));
}

// SUBTOTAL's functions 1 to 11 (index 0 to 10).
CellValue subtotal_aggregate(std::uint8_t index, std::span<const CellValue> list) {
  switch (index) {
    case 1: {
      std::size_t n = 0;
      for (const CellValue& v : list) n += v.is_number() ? 1 : 0;
      return CellValue::number(static_cast<double>(n));
    }
    case 2: {
      std::size_t n = 0;
      for (const CellValue& v : list) n += v.is_null() ? 0 : 1;
      return CellValue::number(static_cast<double>(n));
    }
    case 6: return deviation(list, true);
    case 7: return deviation(list, false);
    case 9: return variance_of_values(list, true);
    case 10: return variance_of_values(list, false);
    default: break;
  }
  if (index > 10) return err(CellErrorKind::Value);
  if (auto e = first_error(list)) return err(*e);
  const std::vector<double> x = numbers_of(list);
  switch (index) {
    case 0: {
      if (x.empty()) return err(CellErrorKind::Div0);
      double sum = 0;
      for (double v : x) sum += v;
      return finite_number_result(sum / static_cast<double>(x.size()));
    }
    case 3: return x.empty() ? CellValue::number(0) : finite_number_result(*std::max_element(x.begin(), x.end()));
    case 4: return x.empty() ? CellValue::number(0) : finite_number_result(*std::min_element(x.begin(), x.end()));
    case 5: {
      if (x.empty()) return CellValue::number(0);
      double p = 1;
      for (double v : x) p *= v;
      return finite_number_result(p);
    }
    default: {
      double sum = 0;
      for (double v : x) sum += v;
      return finite_number_result(sum);
    }
  }
}

// AGGREGATE's functions 1 to 13.
CellValue aggregate_over_values(std::uint8_t index, std::span<const CellValue> list) {
  if (index <= 10) return subtotal_aggregate(index, list);
  std::vector<double> x = numbers_of(list);
  if (index == 11) {
    if (x.empty()) return err(CellErrorKind::Num);
    std::sort(x.begin(), x.end());
    const std::size_t n = x.size();
    return finite_number_result(n % 2 == 1 ? x[n / 2] : (x[n / 2 - 1] + x[n / 2]) * 0.5);
  }
  if (index == 12) {
    if (x.empty()) return err(CellErrorKind::Na);
    absl::flat_hash_map<std::uint64_t, std::size_t> counts;
    std::size_t best = 0;
    double mode = 0;
    for (double v : x) {
      const std::size_t c = ++counts[std::bit_cast<std::uint64_t>(v)];
      if (c > best) {
        best = c;
        mode = v;
      }
    }
    if (best < 2) return err(CellErrorKind::Na);
    return finite_number_result(mode);
  }
  return err(CellErrorKind::Value);
}

// AGGREGATE's functions 14 to 19.
CellValue aggregate_with_k(std::uint8_t index, std::span<const CellValue> list, double k) {
  if (index < 13 || index > 18) return err(CellErrorKind::Value);
  std::vector<double> x = numbers_of(list);
  if (x.empty()) return err(CellErrorKind::Num);
  std::sort(x.begin(), x.end());
  const auto n = static_cast<std::int64_t>(x.size());
  const std::int64_t kk = types::trunc_to_i64(k);
  std::optional<double> r;
  switch (index) {
    case 13: if (kk >= 1 && kk <= n) r = x[static_cast<std::size_t>(n - kk)]; break;
    case 14: if (kk >= 1 && kk <= n) r = x[static_cast<std::size_t>(kk - 1)]; break;
    case 15: if (k >= 0 && k <= 1) r = percentile_inc_sorted(x, k); break;
    case 16: if (kk >= 0 && kk <= 4) r = percentile_inc_sorted(x, static_cast<double>(kk) * 0.25); break;
    case 17: if (k > 0 && k < 1) r = percentile_exc_sorted(x, k); break;
    default: if (kk >= 1 && kk <= 3) r = percentile_exc_sorted(x, static_cast<double>(kk) * 0.25); break;
  }
  if (!r) return err(CellErrorKind::Num);
  return finite_number_result(*r);
}

// ---------------------------------------------------------------------------
// Gathering the values of SUBTOTAL and AGGREGATE

// The value of a cell of a reference argument, unless it holds a subtotal
// or (with skip_hidden, for a single cell) lies in a hidden row.
void add_cell(const EvalDataAccess& wb, const CellRef& ref, const std::optional<CellLocation>& at, bool skip_hidden,
              std::vector<CellValue>& out) {
  if (at) {
    if (wb.formula_calls_subtotal(*at)) return;
    if (skip_hidden && wb.row_is_hidden(at->sheet, at->row)) return;
  }
  out.push_back(wb.cell_value(ref));
}

std::optional<EvalFailure> collect_node(Evaluation& e, const ASTNode& node, bool skip_hidden,
                                        std::vector<CellValue>& out) {
  if (auto f = e.count_step()) return f;
  const EvalDataAccess& wb = e.workbook();
  switch (node.kind()) {
    case NodeKind::CellReference: {
      const CellRef& ref = node.as<ASTNode::CellReference>().reference;
      add_cell(wb, ref, wb.resolve_cell_ref(ref), skip_hidden, out);
      return std::nullopt;
    }
    case NodeKind::Range: {
      const auto& r = node.as<ASTNode::Range>();
      auto a = wb.resolve_cell_ref(r.start);
      auto b = wb.resolve_cell_ref(r.end);
      if (!a || !b || a->sheet != b->sheet) {
        out.push_back(err(CellErrorKind::Ref));
        return std::nullopt;
      }
      const std::uint32_t top = std::min(a->row, b->row);
      const std::uint32_t left = std::min(a->col, b->col);
      std::uint32_t bottom = std::max(a->row, b->row);
      std::uint32_t right = std::max(a->col, b->col);
      // Positions past the sheet's used part hold no cell and would only add
      // empty values, which no aggregate counts: the walk stops at the used
      // part, and a sheet the workbook does not have adds nothing.
      auto extent = wb.used_extent(a->sheet);
      if (!extent || extent->first == 0 || extent->second == 0) return std::nullopt;
      bottom = std::min(bottom, extent->first - 1);
      right = std::min(right, extent->second - 1);
      for (std::uint64_t row = top; row <= bottom; ++row) {
        if (auto f = e.check_deadline()) return f;
        const auto r32 = static_cast<std::uint32_t>(row);
        if (skip_hidden && wb.row_is_hidden(a->sheet, r32)) continue;
        for (std::uint64_t col = left; col <= right; ++col) {
          const auto c32 = static_cast<std::uint32_t>(col);
          add_cell(wb, CellRef::positional(a->sheet, r32, c32), CellLocation{a->sheet, r32, c32}, false, out);
        }
      }
      return std::nullopt;
    }
    case NodeKind::SheetRef:
      return collect_node(e, *node.as<ASTNode::SheetRef>().inner, skip_hidden, out);
    default: {
      auto v = e.value(node);
      if (!v) return v.error();
      append_flattened(out, std::move(*v));
      return std::nullopt;
    }
  }
}

// A function number, option or k: its value read as a number, or the error
// value that ends the call.
std::expected<double, CellValue> read_number(Evaluation& e, const ASTNode& node, EvalFailure* failure) {
  auto v = e.value(node);
  if (!v) {
    *failure = v.error();
    return std::unexpected(CellValue());
  }
  if (v->is_error()) return std::unexpected(err(v->error_kind()));
  auto n = types::coerce_to_number(*v);
  if (!n) return std::unexpected(err(n.error()));
  return *n;
}

EvalResult<CellValue> subtotal_body(Evaluation& e, const FunctionRow&, NodeList args) {
  if (args.size() < 2) return err(CellErrorKind::Value);
  EvalFailure failure = EvalFailure::operation_limit();
  auto f = read_number(e, args[0], &failure);
  if (!f) {
    if (f.error().is_null()) return std::unexpected(failure);
    return f.error();
  }
  const std::int64_t n = types::trunc_to_i64(*f);
  const bool skip_hidden = n >= 101 && n <= 111;
  if (!((n >= 1 && n <= 11) || skip_hidden)) return err(CellErrorKind::Value);
  std::vector<CellValue> list;
  for (std::size_t i = 1; i < args.size(); ++i)
    if (auto fail = collect_node(e, args[i], skip_hidden, list)) return std::unexpected(*fail);
  return subtotal_aggregate(static_cast<std::uint8_t>(skip_hidden ? n - 101 : n - 1), list);
}

EvalResult<CellValue> aggregate_body(Evaluation& e, const FunctionRow&, NodeList args) {
  if (args.size() < 3) return err(CellErrorKind::Value);
  EvalFailure failure = EvalFailure::operation_limit();
  const auto fail_or = [&](const CellValue& v) -> EvalResult<CellValue> {
    if (v.is_null()) return std::unexpected(failure);
    return v;
  };
  auto f = read_number(e, args[0], &failure);
  if (!f) return fail_or(f.error());
  const std::int64_t fn = types::trunc_to_i64(*f);
  if (fn < 1 || fn > 19) return err(CellErrorKind::Value);
  const auto index = static_cast<std::uint8_t>(fn - 1);
  auto g = read_number(e, args[1], &failure);
  if (!g) return fail_or(g.error());
  const std::int64_t option = types::trunc_to_i64(*g);
  const bool skip_hidden = option == 1 || option == 3 || option == 5 || option == 7;
  const bool drop_errors = option == 2 || option == 3 || option == 6 || option == 7;
  // Options 1 and 3 read references as 5 and 7 do, so that they can skip
  // hidden rows.
  const bool reference_aware = option >= 1 && option != 2;
  std::size_t last = args.size();
  double k = 0;
  if (fn >= 14) {
    if (args.size() < 4) return err(CellErrorKind::Value);
    auto kv = read_number(e, args[args.size() - 1], &failure);
    if (!kv) return fail_or(kv.error());
    k = *kv;
    last = args.size() - 1;
  }
  std::vector<CellValue> list;
  for (std::size_t i = 2; i < last; ++i) {
    if (reference_aware) {
      if (auto fail = collect_node(e, args[i], skip_hidden, list)) return std::unexpected(*fail);
    } else {
      auto v = e.value(args[i]);
      if (!v) return v;
      append_flattened(list, std::move(*v));
    }
  }
  if (drop_errors) {
    std::erase_if(list, [](const CellValue& v) { return v.is_error(); });
  } else if (auto first = first_error(list)) {
    return err(*first);
  }
  if (fn >= 14) return aggregate_with_k(index, list, k);
  return aggregate_over_values(index, list);
}

// ---------------------------------------------------------------------------
// SUMPRODUCT

struct NumericGrid {
  std::vector<double> values;
  std::size_t rows = 1;
  std::size_t cols = 1;
};

using ElementRule = std::expected<double, CellErrorKind> (*)(const CellValue&);

std::expected<double, CellErrorKind> sumproduct_element_number(const CellValue& v) {
  switch (v.kind()) {
    case CellValue::Kind::Number: return v.as_number();
    case CellValue::Kind::Boolean: return v.as_boolean() ? 1.0 : 0.0;
    case CellValue::Kind::Text:
    case CellValue::Kind::Null: return 0.0;
    case CellValue::Kind::Error: return std::unexpected(v.error_kind());
    default: return std::unexpected(CellErrorKind::Value);
  }
}

std::expected<double, CellErrorKind> arithmetic_element_number(const CellValue& v) {
  if (v.is_text()) return types::coerce_to_number(v);
  return sumproduct_element_number(v);
}

std::expected<NumericGrid, CellErrorKind> to_numeric_grid(const CellValue& v, ElementRule rule) {
  NumericGrid g;
  if (!v.is_array()) {
    auto x = rule(v);
    if (!x) return std::unexpected(x.error());
    g.values.push_back(*x);
    return g;
  }
  const CellArray& a = v.as_array();
  g.cols = a.cols();
  g.rows = a.rows();
  g.values.reserve(a.size());
  for (const CellValue& e : a.data()) {
    auto x = rule(e);
    if (!x) return std::unexpected(x.error());
    g.values.push_back(*x);
  }
  return g;
}

CellValue sum_of_products(std::span<const NumericGrid> grids) {
  if (grids.empty()) return err(CellErrorKind::Value);
  std::size_t rows = 1;
  std::size_t cols = 1;
  for (const NumericGrid& g : grids) {
    if (g.rows != 1) {
      if (rows != 1 && g.rows != rows) return err(CellErrorKind::Value);
      rows = g.rows;
    }
    if (g.cols != 1) {
      if (cols != 1 && g.cols != cols) return err(CellErrorKind::Value);
      cols = g.cols;
    }
  }
  // A grid with no rows or columns has no cells to pair: the sum is empty.
  for (const NumericGrid& g : grids)
    if (g.rows == 0 || g.cols == 0) return CellValue::number(0);
  KahanSum sum;
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < cols; ++c) {
      double term = 1;
      for (const NumericGrid& g : grids) term *= g.values[(g.rows == 1 ? 0 : r) * g.cols + (g.cols == 1 ? 0 : c)];
      sum.add(term);
    }
  }
  return finite_number_result(sum.sum);
}

const ASTNode& strip_parens(const ASTNode& node) {
  const ASTNode* n = &node;
  while (const auto* p = n->get_if<ASTNode::Paren>()) n = p->inner;
  return *n;
}

void product_factors(const ASTNode& node, std::vector<const ASTNode*>& out) {
  const ASTNode& n = strip_parens(node);
  if (const auto* b = n.get_if<ASTNode::BinaryOp>(); b != nullptr && b->op == parser::BinaryOperator::Mul) {
    product_factors(*b->left, out);
    product_factors(*b->right, out);
    return;
  }
  out.push_back(&n);
}

// The condition of the IF form as rows of flags; none when a value is not a
// number, boolean or empty.
std::optional<std::vector<std::vector<bool>>> condition_grid(const CellValue& v) {
  const auto flag = [](const CellValue& x) -> std::optional<bool> {
    if (x.is_number()) return x.as_number() != 0;
    if (x.is_boolean()) return x.as_boolean();
    if (x.is_null()) return false;
    return std::nullopt;
  };
  std::vector<std::vector<bool>> rows;
  if (!v.is_array()) {
    auto f = flag(v);
    if (!f) return std::nullopt;
    rows.push_back({*f});
    return rows;
  }
  const CellArray& a = v.as_array();
  for (std::size_t r = 0; r < a.rows(); ++r) {
    std::vector<bool> row;
    for (const CellValue& x : a.row(r)) {
      auto f = flag(x);
      if (!f) return std::nullopt;
      row.push_back(*f);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

CellValue branch_at(const CellValue& branch, std::size_t r, std::size_t c) {
  if (!branch.is_array()) return branch;
  const CellArray& a = branch.as_array();
  const std::size_t rr = a.rows() == 1 ? 0 : r;
  const std::size_t cc = a.cols() == 1 ? 0 : c;
  if (rr >= a.rows() || cc >= a.cols()) return CellValue();
  return a.data()[rr * a.cols() + cc];
}

EvalResult<CellValue> sumproduct_general(Evaluation& e, NodeList args) {
  std::vector<NumericGrid> grids;
  grids.reserve(args.size());
  for (const ASTNode& a : args) {
    auto v = e.value(a);
    if (!v) return v;
    auto g = to_numeric_grid(*v, sumproduct_element_number);
    if (!g) return err(g.error());
    grids.push_back(std::move(*g));
  }
  return sum_of_products(grids);
}

EvalResult<CellValue> sumproduct_body(Evaluation& e, const FunctionRow&, NodeList args) {
  if (args.empty()) return err(CellErrorKind::Value);
  if (args.size() == 1) {
    const ASTNode& arg = strip_parens(args[0]);
    if (const auto* b = arg.get_if<ASTNode::BinaryOp>(); b != nullptr && b->op == parser::BinaryOperator::Mul) {
      std::vector<const ASTNode*> factors;
      product_factors(arg, factors);
      std::vector<NumericGrid> grids;
      grids.reserve(factors.size());
      for (const ASTNode* f : factors) {
        auto v = e.value(*f);
        if (!v) return v;
        auto g = to_numeric_grid(*v, arithmetic_element_number);
        if (!g) return err(g.error());
        grids.push_back(std::move(*g));
      }
      return sum_of_products(grids);
    }
    if (const auto* f = arg.get_if<ASTNode::Function>();
        f != nullptr && types::eq_ignore_ascii_case(f->name.text(), "IF") && f->args.size() >= 2) {
      auto cond = e.value(f->args[0]);
      if (!cond) return cond;
      if (auto grid = condition_grid(*cond)) {
        auto then_value = e.value(f->args[1]);
        if (!then_value) return then_value;
        CellValue else_value = CellValue::boolean(false);
        if (f->args.size() >= 3) {
          auto v = e.value(f->args[2]);
          if (!v) return v;
          else_value = std::move(*v);
        }
        const std::size_t rows = grid->size();
        const std::size_t cols = rows == 0 ? 1 : (*grid)[0].size();
        KahanSum sum;
        for (std::size_t r = 0; r < rows; ++r) {
          for (std::size_t c = 0; c < cols; ++c) {
            const bool on = c < (*grid)[r].size() && (*grid)[r][c];
            const CellValue chosen = branch_at(on ? *then_value : else_value, r, c);
            auto x = sumproduct_element_number(chosen);
            if (!x) return err(x.error());
            sum.add(*x);
          }
        }
        return finite_number_result(sum.sum);
      }
    }
  }
  return sumproduct_general(e, args);
}

constexpr detail::BodyRow kBodies[] = {
    detail::over_nodes("SUBTOTAL", subtotal_body),
    detail::over_nodes("AGGREGATE", aggregate_body),
    detail::over_nodes("SUMPRODUCT", sumproduct_body),
};

}  // namespace

namespace detail {
std::span<const BodyRow> range_aggregates_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions

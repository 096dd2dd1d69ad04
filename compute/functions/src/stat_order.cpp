// Percentiles, quartiles, ranks, k-th values, MEDIAN, MODE and percent
// rank over the ascending numbers of an argument, which the workbook may
// serve from its sorted range cache when the argument is a range.
#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "absl/container/flat_hash_map.h"
#include "family_bodies.hpp"
#include "vek/functions/eval_access.hpp"
#include "vek/functions/flatten.hpp"
#include "vek/functions/stat_values.hpp"
#include "vek/types/value_coercion.hpp"

namespace vek::functions {

namespace {

using catalog::FunctionRow;
using Args = NodeList;

CellValue err(CellErrorKind kind) { return CellValue::error(kind); }
CellValue number_result(double x) noexcept { return finite_number_result(x); }
EvalResult<CellValue> evaluate_value(Evaluation& s, const ASTNode& node) { return s.value(node); }

std::expected<double, CellErrorKind> read_number(const CellValue& v) { return types::coerce_to_number(v); }

enum class Rule : std::uint8_t { Inclusive, Exclusive };

EvalResult<CellValue> percentile(Evaluation& s, Args args, bool quartile, Rule rule) {
  if (args.size() != 2) return err(CellErrorKind::Value);
  auto data = evaluate_value(s, args[0]);
  if (!data) return data;
  auto pos = evaluate_value(s, args[1]);
  if (!pos) return pos;
  if (data->is_error()) return err(data->error_kind());
  auto k = read_number(*pos);
  if (!k) return err(k.error());
  double x = *k;
  bool ok = false;
  if (!quartile) ok = rule == Rule::Inclusive ? (x >= 0 && x <= 1) : (x > 0 && x < 1);
  else ok = rule == Rule::Inclusive ? (x >= 0 && x <= 4) : (x >= 1 && x <= 3);
  if (!ok) return err(CellErrorKind::Num);
  double p = quartile ? static_cast<double>(static_cast<std::int32_t>(x)) * 0.25 : x;
  std::vector<CellValue> flat = flatten_values(std::span<const CellValue>(&*data, 1));
  auto sorted = s.workbook().sorted_numbers_of_arg(args[0], flat);
  if (!sorted) return err(sorted.error());
  const std::vector<double>& v = **sorted;
  if (v.empty()) return err(CellErrorKind::Num);
  if (rule == Rule::Inclusive) return number_result(percentile_inc_sorted(v, p));
  auto r = percentile_exc_sorted(v, p);
  if (!r) return err(CellErrorKind::Num);
  return number_result(*r);
}

EvalResult<CellValue> kth(Evaluation& s, Args args, bool largest) {
  if (args.size() != 2) return err(CellErrorKind::Value);
  auto list = evaluate_value(s, args[0]);
  if (!list) return list;
  auto kv = evaluate_value(s, args[1]);
  if (!kv) return kv;
  std::vector<CellValue> flat = flatten_values(std::span<const CellValue>(&*list, 1));
  auto k = read_number(*kv);
  if (!k) return err(k.error());
  if (std::isnan(*k) || *k < 1) return err(CellErrorKind::Num);
  std::uint64_t pos =
      *k >= 18446744073709551615.0 ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(*k);
  auto sorted = s.workbook().sorted_numbers_of_arg(args[0], flat);
  if (!sorted) return err(sorted.error());
  const std::vector<double>& v = **sorted;
  if (v.empty() || pos > v.size()) return err(CellErrorKind::Num);
  return CellValue::number(largest ? v[v.size() - pos] : v[pos - 1]);
}

std::int32_t saturating_i32(double x) {
  if (std::isnan(x)) return 0;
  if (x >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  if (x <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  return static_cast<std::int32_t>(x);
}

EvalResult<CellValue> rank(Evaluation& s, Args args, bool average) {
  if (args.size() < 2 || args.size() > 3) return err(CellErrorKind::Value);
  auto xv = evaluate_value(s, args[0]);
  if (!xv) return xv;
  auto x = read_number(*xv);
  if (!x) return err(x.error());
  auto list = evaluate_value(s, args[1]);
  if (!list) return list;
  std::vector<CellValue> flat = flatten_values(std::span<const CellValue>(&*list, 1));
  bool ascending = false;
  if (args.size() == 3) {
    auto ov = evaluate_value(s, args[2]);
    if (!ov) return ov;
    auto o = read_number(*ov);
    if (!o) return err(o.error());
    ascending = saturating_i32(*o) != 0;
  }
  auto sorted = s.workbook().sorted_numbers_of_arg(args[1], flat);
  if (!sorted) return err(sorted.error());
  const std::vector<double>& v = **sorted;
  if (v.empty()) return err(CellErrorKind::Na);
  double low = *x - 1e-10;
  double high = *x + 1e-10;
  std::size_t below = static_cast<std::size_t>(std::lower_bound(v.begin(), v.end(), low) - v.begin());
  std::size_t through = static_cast<std::size_t>(std::upper_bound(v.begin(), v.end(), high) - v.begin());
  if (below == through) return err(CellErrorKind::Na);
  std::size_t n = v.size();
  if (!average) return CellValue::number(static_cast<double>(ascending ? below + 1 : n - through + 1));
  double ties = static_cast<double>(through - below);
  double base = static_cast<double>(ascending ? below : n - through);
  return CellValue::number((base + 1) + (ties - 1) * 0.5);
}

EvalResult<CellValue> percentrank(Evaluation& s, Args args, bool exclusive) {
  if (args.size() < 2 || args.size() > 3) return err(CellErrorKind::Value);
  auto list = evaluate_value(s, args[0]);
  if (!list) return list;
  auto xv = evaluate_value(s, args[1]);
  if (!xv) return xv;
  if (list->is_error()) return err(list->error_kind());
  if (xv->is_error()) return err(xv->error_kind());
  auto x = read_number(*xv);
  if (!x) return err(x.error());
  double f = 1000;
  if (args.size() == 3) {
    auto dv = evaluate_value(s, args[2]);
    if (!dv) return dv;
    if (dv->is_error()) return err(dv->error_kind());
    auto d = read_number(*dv);
    if (!d) return err(d.error());
    if (std::isnan(*d) || *d < 1) return err(CellErrorKind::Num);
    f = std::pow(10.0, std::trunc(*d));
  }
  std::vector<CellValue> flat = flatten_values(std::span<const CellValue>(&*list, 1));
  auto sorted = s.workbook().sorted_numbers_of_arg(args[0], flat);
  if (!sorted) return err(sorted.error());
  const std::vector<double>& a = **sorted;
  std::size_t n = a.size();
  if (n == 0) return err(CellErrorKind::Num);
  if (std::isnan(*x) || *x < a.front() || *x > a.back()) return err(CellErrorKind::Na);
  if (!exclusive && n == 1) return CellValue::number(0);
  std::size_t j = static_cast<std::size_t>(std::lower_bound(a.begin(), a.end(), *x) - a.begin());
  double r = 0;
  double dn = static_cast<double>(n);
  if (j < n && std::fabs(a[j] - *x) < 1e-15) {
    r = exclusive ? (static_cast<double>(j) + 1) / (dn + 1) : static_cast<double>(j) / (dn - 1);
  } else {
    double t = (*x - a[j - 1]) / (a[j] - a[j - 1]);
    r = exclusive ? (static_cast<double>(j) + t) / (dn + 1) : (static_cast<double>(j) - 1 + t) / (dn - 1);
  }
  double out = std::floor(r * f) / f;
  if (!std::isfinite(out)) return err(CellErrorKind::Num);
  return CellValue::number(out == 0 ? 0.0 : out);
}

EvalResult<CellValue> evaluate_percentile_inc(Evaluation& s, const FunctionRow&, Args args) {
  return percentile(s, args, false, Rule::Inclusive);
}
EvalResult<CellValue> evaluate_percentile_exc(Evaluation& s, const FunctionRow&, Args args) {
  return percentile(s, args, false, Rule::Exclusive);
}
EvalResult<CellValue> evaluate_quartile_inc(Evaluation& s, const FunctionRow&, Args args) { return percentile(s, args, true, Rule::Inclusive); }
EvalResult<CellValue> evaluate_quartile_exc(Evaluation& s, const FunctionRow&, Args args) { return percentile(s, args, true, Rule::Exclusive); }
EvalResult<CellValue> evaluate_small(Evaluation& s, const FunctionRow&, Args args) { return kth(s, args, false); }
EvalResult<CellValue> evaluate_large(Evaluation& s, const FunctionRow&, Args args) { return kth(s, args, true); }
EvalResult<CellValue> evaluate_rank_eq(Evaluation& s, const FunctionRow&, Args args) { return rank(s, args, false); }
EvalResult<CellValue> evaluate_rank_avg(Evaluation& s, const FunctionRow&, Args args) { return rank(s, args, true); }
EvalResult<CellValue> evaluate_percentrank_inc(Evaluation& s, const FunctionRow&, Args args) { return percentrank(s, args, false); }
EvalResult<CellValue> evaluate_percentrank_exc(Evaluation& s, const FunctionRow&, Args args) { return percentrank(s, args, true); }

EvalResult<CellValue> evaluate_median(Evaluation& s, const FunctionRow&, Args args) {
  if (args.empty()) return err(CellErrorKind::Value);
  auto values = collect_argument_values(s, args);
  if (!values) return std::unexpected(values.error());
  auto sorted =
      args.size() == 1 ? s.workbook().sorted_numbers_of_arg(args[0], *values) : sorted_numbers_cached(*values);
  if (!sorted) return err(sorted.error());
  const std::vector<double>& v = **sorted;
  std::size_t n = v.size();
  if (n == 0) return err(CellErrorKind::Num);
  double m = n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) * 0.5;
  return number_result(m);
}

EvalResult<CellValue> evaluate_mode(Evaluation& s, const FunctionRow&, Args args) {
  auto values = collect_argument_values(s, args);
  if (!values) return std::unexpected(values.error());
  auto numbers = numbers_only(*values);
  if (!numbers) return err(numbers.error());
  if (numbers->empty()) return err(CellErrorKind::Na);
  struct Count {
    std::size_t count = 0;
    std::size_t first = 0;
  };
  absl::flat_hash_map<double, Count> counts;
  for (std::size_t i = 0; i < numbers->size(); ++i) {
    double x = (*numbers)[i] == 0 ? 0.0 : (*numbers)[i];
    auto [it, inserted] = counts.try_emplace(x, Count{0, i});
    ++it->second.count;
  }
  double best = 0;
  Count best_count;
  for (const auto& [x, c] : counts) {
    if (c.count > best_count.count || (c.count == best_count.count && c.first < best_count.first)) {
      best = x;
      best_count = c;
    }
  }
  if (best_count.count < 2) return err(CellErrorKind::Na);
  return CellValue::number(best);
}

constexpr detail::BodyRow kBodies[] = {
    detail::over_nodes("PERCENTILE", evaluate_percentile_inc),
    detail::over_nodes("PERCENTILE.INC", evaluate_percentile_inc),
    detail::over_nodes("PERCENTILE.EXC", evaluate_percentile_exc),
    detail::over_nodes("QUARTILE", evaluate_quartile_inc),
    detail::over_nodes("QUARTILE.INC", evaluate_quartile_inc),
    detail::over_nodes("QUARTILE.EXC", evaluate_quartile_exc),
    detail::over_nodes("PERCENTRANK", evaluate_percentrank_inc),
    detail::over_nodes("PERCENTRANK.INC", evaluate_percentrank_inc),
    detail::over_nodes("PERCENTRANK.EXC", evaluate_percentrank_exc),
    detail::over_nodes("MEDIAN", evaluate_median),
    detail::over_nodes("MODE", evaluate_mode),
    detail::over_nodes("MODE.SNGL", evaluate_mode),
    detail::over_nodes("SMALL", evaluate_small),
    detail::over_nodes("LARGE", evaluate_large),
    detail::over_nodes("RANK", evaluate_rank_eq),
    detail::over_nodes("RANK.EQ", evaluate_rank_eq),
    detail::over_nodes("RANK.AVG", evaluate_rank_avg),
};

}  // namespace

namespace detail {
std::span<const BodyRow> stat_order_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions

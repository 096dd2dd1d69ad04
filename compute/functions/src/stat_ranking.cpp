// SMALL and LARGE, RANK, RANK.EQ and RANK.AVG, over the ascending numbers of
// an argument, which the workbook may serve from its sorted range cache when
// the argument is a range.
#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "family_bodies.hpp"
#include "vek/functions/eval_access.hpp"
#include "vek/functions/flatten.hpp"
#include "vek/functions/stat_values.hpp"
#include "vek/types/value_coercion.hpp"

namespace vek::functions {

namespace {

using catalog::FunctionRow;

CellValue err(CellErrorKind kind) { return CellValue::error(kind); }

EvalResult<CellValue> kth(Evaluation& s, NodeList args, bool largest) {
  if (args.size() != 2) return err(CellErrorKind::Value);
  auto list = s.value(args[0]);
  if (!list) return list;
  auto kv = s.value(args[1]);
  if (!kv) return kv;
  std::vector<CellValue> flat = flatten_values(std::span<const CellValue>(&*list, 1));
  auto k = types::coerce_to_number(*kv);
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

EvalResult<CellValue> rank(Evaluation& s, NodeList args, bool average) {
  if (args.size() < 2 || args.size() > 3) return err(CellErrorKind::Value);
  auto xv = s.value(args[0]);
  if (!xv) return xv;
  auto x = types::coerce_to_number(*xv);
  if (!x) return err(x.error());
  auto list = s.value(args[1]);
  if (!list) return list;
  std::vector<CellValue> flat = flatten_values(std::span<const CellValue>(&*list, 1));
  bool ascending = false;
  if (args.size() == 3) {
    auto ov = s.value(args[2]);
    if (!ov) return ov;
    auto o = types::coerce_to_number(*ov);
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

EvalResult<CellValue> small_body(Evaluation& s, const FunctionRow&, NodeList args) { return kth(s, args, false); }
EvalResult<CellValue> large_body(Evaluation& s, const FunctionRow&, NodeList args) { return kth(s, args, true); }
EvalResult<CellValue> rank_eq_body(Evaluation& s, const FunctionRow&, NodeList args) { return rank(s, args, false); }
EvalResult<CellValue> rank_avg_body(Evaluation& s, const FunctionRow&, NodeList args) { return rank(s, args, true); }

constexpr detail::BodyRow kBodies[] = {
    detail::over_nodes("SMALL", small_body),
    detail::over_nodes("LARGE", large_body),
    detail::over_nodes("RANK", rank_eq_body),
    detail::over_nodes("RANK.EQ", rank_eq_body),
    detail::over_nodes("RANK.AVG", rank_avg_body),
};

}  // namespace

namespace detail {
std::span<const BodyRow> stat_ranking_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions

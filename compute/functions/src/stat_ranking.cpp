// SMALL and LARGE, RANK, RANK.EQ and RANK.AVG, FREQUENCY and PROB.
//
// SMALL, LARGE and the RANK names take two roads: in a formula the
// evaluator hands them their argument nodes, and they read the ascending
// numbers of the data argument through the workbook (which may serve them
// from its sorted range cache); every other caller reaches the registered
// bodies over values, which read them through the per-thread sorted-number
// cache. Both roads pick the value or the rank by the same computation; they
// differ in the order of their checks and in that the registered bodies say
// what went wrong.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "family_bodies.hpp"
#include "vek/functions/eval_access.hpp"
#include "vek/functions/flatten.hpp"
#include "vek/functions/stat_values.hpp"
#include "vek/functions/text_helpers.hpp"
#include "vek/types/number_conversion.hpp"
#include "vek/types/value_coercion.hpp"

namespace vek::functions {

namespace {

using catalog::FunctionRow;
using Args = std::span<const CellValue>;

CellValue err(CellErrorKind kind) { return CellValue::error(kind); }

// ---------------------------------------------------------------------------
// The shared computations

// A number is found in the data within this absolute tolerance.
constexpr double kRankTolerance = 1e-10;

// The rank of x among the ascending numbers (ties share the best rank, or
// the average of their ranks); none when no number lies within the
// tolerance of x.
std::optional<double> rank_in(std::span<const double> v, double x, bool ascending, bool average) {
  const double low = x - kRankTolerance;
  const double high = x + kRankTolerance;
  const auto below = static_cast<std::size_t>(std::lower_bound(v.begin(), v.end(), low) - v.begin());
  const auto through = static_cast<std::size_t>(std::upper_bound(v.begin(), v.end(), high) - v.begin());
  if (below == through) return std::nullopt;
  const std::size_t n = v.size();
  const std::size_t base = ascending ? below : n - through;
  if (!average) return static_cast<double>(base + 1);
  const double ties = static_cast<double>(through - below);
  return static_cast<double>(base + 1) + (ties - 1) * 0.5;
}

// The k-th largest or smallest of the ascending numbers (k >= 1); none when
// there are fewer than k.
std::optional<double> kth_of(std::span<const double> v, std::uint64_t k, bool largest) {
  if (k == 0 || k > v.size()) return std::nullopt;
  return largest ? v[v.size() - k] : v[k - 1];
}

// The order argument of the RANK functions: descending unless it truncates
// to a 32-bit integer other than 0.
bool ascending_order(double order) { return types::trunc_to_i32(order) != 0; }

// ---------------------------------------------------------------------------
// The evaluator's road: argument nodes, errors without messages

EvalResult<CellValue> kth_nodes(Evaluation& s, NodeList args, bool largest) {
  if (args.size() != 2) return err(CellErrorKind::Value);
  auto list = s.value(args[0]);
  if (!list) return list;
  auto kv = s.value(args[1]);
  if (!kv) return kv;
  auto k = types::coerce_to_number(*kv);
  if (!k) return err(k.error());
  if (std::isnan(*k) || *k < 1) return err(CellErrorKind::Num);
  auto sorted = s.workbook().sorted_numbers_of_arg(args[0], value_elements(*list));
  if (!sorted) return err(sorted.error());
  auto x = kth_of(**sorted, types::trunc_to_u64(*k), largest);
  if (!x) return err(CellErrorKind::Num);
  return CellValue::number(*x);
}

EvalResult<CellValue> rank_nodes(Evaluation& s, NodeList args, bool average) {
  if (args.size() < 2 || args.size() > 3) return err(CellErrorKind::Value);
  auto xv = s.value(args[0]);
  if (!xv) return xv;
  auto x = types::coerce_to_number(*xv);
  if (!x) return err(x.error());
  auto list = s.value(args[1]);
  if (!list) return list;
  bool ascending = false;
  if (args.size() == 3) {
    auto ov = s.value(args[2]);
    if (!ov) return ov;
    auto o = types::coerce_to_number(*ov);
    if (!o) return err(o.error());
    ascending = ascending_order(*o);
  }
  auto sorted = s.workbook().sorted_numbers_of_arg(args[1], value_elements(*list));
  if (!sorted) return err(sorted.error());
  auto rank = rank_in(**sorted, *x, ascending, average);
  if (!rank) return err(CellErrorKind::Na);
  return CellValue::number(*rank);
}

EvalResult<CellValue> small_nodes(Evaluation& s, const FunctionRow&, NodeList args) { return kth_nodes(s, args, false); }
EvalResult<CellValue> large_nodes(Evaluation& s, const FunctionRow&, NodeList args) { return kth_nodes(s, args, true); }
EvalResult<CellValue> rank_eq_nodes(Evaluation& s, const FunctionRow&, NodeList args) {
  return rank_nodes(s, args, false);
}
EvalResult<CellValue> rank_avg_nodes(Evaluation& s, const FunctionRow&, NodeList args) {
  return rank_nodes(s, args, true);
}

// ---------------------------------------------------------------------------
// The registered bodies: evaluated values, errors that say what went wrong

template <bool Largest>
CellValue kth_body(Args args) {
  constexpr std::string_view name = Largest ? "LARGE" : "SMALL";
  auto k = types::coerce_to_number(args[1]);
  if (!k) return err(k.error());
  if (*k < 1) {
    return CellValue::error(CellErrorKind::Num, std::string(name) + ": k must be >= 1, got " + message_number(*k));
  }
  const std::uint64_t wanted = types::trunc_to_u64(*k);
  auto sorted = sorted_numbers_of_value(args[0]);
  if (!sorted) return err(sorted.error());
  auto x = kth_of(**sorted, wanted, Largest);
  if (!x) {
    return CellValue::error(CellErrorKind::Num, std::string(name) + ": k=" + std::to_string(wanted) +
                                                    " exceeds data size of " + std::to_string((*sorted)->size()));
  }
  return CellValue::number(*x);
}

template <bool Average>
CellValue rank_body(Args args) {
  constexpr std::string_view name = Average ? "RANK.AVG" : "RANK";
  if (args[0].is_error()) return args[0];
  auto x = types::coerce_to_number(args[0]);
  if (!x) return err(x.error());
  bool ascending = false;
  if (args.size() == 3) {
    auto o = types::coerce_to_number(args[2]);
    if (!o) return err(o.error());
    ascending = ascending_order(*o);
  }
  auto sorted = sorted_numbers_of_value(args[1]);
  if (!sorted) return err(sorted.error());
  auto rank = rank_in(**sorted, *x, ascending, Average);
  if (!rank) {
    return CellValue::error(CellErrorKind::Na,
                            std::string(name) + ": value " + message_number(*x) + " not found in data array");
  }
  return finite_number_result(*rank);
}

// ---------------------------------------------------------------------------
// FREQUENCY and PROB

CellValue frequency_body(Args args) {
  auto data = numbers_only(value_elements(args[0]));
  if (!data) return err(data.error());
  auto bins = numbers_only(value_elements(args[1]));
  if (!bins) return err(bins.error());
  std::stable_sort(bins->begin(), bins->end());
  std::vector<std::size_t> counts(bins->size() + 1, 0);
  for (double x : *data) ++counts[static_cast<std::size_t>(std::lower_bound(bins->begin(), bins->end(), x) - bins->begin())];
  std::vector<CellValue> column;
  column.reserve(counts.size());
  for (std::size_t c : counts) column.push_back(CellValue::number(static_cast<double>(c)));
  return CellValue::single_column_array(std::move(column));
}

CellValue prob_body(Args args) {
  auto lower = types::coerce_to_number(args[2]);
  if (!lower) return err(lower.error());
  double upper = *lower;
  if (args.size() == 4) {
    auto u = types::coerce_to_number(args[3]);
    if (!u) return err(u.error());
    upper = *u;
  }
  auto xs = numbers_only(value_elements(args[0]));
  if (!xs) return err(xs.error());
  auto ps = numbers_only(value_elements(args[1]));
  if (!ps) return err(ps.error());
  if (xs->size() != ps->size() || xs->empty()) {
    return CellValue::error(CellErrorKind::Na, "PROB: x_range length (" + std::to_string(xs->size()) +
                                                   ") must match prob_range length (" + std::to_string(ps->size()) +
                                                   ") and be non-empty");
  }
  double sum = 0;
  for (double p : *ps) {
    if (p < 0 || p > 1) return CellValue::error(CellErrorKind::Num, "PROB: all probabilities must be between 0 and 1");
    sum += p;
  }
  if (std::fabs(sum - 1) > 0.01)
    return CellValue::error(CellErrorKind::Num, "PROB: probabilities must sum to 1, got " + message_number(sum));
  double within = 0;
  for (std::size_t i = 0; i < xs->size(); ++i)
    if ((*xs)[i] >= *lower && (*xs)[i] <= upper) within += (*ps)[i];
  return finite_number_result(within);
}

constexpr detail::BodyRow kBodies[] = {
    detail::over_nodes("SMALL", small_nodes),
    detail::over_nodes("LARGE", large_nodes),
    detail::over_nodes("RANK", rank_eq_nodes),
    detail::over_nodes("RANK.EQ", rank_eq_nodes),
    detail::over_nodes("RANK.AVG", rank_avg_nodes),
    detail::over_values("SMALL", kth_body<false>),
    detail::over_values("LARGE", kth_body<true>),
    detail::over_values("RANK", rank_body<false>),
    detail::over_values("RANK.EQ", rank_body<false>),
    detail::over_values("RANK.AVG", rank_body<true>),
    detail::over_values("FREQUENCY", frequency_body),
    detail::over_values("PROB", prob_body),
};

}  // namespace

namespace detail {
std::span<const BodyRow> stat_ranking_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions

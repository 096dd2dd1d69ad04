// MEDIAN, MODE (MODE.SNGL) and MODE.MULT, GEOMEAN, HARMEAN, AVERAGEA and
// TRIMMEAN.
//
// MEDIAN and MODE take two roads: in a formula the evaluator hands them
// their argument nodes (MEDIAN of a single range reads its ascending numbers
// through the workbook, which may serve them from its sorted range cache)
// and answers errors without messages; every other caller reaches the
// registered bodies over values, which say what went wrong. Both find the
// middle and the most frequent number by the routines below.
#include <algorithm>
#include <cmath>
#include <string>

#include "absl/container/flat_hash_map.h"
#include "family_bodies.hpp"
#include "vek/functions/eval_access.hpp"
#include "vek/functions/flatten.hpp"
#include "vek/functions/stat_values.hpp"
#include "vek/functions/text_helpers.hpp"
#include "vek/types/value_coercion.hpp"

namespace vek::functions {

namespace {

using catalog::FunctionRow;
using Args = std::span<const CellValue>;

CellValue err(CellErrorKind kind) { return CellValue::error(kind); }

// ---------------------------------------------------------------------------
// The shared computations

// The middle of n >= 1 ascending numbers (the two middle ones summed first,
// then halved).
double median_of(std::span<const double> v) {
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) * 0.5;
}

// The most frequent numbers (exact equality): the largest count and the
// numbers that have it, in the order of their first appearance.
struct Modes {
  std::size_t count = 0;
  std::vector<double> values;
};

Modes modes_of(std::span<const double> numbers) {
  struct Tally {
    std::size_t count = 0;
    std::size_t first = 0;
  };
  absl::flat_hash_map<double, Tally> tallies;
  tallies.reserve(numbers.size());
  Modes out;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const double x = numbers[i] == 0 ? 0.0 : numbers[i];  // -0 counts as 0
    auto [it, inserted] = tallies.try_emplace(x, Tally{0, i});
    out.count = std::max(out.count, ++it->second.count);
  }
  std::vector<std::pair<std::size_t, double>> best;
  for (const auto& [x, t] : tallies)
    if (t.count == out.count) best.emplace_back(t.first, x);
  std::sort(best.begin(), best.end());
  out.values.reserve(best.size());
  for (const auto& [first, x] : best) out.values.push_back(x);
  return out;
}

// ---------------------------------------------------------------------------
// The evaluator's road: argument nodes, errors without messages

EvalResult<CellValue> median_nodes(Evaluation& s, const FunctionRow&, NodeList args) {
  if (args.empty()) return err(CellErrorKind::Value);
  auto values = collect_argument_values(s, args);
  if (!values) return std::unexpected(values.error());
  auto sorted =
      args.size() == 1 ? s.workbook().sorted_numbers_of_arg(args[0], *values) : sorted_numbers_cached(*values);
  if (!sorted) return err(sorted.error());
  if ((*sorted)->empty()) return err(CellErrorKind::Num);
  return finite_number_result(median_of(**sorted));
}

EvalResult<CellValue> mode_nodes(Evaluation& s, const FunctionRow&, NodeList args) {
  auto values = collect_argument_values(s, args);
  if (!values) return std::unexpected(values.error());
  auto numbers = numbers_only(*values);
  if (!numbers) return err(numbers.error());
  if (numbers->empty()) return err(CellErrorKind::Na);
  const Modes modes = modes_of(*numbers);
  if (modes.count < 2) return err(CellErrorKind::Na);
  return CellValue::number(modes.values.front());
}

// ---------------------------------------------------------------------------
// The registered bodies: evaluated values, errors that say what went wrong

CellValue fail(CellErrorKind kind, std::string_view message) { return CellValue::error(kind, message); }

// The ascending numbers of every argument.
std::expected<SortedNumbers, CellErrorKind> sorted_numbers_of_args(Args args) {
  if (args.size() == 1) return sorted_numbers_of_value(args[0]);
  auto numbers = numbers_only_of_args(args);
  if (!numbers) return std::unexpected(numbers.error());
  return sort_numbers_cached(std::move(*numbers));
}

CellValue median_body(Args args) {
  auto sorted = sorted_numbers_of_args(args);
  if (!sorted) return err(sorted.error());
  if ((*sorted)->empty()) return fail(CellErrorKind::Num, "MEDIAN: no numeric values in data");
  return finite_number_result(median_of(**sorted));
}

template <bool All>
CellValue mode_body(Args args) {
  auto numbers = numbers_only_of_args(args);
  if (!numbers) return err(numbers.error());
  if (numbers->empty())
    return fail(CellErrorKind::Na, All ? "MODE.MULT: no numeric values in data" : "MODE: no numeric values in data");
  Modes modes = modes_of(*numbers);
  if (modes.count < 2)
    return fail(CellErrorKind::Na, All ? "MODE.MULT: no repeating values found" : "MODE: no repeating values found");
  if (!All) return CellValue::number(modes.values.front());
  std::sort(modes.values.begin(), modes.values.end());
  std::vector<CellValue> column;
  column.reserve(modes.values.size());
  for (double x : modes.values) column.push_back(CellValue::number(x));
  return CellValue::single_column_array(std::move(column));
}

// GEOMEAN and HARMEAN: positive numbers only.
template <bool Geometric>
CellValue positive_mean_body(Args args) {
  auto numbers = numbers_only_of_args(args);
  if (!numbers) return err(numbers.error());
  if (numbers->empty())
    return fail(CellErrorKind::Num,
                Geometric ? "GEOMEAN: no numeric values in data" : "HARMEAN: no numeric values in data");
  for (double x : *numbers)
    if (x <= 0)
      return fail(CellErrorKind::Num,
                  Geometric ? "GEOMEAN: all values must be positive" : "HARMEAN: all values must be positive");
  double total = 0;
  for (double x : *numbers) total += Geometric ? std::log(x) : 1 / x;
  const double n = static_cast<double>(numbers->size());
  return finite_number_result(Geometric ? std::exp(total / n) : n / total);
}

CellValue averagea_body(Args args) {
  auto numbers = numbers_a_variant_of_args(args);
  if (!numbers) return err(numbers.error());
  if (numbers->empty()) return fail(CellErrorKind::Div0, "AVERAGEA: no values to average");
  double total = 0;
  for (double x : *numbers) total += x;
  return finite_number_result(total / static_cast<double>(numbers->size()));
}

CellValue trimmean_body(Args args) {
  auto percent = types::coerce_to_number(args[1]);
  if (!percent) return err(percent.error());
  if (!(*percent >= 0 && *percent < 1))
    return fail(CellErrorKind::Num, "TRIMMEAN: percent must be between 0 and 1, got " + message_number(*percent));
  auto sorted = sorted_numbers_of_value(args[0]);
  if (!sorted) return err(sorted.error());
  const std::vector<double>& v = **sorted;
  if (v.empty()) return fail(CellErrorKind::Num, "TRIMMEAN: no numeric values in data");
  const std::size_t n = v.size();
  const auto cut = static_cast<std::size_t>(std::floor(static_cast<double>(n) * *percent * 0.5));
  double total = 0;
  for (std::size_t i = cut; i < n - cut; ++i) total += v[i];
  return finite_number_result(total / static_cast<double>(n - 2 * cut));
}

constexpr detail::BodyRow kBodies[] = {
    detail::over_nodes("MEDIAN", median_nodes),
    detail::over_nodes("MODE", mode_nodes),
    detail::over_nodes("MODE.SNGL", mode_nodes),
    detail::over_values("MEDIAN", median_body),
    detail::over_values("MODE", mode_body<false>),
    detail::over_values("MODE.SNGL", mode_body<false>),
    detail::over_values("MODE.MULT", mode_body<true>),
    detail::over_values("GEOMEAN", positive_mean_body<true>),
    detail::over_values("HARMEAN", positive_mean_body<false>),
    detail::over_values("AVERAGEA", averagea_body),
    detail::over_values("TRIMMEAN", trimmean_body),
};

}  // namespace

namespace detail {
std::span<const BodyRow> stat_central_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions

// MEDIAN and MODE (MODE.SNGL). MEDIAN of a single range argument reads its
// ascending numbers through the workbook, which may serve them from its
// sorted range cache.
#include "absl/container/flat_hash_map.h"
#include "family_bodies.hpp"
#include "vek/functions/eval_access.hpp"
#include "vek/functions/stat_values.hpp"
#include "vek/types/value_coercion.hpp"

namespace vek::functions {

namespace {

using catalog::FunctionRow;

CellValue err(CellErrorKind kind) { return CellValue::error(kind); }

EvalResult<CellValue> median_body(Evaluation& s, const FunctionRow&, NodeList args) {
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
  return finite_number_result(m);
}

EvalResult<CellValue> mode_body(Evaluation& s, const FunctionRow&, NodeList args) {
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
    detail::over_nodes("MEDIAN", median_body),
    detail::over_nodes("MODE", mode_body),
    detail::over_nodes("MODE.SNGL", mode_body),
};

}  // namespace

namespace detail {
std::span<const BodyRow> stat_central_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions

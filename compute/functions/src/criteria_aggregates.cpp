// The criteria aggregates. Ranges pair position by position over their cells
// in row-major order, whatever their shapes. Criteria that are plain
// equalities go through the keyed routes and their per-thread caches, every
// other criterion through its compiled matcher; a criteria argument of
// several cells gives an array of results, one per cell.
#include "vek/functions/criteria_aggregates.hpp"

#include <optional>
#include <string>
#include <vector>

#include "family_bodies.hpp"
#include "vek/functions/call_path.hpp"
#include "vek/functions/criteria_caches.hpp"
#include "vek/functions/flatten.hpp"
#include "vek/functions/stat_values.hpp"
#include "vek/types/criteria.hpp"
#include "vek/types/text.hpp"

namespace vek::functions {

using types::CellArray;
using types::CellErrorKind;
using types::CellValue;

bool criterion_is_plain_equality(const CellValue& value) {
  const CellValue* v = &value;
  while (v->is_array()) {
    const CellArray& array = v->as_array();
    if (array.cols() == 0 || array.size() < array.cols()) return true;
    v = &array.data()[0];
  }
  if (!v->is_text()) return true;
  const std::string_view text = v->text();
  const std::string_view trimmed = types::trim_white_space(text);
  if (!trimmed.empty() && (trimmed[0] == '<' || trimmed[0] == '=' || trimmed[0] == '>')) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '~') {
      ++i;  // the character after it is taken as it is
    } else if (text[i] == '*' || text[i] == '?') {
      return false;
    }
  }
  return !types::eq_ignore_ascii_case(trimmed, "true") && !types::eq_ignore_ascii_case(trimmed, "false");
}

namespace {

constexpr std::string_view kNoMatchingValues = "AVERAGEIF: no matching values found";
constexpr std::string_view kNoNumericValues = "AVERAGEIF/AVERAGEIFS: no numeric values in matching rows";

const CriteriaSignature& signature(std::string_view name) {
  return *catalog::find_function(name)->criteria;
}

// The cells of a criteria argument of several cells, or none.
const CellArray* multi_cell(const CellValue& criteria) {
  if (!criteria.is_array()) return nullptr;
  const CellArray& array = criteria.as_array();
  return array.cols() != 0 && array.rows() * array.cols() > 1 ? &array : nullptr;
}

std::uint32_t cell_count(const CellValue& v) {
  return static_cast<std::uint32_t>(v.is_array() ? v.as_array().size() : 1);
}

CellValue sum_result(double sum) { return finite_number_result(sum); }

CellValue mean_result(double sum, std::uint64_t count, std::string_view none) {
  if (count == 0) return CellValue::error(CellErrorKind::Div0, none);
  return finite_number_result(sum / static_cast<double>(count));
}

// ---------------------------------------------------------------------------
// SUMIF, COUNTIF, AVERAGEIF

enum class IfKind : std::uint8_t { Sum, Count, Average };

// One criterion of SUMIF, COUNTIF or AVERAGEIF by the equality route.
CellValue if_by_key(IfKind kind, std::span<const CellValue> range, std::span<const CellValue> values,
                    const CellValue& criterion) {
  switch (kind) {
    case IfKind::Count:
      return CellValue::number(static_cast<double>(countif_frequency_count(range, criterion)));
    case IfKind::Sum: {
      auto sum = sumif_frequency_sum(range, values, criterion);
      if (!sum) return CellValue::error(sum.error());
      return sum_result(*sum);
    }
    case IfKind::Average: {
      auto sc = averageif_frequency(range, values, criterion);
      if (!sc) return CellValue::error(sc.error());
      return mean_result(sc->sum, sc->count, kNoMatchingValues);
    }
  }
  return CellValue::error(CellErrorKind::Value);
}

// One criterion of SUMIF, COUNTIF or AVERAGEIF by testing every cell.
CellValue if_by_matcher(IfKind kind, std::span<const CellValue> range, std::span<const CellValue> values,
                        const types::CriterionMatcher& matcher) {
  KahanSum sum;
  std::uint64_t count = 0;
  for (std::size_t j = 0; j < range.size(); ++j) {
    if (!matcher.matches(range[j])) continue;
    if (kind == IfKind::Count) {
      ++count;
      continue;
    }
    if (j >= values.size()) continue;
    const CellValue& v = values[j];
    if (v.is_error()) return CellValue::error(v.error_kind());
    if (!v.is_number()) continue;
    sum.add(v.as_number());
    ++count;
  }
  switch (kind) {
    case IfKind::Count:
      return CellValue::number(static_cast<double>(count));
    case IfKind::Sum:
      return sum_result(sum.sum);
    case IfKind::Average:
      return mean_result(sum.sum, count, kNoNumericValues);
  }
  return CellValue::error(CellErrorKind::Value);
}

CellValue if_aggregate(IfKind kind, std::string_view name, std::span<const CellValue> args) {
  if (auto error = first_argument_error(args, signature(name))) return CellValue::error(*error);
  const std::span<const CellValue> range = value_elements(args[0]);
  const std::span<const CellValue> values = args.size() > 2 ? value_elements(args[2]) : range;
  const CellValue& criteria = args[1];
  const CellArray* cells = multi_cell(criteria);
  if (cells == nullptr) {
    if (criterion_is_plain_equality(criteria)) return if_by_key(kind, range, values, criteria);
    return if_by_matcher(kind, range, values, types::compile_criterion(criteria));
  }
  bool all_plain = true;
  for (const CellValue& c : cells->data()) all_plain = all_plain && criterion_is_plain_equality(c);
  std::vector<CellValue> results;
  results.reserve(cells->size());
  for (const CellValue& c : cells->data())
    results.push_back(all_plain ? if_by_key(kind, range, values, c)
                                : if_by_matcher(kind, range, values, types::compile_criterion(c)));
  return CellValue::new_array(std::move(results), cells->cols());
}

CellValue sumif_body(std::span<const CellValue> args) { return if_aggregate(IfKind::Sum, "SUMIF", args); }
CellValue countif_body(std::span<const CellValue> args) { return if_aggregate(IfKind::Count, "COUNTIF", args); }
CellValue averageif_body(std::span<const CellValue> args) {
  return if_aggregate(IfKind::Average, "AVERAGEIF", args);
}

// ---------------------------------------------------------------------------
// SUMIFS, COUNTIFS, AVERAGEIFS, MAXIFS, MINIFS

struct MatchSets {
  std::vector<MatchSet> sets;  // one per result cell, row-major
  std::size_t cols = 1;
};

// The positions matching every pair's criterion, for each result cell; none
// without a pair.
std::optional<MatchSets> criteria_match_sets(std::span<const CellValue> args, std::size_t first_pair) {
  const std::size_t pairs = (args.size() - first_pair) / 2;
  if (pairs == 0) return std::nullopt;
  const CellArray* shape = nullptr;
  std::uint32_t bits = first_pair == 1 ? cell_count(args[0]) : 0;
  for (std::size_t k = 0; k < pairs; ++k) {
    const std::size_t at = first_pair + 2 * k;
    if (shape == nullptr) shape = multi_cell(args[at + 1]);
    bits = std::max(bits, cell_count(args[at]));
  }
  const std::size_t results = shape == nullptr ? 1 : shape->size();
  const CellValue empty;
  MatchSets out;
  out.cols = shape == nullptr ? 1 : shape->cols();
  out.sets.reserve(results);
  for (std::size_t g = 0; g < results; ++g) {
    MatchSet set = all_ones_bitset(bits);
    for (std::size_t k = 0; k < pairs; ++k) {
      const CellValue& range = args[first_pair + 2 * k];
      const CellValue& criteria = args[first_pair + 2 * k + 1];
      const CellValue* criterion = &criteria;
      if (const CellArray* cells = multi_cell(criteria)) criterion = g < cells->size() ? &cells->data()[g] : &empty;
      if (criterion_is_plain_equality(*criterion) && range.is_array()) {
        bitset_and(set, bitset_for_key(*column_index_for_array(range), *criterion));
      } else {
        and_predicate_bitmask(set, range, *criterion);
      }
    }
    out.sets.push_back(std::move(set));
  }
  return out;
}

enum class IfsKind : std::uint8_t { Sum, Count, Average, Max, Min };

CellValue ifs_cell(IfsKind kind, const MatchSet& set, std::span<const CellValue> values) {
  if (kind == IfsKind::Count) return CellValue::number(static_cast<double>(set.count()));
  KahanSum sum;
  std::uint64_t count = 0;
  std::optional<double> best;
  std::optional<CellErrorKind> error;
  set.for_each_set([&](std::uint32_t p) {
    if (error || p >= values.size()) return;
    const CellValue& v = values[p];
    if (v.is_error()) {
      error = v.error_kind();
      return;
    }
    if (!v.is_number()) return;
    const double x = v.as_number();
    sum.add(x);
    ++count;
    if (!best || (kind == IfsKind::Max ? x > *best : x < *best)) best = x;
  });
  if (error) return CellValue::error(*error);
  switch (kind) {
    case IfsKind::Sum:
      return sum_result(sum.sum);
    case IfsKind::Average:
      return mean_result(sum.sum, count, kNoNumericValues);
    case IfsKind::Max:
    case IfsKind::Min:
      return finite_number_result(best.value_or(0));
    case IfsKind::Count:
      break;
  }
  return CellValue::error(CellErrorKind::Value);
}

CellValue ifs_aggregate(IfsKind kind, std::string_view name, std::span<const CellValue> args) {
  const std::size_t first_pair = kind == IfsKind::Count ? 0 : 1;
  if ((args.size() - first_pair) % 2 != 0)
    return CellValue::error(CellErrorKind::Value,
                            std::string(name) + ": criteria arguments must come in range/criteria pairs");
  if (auto error = first_argument_error(args, signature(name))) return CellValue::error(*error);
  if (kind == IfsKind::Count && args.size() == 2 && multi_cell(args[1]) == nullptr &&
      criterion_is_plain_equality(args[1]))
    return CellValue::number(static_cast<double>(countif_frequency_count(value_elements(args[0]), args[1])));
  std::optional<MatchSets> sets = criteria_match_sets(args, first_pair);
  if (!sets) return CellValue::error(CellErrorKind::Value, std::string(name) + ": failed to evaluate criteria");
  const std::span<const CellValue> values = first_pair == 1 ? value_elements(args[0]) : std::span<const CellValue>();
  if (sets->sets.size() == 1) return ifs_cell(kind, sets->sets[0], values);
  std::vector<CellValue> results;
  results.reserve(sets->sets.size());
  for (const MatchSet& set : sets->sets) results.push_back(ifs_cell(kind, set, values));
  return CellValue::new_array(std::move(results), sets->cols);
}

CellValue sumifs_body(std::span<const CellValue> args) { return ifs_aggregate(IfsKind::Sum, "SUMIFS", args); }
CellValue countifs_body(std::span<const CellValue> args) { return ifs_aggregate(IfsKind::Count, "COUNTIFS", args); }
CellValue averageifs_body(std::span<const CellValue> args) {
  return ifs_aggregate(IfsKind::Average, "AVERAGEIFS", args);
}
CellValue maxifs_body(std::span<const CellValue> args) { return ifs_aggregate(IfsKind::Max, "MAXIFS", args); }
CellValue minifs_body(std::span<const CellValue> args) { return ifs_aggregate(IfsKind::Min, "MINIFS", args); }

constexpr detail::BodyRow kBodies[] = {
    detail::over_values("SUMIF", sumif_body),           detail::over_values("COUNTIF", countif_body),
    detail::over_values("AVERAGEIF", averageif_body),   detail::over_values("SUMIFS", sumifs_body),
    detail::over_values("COUNTIFS", countifs_body),     detail::over_values("AVERAGEIFS", averageifs_body),
    detail::over_values("MAXIFS", maxifs_body),         detail::over_values("MINIFS", minifs_body),
};

}  // namespace

namespace detail {
std::span<const BodyRow> criteria_aggregates_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions

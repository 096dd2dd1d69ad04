// The eight criteria functions over columns read in place: when every range
// argument is one column of stored values (a recalculation pass's context
// lends them), the aggregate runs over the stored values without copying
// them into arrays. A call that does not fit declines, and the registry's
// function evaluates every argument itself; declining is never an error.
#include <algorithm>
#include <limits>
#include <vector>

#include "family_bodies.hpp"
#include "vek/functions/call_path.hpp"
#include "vek/functions/criteria_aggregates.hpp"
#include "vek/functions/criteria_bitset_cache.hpp"
#include "vek/functions/criteria_caches.hpp"
#include "vek/functions/reference_forms.hpp"
#include "vek/functions/stat_values.hpp"
#include "vek/types/criteria.hpp"

namespace vek::functions {

namespace {

using catalog::FunctionRow;

constexpr std::string_view kNoNumericValues = "AVERAGEIF/AVERAGEIFS: no numeric values in matching rows";

enum class CriteriaKind : std::uint8_t { Count, Sum, Average, Max, Min };

// A range argument's part of one column, borrowed from the stored values
// from its first row on.
struct Borrowed {
  std::span<const CellValue> values;  // row i of the range is element i
  std::uint64_t rows = 0;             // the range's row count
  ColumnRange range;                  // where it lies
  std::uint32_t last_row = 0;         // its last row (inclusive)
};

std::optional<Borrowed> borrow(const EvalDataAccess& wb, const ASTNode& node) {
  auto range = written_range(wb, node);
  if (!range || range->area.start_col != range->area.end_col) return std::nullopt;
  std::uint64_t first = range->area.start_row;
  std::uint64_t last = range->area.end_row;
  if (range->type == RangeType::ColumnRange) {
    first = 0;
    last = std::numeric_limits<std::uint32_t>::max();
  }
  auto column = wb.direct_column_values(range->area.sheet, range->area.start_col);
  if (!column) return std::nullopt;
  Borrowed out;
  out.rows = last - first + 1;
  out.range = ColumnRange{range->area.sheet, range->area.start_col, static_cast<std::uint32_t>(first),
                          static_cast<std::uint32_t>(std::min<std::uint64_t>(last + 1, ColumnRange::kOpenEnd))};
  out.last_row = static_cast<std::uint32_t>(last);
  const std::uint64_t end = std::min<std::uint64_t>(column->size(), last + 1);
  if (end > first) out.values = column->subspan(first, end - first);
  return out;
}

const CellValue& at_or_empty(std::span<const CellValue> values, std::size_t i) {
  static const CellValue kEmpty;
  return i < values.size() ? values[i] : kEmpty;
}

// The aggregate of the value column over the matching rows, in row order.
class Accumulator {
 public:
  explicit Accumulator(CriteriaKind kind) : kind_(kind) {}

  // False once an error value has decided the result.
  bool add(std::span<const CellValue> values, std::size_t row) {
    ++matches_;
    if (kind_ == CriteriaKind::Count || row >= values.size()) return true;
    const CellValue& v = values[row];
    if (v.is_error()) {
      errored_ = true;
      error_kind_ = v.error_kind();
      return false;
    }
    if (!v.is_number()) return true;
    const double x = v.as_number();
    ++numbers_;
    sum_.add(x);
    best_ = numbers_ == 1 ? x : (kind_ == CriteriaKind::Max ? std::max(best_, x) : std::min(best_, x));
    return true;
  }

  CellValue result() const {
    if (errored_) return CellValue::error(error_kind_);
    switch (kind_) {
      case CriteriaKind::Count: return CellValue::number(static_cast<double>(matches_));
      case CriteriaKind::Sum: return finite_number_result(sum_.sum);
      case CriteriaKind::Average:
        if (numbers_ == 0) return CellValue::error(CellErrorKind::Div0, kNoNumericValues);
        return finite_number_result(sum_.sum / static_cast<double>(numbers_));
      default: return numbers_ == 0 ? CellValue::number(0) : finite_number_result(best_);
    }
  }

 private:
  CriteriaKind kind_;
  std::uint64_t matches_ = 0;
  std::uint64_t numbers_ = 0;
  KahanSum sum_;
  double best_ = 0;
  bool errored_ = false;
  CellErrorKind error_kind_ = CellErrorKind::Value;  // the first error met
};

// A criterion's value: a one-element array stands for its element; a larger
// array declines (none).
std::optional<CellValue> criterion_value(const CellValue& v) {
  if (!v.is_array()) return v;
  const auto& a = v.as_array();
  if (a.size() > 1) return std::nullopt;
  return a.empty() ? CellValue() : a.data().front();
}

// The answer of the shortcut: none when it declines.
using Attempt = std::optional<EvalResult<CellValue>>;

// SUMIFS whose criteria are all plain equalities (not the empty text),
// within one data stamp
// (a recalculation pass's): the group sums of the per-thread memo, built in
// one pass over the columns and shared by every SUMIFS over the same
// columns, whatever its criterion values.
std::optional<CellValue> sumifs_memo(const EvalDataAccess& wb, std::span<const Borrowed> columns,
                                     std::span<const CellValue> criteria, const std::optional<Borrowed>& value_column,
                                     std::uint64_t n, CriteriaKind kind) {
  const std::uint64_t stamp = wb.data_epoch();
  const std::uint64_t prebuilt = wb.sumifs_stamp();
  if (kind != CriteriaKind::Sum || !value_column || (stamp == 0 && prebuilt == 0)) return std::nullopt;
  // An empty text also matches empty cells, which the groups keep apart: it
  // is left to the scan.
  for (const CellValue& c : criteria)
    if (!criterion_is_plain_equality(c) || (c.is_text() && c.text().empty())) return std::nullopt;
  std::vector<ColumnRange> ranges;
  std::vector<std::span<const CellValue>> criteria_columns;
  std::vector<CriteriaKey> keys;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    ranges.push_back(columns[i].range);
    criteria_columns.push_back(columns[i].values);
    keys.push_back(criteria_key_of(criteria[i]));
  }
  const AggregatePattern pattern = sumifs_columns_pattern(value_column->range, ranges);
  SumifsCachedSum sum;
  if (stamp != 0) {
    sum = sumifs_cached_sum(pattern, stamp, criteria_columns, value_column->values, static_cast<std::uint32_t>(n), keys);
  } else if (auto served = sumifs_prebuilt_sum(pattern, prebuilt, static_cast<std::uint32_t>(n), keys)) {
    sum = *served;
  } else {
    return std::nullopt;
  }
  if (sum.errored) return CellValue::error(sum.error_kind);
  return finite_number_result(sum.sum);
}

// The pass's column versions, as the criteria bitset cache checks them.
class ContextVersions final : public ColumnVersions {
 public:
  explicit ContextVersions(const EvalDataAccess& wb) : wb_(wb) {}
  std::uint64_t column_version(SheetId sheet, std::uint32_t column) const override {
    return wb_.column_version(sheet, column);
  }

 private:
  const EvalDataAccess& wb_;
};

// The matching rows from the aggregate pre-pass's bitsets: every criterion
// must find a usable entry, else none (the entries met so far included).
std::optional<ColumnBitset> prepass_rows(const EvalDataAccess& wb, std::span<const Borrowed> columns,
                                         std::span<const CellValue> criteria, std::uint32_t n) {
  const CriteriaBitsetCache* cache = wb.criteria_bitsets();
  if (cache == nullptr) return std::nullopt;
  const ContextVersions versions(wb);
  ColumnBitset rows = all_ones_bitset(n);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const ColumnRange& r = columns[i].range;
    const CriteriaBitsetKey key{r.sheet, r.column, r.first_row, columns[i].last_row,
                                criterion_fingerprint(criteria[i])};
    auto bits = cache->find(key, criteria[i], versions);
    if (!bits) return std::nullopt;
    bitset_and(rows, *bits);
  }
  return rows;
}

// The matching rows from the per-thread equality indexes of the criteria
// columns, when every criterion is a plain equality (within a pass's data
// stamp); rows past a column's stored values never match here.
std::optional<ColumnBitset> equality_index_rows(const EvalDataAccess& wb, std::span<const Borrowed> columns,
                                                std::span<const CellValue> criteria, std::uint32_t n) {
  const std::uint64_t stamp = wb.data_epoch();
  if (stamp == 0) return std::nullopt;
  for (const CellValue& c : criteria)
    if (!criterion_is_plain_equality(c)) return std::nullopt;
  ColumnBitset rows = all_ones_bitset(n);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const ColumnRange& r = columns[i].range;
    auto index = column_index_for_column(r.sheet, r.column, r.first_row, columns[i].last_row, columns[i].values,
                                         stamp);
    bitset_and(rows, bitset_for_key(*index, criteria[i]));
  }
  return rows;
}

Attempt borrowed_multi(Evaluation& e, NodeList args, CriteriaKind kind) {
  const EvalDataAccess& wb = e.workbook();
  const bool counting = kind == CriteriaKind::Count;
  if (counting ? (args.size() < 2 || args.size() % 2 != 0) : (args.size() < 3 || args.size() % 2 != 1))
    return std::nullopt;
  const std::size_t first_pair = counting ? 0 : 1;
  std::vector<Borrowed> columns;
  std::vector<types::CriterionMatcher> matchers;
  std::vector<CellValue> criterion_values;
  for (std::size_t i = first_pair; i + 1 < args.size(); i += 2) {
    auto column = borrow(wb, args[i]);
    if (!column || (!columns.empty() && column->rows != columns.front().rows)) return std::nullopt;
    auto v = e.value(args[i + 1]);
    if (!v) return EvalResult<CellValue>(std::unexpected(v.error()));
    auto criterion = criterion_value(*v);
    if (!criterion) return std::nullopt;
    columns.push_back(*column);
    matchers.push_back(types::compile_criterion(*criterion));
    criterion_values.push_back(std::move(*criterion));
  }
  std::optional<Borrowed> value_column;
  if (!counting) {
    value_column = borrow(wb, args[0]);
    if (!value_column) return std::nullopt;
  }
  std::uint64_t n = 0;
  for (const Borrowed& c : columns) n = std::max<std::uint64_t>(n, c.values.size());
  if (value_column) n = std::max<std::uint64_t>(n, value_column->values.size());
  n = std::min(n, columns.front().rows);
  const std::span<const CellValue> values = value_column ? value_column->values : std::span<const CellValue>();
  const auto bit_count = static_cast<std::uint32_t>(n);
  std::optional<ColumnBitset> rows = prepass_rows(wb, columns, criterion_values, bit_count);
  if (auto memo = sumifs_memo(wb, columns, criterion_values, value_column, n, kind)) return EvalResult<CellValue>(*memo);
  if (!rows) rows = equality_index_rows(wb, columns, criterion_values, bit_count);
  Accumulator acc(kind);
  if (rows) {
    bool going = true;
    rows->for_each_set([&](std::uint32_t row) {
      if (going) going = acc.add(values, row);
    });
  } else {
    for (std::uint64_t row = 0; row < n; ++row) {
      bool all = true;
      for (std::size_t c = 0; c < columns.size() && all; ++c)
        all = matchers[c].matches(at_or_empty(columns[c].values, static_cast<std::size_t>(row)));
      if (all && !acc.add(values, static_cast<std::size_t>(row))) break;
    }
  }
  return EvalResult<CellValue>(acc.result());
}

Attempt borrowed_single(Evaluation& e, NodeList args, CriteriaKind kind) {
  if (args.size() != 2 && args.size() != 3) return std::nullopt;
  const EvalDataAccess& wb = e.workbook();
  auto column = borrow(wb, args[0]);
  if (!column) return std::nullopt;
  auto v = e.value(args[1]);
  if (!v) return EvalResult<CellValue>(std::unexpected(v.error()));
  auto criterion = criterion_value(*v);
  if (!criterion) return std::nullopt;
  const types::CriterionMatcher matcher = types::compile_criterion(*criterion);
  std::span<const CellValue> values;
  if (args.size() == 3) {
    auto value_column = borrow(wb, args[2]);
    if (!value_column) return std::nullopt;
    values = value_column->values;
  } else if (kind != CriteriaKind::Count) {
    values = column->values;
  }
  Accumulator acc(kind);
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(column->values.size(), column->rows));
  for (std::size_t row = 0; row < n; ++row)
    if (matcher.matches(column->values[row]) && !acc.add(values, row)) break;
  return EvalResult<CellValue>(acc.result());
}

// The registry's function over every argument evaluated, as for any other
// function.
EvalResult<CellValue> registry_call(Evaluation& e, const FunctionRow& row, NodeList args) {
  const RegisteredFunction* entry = FunctionRegistry::global().entry(row);
  std::vector<CellValue> values;
  values.reserve(args.size());
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i].is<ASTNode::Omitted>()) {
      values.push_back(omitted_arg_value(*entry, i));
      continue;
    }
    auto v = e.value(args[i]);
    if (!v) return v;
    values.push_back(std::move(*v));
  }
  return call_registered_function(*entry, row.name, values);
}

template <CriteriaKind kKind, bool kMulti>
EvalResult<CellValue> borrowed_body(Evaluation& e, const FunctionRow& row, NodeList args) {
  Attempt answer = kMulti ? borrowed_multi(e, args, kKind) : borrowed_single(e, args, kKind);
  if (answer) return std::move(*answer);
  return registry_call(e, row, args);
}

constexpr detail::BodyRow kBodies[] = {
    detail::over_nodes("COUNTIF", borrowed_body<CriteriaKind::Count, false>),
    detail::over_nodes("SUMIF", borrowed_body<CriteriaKind::Sum, false>),
    detail::over_nodes("AVERAGEIF", borrowed_body<CriteriaKind::Average, false>),
    detail::over_nodes("COUNTIFS", borrowed_body<CriteriaKind::Count, true>),
    detail::over_nodes("SUMIFS", borrowed_body<CriteriaKind::Sum, true>),
    detail::over_nodes("AVERAGEIFS", borrowed_body<CriteriaKind::Average, true>),
    detail::over_nodes("MAXIFS", borrowed_body<CriteriaKind::Max, true>),
    detail::over_nodes("MINIFS", borrowed_body<CriteriaKind::Min, true>),
};

}  // namespace

namespace detail {
std::span<const BodyRow> criteria_borrowed_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions

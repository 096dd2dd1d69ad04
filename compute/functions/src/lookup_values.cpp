// The lookups on values: XMATCH and XLOOKUP with their match and search
// modes, LOOKUP (vector and array forms), CHOOSE, ADDRESS and AREAS. Every
// comparison is compare_values.
#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

#include "family_bodies.hpp"
#include "vek/functions/bool_coercion.hpp"
#include "vek/functions/flatten.hpp"
#include "vek/functions/text_args.hpp"
#include "vek/functions/value_search.hpp"
#include "vek/types/array_access.hpp"
#include "vek/types/compare_values.hpp"
#include "vek/types/criteria.hpp"
#include "vek/types/text.hpp"
#include "vek/types/ids.hpp"
#include "vek/types/number_conversion.hpp"
#include "vek/types/value_coercion.hpp"

namespace vek::functions {

using types::CellErrorKind;
using types::CellValue;
using types::OrderKey;

namespace {

bool less(const OrderKey& a, const OrderKey& b) noexcept { return compare_keys(a, b) < 0; }

// The partition point of a predicate that holds on a leading part of the
// list, found by the bisection the approximate search is defined by.
template <class At, class Pred>
std::size_t partition_point(std::size_t m, At at, Pred pred) {
  std::size_t base = 0;
  std::size_t size = m;
  while (size > 1) {
    const std::size_t half = size / 2;
    const std::size_t mid = base + half;
    if (pred(at(mid))) base = mid;
    size -= half;
  }
  return pred(at(base)) ? base + 1 : base;
}

// The approximate bisection over the m elements that at(0..m) gives.
template <class At>
std::optional<std::size_t> approximate_bisection(std::size_t m, At at, const OrderKey& lookup, bool ascending,
                                                 bool next_larger) {
  if (m == 0) return std::nullopt;
  const auto key_at = [&](std::size_t i) { return OrderKey(at(i)); };
  if (ascending == next_larger) {
    // Ascending and next larger: the first element not less than the
    // value; descending and next smaller: the first element not greater.
    const std::size_t p = partition_point(m, key_at, [&](const OrderKey& e) {
      return ascending ? less(e, lookup) : less(lookup, e);
    });
    if (p < m) return p;
    return std::nullopt;
  }
  // Ascending and next smaller: the last element not greater; descending
  // and next larger: the last element not less.
  const std::size_t p = partition_point(m, key_at, [&](const OrderKey& e) {
    return ascending ? !less(lookup, e) : !less(e, lookup);
  });
  if (p > 0) return p - 1;
  return std::nullopt;
}

std::optional<std::size_t> exact_linear(ValueList values, const CellValue& lookup_value, bool forward) {
  const OrderKey lookup(lookup_value);
  const std::size_t n = values.size();
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = forward ? k : n - 1 - k;
    if (compare_keys(OrderKey(values[i]), lookup) == 0) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> approximate_linear(ValueList values, const CellValue& lookup_value, bool forward,
                                              bool next_larger) {
  const OrderKey lookup(lookup_value);
  const std::size_t n = values.size();
  std::optional<std::size_t> best;
  OrderKey best_key;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = forward ? k : n - 1 - k;
    const OrderKey e(values[i]);
    const auto c = compare_keys(e, lookup);
    if (c == 0) return i;
    const bool candidate = next_larger ? c > 0 : c < 0;
    if (!candidate) continue;
    if (!best || (next_larger ? less(e, best_key) : less(best_key, e))) {
      best = i;
      best_key = e;
    }
  }
  return best;
}

std::expected<std::optional<std::size_t>, CellValue> wildcard_search(ValueList values, const CellValue& lookup_value,
                                                                     bool forward) {
  auto pattern_text = types::coerce_to_text(lookup_value);
  if (!pattern_text) return std::unexpected(CellValue::error(CellErrorKind::Value));
  const types::WildcardPattern pattern = types::WildcardPattern::from_text(*pattern_text);
  const std::size_t n = values.size();
  std::string text;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = forward ? k : n - 1 - k;
    const CellValue& e = values[i];
    if (e.is_error() || e.is_array()) continue;
    if (e.is_text()) {
      if (pattern.matches(e.text())) return i;
      continue;
    }
    text.clear();
    if (types::append_coerced_text(text, e)) continue;
    if (pattern.matches(text)) return i;
  }
  return std::optional<std::size_t>();
}

// A mode argument: absent gives `fallback`; otherwise read as a number (an
// error gives its kind without message) and truncated to 32 bits.
std::expected<std::int32_t, CellValue> mode_arg(std::span<const CellValue> args, std::size_t index,
                                                std::int32_t fallback) {
  if (index >= args.size()) return fallback;
  auto n = read_number_arg(args[index]);
  if (!n) return std::unexpected(n.error());
  return types::trunc_to_i32(*n);
}

struct Modes {
  MatchMode match;
  SearchMode search;
};

// The match and search modes at their positions, checked search mode first.
std::expected<Modes, CellValue> read_modes(std::string_view name, std::span<const CellValue> args,
                                           std::size_t match_index) {
  auto match = mode_arg(args, match_index, 0);
  if (!match) return std::unexpected(match.error());
  auto search = mode_arg(args, match_index + 1, 1);
  if (!search) return std::unexpected(search.error());
  if (*search != 1 && *search != -1 && *search != 2 && *search != -2)
    return std::unexpected(CellValue::error(
        CellErrorKind::Value, fmt::format("{}: invalid search_mode ({}), must be 1, -1, 2, or -2", name, *search)));
  if (*match < -1 || *match > 2)
    return std::unexpected(CellValue::error(
        CellErrorKind::Value, fmt::format("{}: invalid match_mode ({}), must be 0, -1, 1, or 2", name, *match)));
  return Modes{static_cast<MatchMode>(*match), static_cast<SearchMode>(*search)};
}

}  // namespace

namespace {

// Asks for the elements that the bisection of [lo, hi) can probe `depth`
// halvings from now, so that their reads overlap the comparisons before.
void prefetch_probes(ValueList values, std::size_t lo, std::size_t hi, int depth) {
  if (lo >= hi) return;
  const std::size_t mid = lo + (hi - lo) / 2;
  if (depth == 0) {
    __builtin_prefetch(&values[mid]);
    return;
  }
  prefetch_probes(values, lo, mid, depth - 1);
  prefetch_probes(values, mid + 1, hi, depth - 1);
}

}  // namespace

std::optional<std::size_t> binary_search_exact(ValueList values, const CellValue& lookup_value, bool ascending) {
  const OrderKey lookup(lookup_value);
  std::size_t lo = 0;
  std::size_t hi = values.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    // The probes of the next two halvings are asked for at the start, then
    // those of the second one on from each step.
    if (hi - lo > 64) {
      if (lo == 0 && hi == values.size()) prefetch_probes(values, lo, hi, 1);
      prefetch_probes(values, lo, hi, 2);
    }
    const OrderKey e(values[mid]);
    if (ascending ? less(e, lookup) : less(lookup, e)) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo < values.size() && compare_keys(OrderKey(values[lo]), lookup) == 0) return lo;
  return std::nullopt;
}

std::optional<std::size_t> binary_search_approximate(ValueList values, const CellValue& lookup_value, bool ascending,
                                                     bool next_larger) {
  const OrderKey lookup(lookup_value);
  const std::size_t n = values.size();
  std::size_t errors = 0;
  for (std::size_t i = 0; i < n; ++i) errors += values[i].is_error() ? 1 : 0;
  if (errors == 0)
    return approximate_bisection(n, [&](std::size_t i) -> const CellValue& { return values[i]; }, lookup, ascending,
                                 next_larger);
  // The bisection runs over the elements that are not errors, which keep
  // their positions in the list.
  std::vector<std::size_t> kept;
  kept.reserve(n - errors);
  for (std::size_t i = 0; i < n; ++i)
    if (!values[i].is_error()) kept.push_back(i);
  const auto found = approximate_bisection(
      kept.size(), [&](std::size_t i) -> const CellValue& { return values[kept[i]]; }, lookup, ascending, next_larger);
  if (!found) return std::nullopt;
  return kept[*found];
}

namespace {

// The linear searches of the range scan (see LinearComparison).
std::optional<std::size_t> exact_linear_scan(ValueList values, const CellValue& x, bool forward) {
  const std::size_t n = values.size();
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = forward ? k : n - 1 - k;
    const CellValue& e = values[i];
    if (x.is_null() ? e.is_null() : !e.is_null() && compare_lookup_values(x, e) == 0) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> approximate_linear_scan(ValueList values, const CellValue& x, bool forward,
                                                   bool next_larger) {
  const std::size_t n = values.size();
  std::optional<std::size_t> best;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = forward ? k : n - 1 - k;
    const CellValue& e = values[i];
    if (x.is_null() ? e.is_null() : !e.is_null() && compare_lookup_values(x, e) == 0) return i;
    const std::optional<int> c = compare_same_kind(e, x);
    if (!c || (next_larger ? *c <= 0 : *c >= 0)) continue;
    if (!best) {
      best = i;
      continue;
    }
    // Both are of x's kind, so they compare.
    const int against_best = compare_same_kind(e, values[*best]).value_or(0);
    if (next_larger ? against_best < 0 : against_best > 0) best = i;
  }
  return best;
}

}  // namespace

std::expected<std::optional<std::size_t>, CellValue> find_match(const CellValue& lookup_value, ValueList values,
                                                                MatchMode match, SearchMode search,
                                                                LinearComparison linear) {
  const bool binary = search == SearchMode::BinaryAscending || search == SearchMode::BinaryDescending;
  const bool forward = search != SearchMode::LastToFirst;
  const bool scan = linear == LinearComparison::RangeScan;
  switch (match) {
    case MatchMode::Wildcard:
      return wildcard_search(values, lookup_value, forward);
    case MatchMode::Exact:
      if (binary) return binary_search_exact(values, lookup_value, search == SearchMode::BinaryAscending);
      if (scan) return exact_linear_scan(values, lookup_value, forward);
      return exact_linear(values, lookup_value, forward);
    case MatchMode::NextSmaller:
    case MatchMode::NextLarger:
      if (binary)
        return binary_search_approximate(values, lookup_value, search == SearchMode::BinaryAscending,
                                         match == MatchMode::NextLarger);
      if (scan) return approximate_linear_scan(values, lookup_value, forward, match == MatchMode::NextLarger);
      return approximate_linear(values, lookup_value, forward, match == MatchMode::NextLarger);
  }
  return std::optional<std::size_t>();
}

namespace {

int rank_of(const CellValue& v) noexcept {
  switch (v.kind()) {
    case CellValue::Kind::Null: return 0;
    case CellValue::Kind::Number: return 1;
    case CellValue::Kind::Text: return 2;
    case CellValue::Kind::Boolean:
    case CellValue::Kind::Control: return 3;
    case CellValue::Kind::Error: return 4;
    default: return 5;
  }
}

int sign(int x) noexcept { return (x > 0) - (x < 0); }

int compare_numbers_15(double a, double b) noexcept {
  if (std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b)) return 0;
  const double x = types::round_for_ordering(a);
  const double y = types::round_for_ordering(b);
  return (x > y) - (x < y);
}

int compare_text_ascii_fold(std::string_view a, std::string_view b) noexcept {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(types::ascii_lower(a[i]));
    const auto y = static_cast<unsigned char>(types::ascii_lower(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return (a.size() > b.size()) - (a.size() < b.size());
}

bool is_empty_or_empty_text(const CellValue& v) noexcept { return v.is_null() || (v.is_text() && v.text().empty()); }

}  // namespace

int compare_lookup_values(const CellValue& a, const CellValue& b) noexcept {
  const bool ea = a.is_null();
  const bool eb = b.is_null();
  if (a.is_number() && b.is_number()) return compare_numbers_15(a.as_number(), b.as_number());
  if (a.is_number() && eb) return compare_numbers_15(a.as_number(), 0.0);
  if (ea && b.is_number()) return compare_numbers_15(0.0, b.as_number());
  if (a.is_text() && b.is_text()) return compare_text_ascii_fold(a.text(), b.text());
  if (a.is_text() && eb) return a.text().empty() ? 0 : 1;
  if (ea && b.is_text()) return b.text().empty() ? 0 : -1;
  if (a.is_boolean() && b.is_boolean()) return int{a.as_boolean()} - int{b.as_boolean()};
  if (a.is_boolean() && eb) return a.as_boolean() ? 1 : 0;
  if (ea && b.is_boolean()) return b.as_boolean() ? -1 : 0;
  if (ea && eb) return 0;
  return sign(rank_of(a) - rank_of(b));
}

std::optional<int> compare_same_kind(const CellValue& a, const CellValue& b) noexcept {
  const int ra = is_empty_or_empty_text(a) ? 0 : rank_of(a);
  const int rb = is_empty_or_empty_text(b) ? 0 : rank_of(b);
  if (ra != rb) return std::nullopt;
  switch (ra) {
    case 1: {
      const double x = types::round_for_ordering(a.as_number());
      const double y = types::round_for_ordering(b.as_number());
      return (x > y) - (x < y);
    }
    case 2: return compare_text_ascii_fold(a.text(), b.text());
    case 3:
      if (a.is_boolean() && b.is_boolean()) return int{a.as_boolean()} - int{b.as_boolean()};
      return 0;
    default: return 0;
  }
}

std::optional<std::size_t> approximate_search(const CellValue& value, ValueList items, SearchDirection direction) {
  const bool ascending = direction == SearchDirection::Ascending;
  // An item qualifies when it is not greater (ascending) or not less
  // (descending) than the value.
  const auto qualifies = [&](const CellValue& item) {
    const std::optional<int> o = compare_same_kind(value, item);
    return ascending ? *o >= 0 : *o <= 0;
  };
  const std::size_t n = items.size();
  bool uniform = true;
  for (std::size_t i = 0; i < n && uniform; ++i) uniform = compare_same_kind(value, items[i]).has_value();
  if (uniform) {
    if (n == 0) return std::nullopt;
    const std::size_t count =
        partition_point(n, [&](std::size_t i) -> const CellValue& { return items[i]; }, qualifies);
    if (count == 0) return std::nullopt;
    return count - 1;
  }
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < n; ++i)
    if (compare_same_kind(value, items[i])) kept.push_back(i);
  if (kept.empty()) return std::nullopt;
  const std::size_t count =
      partition_point(kept.size(), [&](std::size_t i) -> const CellValue& { return items[kept[i]]; }, qualifies);
  if (count == 0) return std::nullopt;
  return kept[count - 1];
}

bool text_has_wildcards(const CellValue& value) noexcept {
  if (!value.is_text()) return false;
  const std::string_view t = value.text();
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '*' || t[i] == '?') return true;
    if (t[i] == '~') {
      if (i + 1 >= t.size()) return false;
      // Skip the escaped character whole (all its UTF-8 bytes).
      ++i;
      while (i + 1 < t.size() && (static_cast<unsigned char>(t[i + 1]) & 0xC0) == 0x80) ++i;
    }
  }
  return false;
}

std::optional<std::size_t> classic_exact_search(const CellValue& value, ValueList items) {
  const std::size_t n = items.size();
  if (text_has_wildcards(value)) {
    const types::WildcardPattern pattern = types::WildcardPattern::from_text(value.text());
    std::string text;
    for (std::size_t i = 0; i < n; ++i) {
      const CellValue& e = items[i];
      if (e.is_text()) {
        if (pattern.matches(e.text())) return i;
        continue;
      }
      if (e.is_error() || e.is_array()) continue;
      text.clear();
      if (types::append_coerced_text(text, e)) continue;
      if (pattern.matches(text)) return i;
    }
    return std::nullopt;
  }
  if (value.is_null()) {
    for (std::size_t i = 0; i < n; ++i)
      if (items[i].is_null()) return i;
    return std::nullopt;
  }
  for (std::size_t i = 0; i < n; ++i)
    if (!items[i].is_null() && compare_lookup_values(value, items[i]) == 0) return i;
  return std::nullopt;
}

CellValue vlookup_in_array(const CellValue& value, const types::CellArray& table, std::uint64_t col_offset,
                           bool exact) {
  const std::size_t w = table.cols();
  const std::size_t h = table.rows();
  if (w == 0 || h == 0) return CellValue::error(CellErrorKind::Na);
  const ValueList first_col(table.data().data(), w, h);
  const auto r = exact ? classic_exact_search(value, first_col)
                       : approximate_search(value, first_col, SearchDirection::Ascending);
  if (!r) return CellValue::error(CellErrorKind::Na);
  if (col_offset >= w) return CellValue::error(CellErrorKind::Ref);
  return table.data()[*r * w + col_offset];
}

CellValue hlookup_in_array(const CellValue& value, const types::CellArray& table, std::uint64_t row_offset,
                           bool exact) {
  const std::size_t w = table.cols();
  const std::size_t h = table.rows();
  if (w == 0 || h == 0) return CellValue::error(CellErrorKind::Ref);
  const ValueList first_row(table.data().data(), 1, w);
  const auto c = exact ? classic_exact_search(value, first_row)
                       : approximate_search(value, first_row, SearchDirection::Ascending);
  if (!c) return CellValue::error(CellErrorKind::Na);
  if (row_offset >= h) return CellValue::error(CellErrorKind::Ref);
  return table.data()[row_offset * w + *c];
}

CellValue xmatch_not_found() { return CellValue::error(CellErrorKind::Na, "XMATCH: lookup value not found"); }
CellValue xlookup_not_found() { return CellValue::error(CellErrorKind::Na, "XLOOKUP: lookup value not found"); }

CellValue xmatch(std::span<const CellValue> args) {
  if (args[0].is_error()) return args[0];
  const std::span<const CellValue> list = value_elements(args[1]);
  auto modes = read_modes("XMATCH", args, 2);
  if (!modes) return modes.error();
  auto found = find_match(args[0], list, modes->match, modes->search);
  if (!found) return found.error();
  if (!*found) return xmatch_not_found();
  return CellValue::number(static_cast<double>(**found + 1));
}

CellValue xlookup(std::span<const CellValue> args) {
  if (args[0].is_error()) return args[0];
  const std::span<const CellValue> list = value_elements(args[1]);
  auto modes = read_modes("XLOOKUP", args, 4);
  if (!modes) return modes.error();
  auto found = find_match(args[0], list, modes->match, modes->search);
  if (!found) return found.error();
  if (*found) return types::row_at(args[2], **found);
  if (args.size() > 3) return args[3];
  return xlookup_not_found();
}

namespace {

CellValue lookup_not_found() { return CellValue::error(CellErrorKind::Na, "LOOKUP: lookup value not found"); }

CellValue lookup_body(std::span<const CellValue> args) {
  if (args[0].is_error()) return args[0];
  if (args.size() == 3) {
    const std::span<const CellValue> keys = value_elements(args[1]);
    const std::span<const CellValue> results = value_elements(args[2]);
    const auto found = binary_search_approximate(keys, args[0], true, false);
    if (!found) return lookup_not_found();
    if (*found >= results.size())
      return CellValue::error(CellErrorKind::Na, "LOOKUP: result index out of range in result_vector");
    return results[*found];
  }
  const CellValue& table = args[1];
  if (table.is_error()) return CellValue::error(table.error_kind());
  if (!table.is_array()) return CellValue::error(CellErrorKind::Value, "LOOKUP: second argument must be an array");
  const types::CellArray& array = table.as_array();
  if (array.empty()) return CellValue::error(CellErrorKind::Na, "LOOKUP: lookup array is empty");
  const std::size_t rows = array.rows();
  const std::size_t cols = array.cols();
  const CellValue* data = array.data().data();
  if (cols < rows) {  // down the first column, the last column's value
    const auto found = binary_search_approximate(ValueList(data, cols, rows), args[0], true, false);
    if (!found) return lookup_not_found();
    return data[*found * cols + cols - 1];
  }
  const auto found = binary_search_approximate(ValueList(data, 1, cols), args[0], true, false);
  if (!found) return lookup_not_found();
  return data[(rows - 1) * cols + *found];
}

CellValue choose_body(std::span<const CellValue> args) {
  if (args[0].is_error()) return args[0];
  auto n = read_number_arg(args[0]);
  if (!n) return n.error();
  const std::uint64_t index = types::trunc_to_u64(*n);
  if (index >= 1 && index < args.size()) return args[index];
  return CellValue::error(CellErrorKind::Value,
                          fmt::format("CHOOSE: index_num ({}) is out of range, must be between 1 and {}", index,
                                      args.size() - 1));
}

// ADDRESS's row or column: at least 1, then clamped into 32 unsigned bits.
std::expected<std::uint32_t, CellValue> address_index(const CellValue& v, std::string_view what) {
  auto n = read_number_arg(v);
  if (!n) return std::unexpected(n.error());
  if (*n < 1)
    return std::unexpected(CellValue::error(
        CellErrorKind::Value, fmt::format("ADDRESS: {} ({}) must be at least 1", what, types::trunc_to_i32(*n))));
  return types::trunc_to_u32(*n);
}

CellValue address_body(std::span<const CellValue> args) {
  if (args[0].is_error()) return args[0];
  if (args[1].is_error()) return args[1];
  auto row = address_index(args[0], "row_num");
  if (!row) return row.error();
  auto col = address_index(args[1], "column_num");
  if (!col) return col.error();
  std::uint32_t abs_num = 1;
  if (args.size() > 2) {
    auto n = read_number_arg(args[2]);
    if (!n) return n.error();
    abs_num = types::trunc_to_u32(*n);
  }
  bool a1 = true;
  if (args.size() > 3) {
    auto b = coerce_to_bool(args[3]);
    if (!b) return CellValue::error(b.error());
    a1 = *b;
  }
  std::string out;
  if (args.size() > 4) {
    if (auto failed = types::append_coerced_text(out, args[4])) return CellValue::error(*failed);
    if (!out.empty()) out += '!';
  }
  if (abs_num < 1 || abs_num > 4)
    return CellValue::error(CellErrorKind::Value,
                            fmt::format("ADDRESS: abs_num ({}) must be 1, 2, 3, or 4", abs_num));
  const bool abs_row = abs_num == 1 || abs_num == 2;
  const bool abs_col = abs_num == 1 || abs_num == 3;
  if (a1) {
    if (abs_col) out += '$';
    types::col_to_letter(*col - 1, out);
    if (abs_row) out += '$';
    out += std::to_string(*row);
  } else {
    out += abs_row ? fmt::format("R{}", *row) : fmt::format("R[{}]", *row);
    out += abs_col ? fmt::format("C{}", *col) : fmt::format("C[{}]", *col);
  }
  return CellValue::from_text(out);
}

CellValue areas_body(std::span<const CellValue>) { return CellValue::number(1); }

constexpr detail::BodyRow kBodies[] = {
    detail::over_values("XMATCH", xmatch),
    detail::over_values("XLOOKUP", xlookup),
    detail::over_values("LOOKUP", lookup_body),
    detail::over_values("CHOOSE", choose_body),
    detail::over_values("ADDRESS", address_body),
    detail::over_values("AREAS", areas_body),
};

}  // namespace

namespace detail {
std::span<const BodyRow> lookup_values_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions

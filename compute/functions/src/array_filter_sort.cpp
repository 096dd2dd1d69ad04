// The dynamic-array functions that choose and order rows: FILTER, SORT,
// SORTBY, SORTN and UNIQUE. Positions are sorted and selected; values are
// copied once, into the result.
#include <absl/container/flat_hash_set.h>
#include <fmt/format.h>

#include <bit>
#include <string>
#include <vector>

#include "family_bodies.hpp"
#include "vek/functions/bool_coercion.hpp"
#include "vek/functions/flatten.hpp"
#include "vek/functions/text_args.hpp"
#include "vek/types/array_access.hpp"
#include "vek/types/compare_values.hpp"
#include "vek/types/hash_mix.hpp"
#include "vek/types/number_conversion.hpp"
#include "vek/types/sort_order.hpp"
#include "vek/types/text.hpp"

namespace vek::functions {

namespace {

using types::CellArray;
using types::CellErrorKind;
using types::CellValue;
using types::SortKeyValues;

// The value of an error argument's kind, without its message.
CellValue kind_of(const CellValue& error) { return CellValue::error(error.error_kind()); }

// An argument as an array: an array itself, an error its kind, any other
// value a one-by-one array.
std::expected<CellValue, CellValue> array_arg(const CellValue& v) {
  auto a = types::lift_to_array(v);
  if (!a) return std::unexpected(CellValue::error(a.error()));
  return std::move(*a);
}

// A flag of SORT and UNIQUE: set by TRUE or a number other than zero; an
// error gives its kind; every other value leaves it unset.
std::expected<bool, CellValue> flag_arg(const CellValue& v) {
  if (v.is_error()) return std::unexpected(kind_of(v));
  if (v.is_boolean()) return v.as_boolean();
  if (v.is_number()) return v.as_number() != 0;
  return false;
}

// A number argument read by coerce_to_number and truncated to 32 bits.
std::expected<std::int32_t, CellValue> int32_arg(const CellValue& v) {
  auto n = read_number_arg(v);
  if (!n) return std::unexpected(n.error());
  return types::trunc_to_i32(*n);
}

// The rows at the positions, copied in their order.
CellValue rows_at(const CellArray& array, std::span<const std::size_t> rows) {
  const std::size_t cols = array.cols();
  std::vector<CellValue> out;
  out.reserve(rows.size() * cols);
  for (const std::size_t r : rows) {
    const auto row = array.row(r);
    out.insert(out.end(), row.begin(), row.end());
  }
  return CellValue::new_array(std::move(out), cols);
}

// Every row with its values taken from the columns at the positions.
CellValue columns_at(const CellArray& array, std::span<const std::size_t> columns) {
  const std::size_t cols = array.cols();
  const CellValue* data = array.data().data();
  std::vector<CellValue> out;
  out.reserve(array.rows() * columns.size());
  for (std::size_t r = 0; r < array.rows(); ++r)
    for (const std::size_t c : columns) out.push_back(data[r * cols + c]);
  return CellValue::new_array(std::move(out), columns.size());
}

// ---------------------------------------------------------------------------
// FILTER

bool selects(const CellValue& v) noexcept {
  return (v.is_boolean() && v.as_boolean()) || (v.is_number() && v.as_number() != 0);
}

CellValue filter_body(std::span<const CellValue> args) {
  auto data_value = array_arg(args[0]);
  if (!data_value) return data_value.error();
  auto include_value = array_arg(args[1]);
  if (!include_value) return include_value.error();
  const CellArray& data = data_value->as_array();
  if (data.empty()) return *data_value;
  const CellArray& include = include_value->as_array();
  const std::size_t R = data.rows(), C = data.cols();
  const std::size_t r = include.rows(), c = include.cols();
  const CellValue* flags = include.data().data();
  const auto empty_result = [&](bool by_rows) {
    if (args.size() > 2) return args[2];
    return CellValue::error(CellErrorKind::Calc, by_rows ? "FILTER: no rows matched the filter criteria"
                                                         : "FILTER: no columns matched the filter criteria");
  };
  std::vector<std::size_t> kept;
  if (c == 1 && r == R) {
    for (std::size_t i = 0; i < R; ++i)
      if (selects(flags[i])) kept.push_back(i);
    if (kept.empty()) return empty_result(true);
    return rows_at(data, kept);
  }
  if (r == 1 && c == C) {
    for (std::size_t j = 0; j < C; ++j)
      if (selects(flags[j])) kept.push_back(j);
    if (kept.empty()) return empty_result(false);
    return columns_at(data, kept);
  }
  if (r == R && c == C) {
    for (std::size_t i = 0; i < R; ++i) {
      const auto row = include.row(i);
      if (std::any_of(row.begin(), row.end(), selects)) kept.push_back(i);
    }
    if (kept.empty()) return empty_result(true);
    return rows_at(data, kept);
  }
  return CellValue::error(CellErrorKind::Value,
                          fmt::format("FILTER: include array dimensions ({}x{}) do not match data array ({}x{})", r,
                                      c, R, C));
}

// ---------------------------------------------------------------------------
// SORT and SORTBY

CellValue sort_body(std::span<const CellValue> args) {
  auto value = array_arg(args[0]);
  if (!value) return value.error();
  const CellArray& array = value->as_array();
  if (array.empty()) return *value;
  std::int32_t index = 1;
  std::int32_t order = 1;
  if (args.size() > 1) {
    auto n = int32_arg(args[1]);
    if (!n) return n.error();
    index = *n;
  }
  if (args.size() > 2) {
    auto n = int32_arg(args[2]);
    if (!n) return n.error();
    order = *n;
  }
  bool by_column = false;
  if (args.size() > 3) {
    auto flag = flag_arg(args[3]);
    if (!flag) return flag.error();
    by_column = *flag;
  }
  // The index less one as an unsigned position, so 0 and negative indexes
  // fail the bound too.
  const auto position = static_cast<std::uint32_t>(index) - 1u;
  const CellValue* data = array.data().data();
  if (!by_column) {
    if (position >= array.cols())
      return CellValue::error(CellErrorKind::Value,
                              fmt::format("SORT: sort_index ({}) exceeds number of columns ({})", index, array.cols()));
    std::vector<std::size_t> rows = types::identity_permutation(array.rows());
    const SortKeyValues key{data + position, array.cols(), array.rows(), order};
    types::sort_positions_by_keys(rows, std::span<const SortKeyValues>(&key, 1));
    return rows_at(array, rows);
  }
  if (position >= array.rows())
    return CellValue::error(CellErrorKind::Value,
                            fmt::format("SORT: sort_index ({}) exceeds number of rows ({})", index, array.rows()));
  std::vector<std::size_t> columns = types::identity_permutation(array.cols());
  const SortKeyValues key = SortKeyValues::of(array.row(position), order);
  types::sort_positions_by_keys(columns, std::span<const SortKeyValues>(&key, 1));
  return columns_at(array, columns);
}

CellValue sortby_body(std::span<const CellValue> args) {
  auto value = array_arg(args[0]);
  if (!value) return value.error();
  const CellArray& array = value->as_array();
  if (array.empty()) return *value;
  std::vector<SortKeyValues> keys;
  for (std::size_t pos = 1; pos < args.size();) {
    const std::span<const CellValue> values = value_elements(args[pos]);
    std::int32_t order = 1;
    std::size_t next = pos + 1;
    if (next < args.size()) {
      if (auto n = int32_arg(args[next])) {
        order = *n;
        ++next;
      }
    }
    keys.push_back(SortKeyValues::of(values, order));
    pos = next;
  }
  const std::size_t rows = array.rows();
  const std::size_t cols = array.cols();
  const bool by_columns = rows == 1 && cols >= 2 &&
                          std::all_of(keys.begin(), keys.end(), [&](const SortKeyValues& k) { return k.count == cols; });
  if (by_columns) {
    std::vector<std::size_t> columns = types::identity_permutation(cols);
    types::sort_positions_by_keys(columns, keys);
    return columns_at(array, columns);
  }
  for (const SortKeyValues& k : keys)
    if (k.count != rows)
      return CellValue::error(
          CellErrorKind::Value,
          fmt::format("SORTBY: by_array length ({}) does not match array row count ({})", k.count, rows));
  std::vector<std::size_t> positions = types::identity_permutation(rows);
  types::sort_positions_by_keys(positions, keys);
  return rows_at(array, positions);
}

// ---------------------------------------------------------------------------
// SORTN

CellValue value_error() { return CellValue::error(CellErrorKind::Value); }

// SORTN's count: TRUE counts as 1; FALSE, empty values, arrays and images
// are refused; a number must be above zero.
std::expected<std::uint64_t, CellValue> sortn_count(const CellValue& v) {
  if (v.is_error()) return std::unexpected(kind_of(v));
  if (v.is_boolean() || v.is_control()) {
    const bool on = v.is_boolean() ? v.as_boolean() : v.as_control().value;
    if (!on) return std::unexpected(value_error());
    return 1;
  }
  if (!v.is_number() && !v.is_text()) return std::unexpected(value_error());
  auto n = read_number_arg(v);
  if (!n || !(*n > 0)) return std::unexpected(value_error());
  return types::trunc_to_u64(*n);
}

// SORTN's tie mode, 0 to 3.
std::expected<int, CellValue> sortn_mode(const CellValue& v) {
  if (v.is_error()) return std::unexpected(kind_of(v));
  if (v.is_boolean()) return v.as_boolean() ? 1 : 0;
  if (v.is_control()) return v.as_control().value ? 1 : 0;
  if (v.is_null()) return 0;
  if (!v.is_number() && !v.is_text()) return std::unexpected(value_error());
  auto n = read_number_arg(v);
  if (!n || !(*n >= 0 && *n <= 3)) return std::unexpected(value_error());
  return static_cast<int>(*n);
}

CellValue sortn_body(std::span<const CellValue> args) {
  auto value = array_arg(args[0]);
  if (!value) return value.error();
  const CellArray& array = value->as_array();
  if (array.empty()) return *value;
  std::uint64_t n = 1;
  if (args.size() > 1) {
    auto count = sortn_count(args[1]);
    if (!count) return count.error();
    n = *count;
  }
  int mode = 0;
  if (args.size() > 2) {
    auto m = sortn_mode(args[2]);
    if (!m) return m.error();
    mode = *m;
  }
  if (args.size() == 4) return value_error();
  const std::size_t rows = array.rows();
  const std::size_t cols = array.cols();
  const CellValue* data = array.data().data();
  std::vector<SortKeyValues> keys;
  if (args.size() <= 3) {
    for (std::size_t c = 0; c < cols; ++c) keys.push_back({data + c, cols, rows, 1});
  } else {
    for (std::size_t pos = 3; pos < args.size(); pos += 2) {
      const CellValue& column = args[pos];
      SortKeyValues key;
      if (column.is_number()) {
        const std::int32_t c = types::trunc_to_i32(column.as_number());
        if (c < 1 || static_cast<std::size_t>(c) > cols) return value_error();
        key = {data + (c - 1), cols, rows, 1};
      } else if (column.is_array()) {
        const CellArray& given = column.as_array();
        if (given.cols() != 1) return value_error();
        key = SortKeyValues::of(given.data(), 1);
      } else if (column.is_error()) {
        return kind_of(column);
      } else {
        return value_error();
      }
      if (pos + 1 < args.size()) {
        auto ascending = coerce_to_bool(args[pos + 1]);
        if (!ascending) return CellValue::error(ascending.error());
        key.order = *ascending ? 1 : -1;
      }
      keys.push_back(key);
    }
  }
  for (const SortKeyValues& k : keys)
    if (k.count != rows)
      return CellValue::error(
          CellErrorKind::Value,
          fmt::format("SORTN: sort key length ({}) does not match range row count ({})", k.count, rows));
  std::vector<std::size_t> sorted = types::identity_permutation(rows);
  types::sort_positions_by_keys(sorted, keys);

  std::vector<std::size_t> chosen;
  switch (mode) {
    case 0:
    case 1: {
      if (n >= rows) {
        chosen = std::move(sorted);
        break;
      }
      std::size_t end = static_cast<std::size_t>(n);
      if (mode == 1 && end > 0) {
        // Rows tied with the n-th under every key come along.
        const auto tied = [&](std::size_t a, std::size_t b) {
          for (const SortKeyValues& k : keys)
            if (types::compare_values(k.first[a * k.stride], k.first[b * k.stride]) != 0) return false;
          return true;
        };
        while (end < rows && tied(sorted[end - 1], sorted[end])) ++end;
      }
      chosen.assign(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(end));
      break;
    }
    case 2:
      chosen = types::first_distinct_rows(sorted, static_cast<std::size_t>(std::min<std::uint64_t>(n, rows)), array);
      break;
    default: {
      const std::vector<std::size_t> distinct =
          types::first_distinct_rows(sorted, static_cast<std::size_t>(std::min<std::uint64_t>(n, rows)), array);
      chosen = types::rows_equal_to_any(sorted, distinct, array);
      break;
    }
  }
  if (chosen.empty()) return CellValue::error(CellErrorKind::Calc);
  return rows_at(array, chosen);
}

// ---------------------------------------------------------------------------
// UNIQUE

// The value UNIQUE compares in place of v: an empty value is the number 0.
const CellValue& working(const CellValue& v) noexcept {
  static const CellValue& zero = *new CellValue(CellValue::number(0));
  return v.is_null() ? zero : v;
}

bool truth(const CellValue& v) noexcept { return v.is_boolean() ? v.as_boolean() : v.as_control().value; }

// UNIQUE's sameness of two values (both already working values).
bool same_value(const CellValue& a, const CellValue& b) {
  using Kind = CellValue::Kind;
  const auto cls = [](Kind k) { return k == Kind::Control ? Kind::Boolean : k; };
  if (cls(a.kind()) != cls(b.kind())) return false;
  switch (a.kind()) {
    case Kind::Number:
      return std::bit_cast<std::uint64_t>(a.as_number()) == std::bit_cast<std::uint64_t>(b.as_number());
    case Kind::Text:
      return types::compare_ignore_case_unicode(a.text(), b.text()) == 0;
    case Kind::Boolean:
    case Kind::Control:
      return truth(a) == truth(b);
    case Kind::Error:
      return a.error_kind() == b.error_kind();
    case Kind::Image:
      return a.as_image().source == b.as_image().source && a.as_image().alt_text == b.as_image().alt_text;
    case Kind::Array:
      return a.as_array().size() == b.as_array().size();
    case Kind::Null:
      return true;
  }
  return false;
}

std::uint64_t same_hash(const CellValue& v) {
  using Kind = CellValue::Kind;
  switch (v.kind()) {
    case Kind::Number:
      return std::bit_cast<std::uint64_t>(v.as_number()) * 0x9e3779b97f4a7c15ULL;
    case Kind::Error:
      return static_cast<std::uint64_t>(v.error_kind()) * 0x2545f4914f6cdd1dULL + 7;
    case Kind::Image:
      return std::hash<std::string_view>()(v.as_image().source.view()) + 11;
    case Kind::Array:
      return v.as_array().size() * 0x9e3779b97f4a7c15ULL + 13;
    default:  // texts by their lower-case characters, booleans by truth
      return types::ordering_hash(v);
  }
}

// The lines of UNIQUE: the rows of an array, or its columns.
struct Lines {
  const CellArray& array;
  bool by_column;

  std::size_t count() const { return by_column ? array.cols() : array.rows(); }
  std::size_t length() const { return by_column ? array.rows() : array.cols(); }
  const CellValue& at(std::size_t line, std::size_t k) const {
    const std::size_t cols = array.cols();
    return array.data()[by_column ? k * cols + line : line * cols + k];
  }
  std::uint64_t hash(std::size_t line) const {
    std::uint64_t h = 0x84222325cbf29ce4ULL;
    for (std::size_t k = 0; k < length(); ++k) h = (h ^ same_hash(working(at(line, k)))) * 0x100000001b3ULL + (h >> 31);
    return types::mix64(h);
  }
  bool same(std::size_t x, std::size_t y) const {
    for (std::size_t k = 0; k < length(); ++k)
      if (!same_value(working(at(x, k)), working(at(y, k)))) return false;
    return true;
  }
};

CellValue unique_body(std::span<const CellValue> args) {
  auto value = array_arg(args[0]);
  if (!value) return value.error();
  const CellArray& array = value->as_array();
  if (array.empty()) return *value;
  bool by_column = false;
  bool exactly_once = false;
  if (args.size() > 1) {
    auto flag = flag_arg(args[1]);
    if (!flag) return flag.error();
    by_column = *flag;
  }
  if (args.size() > 2) {
    auto flag = flag_arg(args[2]);
    if (!flag) return flag.error();
    exactly_once = *flag;
  }
  const Lines lines{array, by_column};
  const std::size_t count = lines.count();
  std::vector<std::uint64_t> hashes(count);
  for (std::size_t i = 0; i < count; ++i) hashes[i] = lines.hash(i);
  // Line numbers keyed by their line's hash, equal by sameness.
  const auto hash_of = [&](std::size_t i) { return hashes[i]; };
  const auto equal = [&](std::size_t x, std::size_t y) { return x == y || (hashes[x] == hashes[y] && lines.same(x, y)); };
  absl::flat_hash_set<std::size_t, decltype(hash_of), decltype(equal)> first(count, hash_of, equal);
  std::vector<std::size_t> taken;
  if (!exactly_once) {
    for (std::size_t i = 0; i < count; ++i)
      if (first.insert(i).second) taken.push_back(i);
  } else {
    // The first line of each group, and whether the group has another.
    std::vector<bool> repeated(count, false);
    for (std::size_t i = 0; i < count; ++i) {
      auto [it, added] = first.insert(i);
      if (!added) repeated[*it] = true;
    }
    for (std::size_t i = 0; i < count; ++i)
      if (!repeated[i] && *first.find(i) == i) taken.push_back(i);
    if (taken.empty())
      return CellValue::error(CellErrorKind::Calc,
                              by_column ? "UNIQUE: no unique columns found" : "UNIQUE: no unique rows found");
  }
  const std::size_t length = lines.length();
  std::vector<CellValue> out;
  out.reserve(taken.size() * length);
  if (!by_column) {
    for (const std::size_t line : taken)
      for (std::size_t k = 0; k < length; ++k) out.push_back(working(lines.at(line, k)));
    return CellValue::new_array(std::move(out), length);
  }
  for (std::size_t k = 0; k < length; ++k)
    for (const std::size_t line : taken) out.push_back(working(lines.at(line, k)));
  return CellValue::new_array(std::move(out), taken.size());
}

constexpr detail::BodyRow kBodies[] = {
    detail::over_values("FILTER", filter_body), detail::over_values("SORT", sort_body),
    detail::over_values("SORTBY", sortby_body), detail::over_values("SORTN", sortn_body),
    detail::over_values("UNIQUE", unique_body),
};

}  // namespace

namespace detail {
std::span<const BodyRow> array_filter_sort_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions

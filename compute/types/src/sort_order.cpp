#include "vek/types/sort_order.hpp"

#include <absl/container/flat_hash_map.h>
#include <absl/container/inlined_vector.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <numeric>

#include "vek/types/compare_values.hpp"
#include "vek/types/text.hpp"

namespace vek::types {

namespace {

std::weak_ordering reverse(std::weak_ordering o) { return 0 <=> o; }

// A position with the key of the first criterion beside it, so that most
// comparisons read neighbouring memory.
struct Entry {
  OrderKey key;
  std::size_t position;
};

// compare_sort_keys (ascending) over prepared keys.
std::weak_ordering compare_sort_order(const OrderKey& a, const OrderKey& b) noexcept {
  if (a.is_empty() || b.is_empty()) {
    if (!b.is_empty()) return std::weak_ordering::greater;
    if (!a.is_empty()) return std::weak_ordering::less;
    return std::weak_ordering::equivalent;
  }
  return compare_keys(a, b);
}

// Rows grouped by the hash of their cells (ordering_hash), compared cell by
// cell with compare_values only within a group.
class RowGroups {
 public:
  explicit RowGroups(const CellArray& array) : array_(array) {}

  // Adds the row at `position` unless an equal row was added; whether it was.
  bool add_if_new(std::size_t position) {
    auto& group = groups_[hash_of(position)];
    if (holds(group, position)) return false;
    group.push_back(position);
    return true;
  }

  bool contains(std::size_t position) const {
    const auto it = groups_.find(hash_of(position));
    return it != groups_.end() && holds(it->second, position);
  }

 private:
  using Group = absl::InlinedVector<std::size_t, 1>;

  std::uint64_t hash_of(std::size_t position) const {
    std::uint64_t h = 0x9e3779b97f4a7c15ULL;
    for (const CellValue& v : array_.row(position)) h = (h ^ ordering_hash(v)) * 0x100000001b3ULL + (h >> 29);
    return h;
  }

  bool holds(const Group& group, std::size_t position) const {
    const auto row = array_.row(position);
    return std::any_of(group.begin(), group.end(), [&](std::size_t k) {
      const auto other = array_.row(k);
      for (std::size_t c = 0; c < row.size(); ++c)
        if (compare_values(row[c], other[c]) != 0) return false;
      return true;
    });
  }

  const CellArray& array_;
  absl::flat_hash_map<std::uint64_t, Group> groups_;
};

}  // namespace

std::weak_ordering compare_sort_keys(const CellValue& a, const CellValue& b, std::int64_t order) {
  const std::weak_ordering result = compare_sort_order(OrderKey(a), OrderKey(b));
  return order < 0 ? reverse(result) : result;
}

namespace {

// The stable sort of the entries by their first key, then by the later
// criteria prepared per position. `Key` is an OrderKey, or a double for a
// first criterion of numbers and empty values only.
template <class Key, class First>
void sort_entries(std::span<std::size_t> positions, std::span<const SortKeyValues> keys, std::vector<Key> first_keys,
                  First compare_first) {
  struct Item {
    Key key;
    std::size_t position;
  };
  std::vector<Item> entries;
  entries.reserve(positions.size());
  for (std::size_t i = 0; i < positions.size(); ++i) entries.push_back({first_keys[i], positions[i]});
  first_keys = {};
  const auto key_at = [](const SortKeyValues& k, std::size_t p) {
    return p < k.count ? OrderKey(k.first[p * k.stride]) : OrderKey();
  };
  std::vector<std::vector<OrderKey>> later(keys.size() - 1);
  if (!later.empty()) {
    const std::size_t span = *std::max_element(positions.begin(), positions.end()) + 1;
    for (std::size_t k = 1; k < keys.size(); ++k) {
      later[k - 1].resize(span);
      for (const std::size_t p : positions) later[k - 1][p] = key_at(keys[k], p);
    }
  }
  const bool first_descending = keys[0].order < 0;
  // Negative when x sorts before y, positive when after, zero for a tie.
  const auto order = [&](const Item& x, const Item& y) -> int {
    std::weak_ordering c = compare_first(x.key, y.key);
    if (c != 0) return (c < 0) != first_descending ? -1 : 1;
    for (std::size_t k = 0; k < later.size(); ++k) {
      c = compare_sort_order(later[k][x.position], later[k][y.position]);
      if (c != 0) return (c < 0) != (keys[k + 1].order < 0) ? -1 : 1;
    }
    return 0;
  };
  // Positions in increasing order break ties by themselves, so an unstable
  // sort (which moves fewer entries) gives the stable order.
  if (std::adjacent_find(positions.begin(), positions.end(), std::greater_equal<>()) == positions.end()) {
    std::sort(entries.begin(), entries.end(), [&](const Item& x, const Item& y) {
      const int c = order(x, y);
      return c != 0 ? c < 0 : x.position < y.position;
    });
  } else {
    std::stable_sort(entries.begin(), entries.end(), [&](const Item& x, const Item& y) { return order(x, y) < 0; });
  }
  for (std::size_t i = 0; i < entries.size(); ++i) positions[i] = entries[i].position;
}

// A text sort key: the lower-cased leading ASCII bytes (at most sixteen) as
// two big-endian numbers beside the text, so that most comparisons decide
// without reading the text. ASCII characters lower to one character each, so
// their byte order is the order of the lower-case forms.
struct TextKey {
  std::uint64_t prefix[2] = {0, 0};
  const char* text = nullptr;
  std::uint32_t length = 0;
  std::uint8_t run = 0;  // bytes of the prefix that are the text's
  bool empty = true;     // the key of an empty value

  static TextKey of(const CellValue* v) {
    TextKey out;
    if (v == nullptr || !v->is_text()) return out;
    const std::string_view t = v->text();
    out.empty = false;
    out.text = t.data();
    out.length = static_cast<std::uint32_t>(t.size());
    while (out.run < 16 && out.run < t.size() && static_cast<unsigned char>(t[out.run]) < 0x80) {
      out.prefix[out.run / 8] |= static_cast<std::uint64_t>(static_cast<unsigned char>(ascii_lower(t[out.run])))
                                 << (56 - 8 * (out.run % 8));
      ++out.run;
    }
    return out;
  }
};

std::weak_ordering compare_text_keys(const TextKey& a, const TextKey& b) noexcept {
  if (a.empty || b.empty) {  // empty values last
    if (!b.empty) return std::weak_ordering::greater;
    if (!a.empty) return std::weak_ordering::less;
    return std::weak_ordering::equivalent;
  }
  if (a.run == a.length && b.run == b.length) {  // both texts lie whole in their prefixes
    if (a.prefix[0] != b.prefix[0]) return a.prefix[0] <=> b.prefix[0];
    if (a.prefix[1] != b.prefix[1]) return a.prefix[1] <=> b.prefix[1];
    return a.length <=> b.length;  // zero bytes pad the prefix, so a NUL character can tie with its absence
  }
  std::size_t skip = 0;
  for (int w = 0; w < 2; ++w) {
    if (a.prefix[w] != b.prefix[w]) {
      // The first byte that differs decides when it lies in both prefixes.
      const int differing = 8 * w + std::countl_zero(a.prefix[w] ^ b.prefix[w]) / 8;
      if (differing < a.run && differing < b.run)
        return a.prefix[w] < b.prefix[w] ? std::weak_ordering::less : std::weak_ordering::greater;
      break;
    }
    if (a.run < 8 * (w + 1) || b.run < 8 * (w + 1)) break;
    skip = 8 * (w + 1);  // eight more equal characters
  }
  if (skip == 16 && a.length == 16 && b.length == 16) return std::weak_ordering::equivalent;
  const int c = compare_ignore_case_unicode(std::string_view(a.text + skip, a.length - skip),
                                            std::string_view(b.text + skip, b.length - skip));
  return c < 0 ? std::weak_ordering::less : (c > 0 ? std::weak_ordering::greater : std::weak_ordering::equivalent);
}

}  // namespace

void sort_positions_by_keys(std::span<std::size_t> positions, std::span<const SortKeyValues> keys) {
  if (keys.empty() || positions.size() < 2) return;
  const SortKeyValues& first = keys[0];
  const auto value_at = [&](std::size_t p) -> const CellValue* {
    return p < first.count ? &first.first[p * first.stride] : nullptr;
  };
  const bool numbers_only = std::all_of(positions.begin(), positions.end(), [&](std::size_t p) {
    const CellValue* v = value_at(p);
    return v == nullptr || v->is_number() || v->is_null();
  });
  if (numbers_only) {
    // Numbers compare as their rounded values, and an empty value after
    // every number as infinity does (no value holds an infinity).
    std::vector<double> rounded;
    rounded.reserve(positions.size());
    for (const std::size_t p : positions) {
      const CellValue* v = value_at(p);
      rounded.push_back(v != nullptr && v->is_number() ? round_for_ordering(v->as_number())
                                                       : std::numeric_limits<double>::infinity());
    }
    sort_entries(positions, keys, std::move(rounded), [](double x, double y) {
      return x < y ? std::weak_ordering::less : (y < x ? std::weak_ordering::greater : std::weak_ordering::equivalent);
    });
    return;
  }
  const bool texts_only = std::all_of(positions.begin(), positions.end(), [&](std::size_t p) {
    const CellValue* v = value_at(p);
    return v == nullptr || v->is_text() || v->is_null();
  });
  if (texts_only) {
    std::vector<TextKey> prepared;
    prepared.reserve(positions.size());
    for (const std::size_t p : positions) prepared.push_back(TextKey::of(value_at(p)));
    sort_entries(positions, keys, std::move(prepared), compare_text_keys);
    return;
  }
  std::vector<OrderKey> prepared;
  prepared.reserve(positions.size());
  for (const std::size_t p : positions) prepared.push_back(value_at(p) != nullptr ? OrderKey(*value_at(p)) : OrderKey());
  sort_entries(positions, keys, std::move(prepared), compare_sort_order);
}

std::vector<std::size_t> identity_permutation(std::size_t n) {
  std::vector<std::size_t> out(n);
  std::iota(out.begin(), out.end(), std::size_t{0});
  return out;
}

void sort_row_indices(const CellArray& array, std::size_t key_col, std::int64_t order,
                      std::span<std::size_t> positions) {
  for (const std::size_t p : positions) (void)array.row(p);  // positions past the rows are broken invariants
  const std::size_t cols = array.cols();
  const SortKeyValues key = key_col < cols ? SortKeyValues{array.data().data() + key_col, cols, array.rows(), order}
                                           : SortKeyValues{nullptr, 1, 0, order};
  sort_positions_by_keys(positions, std::span<const SortKeyValues>(&key, 1));
}

void sort_column_indices(const CellArray& array, std::size_t key_row, std::int64_t order,
                         std::span<std::size_t> positions) {
  const SortKeyValues key = key_row < array.rows() ? SortKeyValues::of(array.row(key_row), order)
                                                   : SortKeyValues{nullptr, 1, 0, order};
  sort_positions_by_keys(positions, std::span<const SortKeyValues>(&key, 1));
}

std::vector<std::vector<CellValue>> rows_in_column_order(const CellArray& array,
                                                         std::span<const std::size_t> columns,
                                                         std::size_t first_row, std::size_t end_row) {
  std::vector<std::vector<CellValue>> out;
  if (end_row <= first_row) return out;
  out.reserve(end_row - first_row);
  const std::size_t rows = array.rows();
  const std::size_t cols = array.cols();
  for (std::size_t r = first_row; r < end_row; ++r) {
    std::vector<CellValue>& row = out.emplace_back();
    row.reserve(columns.size());
    for (const std::size_t c : columns) {
      if (r < rows && c < cols) {
        row.push_back(array.data()[r * cols + c]);
      } else {
        row.emplace_back();
      }
    }
  }
  return out;
}

std::vector<std::size_t> first_distinct_rows(std::span<const std::size_t> positions, std::size_t n,
                                             const CellArray& array) {
  std::vector<std::size_t> kept;
  if (n == 0) return kept;
  RowGroups groups(array);
  for (const std::size_t candidate : positions) {
    if (!groups.add_if_new(candidate)) continue;
    kept.push_back(candidate);
    if (kept.size() == n) break;
  }
  return kept;
}

std::vector<std::size_t> rows_equal_to_any(std::span<const std::size_t> positions,
                                           std::span<const std::size_t> chosen, const CellArray& array) {
  RowGroups groups(array);
  for (const std::size_t c : chosen) groups.add_if_new(c);
  std::vector<std::size_t> out;
  for (const std::size_t p : positions)
    if (groups.contains(p)) out.push_back(p);
  return out;
}

std::vector<std::size_t> distinct_row_indices(const CellArray& array, std::span<const std::size_t> candidates,
                                              std::size_t limit) {
  return first_distinct_rows(candidates, limit == 0 ? std::numeric_limits<std::size_t>::max() : limit, array);
}

}  // namespace vek::types

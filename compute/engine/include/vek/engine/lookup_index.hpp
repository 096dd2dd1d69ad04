#pragma once
// The lookup index: a column's (or, for one HLOOKUP, a row's) numbers and
// texts kept sorted and in hash maps from value to positions, answering
// exact, at-most, at-least and wildcard queries without a scan. Numbers
// compare exactly (-0 equal to 0); texts by their full Unicode lower-case
// forms, byte by byte. Only numbers and texts are indexed; other values keep
// their positions but are never found.
//
// The column indexes of a recalculation pass live in a LookupIndexCache that
// every thread of a wave shares: a column is built once, on its first query,
// under its shard's write lock, and dropped when a wave writes the column.
// An index is an accelerator: a query that it cannot answer is Unavailable
// and the caller scans.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vek/functions/eval_access.hpp"
#include "vek/graph/mirror_lookup.hpp"
#include "vek/types/cell_value.hpp"
#include "vek/types/ids.hpp"

namespace vek::engine {

using functions::IndexAnswer;

// One column of one sheet, as the pass's caches key columns.
struct SheetColumn {
  types::SheetId sheet;
  std::uint32_t col = 0;
  friend bool operator==(const SheetColumn&, const SheetColumn&) = default;
  template <class H>
  friend H AbslHashValue(H h, const SheetColumn& k) {
    return H::combine(std::move(h), k.sheet, k.col);
  }
};
using functions::kIndexAtLeast;
using functions::kIndexAtMost;
using functions::kIndexExact;

class ValueIndex {
 public:
  // Indexes (position, value) entries in any order; texts are copied.
  static ValueIndex build(std::span<const std::pair<std::uint32_t, types::CellValue>> entries);
  // Indexes a column's values, the position of each being its row.
  static ValueIndex build_column(std::span<const types::CellValue> values);

  ValueIndex();
  ~ValueIndex();
  ValueIndex(ValueIndex&&) noexcept;
  ValueIndex& operator=(ValueIndex&&) noexcept;

  // The smallest position holding exactly the number (the text, lower-cased).
  std::optional<std::uint32_t> find_number(double x) const;
  std::optional<std::uint32_t> find_text(std::string_view text) const;
  // The largest value not greater than x (the largest position among equals).
  std::optional<std::uint32_t> find_number_at_most(double x) const;
  std::optional<std::uint32_t> find_text_at_most(std::string_view text) const;
  // The smallest value not less than x (the smallest position among equals).
  std::optional<std::uint32_t> find_number_at_least(double x) const;
  std::optional<std::uint32_t> find_text_at_least(std::string_view text) const;
  // The first position, in position order, whose text matches the wildcard
  // pattern ("*", "?", "~" escapes) as a whole, case ignored.
  std::optional<std::uint32_t> find_wildcard(std::string_view pattern) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

using VerticalIndex = ValueIndex;
using HorizontalIndex = ValueIndex;

// The column indexes of one recalculation pass, shared by the threads of a
// wave.
class LookupIndexCache {
 public:
  LookupIndexCache();
  ~LookupIndexCache();
  LookupIndexCache(const LookupIndexCache&) = delete;
  LookupIndexCache& operator=(const LookupIndexCache&) = delete;

  // The index of (sheet, column), built from `values` when absent (once,
  // however many threads ask at a time). The handle keeps the index alive
  // while the caller reads it.
  std::shared_ptr<const VerticalIndex> get_or_build(types::SheetId sheet, std::uint32_t col,
                                                    std::span<const types::CellValue> values);
  // Drops the index of a written column (between waves).
  void remove(types::SheetId sheet, std::uint32_t col);
  void clear();
  // How many indexes were built since the cache was made.
  std::uint64_t builds() const noexcept;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A column query: Unavailable without a cache, for a column the mirror has no
// values in, for a value that is neither a number nor a text and for another
// mode; otherwise Found (with the row) or NotFound.
IndexAnswer lookup_column_index(const graph::MirrorLookup& mirror, LookupIndexCache* cache, types::SheetId sheet,
                                std::uint32_t col, const types::CellValue& value, std::int32_t mode);
// The first row whose text matches the wildcard pattern.
IndexAnswer lookup_column_index_wildcard(const graph::MirrorLookup& mirror, LookupIndexCache* cache,
                                         types::SheetId sheet, std::uint32_t col, std::string_view pattern);

}  // namespace vek::engine

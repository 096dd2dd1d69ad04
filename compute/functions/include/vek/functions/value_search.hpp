#pragma once
// Finding a value in a list of values under the order of compare_values:
// the exact and approximate binary searches, the linear searches and the
// wildcard search that XMATCH and XLOOKUP combine by their match and search
// modes. The evaluator's lookups over ranges search with the same routines,
// and hand evaluated arguments to the same XMATCH and XLOOKUP bodies.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>

#include "vek/types/cell_value.hpp"

namespace vek::functions {

// A list of values read in place: value i lies `stride` values after value
// i - 1, so a column of a row-major array is a list without a copy.
struct ValueList {
  const types::CellValue* first = nullptr;
  std::size_t stride = 1;
  std::size_t count = 0;

  ValueList() noexcept = default;
  ValueList(std::span<const types::CellValue> values) noexcept  // NOLINT: a span is a list
      : first(values.data()), count(values.size()) {}
  ValueList(const types::CellValue* first_value, std::size_t step, std::size_t n) noexcept
      : first(first_value), stride(step), count(n) {}

  std::size_t size() const noexcept { return count; }
  const types::CellValue& operator[](std::size_t i) const noexcept { return first[i * stride]; }
};

// Exact or next smaller (-1), exact (0), exact or next larger (1), wildcard (2).
enum class MatchMode : std::int8_t { NextSmaller = -1, Exact = 0, NextLarger = 1, Wildcard = 2 };
// First to last (1), last to first (-1), binary over ascending (2) or
// descending (-2) data.
enum class SearchMode : std::int8_t { LastToFirst = -1, FirstToLast = 1, BinaryAscending = 2, BinaryDescending = -2 };

// Lower-bound bisection over the whole list (errors included); the index
// found when its element equals lookup_value.
std::optional<std::size_t> binary_search_exact(ValueList values, const types::CellValue& lookup_value,
                                               bool ascending);

// Bisection over the elements that are not errors: for ascending data the
// first element not less than lookup_value (next_larger) or the last one not
// greater; for descending data the last element not less (next_larger) or
// the first one not greater. Unsorted data gives whatever the bisection
// finds.
std::optional<std::size_t> binary_search_approximate(ValueList values, const types::CellValue& lookup_value,
                                                     bool ascending, bool next_larger);

// How the linear searches (search modes 1 and -1, match modes 0, -1 and 1)
// compare. ValueOrder: every comparison is compare_values. RangeScan, the
// scan of XLOOKUP over an evaluated range: equality is compare_lookup_values
// (15 significant digits, ASCII case folded) and an empty value matches only
// an empty item, which no other value matches; the next smaller or larger
// item is chosen by compare_same_kind among the items of the value's own
// kind. The binary and wildcard searches are the same for both.
enum class LinearComparison : std::uint8_t { ValueOrder, RangeScan };

// The index of the match of lookup_value in the list under the two modes,
// none when nothing matches; a wildcard search for an array value is a Value
// error without message.
std::expected<std::optional<std::size_t>, types::CellValue> find_match(
    const types::CellValue& lookup_value, ValueList values, MatchMode match, SearchMode search,
    LinearComparison linear = LinearComparison::ValueOrder);

// ---- The lookups' own comparisons (MATCH, VLOOKUP, HLOOKUP) ----
//
// Numbers compare after rounding to 15 significant digits
// (types::round_for_ordering), texts byte by byte with the ASCII capitals
// folded, and kinds rank Empty, Number, Text, Boolean and checkbox, Error,
// Array and image.

// A total order: negative, zero or positive. The empty value equals 0, the
// empty text and FALSE; any two errors are equal, as are any two arrays.
int compare_lookup_values(const types::CellValue& a, const types::CellValue& b) noexcept;
// A partial order within one kind (an empty text counting as empty): none
// for values of different kinds.
std::optional<int> compare_same_kind(const types::CellValue& a, const types::CellValue& b) noexcept;

// Ascending: the last item not greater than the value; Descending: the last
// item not less than it.
enum class SearchDirection : std::uint8_t { Ascending, Descending };
// The bisection of MATCH and the classic lookups over the items comparable
// with the value (the others keep their positions but take no part); on
// unsorted items it lands where its halvings lead.
std::optional<std::size_t> approximate_search(const types::CellValue& value, ValueList items,
                                              SearchDirection direction);

// Whether a text holds a "*" or "?" that no "~" escapes; false for every
// other value.
bool text_has_wildcards(const types::CellValue& value) noexcept;

// The position of the first cell matching the value exactly, as the classic
// lookups match: a wildcard text against each cell's text (numbers by their
// display text, booleans, empty cells; errors and arrays never), the empty
// value against the first empty cell, any other value by
// compare_lookup_values against the first equal non-empty cell.
std::optional<std::size_t> classic_exact_search(const types::CellValue& value, ValueList items);

// The classic table searches: the first column (row) of a row-major table
// searched for the value, the cell at the column (row) offset of the row
// (column) found. Errors carry no message: Na when nothing matches (and,
// for VLOOKUP, for a table without a complete row), Ref for an offset past
// the table (and, for HLOOKUP, a table without a complete row).
types::CellValue vlookup_in_array(const types::CellValue& value, const types::CellArray& table,
                                  std::uint64_t col_offset, bool exact);
types::CellValue hlookup_in_array(const types::CellValue& value, const types::CellArray& table,
                                  std::uint64_t row_offset, bool exact);

// The bodies of XMATCH and XLOOKUP over evaluated arguments, and what they
// answer when nothing matches (without XLOOKUP's if_not_found).
types::CellValue xmatch_not_found();
types::CellValue xlookup_not_found();
types::CellValue xmatch(std::span<const types::CellValue> args);
types::CellValue xlookup(std::span<const types::CellValue> args);

}  // namespace vek::functions

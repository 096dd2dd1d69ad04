#pragma once
// Scans behind the aggregate fast path: a column's numbers as a dense segment
// (NaN where a row holds no number) and a row bitmap marking the rows to
// leave out. Word-at-a-time and allocation-free.
#include <cstdint>
#include <span>
#include <vector>

namespace vek::types {

struct NumericColumnSegment {
  std::vector<double> values;   // one per row from first_row on; NaN for no number
  std::uint32_t first_row = 0;  // sheet row of values[0]

  // Whether any sheet row from first to last (inclusive) holds a number.
  bool has_number_in(std::uint32_t first, std::uint32_t last) const;
};

struct RowBitmap {
  // Bit i is bit (i % 64) of words[i / 64]; words beyond the vector read as 0.
  std::vector<std::uint64_t> words;
  // Bits at or beyond bit_len read as 0.
  std::uint32_t bit_len = 0;

  // The number of set bits at positions from..min(to, bit_len) - 1.
  std::uint32_t count_set(std::uint32_t from, std::uint32_t to) const;

  // The sum, in position order, of values[i] for every set position i from
  // `from` up to min(n, values.size(), bit_len, to) - 1 whose value is not NaN.
  double sum_numbers_at_set(std::span<const double> values, std::size_t n, std::uint32_t from,
                            std::uint32_t to) const;
};

}  // namespace vek::types

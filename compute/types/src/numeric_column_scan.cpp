#include "vek/types/numeric_column_scan.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace vek::types {
namespace {

// Calls visit(word_index, masked_word) for every word that overlaps the
// positions [from, end), with the bits outside the range cleared. Words past
// the stored ones read as zero and are not visited. Requires from < end.
template <typename Visit>
void for_each_word(const std::vector<std::uint64_t>& words, std::uint64_t from, std::uint64_t end,
                   Visit&& visit) {
  const std::uint64_t first = from / 64;
  if (first >= words.size()) return;
  const std::uint64_t last = std::min<std::uint64_t>((end - 1) / 64, words.size() - 1);
  for (std::uint64_t w = first; w <= last; ++w) {
    std::uint64_t word = words[w];
    if (w == first) word &= ~std::uint64_t{0} << (from % 64);
    if (w == (end - 1) / 64 && end % 64 != 0) word &= (std::uint64_t{1} << (end % 64)) - 1;
    visit(w, word);
  }
}

}  // namespace

bool NumericColumnSegment::has_number_in(std::uint32_t first, std::uint32_t last) const {
  if (last < first || last < first_row) return false;
  const std::size_t lo = first >= first_row ? first - first_row : 0;
  const std::size_t hi = std::min<std::size_t>(values.size(), std::size_t{last} - first_row + 1);
  if (lo >= hi) return false;
  return std::any_of(values.begin() + static_cast<std::ptrdiff_t>(lo),
                     values.begin() + static_cast<std::ptrdiff_t>(hi),
                     [](double v) { return !std::isnan(v); });
}

std::uint32_t RowBitmap::count_set(std::uint32_t from, std::uint32_t to) const {
  const std::uint32_t end = std::min(to, bit_len);
  if (from >= end) return 0;
  std::uint32_t count = 0;
  for_each_word(words, from, end, [&](std::uint64_t, std::uint64_t word) {
    count += static_cast<std::uint32_t>(std::popcount(word));
  });
  return count;
}

double RowBitmap::sum_numbers_at_set(std::span<const double> values, std::size_t n,
                                     std::uint32_t from, std::uint32_t to) const {
  // The values' own length bounds the scan as well, so a count larger than
  // the values never reads past them.
  const std::uint64_t end =
      std::min<std::uint64_t>({n, values.size(), std::uint64_t{bit_len}, std::uint64_t{to}});
  if (from >= end) return 0.0;
  double sum = 0.0;
  for_each_word(words, from, end, [&](std::uint64_t w, std::uint64_t word) {
    while (word != 0) {
      const double v = values[w * 64 + static_cast<std::uint64_t>(std::countr_zero(word))];
      if (!std::isnan(v)) sum += v;
      word &= word - 1;
    }
  });
  return sum;
}

}  // namespace vek::types

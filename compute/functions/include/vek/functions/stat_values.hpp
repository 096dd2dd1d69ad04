#pragma once
// The statistical value collection: which values of a flattened argument
// list count as numbers, pairs of numbers and sorted lists, the percentile
// interpolations over sorted lists, and the finite-number rule of numeric
// results. A collection stops at the first error value and reports its kind
// alone (its message is not passed on).
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "vek/types/cell_value.hpp"

namespace vek::functions {

// The numbers of a flattened list in order; everything but numbers and
// errors is skipped (texts, also numeric ones, booleans, empties, checkboxes,
// pictures, nested arrays).
std::expected<std::vector<double>, types::CellErrorKind> numbers_only(std::span<const types::CellValue> flattened);

// The numbers and booleans of a flattened list in order: a number as
// itself, TRUE 1 and FALSE 0; texts (also numeric ones), empties, checkboxes,
// pictures and nested arrays are skipped (PRODUCT, FVSCHEDULE).
std::expected<std::vector<double>, types::CellErrorKind> numbers_and_booleans(
    std::span<const types::CellValue> flattened);

// The rule of the functions whose names end in A: numbers; non-empty texts
// trimmed and read as a float literal (inf and nan included), else 0;
// booleans and checkboxes 1 or 0; empty texts, empties, pictures and nested
// arrays skipped.
std::expected<std::vector<double>, types::CellErrorKind> numbers_a_variant(
    std::span<const types::CellValue> flattened);

// numbers_only and numbers_a_variant over a call's arguments as they arrive
// (each array read as its elements), without copying them into one
// flattened list first.
std::expected<std::vector<double>, types::CellErrorKind> numbers_only_of_args(std::span<const types::CellValue> args);
std::expected<std::vector<double>, types::CellErrorKind> numbers_a_variant_of_args(
    std::span<const types::CellValue> args);

struct PairedNumbers {
  std::vector<double> first;
  std::vector<double> second;
};

// The positions where both arguments hold numbers, up to the shorter one's
// length. An error without a message at a paired position (first argument
// checked first) stops the collection; an error with a message is dropped
// with its partner.
std::expected<PairedNumbers, types::CellErrorKind> paired_numbers(const types::CellValue& first,
                                                                  const types::CellValue& second);

// a[i] - b[i] for each position of two lists of equal length.
std::vector<double> paired_differences(std::span<const double> a, std::span<const double> b);

// An ascending list of numbers, immutable and shared.
using SortedNumbers = std::shared_ptr<const std::vector<double>>;

// The numbers of a flattened list (numbers_only), sorted ascending. Equal
// numbers in the same order share one sorted list through the calling
// thread's cache, which is keyed by the numbers themselves and bounded: it
// keeps at most kSortedCacheMaxLists lists and kSortedCacheMaxNumbers numbers
// and starts over past that.
inline constexpr std::size_t kSortedCacheMaxLists = 1024;
inline constexpr std::size_t kSortedCacheMaxNumbers = std::size_t{1} << 20;
std::expected<SortedNumbers, types::CellErrorKind> sorted_numbers_cached(std::span<const types::CellValue> flattened);

// The same for numbers already collected (in the order met).
SortedNumbers sort_numbers_cached(std::vector<double> numbers);

// Empties the calling thread's sorted-number cache.
void sorted_cache_clear() noexcept;

// What the calling thread's sorted-number cache holds.
struct SortedCacheSize {
  std::size_t lists = 0;
  std::size_t numbers = 0;
};
SortedCacheSize sorted_cache_size() noexcept;

// The inclusive percentile of a sorted list for 0 <= p <= 1. Outside that
// contract (no numbers, p out of range or NaN) the answer is NaN.
double percentile_inc_sorted(std::span<const double> sorted, double p) noexcept;

// The exclusive percentile of a sorted list; none when the rank (n + 1) * p
// falls outside 1 to n.
std::optional<double> percentile_exc_sorted(std::span<const double> sorted, double p) noexcept;

struct SquaredDeviations {
  double mean = 0;
  double sum = 0;  // the sum of (x - mean)^2
};

// The mean and the sum of squared deviations of n >= 1 numbers, in list
// order. The deviations are taken from a corrected mean: the plain mean
// first, then the mean of the deviations from it added back, so that a
// large common offset (a million values near 1e9 spread by 1) costs no
// digits of the spread.
SquaredDeviations sum_squared_deviations(std::span<const double> values) noexcept;

// Replaces each of n >= 1 numbers by its deviation from their mean (the
// corrected mean of sum_squared_deviations) and returns that mean. The
// higher moments and the regressions work on these deviations.
double center_on_mean(std::span<double> values) noexcept;

// Compensated (Kahan) summation: y = x - compensation; t = sum + y;
// compensation = (t - sum) - y; sum = t.
inline void kahan_add(double& sum, double& compensation, double x) noexcept {
  const double y = x - compensation;
  const double t = sum + y;
  compensation = (t - sum) - y;
  sum = t;
}

struct KahanSum {
  double sum = 0;
  double compensation = 0;
  void add(double x) noexcept { kahan_add(sum, compensation, x); }
};

// A numeric result as returned: not finite gives a Num error without message,
// negative zero gives zero.
types::CellValue finite_number_result(double x) noexcept;

}  // namespace vek::functions

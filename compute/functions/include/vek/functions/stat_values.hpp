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

// The ascending numbers of one argument value (an array's elements, or the
// value itself), as sorted_numbers_cached gives them. An array is also kept
// by its identity: the entry holds the array, which cannot change while it
// is shared, so asking again for the same array value reads none of its
// elements. At most kSortedCacheMaxArrays arrays of kSortedCacheMaxNumbers
// elements in all are held; past that the arrays kept start over.
inline constexpr std::size_t kSortedCacheMaxArrays = 64;
std::expected<SortedNumbers, types::CellErrorKind> sorted_numbers_of_value(const types::CellValue& value);

// Empties the calling thread's sorted-number cache.
void sorted_cache_clear() noexcept;

// What the calling thread's sorted-number cache holds: lists of numbers and
// the numbers in them, arrays kept by identity and their elements.
struct SortedCacheSize {
  std::size_t lists = 0;
  std::size_t numbers = 0;
  std::size_t arrays = 0;
  std::size_t array_elements = 0;
};
SortedCacheSize sorted_cache_size() noexcept;

// The inclusive percentile of a sorted list for 0 <= p <= 1. Outside that
// contract (no numbers, p out of range or NaN) the answer is NaN.
double percentile_inc_sorted(std::span<const double> sorted, double p) noexcept;

// The exclusive percentile of a sorted list; none when the rank (n + 1) * p
// falls outside 1 to n.
std::optional<double> percentile_exc_sorted(std::span<const double> sorted, double p) noexcept;

// A mean in two parts: the plain mean of the numbers (their ordered sum
// divided by their count) and the mean of the numbers' deviations from it,
// which completes it. A deviation taken as (x - estimate) - correction keeps
// the digits that x - (estimate + correction) would round away when the
// numbers share a large offset (a million values near 1e9 spread by 1).
struct SplitMean {
  double estimate = 0;
  double correction = 0;
  double value() const noexcept { return estimate + correction; }
  double deviation(double x) const noexcept { return (x - estimate) - correction; }
};

struct SquaredDeviations {
  double mean = 0;
  double sum = 0;  // the sum of (x - mean)^2
  SplitMean center;
};

// The mean and the sum of squared deviations of n >= 1 numbers in two
// passes: the plain mean, then the deviations d from it, whose sum completes
// the mean and gives the sum of squares as the sum of d^2 less (the sum of
// d)^2 / n.
SquaredDeviations sum_squared_deviations(std::span<const double> values) noexcept;

// The sum of term(0) .. term(n - 1) in four interleaved partial sums, added
// pairwise at the end: the additions of a long sum run side by side instead
// of each waiting for the one before.
template <class Term>
double interleaved_sum(std::size_t n, Term term) {
  double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    s0 += term(i);
    s1 += term(i + 1);
    s2 += term(i + 2);
    s3 += term(i + 3);
  }
  for (; i < n; ++i) s0 += term(i);
  return (s0 + s1) + (s2 + s3);
}

// Sums of values and of products of two lists of equal length.
inline double sum_of(std::span<const double> x) noexcept {
  return interleaved_sum(x.size(), [x](std::size_t i) { return x[i]; });
}
inline double dot_of(std::span<const double> a, std::span<const double> b) noexcept {
  return interleaved_sum(a.size(), [a, b](std::size_t i) { return a[i] * b[i]; });
}

// The means, the sums of squared deviations and the sum of the products of
// deviations of n >= 1 pairs, taken in two walks as sum_squared_deviations
// takes them; and the largest magnitudes.
struct PairedMoments {
  SplitMean first;
  SplitMean second;
  double ss_first = 0;   // the sum of (a - mean a)^2 over the first values a
  double ss_second = 0;  // the sum of (b - mean b)^2 over the second values b
  double products = 0;   // the sum of (a - mean a)(b - mean b)
  double max_abs_first = 0;
  double max_abs_second = 0;
};

// The count and the moments of the pairs that paired_numbers collects from
// two argument values, read from the values themselves without collecting
// them; the collection's error otherwise.
struct PairedSummary {
  std::size_t n = 0;
  PairedMoments moments;  // all zero without pairs
};
std::expected<PairedSummary, types::CellErrorKind> paired_summary(const types::CellValue& first,
                                                                   const types::CellValue& second);

// Replaces each of n >= 1 numbers by its deviation from their mean (taken
// as sum_squared_deviations takes it) and returns that mean. The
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

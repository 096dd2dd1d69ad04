#include "vek/functions/stat_values.hpp"

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

#include "vek/functions/flatten.hpp"
#include "vek/functions/text_helpers.hpp"
#include "vek/types/value_coercion.hpp"

namespace vek::functions {

using types::CellErrorKind;
using types::CellValue;

namespace {

// What one value of a flattened list gives a number list: nothing, a number,
// or the end of the collection (an error value).
enum class Take : std::uint8_t { Skip, Number, Stop };

struct OnlyNumbers {
  Take operator()(const CellValue& v, double& x) const noexcept {
    if (v.is_number()) {
      x = v.as_number();
      return Take::Number;
    }
    return v.is_error() ? Take::Stop : Take::Skip;
  }
};

struct NumbersAndBooleans {
  Take operator()(const CellValue& v, double& x) const noexcept {
    if (v.is_number()) {
      x = v.as_number();
      return Take::Number;
    }
    if (v.is_boolean()) {
      x = v.as_boolean() ? 1.0 : 0.0;
      return Take::Number;
    }
    return v.is_error() ? Take::Stop : Take::Skip;
  }
};

struct ANumbers {
  Take operator()(const CellValue& v, double& x) const {
    switch (v.kind()) {
      case CellValue::Kind::Number:
        x = v.as_number();
        return Take::Number;
      case CellValue::Kind::Text: {
        std::string_view text = v.text();
        if (text.empty()) return Take::Skip;
        x = types::parse_float_literal(trim_whitespace(text)).value_or(0.0);
        return Take::Number;
      }
      case CellValue::Kind::Boolean:
        x = v.as_boolean() ? 1.0 : 0.0;
        return Take::Number;
      case CellValue::Kind::Control:
        x = v.as_control().checked ? 1.0 : 0.0;
        return Take::Number;
      case CellValue::Kind::Error:
        return Take::Stop;
      case CellValue::Kind::Null:
      case CellValue::Kind::Array:
      case CellValue::Kind::Image:
        break;
    }
    return Take::Skip;
  }
};

// Appends what `rule` takes of the values; the kind of the first error value
// that stops the collection otherwise.
template <class Rule>
std::optional<CellErrorKind> collect_into(std::vector<double>& out, std::span<const CellValue> values, Rule rule) {
  double x = 0;
  for (const CellValue& v : values) {
    switch (rule(v, x)) {
      case Take::Number:
        out.push_back(x);
        break;
      case Take::Stop:
        return v.error_kind();
      case Take::Skip:
        break;
    }
  }
  return std::nullopt;
}

template <class Rule>
std::expected<std::vector<double>, CellErrorKind> collect_flat(std::span<const CellValue> flattened, Rule rule) {
  std::vector<double> out;
  out.reserve(flattened.size());
  if (auto stop = collect_into(out, flattened, rule)) return std::unexpected(*stop);
  return out;
}

template <class Rule>
std::expected<std::vector<double>, CellErrorKind> collect_args(std::span<const CellValue> args, Rule rule) {
  std::size_t count = 0;
  for (const CellValue& a : args) count += value_elements(a).size();
  std::vector<double> out;
  out.reserve(count);
  for (const CellValue& a : args)
    if (auto stop = collect_into(out, value_elements(a), rule)) return std::unexpected(*stop);
  return out;
}

}  // namespace

std::expected<std::vector<double>, CellErrorKind> numbers_only(std::span<const CellValue> flattened) {
  return collect_flat(flattened, OnlyNumbers{});
}

std::expected<std::vector<double>, CellErrorKind> numbers_and_booleans(std::span<const CellValue> flattened) {
  return collect_flat(flattened, NumbersAndBooleans{});
}

std::expected<std::vector<double>, CellErrorKind> numbers_a_variant(std::span<const CellValue> flattened) {
  return collect_flat(flattened, ANumbers{});
}

std::expected<std::vector<double>, CellErrorKind> numbers_only_of_args(std::span<const CellValue> args) {
  return collect_args(args, OnlyNumbers{});
}

std::expected<std::vector<double>, CellErrorKind> numbers_a_variant_of_args(std::span<const CellValue> args) {
  return collect_args(args, ANumbers{});
}

std::expected<PairedNumbers, CellErrorKind> paired_numbers(const CellValue& first, const CellValue& second) {
  std::span<const CellValue> a = value_elements(first);
  std::span<const CellValue> b = value_elements(second);
  std::size_t n = std::min(a.size(), b.size());
  PairedNumbers out;
  out.first.reserve(n);
  out.second.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i].is_error() && !a[i].has_error_message()) return std::unexpected(a[i].error_kind());
    if (b[i].is_error() && !b[i].has_error_message()) return std::unexpected(b[i].error_kind());
    if (a[i].is_number() && b[i].is_number()) {
      out.first.push_back(a[i].as_number());
      out.second.push_back(b[i].as_number());
    }
  }
  return out;
}

std::vector<double> paired_differences(std::span<const double> a, std::span<const double> b) {
  std::size_t n = std::min(a.size(), b.size());
  std::vector<double> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = a[i] - b[i];
  return out;
}

namespace {

struct SortedCacheEntry {
  std::vector<double> unsorted;
  SortedNumbers sorted;
};

using SortedCacheKey = std::pair<std::uint64_t, std::size_t>;

// One cache per thread, keyed by the numbers themselves (a hit compares them
// all), so an edit of the data can never be served an old list. The bounds
// keep a long-lived worker thread's share small: past them the cache starts
// over, and a list longer than the whole bound is sorted without being kept.
struct SortedCache {
  std::size_t numbers = 0;  // over all entries, each counted once
  absl::flat_hash_map<SortedCacheKey, SortedCacheEntry> map;

  void clear() {
    map.clear();
    numbers = 0;
  }
};

SortedCache& sorted_cache() {
  thread_local SortedCache cache;
  return cache;
}

std::uint64_t hash_numbers(std::span<const double> numbers) {
  std::uint64_t h = 0x243F6A8885A308D3ull ^ numbers.size();
  for (double x : numbers) {
    h ^= std::bit_cast<std::uint64_t>(x);
    h *= 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
  }
  return h;
}

}  // namespace

std::expected<SortedNumbers, CellErrorKind> sorted_numbers_cached(std::span<const CellValue> flattened) {
  auto numbers = numbers_only(flattened);
  if (!numbers) return std::unexpected(numbers.error());
  return sort_numbers_cached(std::move(*numbers));
}

SortedNumbers sort_numbers_cached(std::vector<double> numbers) {
  SortedCacheKey key{hash_numbers(numbers), numbers.size()};
  SortedCache& cache = sorted_cache();
  auto it = cache.map.find(key);
  if (it != cache.map.end()) {
    const std::vector<double>& stored = it->second.unsorted;
    // Numeric equality: the numbers of a value are finite, so == is exact.
    if (stored.size() == numbers.size() && std::equal(stored.begin(), stored.end(), numbers.begin()))
      return it->second.sorted;
  }
  std::vector<double> sorted = numbers;
  std::stable_sort(sorted.begin(), sorted.end());
  SortedNumbers shared = std::make_shared<const std::vector<double>>(std::move(sorted));
  std::size_t count = numbers.size();
  if (count > kSortedCacheMaxNumbers) return shared;
  if (it != cache.map.end()) {
    cache.numbers -= it->second.unsorted.size();
    cache.map.erase(it);
  }
  if (cache.map.size() >= kSortedCacheMaxLists || cache.numbers + count > kSortedCacheMaxNumbers) cache.clear();
  cache.numbers += count;
  cache.map.emplace(key, SortedCacheEntry{std::move(numbers), shared});
  return shared;
}

void sorted_cache_clear() noexcept { sorted_cache().clear(); }

SortedCacheSize sorted_cache_size() noexcept {
  const SortedCache& cache = sorted_cache();
  return SortedCacheSize{cache.map.size(), cache.numbers};
}

double percentile_inc_sorted(std::span<const double> s, double p) noexcept {
  const std::size_t n = s.size();
  if (n == 0 || !(p >= 0.0 && p <= 1.0)) return std::nan("");
  if (n == 1) return s[0];
  double r = p * static_cast<double>(n - 1);
  auto i = static_cast<std::size_t>(std::floor(r));
  if (i + 1 < n) return s[i] + (s[i + 1] - s[i]) * (r - static_cast<double>(i));
  return s[n - 1];
}

std::optional<double> percentile_exc_sorted(std::span<const double> s, double p) noexcept {
  const std::size_t n = s.size();
  double r = static_cast<double>(n + 1) * p;
  if (!(r >= 1.0 && r <= static_cast<double>(n))) return std::nullopt;
  double floor_r = std::floor(r);
  auto i = static_cast<std::size_t>(floor_r) - 1;
  if (i + 1 < n) return s[i] + (s[i + 1] - s[i]) * (r - floor_r);
  return s[i];
}

namespace {

double plain_mean(std::span<const double> values) noexcept {
  double total = 0;
  for (double x : values) total += x;
  return total / static_cast<double>(values.size());
}

// The mean of the deviations from a first estimate of the mean: what the
// rounding of that estimate left out.
double mean_correction(std::span<const double> values, double estimate) noexcept {
  double total = 0;
  for (double x : values) total += x - estimate;
  return total / static_cast<double>(values.size());
}

}  // namespace

SquaredDeviations sum_squared_deviations(std::span<const double> values) noexcept {
  const double estimate = plain_mean(values);
  const double correction = mean_correction(values, estimate);
  SquaredDeviations out;
  out.mean = estimate + correction;
  for (double x : values) {
    double d = (x - estimate) - correction;
    out.sum += d * d;
  }
  return out;
}

double center_on_mean(std::span<double> values) noexcept {
  const double estimate = plain_mean(values);
  const double correction = mean_correction(values, estimate);
  for (double& x : values) x = (x - estimate) - correction;
  return estimate + correction;
}

CellValue finite_number_result(double x) noexcept {
  if (!std::isfinite(x)) return CellValue::error(CellErrorKind::Num);
  return CellValue::number(x == 0.0 ? 0.0 : x);
}

}  // namespace vek::functions

#include "vek/functions/stat_values.hpp"

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

#include "vek/functions/flatten.hpp"
#include "vek/functions/text_helpers.hpp"
#include "vek/types/text.hpp"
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
        x = types::parse_float_literal(types::trim_white_space(text)).value_or(0.0);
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

namespace {

// Calls pair(x, y) for each position of the two lists, up to the shorter
// one's length, where both hold numbers; the kind of the first error value
// without a message at a paired position (the first list's checked first)
// ends the walk.
template <class Pair>
std::optional<CellErrorKind> walk_pairs(std::span<const CellValue> a, std::span<const CellValue> b, Pair pair) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i].is_number() && b[i].is_number()) {
      pair(a[i].as_number(), b[i].as_number());
      continue;
    }
    if (a[i].is_error() && !a[i].has_error_message()) return a[i].error_kind();
    if (b[i].is_error() && !b[i].has_error_message()) return b[i].error_kind();
  }
  return std::nullopt;
}

}  // namespace

std::expected<PairedNumbers, CellErrorKind> paired_numbers(const CellValue& first, const CellValue& second) {
  std::span<const CellValue> a = value_elements(first);
  std::span<const CellValue> b = value_elements(second);
  const std::size_t n = std::min(a.size(), b.size());
  PairedNumbers out;
  out.first.reserve(n);
  out.second.reserve(n);
  if (auto stop = walk_pairs(a, b, [&](double x, double y) {
        out.first.push_back(x);
        out.second.push_back(y);
      }))
    return std::unexpected(*stop);
  return out;
}

std::vector<double> paired_differences(std::span<const double> a, std::span<const double> b) {
  std::size_t n = std::min(a.size(), b.size());
  std::vector<double> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = a[i] - b[i];
  return out;
}

namespace {

// Ascending order of finite numbers, stable (a least-significant-digit radix
// sort over 11-bit digits of keys that order like the numbers; -0 is taken
// as +0); short lists by comparison.
void sort_ascending(std::vector<double>& v) {
  const std::size_t n = v.size();
  if (n < 512) {
    std::stable_sort(v.begin(), v.end());
    return;
  }
  constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
  constexpr int kDigitBits = 11;
  constexpr int kPasses = 6;
  constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
  std::vector<std::uint64_t> keys(n);
  std::vector<std::uint64_t> other(n);
  std::vector<std::size_t> counts(kPasses * kBuckets, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t bits = v[i] == 0 ? 0 : std::bit_cast<std::uint64_t>(v[i]);
    const std::uint64_t key = (bits & kSign) != 0 ? ~bits : bits | kSign;
    keys[i] = key;
    for (int p = 0; p < kPasses; ++p) ++counts[p * kBuckets + ((key >> (p * kDigitBits)) & (kBuckets - 1))];
  }
  for (int p = 0; p < kPasses; ++p) {
    std::size_t* c = counts.data() + p * kBuckets;
    const int shift = p * kDigitBits;
    if (c[(keys[0] >> shift) & (kBuckets - 1)] == n) continue;  // one digit for all: nothing moves
    std::size_t at = 0;
    for (std::size_t d = 0; d < kBuckets; ++d) {
      const std::size_t count = c[d];
      c[d] = at;
      at += count;
    }
    for (std::uint64_t key : keys) other[c[(key >> shift) & (kBuckets - 1)]++] = key;
    keys.swap(other);
  }
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t key = keys[i];
    v[i] = std::bit_cast<double>((key & kSign) != 0 ? key & ~kSign : ~key);
  }
}

struct SortedCacheEntry {
  std::vector<double> unsorted;
  SortedNumbers sorted;
};

using SortedCacheKey = std::pair<std::uint64_t, std::size_t>;

// An array kept by identity: the array (held, so its storage is not reused
// while the entry lives) and its sorted numbers.
struct ArrayEntry {
  CellValue array;
  SortedNumbers sorted;
};

using ArrayKey = std::pair<const void*, std::size_t>;

// One cache per thread. Lists are keyed by the numbers themselves (a hit
// compares them all), so an edit of the data can never be served an old
// list; arrays by their identity, which stands for contents that cannot
// change. The bounds keep a long-lived worker thread's share small: past
// them a part starts over, and an input longer than the whole bound is
// sorted without being kept.
struct SortedCache {
  std::size_t numbers = 0;  // over all lists, each counted once
  absl::flat_hash_map<SortedCacheKey, SortedCacheEntry> map;
  std::size_t array_elements = 0;
  absl::flat_hash_map<ArrayKey, ArrayEntry> arrays;

  void clear() {
    map.clear();
    numbers = 0;
    arrays.clear();
    array_elements = 0;
  }
};

SortedCache& sorted_cache() {
  thread_local SortedCache cache;
  return cache;
}

std::uint64_t hash_numbers(std::span<const double> numbers) {
  // Four independent lanes, folded at the end.
  std::uint64_t lane[4] = {0x243F6A8885A308D3ull ^ numbers.size(), 0x13198A2E03707344ull, 0xA4093822299F31D0ull,
                           0x082EFA98EC4E6C89ull};
  auto mix = [](std::uint64_t h, double x) {
    h ^= std::bit_cast<std::uint64_t>(x);
    h *= 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
  };
  std::size_t i = 0;
  for (; i + 4 <= numbers.size(); i += 4)
    for (int l = 0; l < 4; ++l) lane[l] = mix(lane[l], numbers[i + l]);
  for (; i < numbers.size(); ++i) lane[0] = mix(lane[0], numbers[i]);
  std::uint64_t h = lane[0];
  for (int l = 1; l < 4; ++l) h = (h ^ lane[l]) * 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 31);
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
  sort_ascending(sorted);
  SortedNumbers shared = std::make_shared<const std::vector<double>>(std::move(sorted));
  std::size_t count = numbers.size();
  if (count > kSortedCacheMaxNumbers) return shared;
  if (it != cache.map.end()) {
    cache.numbers -= it->second.unsorted.size();
    cache.map.erase(it);
  }
  if (cache.map.size() >= kSortedCacheMaxLists || cache.numbers + count > kSortedCacheMaxNumbers) {
    cache.map.clear();
    cache.numbers = 0;
  }
  cache.numbers += count;
  cache.map.emplace(key, SortedCacheEntry{std::move(numbers), shared});
  return shared;
}

std::expected<SortedNumbers, CellErrorKind> sorted_numbers_of_value(const CellValue& value) {
  if (!value.is_array()) return sorted_numbers_cached(value_elements(value));
  const types::CellArray& array = value.as_array();
  const ArrayKey key{&array, array.size()};
  SortedCache& cache = sorted_cache();
  if (auto it = cache.arrays.find(key); it != cache.arrays.end()) return it->second.sorted;
  auto sorted = sorted_numbers_cached(array.data());
  if (!sorted || array.size() > kSortedCacheMaxNumbers) return sorted;
  if (cache.arrays.size() >= kSortedCacheMaxArrays || cache.array_elements + array.size() > kSortedCacheMaxNumbers) {
    cache.arrays.clear();
    cache.array_elements = 0;
  }
  cache.array_elements += array.size();
  cache.arrays.emplace(key, ArrayEntry{value, *sorted});
  return sorted;
}

void sorted_cache_clear() noexcept { sorted_cache().clear(); }

SortedCacheSize sorted_cache_size() noexcept {
  const SortedCache& cache = sorted_cache();
  return SortedCacheSize{cache.map.size(), cache.numbers, cache.arrays.size(), cache.array_elements};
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

// A sum of squares that rounding took below zero is zero; not-a-number
// stays.
double not_below_zero(double x) noexcept { return x < 0 ? 0.0 : x; }

double plain_mean(std::span<const double> values) noexcept {
  return sum_of(values) / static_cast<double>(values.size());
}

}  // namespace

SquaredDeviations sum_squared_deviations(std::span<const double> values) noexcept {
  const std::size_t n = values.size();
  const double estimate = plain_mean(values);
  double d[2] = {0, 0}, dd[2] = {0, 0};
  std::size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    for (int l = 0; l < 2; ++l) {
      const double v = values[i + l] - estimate;
      d[l] += v;
      dd[l] += v * v;
    }
  }
  for (; i < n; ++i) {
    const double v = values[i] - estimate;
    d[0] += v;
    dd[0] += v * v;
  }
  const double count = static_cast<double>(n);
  const double total = d[0] + d[1];
  SquaredDeviations out;
  out.center = SplitMean{estimate, total / count};
  out.mean = out.center.value();
  out.sum = not_below_zero((dd[0] + dd[1]) - total * total / count);
  return out;
}

namespace {

// The first walk over pairs: their count, plain sums and largest
// magnitudes.
struct PlainSums {
  std::size_t n = 0;
  double sa = 0;
  double sb = 0;
  double top_a = 0;
  double top_b = 0;
  void add(double a, double b) {
    ++n;
    sa += a;
    sb += b;
    top_a = std::max(top_a, std::fabs(a));
    top_b = std::max(top_b, std::fabs(b));
  }
};

// The moments of n >= 1 pairs from their plain sums and a second walk over
// them (`walk` hands each pair to its callback): the sums over the
// deviations from the plain means.
template <class Walk>
PairedMoments moments_of_pairs(const PlainSums& plain, Walk walk) {
  const double count = static_cast<double>(plain.n);
  const double ea = plain.sa / count;
  const double eb = plain.sb / count;
  double da = 0, db = 0, aa = 0, bb = 0, ab = 0;
  walk([&](double a, double b) {
    const double u = a - ea;
    const double v = b - eb;
    da += u;
    db += v;
    aa += u * u;
    bb += v * v;
    ab += u * v;
  });
  PairedMoments out;
  out.first = SplitMean{ea, da / count};
  out.second = SplitMean{eb, db / count};
  out.ss_first = not_below_zero(aa - da * da / count);
  out.ss_second = not_below_zero(bb - db * db / count);
  out.products = ab - da * db / count;
  out.max_abs_first = plain.top_a;
  out.max_abs_second = plain.top_b;
  return out;
}

}  // namespace

std::expected<PairedSummary, CellErrorKind> paired_summary(const CellValue& first, const CellValue& second) {
  std::span<const CellValue> a = value_elements(first);
  std::span<const CellValue> b = value_elements(second);
  PlainSums plain;
  if (auto stop = walk_pairs(a, b, [&](double x, double y) { plain.add(x, y); })) return std::unexpected(*stop);
  PairedSummary out;
  out.n = plain.n;
  if (out.n > 0) out.moments = moments_of_pairs(plain, [&](auto pair) { walk_pairs(a, b, pair); });
  return out;
}

double center_on_mean(std::span<double> values) noexcept {
  const SplitMean center = sum_squared_deviations(values).center;
  for (double& x : values) x = center.deviation(x);
  return center.value();
}

CellValue finite_number_result(double x) noexcept {
  if (!std::isfinite(x)) return CellValue::error(CellErrorKind::Num);
  return CellValue::number(x == 0.0 ? 0.0 : x);
}

}  // namespace vek::functions

// RAND, RANDBETWEEN and RANDARRAY, drawing from the calling thread's own
// generator.
#include <fmt/format.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "family_bodies.hpp"
#include "vek/functions/result_limits.hpp"
#include "scalar_args.hpp"
#include "vek/types/number_conversion.hpp"

namespace vek::functions {

namespace {

using namespace detail;
using types::trunc_to_i64;

std::uint64_t splitmix64(std::uint64_t& state) noexcept {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// xoshiro256++: 32 bytes of state per thread, uniform 64-bit values.
class ThreadGenerator {
 public:
  ThreadGenerator() noexcept {
    // Seeded from the operating system's entropy; should that source fail,
    // from the clock, the thread and this object's address, so that no two
    // threads start alike.
    std::uint64_t seed = 0;
    try {
      std::random_device device;
      seed = (static_cast<std::uint64_t>(device()) << 32) ^ device();
      seed ^= static_cast<std::uint64_t>(device()) << 16;
    } catch (...) {
      seed = 0;
    }
    seed ^= static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    seed ^= std::hash<std::thread::id>{}(std::this_thread::get_id()) * 0x9E3779B97F4A7C15ull;
    seed ^= reinterpret_cast<std::uintptr_t>(this);
    for (std::uint64_t& word : s_) word = splitmix64(seed);
  }

  std::uint64_t next() noexcept {
    const std::uint64_t result = std::rotl(s_[0] + s_[3], 23) + s_[0];
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = std::rotl(s_[3], 45);
    return result;
  }

 private:
  std::uint64_t s_[4];
};

ThreadGenerator& generator() noexcept {
  thread_local ThreadGenerator g;
  return g;
}

// [0, 1) in steps of 2^-52: 52 random bits as the mantissa of a number in
// [1, 2), less 1.
double uniform_unit_float(ThreadGenerator& g) noexcept {
  const std::uint64_t bits = (g.next() >> 12) | 0x3FF0000000000000ull;
  return std::bit_cast<double>(bits) - 1.0;
}

// Every integer of [lo, hi] with the same probability.
std::int64_t uniform_int_inclusive(ThreadGenerator& g, std::int64_t lo, std::int64_t hi) noexcept {
  const std::uint64_t range = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo) + 1;
  if (range == 0) return static_cast<std::int64_t>(g.next());
  const std::uint64_t zone = (range << std::countl_zero(range)) - 1;
  for (;;) {
    const unsigned __int128 m = static_cast<unsigned __int128>(g.next()) * range;
    if (static_cast<std::uint64_t>(m) <= zone)
      return static_cast<std::int64_t>(static_cast<std::uint64_t>(lo) + static_cast<std::uint64_t>(m >> 64));
  }
}

CellValue rand_body(std::span<const CellValue>) {
  ThreadGenerator& g = generator();
  double x = uniform_unit_float(g);
  while (!(x < 1)) x = uniform_unit_float(g);
  return number(x);
}

CellValue randbetween_body(std::span<const CellValue> args) {
  double v[2];
  if (auto e = read_numbers(args, v)) return *e;
  const std::int64_t lo = trunc_to_i64(std::ceil(v[0]));
  const std::int64_t hi = trunc_to_i64(std::floor(v[1]));
  if (hi < lo)
    return error_with(CellErrorKind::Num, fmt::format("RANDBETWEEN: bottom ({}) must be <= top ({})", lo, hi));
  return number(static_cast<double>(uniform_int_inclusive(generator(), lo, hi)));
}

// Draws of one decimal element before it settles for min: a draw lands below
// max with probability at least about one half.
constexpr int kMaxDraws = 1000;

// One decimal element in [min, max).
CellValue decimal_element(ThreadGenerator& g, double min, double max) {
  // An empty interval holds only its bound.
  if (min == max) return number(min);
  const double span = max - min;
  for (int i = 0; i < kMaxDraws; ++i) {
    const double u = uniform_unit_float(g);
    // A span beyond the double range is never formed: the bounds are
    // weighted instead.
    const double r = std::isfinite(span) ? u * span + min : min * (1 - u) + max * u;
    if (!std::isfinite(r)) return num_error();
    if (r < max) return number(r);
  }
  return number(min);
}

CellValue randarray_body(std::span<const CellValue> args) {
  if (const CellValue* e = first_error_arg(args)) return *e;
  double v[5] = {1, 1, 0, 1, 0};
  for (std::size_t i = 0; i < args.size(); ++i) {
    auto n = number_of(args[i]);
    if (!n) return value_error();
    v[i] = *n;
  }
  const std::int64_t rows = trunc_to_i64(v[0]);
  const std::int64_t cols = trunc_to_i64(v[1]);
  const double min = v[2];
  const double max = args.size() > 3 ? v[3] : 1;
  const bool whole = v[4] != 0;
  if (rows < 1 || cols < 1)
    return error_with(CellErrorKind::Value,
                      fmt::format("RANDARRAY: rows ({}) and cols ({}) must be >= 1", rows, cols));
  if (min > max)
    return error_with(CellErrorKind::Value,
                      fmt::format("RANDARRAY: min ({}) must be <= max ({})", shown(min), shown(max)));
  if (auto too_large = oversized_result("RANDARRAY", static_cast<std::uint64_t>(rows), static_cast<std::uint64_t>(cols)))
    return *too_large;

  ThreadGenerator& g = generator();
  const auto count = static_cast<std::size_t>(rows * cols);
  std::vector<CellValue> elements;
  elements.reserve(count);
  if (whole) {
    const std::int64_t lo = trunc_to_i64(std::ceil(min));
    const std::int64_t hi = trunc_to_i64(std::floor(max));
    if (hi < lo) {
      const CellValue none = error_with(
          CellErrorKind::Value, fmt::format("RANDARRAY: no integers between {} and {}", shown(min), shown(max)));
      elements.assign(count, none);
    } else {
      for (std::size_t i = 0; i < count; ++i)
        elements.push_back(number(static_cast<double>(uniform_int_inclusive(g, lo, hi))));
    }
  } else {
    for (std::size_t i = 0; i < count; ++i) elements.push_back(decimal_element(g, min, max));
  }
  if (count == 1) return std::move(elements.front());
  return CellValue::new_array(std::move(elements), static_cast<std::size_t>(cols));
}

constexpr BodyRow kBodies[] = {
    over_values("RAND", rand_body),
    over_values("RANDBETWEEN", randbetween_body),
    over_values("RANDARRAY", randarray_body),
};

}  // namespace

namespace detail {
std::span<const BodyRow> math_random_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions

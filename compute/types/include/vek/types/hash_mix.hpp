#pragma once
// The finishing step of a 64-bit hash: every bit of the input spreads over
// the whole word, so that hash tables may read low or high bits alike.
#include <cstdint>

namespace vek::types {

constexpr std::uint64_t mix64(std::uint64_t x) noexcept {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return x;
}

}  // namespace vek::types

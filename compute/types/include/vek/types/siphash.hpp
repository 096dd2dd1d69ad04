#pragma once
// SipHash-2-4 with 128-bit output (two compression rounds per 8-byte block,
// four finalisation rounds). The key is two little-endian 64-bit words.
#include <cstdint>
#include <span>

namespace vek::types {

struct SipHash128 {
  std::uint64_t first = 0;   // output bytes 0..7, little-endian
  std::uint64_t second = 0;  // output bytes 8..15, little-endian
  friend bool operator==(const SipHash128&, const SipHash128&) = default;
};

SipHash128 siphash24_128(std::span<const std::uint8_t> message, std::uint64_t k0 = 0, std::uint64_t k1 = 0) noexcept;

}  // namespace vek::types

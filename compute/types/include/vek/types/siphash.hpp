#pragma once
// SipHash-2-4 with 128-bit output (two compression rounds per 8-byte block,
// four finalisation rounds), and SipHash-1-3 with 64-bit output fed piece by
// piece. The key is two little-endian 64-bit words.
#include <cstdint>
#include <span>

namespace vek::types {

struct SipHash128 {
  std::uint64_t first = 0;   // output bytes 0..7, little-endian
  std::uint64_t second = 0;  // output bytes 8..15, little-endian
  friend bool operator==(const SipHash128&, const SipHash128&) = default;
};

SipHash128 siphash24_128(std::span<const std::uint8_t> message, std::uint64_t k0 = 0, std::uint64_t k1 = 0) noexcept;

// SipHash-1-3 over the concatenation of everything written; numbers are
// written as their little-endian bytes.
class SipHasher13 {
 public:
  explicit SipHasher13(std::uint64_t k0 = 0, std::uint64_t k1 = 0) noexcept;

  void write(std::span<const std::uint8_t> bytes) noexcept;
  void write_u8(std::uint8_t x) noexcept { write_le(x, 1); }
  void write_u32(std::uint32_t x) noexcept { write_le(x, 4); }
  void write_u64(std::uint64_t x) noexcept { write_le(x, 8); }
  // The hash of what has been written so far.
  std::uint64_t finish() const noexcept;

 private:
  void write_le(std::uint64_t x, int bytes) noexcept;
  void compress(std::uint64_t m) noexcept;

  std::uint64_t v_[4];
  std::uint64_t tail_ = 0;  // the bytes of an unfinished block, little-endian
  int tail_len_ = 0;
  std::uint64_t length_ = 0;
};

}  // namespace vek::types

#pragma once
// Little-endian writing into a buffer sized in advance.
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "vek/types/panic.hpp"

namespace vek::wire::detail {

class ByteWriter {
 public:
  explicit ByteWriter(std::uint8_t* at) noexcept : at_(at) {}

  void u8(std::uint8_t x) noexcept { *at_++ = x; }
  void u16(std::uint16_t x) noexcept { le(x, 2); }
  void u32(std::uint32_t x) noexcept { le(x, 4); }
  void u64(std::uint64_t x) noexcept { le(x, 8); }
  void f32(float x) noexcept { u32(std::bit_cast<std::uint32_t>(x)); }
  void f64(double x) noexcept { u64(std::bit_cast<std::uint64_t>(x)); }
  void bytes(const void* data, std::size_t n) noexcept {
    if (n != 0) std::memcpy(at_, data, n);
    at_ += n;
  }
  void bytes(std::span<const std::uint8_t> b) noexcept { bytes(b.data(), b.size()); }
  void text(std::string_view s) noexcept { bytes(s.data(), s.size()); }
  // Doubles copied as their raw bits.
  void f64s(std::span<const double> xs) noexcept {
    if constexpr (std::endian::native == std::endian::little) {
      bytes(xs.data(), xs.size() * sizeof(double));
    } else {
      for (double x : xs) f64(x);
    }
  }
  std::uint8_t* at() const noexcept { return at_; }

 private:
  void le(std::uint64_t x, int n) noexcept {
    for (int i = 0; i < n; ++i) *at_++ = static_cast<std::uint8_t>(x >> (8 * i));
  }
  std::uint8_t* at_;
};

// Little-endian values appended to a growing byte string (entry bytes whose
// final size is not known in advance).
template <class Bytes>
void append_le(Bytes& out, std::uint64_t x, int n) {
  for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
}

// Reads a little-endian value at `p`.
inline std::uint64_t load_le(const std::uint8_t* p, int n) noexcept {
  std::uint64_t x = 0;
  for (int i = 0; i < n; ++i) x |= std::uint64_t{p[i]} << (8 * i);
  return x;
}
inline void store_le(std::uint8_t* p, std::uint64_t x, int n) noexcept {
  for (int i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(x >> (8 * i));
}

// A broken size invariant of an encoder.
inline void check_fits(bool ok, std::string_view what) {
  if (!ok) vek::panic(what);
}

}  // namespace vek::wire::detail

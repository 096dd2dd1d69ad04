#include "vek/types/siphash.hpp"

#include <cstring>

namespace vek::types {
namespace {

constexpr std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct State {
  std::uint64_t v0, v1, v2, v3;
  void round() {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  }
  void compress(std::uint64_t m) {
    v3 ^= m;
    round();
    round();
    v0 ^= m;
  }
};

std::uint64_t load_le(const std::uint8_t* p, std::size_t n) {
  std::uint64_t x = 0;
  for (std::size_t i = 0; i < n; ++i) x |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  return x;
}

}  // namespace

SipHash128 siphash24_128(std::span<const std::uint8_t> message, std::uint64_t k0, std::uint64_t k1) noexcept {
  State s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
          k1 ^ 0x7465646279746573ULL};
  s.v1 ^= 0xee;
  const std::uint8_t* p = message.data();
  std::size_t len = message.size();
  std::size_t full = len - len % 8;
  for (std::size_t i = 0; i < full; i += 8) s.compress(load_le(p + i, 8));
  std::uint64_t last = (static_cast<std::uint64_t>(len & 0xff) << 56) | load_le(p + full, len - full);
  s.compress(last);

  s.v2 ^= 0xee;
  for (int i = 0; i < 4; ++i) s.round();
  SipHash128 out;
  out.first = s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
  s.v1 ^= 0xdd;
  for (int i = 0; i < 4; ++i) s.round();
  out.second = s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
  return out;
}

SipHasher13::SipHasher13(std::uint64_t k0, std::uint64_t k1) noexcept
    : v_{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
         k1 ^ 0x7465646279746573ULL} {}

void SipHasher13::compress(std::uint64_t m) noexcept {
  State s{v_[0], v_[1], v_[2], v_[3]};
  s.v3 ^= m;
  s.round();
  s.v0 ^= m;
  v_[0] = s.v0;
  v_[1] = s.v1;
  v_[2] = s.v2;
  v_[3] = s.v3;
}

void SipHasher13::write_le(std::uint64_t x, int bytes) noexcept {
  length_ += static_cast<std::uint64_t>(bytes);
  for (int i = 0; i < bytes; ++i) {
    tail_ |= ((x >> (8 * i)) & 0xff) << (8 * tail_len_);
    if (++tail_len_ == 8) {
      compress(tail_);
      tail_ = 0;
      tail_len_ = 0;
    }
  }
}

void SipHasher13::write(std::span<const std::uint8_t> bytes) noexcept {
  const std::uint8_t* p = bytes.data();
  std::size_t n = bytes.size();
  length_ += n;
  while (n > 0 && tail_len_ != 0) {
    tail_ |= static_cast<std::uint64_t>(*p++) << (8 * tail_len_);
    --n;
    if (++tail_len_ == 8) {
      compress(tail_);
      tail_ = 0;
      tail_len_ = 0;
    }
  }
  if (n == 0) return;  // the bytes went into the unfinished block
  for (; n >= 8; n -= 8, p += 8) compress(load_le(p, 8));
  tail_ = load_le(p, n);
  tail_len_ = static_cast<int>(n);
}

std::uint64_t SipHasher13::finish() const noexcept {
  State s{v_[0], v_[1], v_[2], v_[3]};
  const std::uint64_t last = ((length_ & 0xff) << 56) | tail_;
  s.v3 ^= last;
  s.round();
  s.v0 ^= last;
  s.v2 ^= 0xff;
  for (int i = 0; i < 3; ++i) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace vek::types

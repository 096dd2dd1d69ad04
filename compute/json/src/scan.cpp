#include "scan.hpp"

#include <atomic>
#include <bit>
#include <cstring>

#if VEK_JSON_SSE2
#include <immintrin.h>
#define VEK_JSON_AVX2 1
// Every processor with AVX2 also has these.
#define VEK_JSON_AVX2_TARGET __attribute__((target("avx2,bmi,popcnt")))
#else
#define VEK_JSON_AVX2 0
#endif

namespace vek::json::detail {

namespace {

ScanLevel detect_level() noexcept {
#if VEK_JSON_AVX2
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("popcnt")) {
    return ScanLevel::avx2;
  }
  return ScanLevel::sse2;
#elif VEK_JSON_SSE2
  return ScanLevel::sse2;
#else
  return ScanLevel::scalar;
#endif
}

const ScanLevel kBestLevel = detect_level();
std::atomic<ScanLevel> g_level{kBestLevel};

}  // namespace

ScanLevel best_scan_level() noexcept { return kBestLevel; }
ScanLevel scan_level() noexcept { return g_level.load(std::memory_order_relaxed); }
void set_scan_level(ScanLevel level) noexcept {
  g_level.store(level > kBestLevel ? kBestLevel : level, std::memory_order_relaxed);
}

namespace scan {

namespace {

// ---------------------------------------------------------------- counting

// What a scan carries from one 64-byte block to the next.
struct CountState {
  std::uint64_t in_string = 0;  // all ones while inside a string
  bool escape_first = false;    // the block's first byte is escaped
  std::size_t depth = 0;
  std::size_t commas = 0;
};

// The bytes of one block by kind, bit i for byte i.
struct BlockMasks {
  std::uint64_t quote;
  std::uint64_t backslash;
  std::uint64_t open;   // [ and {
  std::uint64_t close;  // ] and }
  std::uint64_t comma;
};

[[gnu::always_inline]] inline std::uint64_t prefix_xor(std::uint64_t x) noexcept {
  x ^= x << 1;
  x ^= x << 2;
  x ^= x << 4;
  x ^= x << 8;
  x ^= x << 16;
  x ^= x << 32;
  return x;
}

// Counts within one block; returns the offset of the closing bracket, or -1.
[[gnu::always_inline]] inline int count_block(const BlockMasks& m, CountState& s) noexcept {
  // A backslash escapes the byte after it, unless it is itself escaped.
  std::uint64_t escaped = 0;
  std::uint64_t bs = m.backslash;
  if (s.escape_first) {
    escaped = 1;
    bs &= ~std::uint64_t{1};
    s.escape_first = false;
  }
  while (bs != 0) {
    const int i = std::countr_zero(bs);
    if (i == 63) {
      s.escape_first = true;
      break;
    }
    escaped |= std::uint64_t{2} << i;
    bs &= ~(std::uint64_t{3} << i);
  }
  const std::uint64_t inside = prefix_xor(m.quote & ~escaped) ^ s.in_string;
  s.in_string = static_cast<std::uint64_t>(static_cast<std::int64_t>(inside) >> 63);
  const std::uint64_t commas = m.comma & ~inside;
  std::uint64_t brackets = (m.open | m.close) & ~inside;
  // Between two brackets the depth stays the same: the commas there count
  // when it is 0.
  std::uint64_t before = 0;  // the bytes already counted
  for (; brackets != 0; brackets &= brackets - 1) {
    const int i = std::countr_zero(brackets);
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (s.depth == 0) s.commas += static_cast<std::size_t>(std::popcount(commas & (bit - 1) & ~before));
    before = bit | (bit - 1);
    if (m.open & bit) {
      ++s.depth;
    } else {
      if (s.depth == 0) return i;
      --s.depth;
    }
  }
  if (s.depth == 0) s.commas += static_cast<std::size_t>(std::popcount(commas & ~before));
  return -1;
}

#if VEK_JSON_SSE2
std::uint64_t bits16(__m128i a, __m128i b, __m128i c, __m128i d) noexcept {
  return static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(a))) |
         static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(b))) << 16 |
         static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(c))) << 32 |
         static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(d))) << 48;
}

[[gnu::always_inline]] inline BlockMasks masks_sse2(const char* p) noexcept {
  __m128i v[4];
  for (int i = 0; i < 4; ++i) v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
  const __m128i lower = _mm_set1_epi8(0x20);
  auto eq = [&](char ch, bool fold) {
    const __m128i c = _mm_set1_epi8(ch);
    __m128i r[4];
    for (int i = 0; i < 4; ++i) r[i] = _mm_cmpeq_epi8(fold ? _mm_or_si128(v[i], lower) : v[i], c);
    return bits16(r[0], r[1], r[2], r[3]);
  };
  return BlockMasks{eq('"', false), eq('\\', false), eq('{', true), eq('}', true), eq(',', false)};
}
#endif

#if VEK_JSON_AVX2
[[gnu::always_inline]] inline VEK_JSON_AVX2_TARGET std::uint64_t bits32(__m256i lo, __m256i hi) noexcept {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(lo))) |
         static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(hi))) << 32;
}

[[gnu::always_inline]] inline VEK_JSON_AVX2_TARGET BlockMasks masks_avx2(const char* p) noexcept {
  const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  const __m256i lower = _mm256_set1_epi8(0x20);
  const __m256i lo_folded = _mm256_or_si256(lo, lower);
  const __m256i hi_folded = _mm256_or_si256(hi, lower);
  const __m256i quote = _mm256_set1_epi8('"');
  const __m256i backslash = _mm256_set1_epi8('\\');
  const __m256i open = _mm256_set1_epi8('{');
  const __m256i close = _mm256_set1_epi8('}');
  const __m256i comma = _mm256_set1_epi8(',');
  return BlockMasks{bits32(_mm256_cmpeq_epi8(lo, quote), _mm256_cmpeq_epi8(hi, quote)),
                    bits32(_mm256_cmpeq_epi8(lo, backslash), _mm256_cmpeq_epi8(hi, backslash)),
                    bits32(_mm256_cmpeq_epi8(lo_folded, open), _mm256_cmpeq_epi8(hi_folded, open)),
                    bits32(_mm256_cmpeq_epi8(lo_folded, close), _mm256_cmpeq_epi8(hi_folded, close)),
                    bits32(_mm256_cmpeq_epi8(lo, comma), _mm256_cmpeq_epi8(hi, comma))};
}
#endif

// The last bytes of a text, padded with spaces to a whole block.
struct Tail {
  char bytes[64];
  Tail(const char* p, const char* end) noexcept {
    std::memset(bytes, ' ', sizeof bytes);
    std::memcpy(bytes, p, static_cast<std::size_t>(end - p));
  }
};

// The blocks from p: each whole one, then the padded rest. (A macro, so that
// each width compiles it with its own instructions.)
#define VEK_JSON_COUNT_BLOCKS(masks)                 \
  CountState s;                                      \
  for (; end - p >= 64; p += 64) {                   \
    const int i = count_block(masks(p), s);          \
    if (i >= 0) {                                    \
      *close = p + i;                                \
      return s.commas + 1;                           \
    }                                                \
  }                                                  \
  const Tail tail(p, end);                           \
  const int i = count_block(masks(tail.bytes), s);   \
  if (i < 0) return 0;                               \
  *close = p + i;                                    \
  return s.commas + 1;

#if VEK_JSON_SSE2
std::size_t count_sse2(const char* p, const char* end, const char** close) noexcept {
  VEK_JSON_COUNT_BLOCKS(masks_sse2)
}
#endif
#if VEK_JSON_AVX2
VEK_JSON_AVX2_TARGET std::size_t count_avx2(const char* p, const char* end, const char** close) noexcept {
  VEK_JSON_COUNT_BLOCKS(masks_avx2)
}
#endif
#undef VEK_JSON_COUNT_BLOCKS

std::size_t count_bytes(const char* p, const char* end, const char** close) noexcept {
  std::size_t depth = 0;
  std::size_t commas = 0;
  for (; p != end; ++p) {
    switch (*p) {
      case '"':
        for (++p; p != end && *p != '"'; ++p) {
          if (*p == '\\' && ++p == end) return 0;
        }
        if (p == end) return 0;
        break;
      case '[': case '{': ++depth; break;
      case ']': case '}':
        if (depth == 0) {
          *close = p;
          return commas + 1;
        }
        --depth;
        break;
      case ',':
        if (depth == 0) ++commas;
        break;
      default:
        break;
    }
  }
  return 0;
}

// ---------------------------------------------------------------- strings and whitespace

#if VEK_JSON_SSE2
const char* skip_space_sse2(const char* p, const char* end) noexcept {
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i sp = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))),
                                    _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\t')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))));
    const unsigned mask = ~static_cast<unsigned>(_mm_movemask_epi8(sp)) & 0xFFFFu;
    if (mask != 0) return p + std::countr_zero(mask);
    p += 16;
  }
  return p;
}
#endif

}  // namespace

const char* skip_space(const char* p, const char* end, ScanLevel level) noexcept {
#if VEK_JSON_SSE2
  if (level != ScanLevel::scalar) p = skip_space_sse2(p, end);
#else
  (void)level;
#endif
  while (p != end && is_json_space(static_cast<unsigned char>(*p))) ++p;
  return p;
}

std::size_t count_elements(const char* p, const char* end, ScanLevel level, const char** close) noexcept {
  switch (level) {
#if VEK_JSON_AVX2
    case ScanLevel::avx2: return count_avx2(p, end, close);
#endif
#if VEK_JSON_SSE2
    case ScanLevel::sse2: return count_sse2(p, end, close);
#endif
    default: return count_bytes(p, end, close);
  }
}

}  // namespace scan
}  // namespace vek::json::detail

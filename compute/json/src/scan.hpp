#pragma once
// The block scanners under the reader: finding the bytes that end a plain run
// of a string, skipping whitespace, and counting the elements left in an
// array. The scan level (reader.hpp) chooses their width: byte by byte,
// 16-byte SSE2 blocks (every x86-64 processor has them), and for the count,
// which runs over whole arrays, 64-byte blocks read as two 32-byte AVX2
// halves where the processor offers them. All widths give the same answers
// on well-formed text; only their speed differs.
#include <array>
#include <cstddef>
#include <cstdint>

#include "vek/json/reader.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#define VEK_JSON_SSE2 1
#else
#define VEK_JSON_SSE2 0
#endif

namespace vek::json::detail::scan {

// The first byte in [p, end) that ends a plain run of a string: a quote, a
// backslash, a control character, and with `kNonAscii` a byte from 0x80 up;
// `end` when there is none.
template <bool kNonAscii>
inline constexpr auto kStringStops = [] {
  std::array<bool, 256> t{};
  for (std::size_t c = 0; c < 256; ++c) t[c] = c == '"' || c == '\\' || c < 0x20 || (kNonAscii && c >= 0x80);
  return t;
}();

template <bool kNonAscii>
inline const char* string_run(const char* p, const char* end, ScanLevel level) noexcept {
  auto stops = [](unsigned char c) { return kStringStops<kNonAscii>[c]; };
#if VEK_JSON_SSE2
  if (level != ScanLevel::scalar && end - p >= 16) {
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    while (end - p >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      // As signed bytes, those below 0x20 are the control characters and
      // (being negative) every byte from 0x80 up.
      const __m128i low = kNonAscii ? _mm_cmplt_epi8(v, _mm_set1_epi8(0x20))
                                    : _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(0x1F)), _mm_set1_epi8(0x1F));
      const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)), low);
      const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
      if (mask != 0) return p + __builtin_ctz(mask);
      p += 16;
    }
  }
#else
  (void)level;
#endif
  for (; p != end; ++p) {
    if (stops(static_cast<unsigned char>(*p))) return p;
  }
  return p;
}

// The end of a plain run of a string read for its text (multi-byte UTF-8
// sequences are checked one by one), and of one that is only checked.
inline const char* string_stop(const char* p, const char* end, ScanLevel level) noexcept {
  return string_run<true>(p, end, level);
}
inline const char* string_special(const char* p, const char* end, ScanLevel level) noexcept {
  return string_run<false>(p, end, level);
}

// The first byte in [p, end) that is not whitespace (space, tab, line feed,
// carriage return).
const char* skip_space(const char* p, const char* end, ScanLevel level) noexcept;

// The elements of an array from p to its closing bracket: p is at depth 0
// inside the array, outside any string, just before an element (1 for the
// element ahead plus one for each comma at depth 0). 0 when the closing
// bracket is not found: the text is then not well formed, and the reader
// will say where.
std::size_t count_elements(const char* p, const char* end, ScanLevel level, const char** close) noexcept;

}  // namespace vek::json::detail::scan

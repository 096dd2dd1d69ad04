#pragma once
// Character data tables behind the text layer (vek/types/text.hpp).
#include <cstddef>

namespace vek::types::detail {

struct SpecialUpper {
  char32_t code;
  unsigned char count;
  char32_t upper[3];
};

struct AlphaRange {
  char32_t first;
  char32_t last;  // exclusive
};

extern const SpecialUpper kSpecialUpper[];
extern const std::size_t kSpecialUpperCount;
extern const AlphaRange kAlphabeticRanges[];
extern const std::size_t kAlphabeticRangeCount;

}  // namespace vek::types::detail

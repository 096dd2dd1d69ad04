#pragma once
// The twelve categories of number formats, in their classification order.
#include <cstdint>

namespace vek::formats {

enum class FormatCategory : std::uint8_t {
  General,
  Number,
  Currency,
  Accounting,
  Date,
  Time,
  Percentage,
  Fraction,
  Scientific,
  Text,
  Special,
  Custom,
};

}  // namespace vek::formats

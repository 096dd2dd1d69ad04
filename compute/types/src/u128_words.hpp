#pragma once
// Word access to raw 128-bit ids, shared by the axis identity sources.
#include <cstdint>

#include "vek/types/ids.hpp"

namespace vek::types {

constexpr U128 make_u128(std::uint64_t hi, std::uint64_t lo) { return (static_cast<U128>(hi) << 64) | lo; }
constexpr std::uint64_t u128_hi(U128 v) { return static_cast<std::uint64_t>(v >> 64); }
constexpr std::uint64_t u128_lo(U128 v) { return static_cast<std::uint64_t>(v); }

}  // namespace vek::types

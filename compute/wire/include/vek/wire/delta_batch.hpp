#pragma once
// The viewport delta batch, first element of every mutation result: a u16
// entry count, then per entry a u8 key length, the key (a viewport id), a
// u32 payload length and the payload (a change payload or a viewport buffer).
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "vek/types/compute_error.hpp"

namespace vek::wire {

inline constexpr std::size_t kMaxViewportKeyBytes = 255;
inline constexpr std::size_t kMaxBatchEntries = 65535;

struct ViewportDelta {
  std::string_view key;
  std::span<const std::uint8_t> payload;
};

// The batch of the pairs in order; no pairs give 00 00. Keys of at most 255
// bytes and at most 65535 pairs: callers bound viewport ids and registries,
// so a longer one is a broken invariant (panic).
std::vector<std::uint8_t> encode_viewport_deltas(std::span<const ViewportDelta> deltas);

// Joins batches: those shorter than 2 bytes or without entries are skipped,
// the others' entries follow each other in input order. A join of more than
// 65535 entries is refused.
std::expected<std::vector<std::uint8_t>, types::ComputeError> merge_viewport_delta_batches(
    std::span<const std::span<const std::uint8_t>> batches);

}  // namespace vek::wire

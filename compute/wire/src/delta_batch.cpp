#include "vek/wire/delta_batch.hpp"

#include <string>

#include "byte_writer.hpp"

namespace vek::wire {

std::vector<std::uint8_t> encode_viewport_deltas(std::span<const ViewportDelta> deltas) {
  detail::check_fits(deltas.size() <= kMaxBatchEntries, "viewport delta batch of more than 65535 entries");
  std::size_t size = 2;
  for (const ViewportDelta& d : deltas) {
    detail::check_fits(d.key.size() <= kMaxViewportKeyBytes, "viewport key longer than 255 bytes");
    detail::check_fits(d.payload.size() <= UINT32_MAX, "viewport delta payload exceeds 4 GiB");
    size += 5 + d.key.size() + d.payload.size();
  }
  std::vector<std::uint8_t> out(size);
  detail::ByteWriter w(out.data());
  w.u16(static_cast<std::uint16_t>(deltas.size()));
  for (const ViewportDelta& d : deltas) {
    w.u8(static_cast<std::uint8_t>(d.key.size()));
    w.text(d.key);
    w.u32(static_cast<std::uint32_t>(d.payload.size()));
    w.bytes(d.payload);
  }
  return out;
}

std::expected<std::vector<std::uint8_t>, types::ComputeError> merge_viewport_delta_batches(
    std::span<const std::span<const std::uint8_t>> batches) {
  std::uint64_t total = 0;
  std::size_t body = 0;
  for (std::span<const std::uint8_t> b : batches) {
    if (b.size() < 2) continue;
    const std::uint64_t count = detail::load_le(b.data(), 2);
    if (count == 0) continue;
    total += count;
    body += b.size() - 2;
  }
  if (total > kMaxBatchEntries) {
    return std::unexpected(types::ComputeError::Eval{"viewport delta batch too large: " + std::to_string(total) +
                                                     " entries (max 65535)"});
  }
  std::vector<std::uint8_t> out(2 + body);
  detail::ByteWriter w(out.data());
  w.u16(static_cast<std::uint16_t>(total));
  for (std::span<const std::uint8_t> b : batches) {
    if (b.size() < 2 || detail::load_le(b.data(), 2) == 0) continue;
    w.bytes(b.subspan(2));
  }
  return out;
}

}  // namespace vek::wire

#include "vek/wire/column_mask.hpp"

#include <algorithm>

#include "byte_writer.hpp"
#include "vek/wire/viewport_buffer.hpp"

namespace vek::wire {
namespace {

namespace hdr = viewport_header;
namespace rec = viewport_record;
using detail::load_le;
using detail::store_le;

constexpr std::uint8_t kPlaceholders[4] = {'#', '-', '?', '!'};

std::uint64_t field(const std::vector<std::uint8_t>& b, std::size_t at, int n) { return load_le(b.data() + at, n); }

std::uint8_t* record_at(std::vector<std::uint8_t>& b, std::size_t j) {
  return b.data() + kViewportHeaderBytes + kViewportRecordBytes * j;
}

// Clears what every masked record loses: value, side text, colour override
// and the data-bar-or-icon flag.
void clear_common(std::uint8_t* r) {
  store_le(r + rec::kValue, 0, 8);
  store_le(r + rec::kSideTextOffset, kNoTextOffset, 4);
  store_le(r + rec::kSideTextLength, 0, 2);
  store_le(r + rec::kColourOverride, 0, 8);
  const auto flags = static_cast<std::uint16_t>(load_le(r + rec::kFlags, 2));
  store_le(r + rec::kFlags, flags & ~cell_flag::kDataBarOrIcon, 2);
}

void wipe(std::uint8_t* r) {
  clear_common(r);
  store_le(r + rec::kTextOffset, kNoTextOffset, 4);
  store_le(r + rec::kTextLength, 0, 2);
  const auto flags = static_cast<std::uint16_t>(load_le(r + rec::kFlags, 2));
  store_le(r + rec::kFlags, flags & ~cell_flag::kKindMask, 2);
}

void redact(std::uint8_t* r, const std::array<MaskPlaceholder, 4>& placeholders) {
  const auto kind = static_cast<std::size_t>(load_le(r + rec::kFlags, 2) & cell_flag::kKindMask);
  clear_common(r);
  // Kinds 1 to 4 (number, text, boolean, error) have a placeholder.
  const MaskPlaceholder p = kind >= 1 && kind <= 4 ? placeholders[kind - 1] : MaskPlaceholder{kNoTextOffset, 0};
  store_le(r + rec::kTextOffset, p.offset, 4);
  store_le(r + rec::kTextLength, p.length, 2);
}

// Removes the data-bar and icon entries of masked records and adjusts the
// header counts; a buffer whose sections do not fit its length keeps them.
void drop_masked_entries(std::vector<std::uint8_t>& b, std::size_t n, const std::vector<bool>& masked) {
  const std::size_t bars_at = kViewportHeaderBytes + kViewportRecordBytes * n + field(b, hdr::kStringBytes, 4) +
                              kMergeEntryBytes * field(b, hdr::kMergeCount, 2) +
                              kAxisEntryBytes * (field(b, hdr::kRowEntryCount, 2) + field(b, hdr::kColEntryCount, 2)) +
                              field(b, hdr::kPaletteBytes, 4);
  const std::size_t bars = field(b, hdr::kDataBarCount, 2);
  const std::size_t icons = field(b, hdr::kIconCount, 2);
  const std::size_t end = bars_at + kDataBarEntryBytes * bars + kIconEntryBytes * icons;
  if (end > b.size()) return;
  auto keep = [&](std::size_t at) {
    const std::uint64_t ordinal = load_le(b.data() + at, 4);
    return ordinal >= n || !masked[ordinal];
  };
  std::size_t out = bars_at;
  std::size_t kept_bars = 0;
  std::size_t kept_icons = 0;
  for (std::size_t i = 0, at = bars_at; i < bars; ++i, at += kDataBarEntryBytes) {
    if (!keep(at)) continue;
    std::memmove(b.data() + out, b.data() + at, kDataBarEntryBytes);
    out += kDataBarEntryBytes;
    ++kept_bars;
  }
  for (std::size_t i = 0, at = bars_at + kDataBarEntryBytes * bars; i < icons; ++i, at += kIconEntryBytes) {
    if (!keep(at)) continue;
    std::memmove(b.data() + out, b.data() + at, kIconEntryBytes);
    out += kIconEntryBytes;
    ++kept_icons;
  }
  b.erase(b.begin() + static_cast<std::ptrdiff_t>(out), b.begin() + static_cast<std::ptrdiff_t>(end));
  store_le(b.data() + hdr::kDataBarCount, kept_bars, 2);
  store_le(b.data() + hdr::kIconCount, kept_icons, 2);
}

}  // namespace

std::array<MaskPlaceholder, 4> append_mask_placeholders(std::vector<std::uint8_t>& b) {
  if (b.size() < kViewportHeaderBytes) {
    const MaskPlaceholder none{kNoTextOffset, 0};
    return {none, none, none, none};
  }
  const std::size_t n = field(b, hdr::kRecordCount, 4);
  const auto s = static_cast<std::uint32_t>(field(b, hdr::kStringBytes, 4));
  const std::size_t at = kViewportHeaderBytes + kViewportRecordBytes * n + s;
  b.insert(b.begin() + static_cast<std::ptrdiff_t>(std::min(at, b.size())), std::begin(kPlaceholders),
           std::end(kPlaceholders));
  store_le(b.data() + hdr::kStringBytes, s + 4, 4);
  return {MaskPlaceholder{s, 1}, MaskPlaceholder{s + 1, 1}, MaskPlaceholder{s + 2, 1}, MaskPlaceholder{s + 3, 1}};
}

void apply_column_security_mask(std::vector<std::uint8_t>& b, std::span<const std::uint8_t> column_levels,
                                std::uint8_t default_level) {
  if (b.size() < kViewportHeaderBytes) return;
  const std::size_t n = field(b, hdr::kRecordCount, 4);
  if (n == 0 || b.size() < kViewportHeaderBytes + kViewportRecordBytes * n) return;

  std::vector<bool> masked(n, false);
  const bool uniform = std::all_of(column_levels.begin(), column_levels.end(),
                                   [&](std::uint8_t level) { return level == default_level; });
  if (uniform) {
    if (default_level == kMaskLevelNone) {
      for (std::size_t j = 0; j < n; ++j) wipe(record_at(b, j));
    } else if (default_level == kMaskLevelStructure) {
      const auto placeholders = append_mask_placeholders(b);
      for (std::size_t j = 0; j < n; ++j) redact(record_at(b, j), placeholders);
    } else {
      return;
    }
    masked.assign(n, true);
  } else {
    const std::uint64_t c = field(b, hdr::kColCount, 2);
    const std::uint64_t f = field(b, hdr::kFirstCol, 4);
    if (c == 0) return;
    const auto placeholders = append_mask_placeholders(b);
    for (std::size_t j = 0; j < n; ++j) {
      const std::uint64_t col = f + j % c;
      const std::uint8_t level = col < column_levels.size() ? column_levels[col] : default_level;
      if (level == kMaskLevelNone) {
        wipe(record_at(b, j));
      } else if (level == kMaskLevelStructure) {
        redact(record_at(b, j), placeholders);
      } else {
        continue;
      }
      masked[j] = true;
    }
  }
  drop_masked_entries(b, n, masked);
}

}  // namespace vek::wire

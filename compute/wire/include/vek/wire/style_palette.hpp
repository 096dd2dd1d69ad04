#pragma once
// The per-sheet palette of resolved cell formats that cells on the wire
// point into by a 16-bit index, and its compact binary encoding.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "vek/document/cell_format.hpp"

namespace vek::wire {

// Append-only: an index once given stays valid. Two formats share an index
// only when every property is equal (tints, auto indent and quote prefix
// included, though the encoding leaves them out).
class StylePalette {
 public:
  static constexpr std::size_t kMaxEntries = 65535;

  StylePalette();
  ~StylePalette();
  StylePalette(StylePalette&&) noexcept;
  StylePalette& operator=(StylePalette&&) noexcept;

  // The format's index, appending it when it is new; none when the palette
  // is full and the format is not in it.
  std::optional<std::uint16_t> intern(const document::CellFormat& format);

  std::span<const document::CellFormat> entries() const noexcept { return entries_; }
  std::size_t size() const noexcept { return entries_.size(); }

 private:
  struct ByHash;
  std::vector<document::CellFormat> entries_;
  std::unique_ptr<ByHash> by_hash_;
};

// The palette section: u16 first index, u16 entry count, u32 string table
// length, the entries (a u32 presence mask, then the present properties),
// then the string table, each distinct text stored once. Texts longer than
// 65535 bytes are cut at a character boundary; a gradient keeps at most
// 65535 stops. At most 65535 entries.
std::vector<std::uint8_t> encode_style_palette(std::span<const document::CellFormat> entries,
                                               std::uint16_t first_index);

}  // namespace vek::wire

#pragma once
// The values of a range view, stored compactly in one byte buffer: entry i of
// a view w columns wide is the value at local row i / w, local column i % w.
//
//   F64Le      entry i: the 8 bytes at 8 * i, a little-endian double (NaN
//              reads empty, an infinity #NUM!, -0 as 0)
//   I64Le      entry i: the 8 bytes at 8 * i, a little-endian signed integer
//   MixedCbor  entries one after the other, each a tag byte and its data:
//              0 empty; 1 a double (-0 as 0, NaN or infinite #NUM!); 2 a u32
//              byte count and that many bytes, text when they are UTF-8 and
//              empty otherwise; 3 a byte, a boolean; 4 a byte k <= 10, the
//              error of the k-th kind. Any other tag, an error byte above 10
//              or an entry running past the end stops the stream: that entry
//              and every later one read empty.
//
// Payloads come from peers through the shared document: no decoder reads
// outside the buffer it is given, whatever the bytes say.
#include <cstddef>
#include <cstdint>
#include <span>

#include "vek/document/range_metadata.hpp"
#include "vek/types/cell_value.hpp"

namespace vek::engine {

using document::RangeEncoding;
using document::RangeKind;

// Walks a MixedCbor stream entry by entry.
class MixedCborReader {
 public:
  explicit MixedCborReader(std::span<const std::uint8_t> payload) noexcept : payload_(payload) {}
  // Decodes the next entry into `out`; false when the stream has stopped (at
  // its end or at a malformed entry), and from then on.
  bool next(types::CellValue& out);
  // Skips the next entry without building its value; false as for next().
  bool skip();
  // Entries decoded or skipped so far.
  std::uint64_t count() const noexcept { return count_; }

 private:
  // Reads the tag and checks the entry's length; leaves `pos_` at the data.
  bool entry_at(std::uint8_t& tag, std::size_t& data_len);

  std::span<const std::uint8_t> payload_;
  std::size_t pos_ = 0;
  std::uint64_t count_ = 0;
  bool stopped_ = false;
};

// Entry `index` of a payload in the given encoding; empty past its end, for
// the encoding None, and from a malformed MixedCbor entry on.
types::CellValue range_payload_value_at(RangeEncoding encoding, std::span<const std::uint8_t> payload,
                                        std::uint64_t index);

}  // namespace vek::engine

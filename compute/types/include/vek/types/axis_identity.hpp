#pragma once
// Row and column identity of a sheet: for each axis the ordered ids of its
// positions, held either as an explicit list or compactly as runs of ids that
// are computed on demand (a sheet may have a million rows).
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "vek/types/ids.hpp"

namespace vek::types {

// Broken size invariants of an axis store (the operation panics with these).
inline constexpr std::string_view kRunIdOverflowMessage = "compact axis run id exceeds encodable range";
inline constexpr std::string_view kAxisLengthOverflowMessage = "axis identity length overflow";
inline constexpr std::string_view kSegmentPositionOverflowMessage =
    "axis identity segment position overflow";
inline constexpr std::string_view kOffsetOverflowMessage = "axis identity offset overflow";
inline constexpr std::string_view kRunEndOffsetOverflowMessage = "axis identity run end offset overflow";
inline constexpr std::string_view kStoreLengthOverflowMessage = "axis identity store length overflow";
// A compact store read from elsewhere whose segments are unsorted or overlap.
inline constexpr std::string_view kSegmentOrderMessage = "axis identity segments overlap or are out of order";

// Top 16 bits of compact row and column ids.
inline constexpr std::uint16_t kCompactRowTag = 0xA710;
inline constexpr std::uint16_t kCompactColTag = 0xA718;
// Run ids are encoded in 48 bits.
inline constexpr std::uint64_t kMaxRunIdExclusive = std::uint64_t{1} << 48;

struct AxisIdentityRun {
  std::uint64_t run_id = 0;
  std::uint64_t seed = 0;
  std::uint32_t start_offset = 0;
  std::uint32_t len = 0;
  friend bool operator==(const AxisIdentityRun&, const AxisIdentityRun&) = default;
};

struct AxisIdentitySegment {
  std::uint32_t position_start = 0;
  AxisIdentityRun run;
  friend bool operator==(const AxisIdentitySegment&, const AxisIdentitySegment&) = default;
};

// `segments` sorted by position_start and not overlapping; `reverse_index` the
// same segments sorted by (run_id, start_offset). Whoever changes `segments`
// calls rebuild_reverse_index() before the next lookup by id.
struct CompactAxisIdentityStore {
  std::vector<AxisIdentitySegment> segments;
  std::vector<AxisIdentitySegment> reverse_index;

  void rebuild_reverse_index();
  // position_start + len of the last segment, 0 without segments.
  std::uint32_t len() const;
  friend bool operator==(const CompactAxisIdentityStore&, const CompactAxisIdentityStore&) = default;
};

// The 128-bit compact id of `offset` within run `run_id`. Panics for a run id
// that does not fit in 48 bits.
U128 compact_axis_id(bool is_columns, SheetId sheet, std::uint64_t run_id, std::uint64_t seed,
                      std::uint32_t offset);
// The 32-bit digest a compact id carries for (sheet, seed).
std::uint32_t axis_digest(SheetId sheet, std::uint64_t seed);
bool axis_digest_matches(std::uint32_t digest, SheetId sheet, std::uint64_t seed);

// Cuts the segment strictly containing `position` in two at `position`;
// nothing changes at a boundary, in a gap or beyond the end. The reverse index
// is left for the caller to rebuild.
void split_segment_at(std::vector<AxisIdentitySegment>& segments, std::uint32_t position);
std::optional<AxisIdentitySegment> segment_at(std::span<const AxisIdentitySegment> segments,
                                              std::uint32_t position);

// The text of the first size limit a compact store read from elsewhere breaks,
// or none: segments must be sorted and disjoint, run ids below 2^48 and every
// end position and end offset within 32 bits.
std::optional<std::string_view> check_compact_store(const CompactAxisIdentityStore& store);

// One axis of one sheet. The explicit form keeps the ids in a list (with a
// hash index for id lookups once the list is long); the compact form keeps
// runs. An insertion turns a compact axis into an explicit one for good.
class AxisIdentityStore {
 public:
  AxisIdentityStore() = default;  // explicit and empty

  static AxisIdentityStore from_ids(std::vector<U128> ids);
  // Rebuilds the reverse index of `store`.
  static AxisIdentityStore from_compact(CompactAxisIdentityStore store);

  bool is_compact() const { return compact_.has_value(); }
  const CompactAxisIdentityStore* compact() const { return compact_ ? &*compact_ : nullptr; }
  // For structure changes that edit the runs in place; rebuild the reverse
  // index afterwards.
  CompactAxisIdentityStore* compact() { return compact_ ? &*compact_ : nullptr; }
  // The explicit list; empty for a compact store.
  std::span<const U128> explicit_ids() const { return ids_; }

  std::uint32_t len() const;

  std::optional<RowId> row_id_at(SheetId sheet, std::uint32_t position) const;
  std::optional<ColId> col_id_at(SheetId sheet, std::uint32_t position) const;
  std::optional<std::uint32_t> row_position(SheetId sheet, RowId id) const;
  std::optional<std::uint32_t> col_position(SheetId sheet, ColId id) const;

  // Axis-generic forms of the above (raw 128-bit ids).
  std::optional<U128> id_at(bool is_columns, SheetId sheet, std::uint32_t position) const;
  std::optional<std::uint32_t> position_of(bool is_columns, SheetId sheet, U128 id) const;
  std::vector<U128> ids_in_range(bool is_columns, SheetId sheet, std::uint32_t start,
                                  std::uint32_t end) const;
  void insert_ids(bool is_columns, SheetId sheet, std::uint32_t position, std::span<const U128> ids);

 private:
  friend std::vector<RowId> row_ids_in_range(const AxisIdentityStore&, SheetId, std::uint32_t, std::uint32_t);
  friend std::vector<ColId> col_ids_in_range(const AxisIdentityStore&, SheetId, std::uint32_t, std::uint32_t);
  template <class Id>
  std::vector<Id> range_as(bool is_columns, SheetId sheet, std::uint32_t start, std::uint32_t end) const;
  std::optional<std::uint32_t> explicit_position(U128 id) const;
  void rebuild_index();
  void index_insert(std::uint32_t position);

  std::vector<U128> ids_;
  std::optional<CompactAxisIdentityStore> compact_;
  // Open-addressing table of positions into ids_ (kNoSlot marks a free slot),
  // keyed by the id at that position; empty while the list is short.
  std::vector<std::uint32_t> index_;
};

std::vector<RowId> row_ids_in_range(const AxisIdentityStore& store, SheetId sheet, std::uint32_t start,
                                    std::uint32_t end);
std::vector<ColId> col_ids_in_range(const AxisIdentityStore& store, SheetId sheet, std::uint32_t start,
                                    std::uint32_t end);
void insert_row_ids(AxisIdentityStore& store, SheetId sheet, std::uint32_t position,
                    std::span<const RowId> ids);
void insert_col_ids(AxisIdentityStore& store, SheetId sheet, std::uint32_t position,
                    std::span<const ColId> ids);

}  // namespace vek::types

#include "vek/types/axis_identity.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <string>

#include "u128_words.hpp"
#include "vek/types/hash_mix.hpp"
#include "vek/types/panic.hpp"
#include "vek/types/siphash.hpp"

namespace vek::types {

namespace {

constexpr std::uint64_t kU32Max = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint32_t kNoSlot = std::numeric_limits<std::uint32_t>::max();
// Below this length an id lookup scans the list instead of keeping an index.
constexpr std::size_t kIndexThreshold = 64;

std::uint16_t tag_of(bool is_columns) { return is_columns ? kCompactColTag : kCompactRowTag; }

U128 assemble(std::uint16_t tag, std::uint32_t digest, std::uint64_t run_id, std::uint32_t offset) {
  const std::uint64_t hi =
      (std::uint64_t{tag} << 48) | (std::uint64_t{digest} << 16) | (run_id >> 32);
  const std::uint64_t lo = ((run_id & 0xFFFFFFFFu) << 32) | offset;
  return make_u128(hi, lo);
}

// Offset of `position` inside `seg`, which covers it.
std::uint32_t offset_in(const AxisIdentitySegment& seg, std::uint32_t position) {
  const std::uint64_t offset = std::uint64_t{position} - seg.position_start + seg.run.start_offset;
  if (offset > kU32Max) panic(kOffsetOverflowMessage);
  return static_cast<std::uint32_t>(offset);
}

std::uint64_t segment_end(const AxisIdentitySegment& seg) {
  const std::uint64_t end = std::uint64_t{seg.position_start} + seg.run.len;
  if (end > kU32Max) panic(kSegmentPositionOverflowMessage);
  return end;
}

// The last segment starting at or before `position`, if it covers it.
const AxisIdentitySegment* covering(std::span<const AxisIdentitySegment> segments,
                                    std::uint32_t position) {
  auto it = std::upper_bound(segments.begin(), segments.end(), position,
                             [](std::uint32_t p, const AxisIdentitySegment& s) { return p < s.position_start; });
  if (it == segments.begin()) return nullptr;
  const AxisIdentitySegment& seg = *std::prev(it);
  if (position >= segment_end(seg)) return nullptr;
  return &seg;
}

std::uint64_t mix(U128 id) {
  return mix64(u128_hi(id) * 0x9E3779B97F4A7C15ull ^ u128_lo(id));
}

template <class Id>
std::vector<U128> untyped(std::span<const Id> ids) {
  std::vector<U128> out;
  out.reserve(ids.size());
  for (const Id& id : ids) out.push_back(id.value());
  return out;
}

}  // namespace

void CompactAxisIdentityStore::rebuild_reverse_index() {
  reverse_index = segments;
  std::stable_sort(reverse_index.begin(), reverse_index.end(),
                   [](const AxisIdentitySegment& a, const AxisIdentitySegment& b) {
                     if (a.run.run_id != b.run.run_id) return a.run.run_id < b.run.run_id;
                     return a.run.start_offset < b.run.start_offset;
                   });
}

std::uint32_t CompactAxisIdentityStore::len() const {
  if (segments.empty()) return 0;
  return static_cast<std::uint32_t>(segment_end(segments.back()));
}

std::uint32_t axis_digest(SheetId sheet, std::uint64_t seed) {
  std::array<std::uint8_t, 24> message{};
  const U128 s = sheet.value();
  for (int i = 0; i < 16; ++i) message[i] = static_cast<std::uint8_t>(s >> (8 * i));
  for (int i = 0; i < 8; ++i) message[16 + i] = static_cast<std::uint8_t>(seed >> (8 * i));
  return static_cast<std::uint32_t>(siphash24_128(message).first);
}

bool axis_digest_matches(std::uint32_t digest, SheetId sheet, std::uint64_t seed) {
  return axis_digest(sheet, seed) == digest;
}

U128 compact_axis_id(bool is_columns, SheetId sheet, std::uint64_t run_id, std::uint64_t seed,
                      std::uint32_t offset) {
  if (run_id >= kMaxRunIdExclusive) panic(kRunIdOverflowMessage);
  return assemble(tag_of(is_columns), axis_digest(sheet, seed), run_id, offset);
}

void split_segment_at(std::vector<AxisIdentitySegment>& segments, std::uint32_t position) {
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const AxisIdentitySegment seg = segments[i];
    const std::uint64_t end = segment_end(seg);
    if (!(seg.position_start < position && position < end)) continue;
    const std::uint32_t head = position - seg.position_start;
    AxisIdentitySegment tail = seg;
    tail.position_start = position;
    tail.run.start_offset = offset_in(seg, position);
    tail.run.len = seg.run.len - head;
    segments[i].run.len = head;
    segments.insert(segments.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
    return;
  }
}

std::optional<AxisIdentitySegment> segment_at(std::span<const AxisIdentitySegment> segments,
                                              std::uint32_t position) {
  if (const AxisIdentitySegment* seg = covering(segments, position)) return *seg;
  return std::nullopt;
}

std::optional<std::string_view> check_compact_store(const CompactAxisIdentityStore& store) {
  std::uint64_t previous_end = 0;
  for (const AxisIdentitySegment& seg : store.segments) {
    if (seg.run.run_id >= kMaxRunIdExclusive) return kRunIdOverflowMessage;
    const std::uint64_t end = std::uint64_t{seg.position_start} + seg.run.len;
    if (end > kU32Max) return kSegmentPositionOverflowMessage;
    if (std::uint64_t{seg.run.start_offset} + seg.run.len > kU32Max) return kRunEndOffsetOverflowMessage;
    if (seg.position_start < previous_end) return kSegmentOrderMessage;
    previous_end = end;
  }
  return std::nullopt;
}

// ---- AxisIdentityStore ----

AxisIdentityStore AxisIdentityStore::from_ids(std::vector<U128> ids) {
  if (ids.size() > kU32Max) panic(kAxisLengthOverflowMessage);
  AxisIdentityStore store;
  store.ids_ = std::move(ids);
  store.rebuild_index();
  return store;
}

AxisIdentityStore AxisIdentityStore::from_compact(CompactAxisIdentityStore compact) {
  AxisIdentityStore store;
  compact.rebuild_reverse_index();
  store.compact_ = std::move(compact);
  return store;
}

std::uint32_t AxisIdentityStore::len() const {
  if (compact_) return compact_->len();
  return static_cast<std::uint32_t>(ids_.size());
}

std::optional<U128> AxisIdentityStore::id_at(bool is_columns, SheetId sheet, std::uint32_t position) const {
  if (!compact_) {
    if (position >= ids_.size()) return std::nullopt;
    return ids_[position];
  }
  const AxisIdentitySegment* seg = covering(compact_->segments, position);
  if (seg == nullptr) return std::nullopt;
  return compact_axis_id(is_columns, sheet, seg->run.run_id, seg->run.seed, offset_in(*seg, position));
}

std::optional<std::uint32_t> AxisIdentityStore::position_of(bool is_columns, SheetId sheet, U128 id) const {
  if (!compact_) return explicit_position(id);
  const std::uint64_t hi = u128_hi(id);
  if ((hi >> 51) != (tag_of(is_columns) >> 3)) return std::nullopt;
  const std::uint64_t lo = u128_lo(id);
  const std::uint64_t run_id = ((hi & 0xFFFF) << 32) | (lo >> 32);
  const auto offset = static_cast<std::uint32_t>(lo);
  const auto& index = compact_->reverse_index;
  auto it = std::upper_bound(index.begin(), index.end(), std::pair{run_id, offset},
                             [](const std::pair<std::uint64_t, std::uint32_t>& key, const AxisIdentitySegment& s) {
                               if (key.first != s.run.run_id) return key.first < s.run.run_id;
                               return key.second < s.run.start_offset;
                             });
  if (it == index.begin()) return std::nullopt;
  const AxisIdentitySegment& seg = *std::prev(it);
  if (seg.run.run_id != run_id) return std::nullopt;
  const std::uint64_t run_end = std::uint64_t{seg.run.start_offset} + seg.run.len;
  if (run_end > kU32Max) panic(kRunEndOffsetOverflowMessage);
  if (offset < seg.run.start_offset || offset >= run_end) return std::nullopt;
  const auto digest = static_cast<std::uint32_t>(hi >> 16);
  if (!axis_digest_matches(digest, sheet, seg.run.seed)) return std::nullopt;
  return seg.position_start + (offset - seg.run.start_offset);
}

template <class Id>
std::vector<Id> AxisIdentityStore::range_as(bool is_columns, SheetId sheet, std::uint32_t start,
                                            std::uint32_t end) const {
  std::vector<Id> out;
  if (start >= end) {
    out.reserve(4);
    return out;
  }
  if (!compact_) {
    if (start < ids_.size()) {
      const std::size_t stop = std::min<std::size_t>(end, ids_.size());
      out.reserve(stop - start);
      for (std::size_t p = start; p < stop; ++p) out.emplace_back(ids_[p]);
    }
    return out;
  }
  const auto& segments = compact_->segments;
  const AxisIdentitySegment* first = covering(segments, start);
  if (first == nullptr) {
    out.reserve(4);
    return out;
  }
  out.reserve(std::max<std::size_t>(4, std::min(end, compact_->len()) - start));
  // Walk the covering segments, hashing each segment's digest once.
  const std::uint16_t tag = tag_of(is_columns);
  std::uint64_t p = start;
  for (auto i = static_cast<std::size_t>(first - segments.data()); i < segments.size() && p < end; ++i) {
    const AxisIdentitySegment& s = segments[i];
    if (s.position_start > p) break;  // a gap ends the range
    if (s.run.run_id >= kMaxRunIdExclusive) panic(kRunIdOverflowMessage);
    const std::uint32_t digest = axis_digest(sheet, s.run.seed);
    const std::uint64_t stop = std::min<std::uint64_t>(segment_end(s), end);
    if (stop > p && std::uint64_t{s.run.start_offset} + (stop - 1 - s.position_start) > kU32Max) {
      panic(kOffsetOverflowMessage);
    }
    std::uint32_t offset = s.run.start_offset + static_cast<std::uint32_t>(p - s.position_start);
    for (; p < stop; ++p, ++offset) out.emplace_back(assemble(tag, digest, s.run.run_id, offset));
  }
  return out;
}

std::vector<U128> AxisIdentityStore::ids_in_range(bool is_columns, SheetId sheet, std::uint32_t start,
                                                  std::uint32_t end) const {
  return range_as<U128>(is_columns, sheet, start, end);
}

void AxisIdentityStore::insert_ids(bool is_columns, SheetId sheet, std::uint32_t position,
                                   std::span<const U128> ids) {
  if (compact_) {
    // Checked and expanded before anything changes, so a panic leaves the store whole.
    const std::uint32_t n = compact_->len();
    if (std::uint64_t{n} + ids.size() > kU32Max) panic(kAxisLengthOverflowMessage);
    std::vector<U128> expanded = ids_in_range(is_columns, sheet, 0, n);
    const std::size_t q = std::min<std::size_t>(position, expanded.size());
    expanded.insert(expanded.begin() + static_cast<std::ptrdiff_t>(q), ids.begin(), ids.end());
    *this = from_ids(std::move(expanded));
    return;
  }
  if (ids.empty()) return;
  if (ids_.size() + ids.size() > kU32Max) panic(kAxisLengthOverflowMessage);
  const std::size_t q = std::min<std::size_t>(position, ids_.size());
  const bool appending = q == ids_.size();
  ids_.insert(ids_.begin() + static_cast<std::ptrdiff_t>(q), ids.begin(), ids.end());
  if (index_.empty() || ids_.size() * 4 > index_.size() * 3) {
    rebuild_index();
    return;
  }
  const auto shift = static_cast<std::uint32_t>(ids.size());
  if (!appending) {
    // Branch-free so that it vectorises: free slots (kNoSlot) stay free.
    const auto from = static_cast<std::uint32_t>(q);
    for (std::uint32_t& slot : index_) {
      slot += shift & (0u - static_cast<std::uint32_t>((slot >= from) & (slot != kNoSlot)));
    }
  }
  for (std::size_t i = 0; i < ids.size(); ++i) index_insert(static_cast<std::uint32_t>(q + i));
}

void AxisIdentityStore::rebuild_index() {
  index_.clear();
  if (ids_.size() < kIndexThreshold) {
    index_.shrink_to_fit();
    return;
  }
  // Load factor at most a half; inserts rebuild it once it passes three quarters.
  index_.assign(std::bit_ceil(ids_.size() * 2), kNoSlot);
  for (std::size_t p = 0; p < ids_.size(); ++p) index_insert(static_cast<std::uint32_t>(p));
}

// Records `position`; an equal id keeps the smaller of the two positions, so a
// lookup finds the first occurrence as a scan from the front would.
void AxisIdentityStore::index_insert(std::uint32_t position) {
  const std::size_t mask = index_.size() - 1;
  const U128 id = ids_[position];
  for (std::size_t slot = mix(id) & mask;; slot = (slot + 1) & mask) {
    std::uint32_t& entry = index_[slot];
    if (entry == kNoSlot) {
      entry = position;
      return;
    }
    if (ids_[entry] == id) {
      entry = std::min(entry, position);
      return;
    }
  }
}

std::optional<std::uint32_t> AxisIdentityStore::explicit_position(U128 id) const {
  if (index_.empty()) {
    auto it = std::find(ids_.begin(), ids_.end(), id);
    if (it == ids_.end()) return std::nullopt;
    return static_cast<std::uint32_t>(it - ids_.begin());
  }
  const std::size_t mask = index_.size() - 1;
  for (std::size_t slot = mix(id) & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t entry = index_[slot];
    if (entry == kNoSlot) return std::nullopt;
    if (ids_[entry] == id) return entry;
  }
}

std::optional<RowId> AxisIdentityStore::row_id_at(SheetId sheet, std::uint32_t position) const {
  if (auto id = id_at(false, sheet, position)) return RowId{*id};
  return std::nullopt;
}

std::optional<ColId> AxisIdentityStore::col_id_at(SheetId sheet, std::uint32_t position) const {
  if (auto id = id_at(true, sheet, position)) return ColId{*id};
  return std::nullopt;
}

std::optional<std::uint32_t> AxisIdentityStore::row_position(SheetId sheet, RowId id) const {
  return position_of(false, sheet, id.value());
}

std::optional<std::uint32_t> AxisIdentityStore::col_position(SheetId sheet, ColId id) const {
  return position_of(true, sheet, id.value());
}

std::vector<RowId> row_ids_in_range(const AxisIdentityStore& store, SheetId sheet, std::uint32_t start,
                                    std::uint32_t end) {
  return store.range_as<RowId>(false, sheet, start, end);
}

std::vector<ColId> col_ids_in_range(const AxisIdentityStore& store, SheetId sheet, std::uint32_t start,
                                    std::uint32_t end) {
  return store.range_as<ColId>(true, sheet, start, end);
}

void insert_row_ids(AxisIdentityStore& store, SheetId sheet, std::uint32_t position,
                    std::span<const RowId> ids) {
  store.insert_ids(false, sheet, position, untyped(ids));
}

void insert_col_ids(AxisIdentityStore& store, SheetId sheet, std::uint32_t position,
                    std::span<const ColId> ids) {
  store.insert_ids(true, sheet, position, untyped(ids));
}

}  // namespace vek::types

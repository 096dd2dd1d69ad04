#pragma once
// The range store of a recalculation: each distinct rectangle that its
// formulas read becomes one shared array, built once from the mirror and
// handed to every reader. Before each batch of evaluations the passes prepare
// the rectangles the batch reads (read without a lock during the batch);
// reads that miss them fill a sharded map lazily and concurrently. Beside
// them the store holds the per-column lookup indexes. After a batch the
// entries whose rectangles hold a written cell go, as do the lookup indexes
// of the written columns; the store is dropped with the recalculation, so
// nothing outlives it.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "vek/graph/dependency_graph.hpp"
#include "vek/graph/mirror_lookup.hpp"
#include "vek/types/cell_value.hpp"
#include "vek/types/ids.hpp"

namespace vek::engine {

class LookupIndexCache;

// A cell whose computed value a batch wrote.
struct WrittenCell {
  types::SheetId sheet;
  std::uint32_t col = 0;
  std::uint32_t row = 0;
};

// The values of a rectangle (normalised and clamped by the reader before the
// key is made) as an array value, read from the mirror's column store (the
// empty value where it holds nothing); the empty array for a sheet
// the mirror does not have or a reversed rectangle.
types::CellValue build_range_values(const graph::MirrorLookup& mirror, const graph::RangeKey& key);

// Rectangles of a sheet the mirror does not have are read only within the
// first kUnknownSheetReadLimit + 1 rows and columns.
inline constexpr std::uint32_t kUnknownSheetReadLimit = 1000;

// A normalised rectangle cut to the used part of its sheet, as readers key
// it: none when nothing of it remains (it reads as the empty array).
std::optional<graph::RangeKey> cut_to_used_part(const graph::MirrorLookup& mirror, graph::RangeKey key);

class RangeStore {
 public:
  RangeStore();
  ~RangeStore();
  RangeStore(const RangeStore&) = delete;
  RangeStore& operator=(const RangeStore&) = delete;

  // The prepared array of the key, else the lazily built one (built now,
  // without a lock held, when absent; a race for one key builds it twice and
  // the later insert wins). Safe from many threads during a batch.
  types::CellValue get_or_build(const graph::MirrorLookup& mirror, const graph::RangeKey& key);
  // Builds every key the prepared map lacks, each cut to the used part of
  // its sheet as a reader keys it. Between batches only.
  void prepare_ranges(std::span<const graph::RangeKey> keys, const graph::MirrorLookup& mirror);
  // Drops the entries of both maps whose rectangle holds a written cell, and
  // the lookup indexes of the written columns. Between batches only.
  void invalidate_positions(std::span<const WrittenCell> written);
  // Drops every entry. Between batches only.
  void clear();
  // Whether the store holds nothing a write could make stale.
  bool empty() const noexcept;

  LookupIndexCache& lookup_indexes() noexcept;

  // Entry counts, for tests and diagnostics.
  std::size_t prefilled_count() const;
  std::size_t lazy_count() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

inline types::CellValue range_store_get_or_build(RangeStore& store, const graph::MirrorLookup& mirror,
                                                 const graph::RangeKey& key) {
  return store.get_or_build(mirror, key);
}
inline void prefill_range_store(RangeStore& store, std::span<const graph::RangeKey> keys,
                                const graph::MirrorLookup& mirror) {
  store.prepare_ranges(keys, mirror);
}

}  // namespace vek::engine

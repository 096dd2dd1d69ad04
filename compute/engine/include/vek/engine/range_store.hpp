#pragma once
// The range store of a recalculation pass: each distinct rectangle that the
// pass's formulas read becomes one shared array, built once from the mirror
// and handed to every reader. The recalculation fills one map before each
// evaluation wave (read without a lock during the wave); reads that miss it
// fill a sharded map lazily and concurrently. Beside them the store holds the
// pass's per-column lookup indexes. After a wave the entries whose rectangles
// hold a written cell go, as do the lookup indexes of the written columns; the
// store is dropped with the pass, so nothing outlives it.
#include <cstdint>
#include <memory>
#include <span>

#include "vek/graph/dependency_graph.hpp"
#include "vek/graph/mirror_lookup.hpp"
#include "vek/types/cell_value.hpp"
#include "vek/types/ids.hpp"

namespace vek::engine {

class LookupIndexCache;

// A cell whose computed value a wave wrote.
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

class RangeStore {
 public:
  RangeStore();
  ~RangeStore();
  RangeStore(const RangeStore&) = delete;
  RangeStore& operator=(const RangeStore&) = delete;

  // The prefilled array of the key, else the lazily built one (built now,
  // without a lock held, when absent; a race for one key builds it twice and
  // the later insert wins). Safe from many threads during a wave.
  types::CellValue get_or_build(const graph::MirrorLookup& mirror, const graph::RangeKey& key);
  // Builds every key the prefilled map lacks. Between waves only.
  void prefill(std::span<const graph::RangeKey> keys, const graph::MirrorLookup& mirror);
  // Drops the entries of both maps whose rectangle holds a written cell, and
  // the lookup indexes of the written columns. Between waves only.
  void invalidate(std::span<const WrittenCell> written);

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
  store.prefill(keys, mirror);
}

}  // namespace vek::engine

// A sheet's grid index holding 200,000 cells (1,000 rows by 200 columns):
// lookups position -> cell id and cell id -> position at random places, hits
// and misses, as reads of the document's cells make them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "vek/types/grid_index.hpp"

namespace {

using vek::types::CellId;
using vek::types::CellIdAllocator;
using vek::types::GridIndex;
using vek::types::GridPosition;
using vek::types::SheetId;

constexpr std::uint32_t kRows = 1000;
constexpr std::uint32_t kCols = 200;

struct Filled {
  GridIndex index;
  std::vector<GridPosition> positions;  // random, every 8th outside the cells
  std::vector<CellId> ids;              // random, every 8th unknown
};

const Filled& filled() {
  static const Filled& f = *[] {
    auto* out = new Filled{GridIndex::create(SheetId{1}, kRows, kCols, std::make_shared<CellIdAllocator>(9)), {}, {}};
    std::vector<CellId> all;
    for (std::uint32_t r = 0; r < kRows; ++r)
      for (std::uint32_t c = 0; c < kCols; ++c) all.push_back(*out->index.get_or_allocate(r, c));
    std::mt19937 rng(7);
    for (int i = 0; i < 4096; ++i) {
      const bool miss = i % 8 == 0;
      const auto row = static_cast<std::uint32_t>(rng() % kRows + (miss ? kRows : 0));
      out->positions.push_back(GridPosition{row, static_cast<std::uint32_t>(rng() % kCols)});
      out->ids.push_back(miss ? CellId{0xdead, rng()} : all[rng() % all.size()]);
    }
    return out;
  }();
  return f;
}

void BM_GridIndexCellAt(benchmark::State& state) {
  const Filled& f = filled();
  std::size_t i = 0;
  for (auto _ : state) {
    const GridPosition p = f.positions[i++ & 4095];
    benchmark::DoNotOptimize(f.index.cell_at(p.row, p.col));
  }
}

void BM_GridIndexPositionOf(benchmark::State& state) {
  const Filled& f = filled();
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(f.index.position_of(f.ids[i++ & 4095]));
}

}  // namespace

BENCHMARK(BM_GridIndexCellAt);
BENCHMARK(BM_GridIndexPositionOf);

// Row axes of 1,048,576 positions: a compact axis of 64 runs (as after
// deletions from an imported sheet) and an explicit axis of allocated ids.
// Lookups position -> id and id -> position at random positions, the
// expansion of the whole axis, and one row insertion into the explicit axis.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "vek/types/axis_identity.hpp"

namespace {

using vek::types::AxisIdentityRun;
using vek::types::AxisIdentitySegment;
using vek::types::AxisIdentityStore;
using vek::types::CompactAxisIdentityStore;
using vek::types::RowId;
using vek::types::SheetId;
using vek::types::U128;

constexpr std::uint32_t kRows = 1'048'576;
constexpr std::uint32_t kRuns = 64;
const SheetId kSheet{0x1234, 0x5678};

AxisIdentityStore compact_axis() {
  CompactAxisIdentityStore store;
  const std::uint32_t per = kRows / kRuns;
  for (std::uint32_t i = 0; i < kRuns; ++i) {
    // Runs out of order and with offset windows, as splits leave them.
    store.segments.push_back({i * per, AxisIdentityRun{(i * 37u) % kRuns + 1, 1000 + i, i * 7u, per}});
  }
  return AxisIdentityStore::from_compact(std::move(store));
}

AxisIdentityStore explicit_axis() {
  std::vector<U128> ids(kRows);
  for (std::uint32_t i = 0; i < kRows; ++i) ids[i] = (static_cast<U128>(7) << 64) | (i + 1);
  return AxisIdentityStore::from_ids(std::move(ids));
}

std::vector<std::uint32_t> random_positions() {
  std::mt19937 rng(7);
  std::vector<std::uint32_t> out(4096);
  for (auto& p : out) p = rng() % kRows;
  return out;
}

void BM_IdAtPosition(benchmark::State& state, bool compact) {
  const AxisIdentityStore store = compact ? compact_axis() : explicit_axis();
  const auto positions = random_positions();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(store.row_id_at(kSheet, positions[i++ & 4095]));
  }
}

void BM_PositionOfId(benchmark::State& state, bool compact) {
  const AxisIdentityStore store = compact ? compact_axis() : explicit_axis();
  std::vector<RowId> ids;
  for (std::uint32_t p : random_positions()) ids.push_back(*store.row_id_at(kSheet, p));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(store.row_position(kSheet, ids[i++ & 4095]));
  }
}

void BM_WholeAxisIds(benchmark::State& state, bool compact) {
  const AxisIdentityStore store = compact ? compact_axis() : explicit_axis();
  for (auto _ : state) benchmark::DoNotOptimize(row_ids_in_range(store, kSheet, 0, kRows));
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_InsertRowInExplicitAxis(benchmark::State& state) {
  AxisIdentityStore store = explicit_axis();
  std::uint64_t next = 1u << 30;
  for (auto _ : state) {
    const RowId id(7, next++);
    insert_row_ids(store, kSheet, kRows / 2, std::span(&id, 1));
  }
}

BENCHMARK_CAPTURE(BM_IdAtPosition, compact, true);
BENCHMARK_CAPTURE(BM_IdAtPosition, explicit, false);
BENCHMARK_CAPTURE(BM_PositionOfId, compact, true);
BENCHMARK_CAPTURE(BM_PositionOfId, explicit, false);
BENCHMARK_CAPTURE(BM_WholeAxisIds, compact, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WholeAxisIds, explicit, false)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertRowInExplicitAxis)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace

// The computed-value mirror at a million cells: loading ten sheet snapshots
// of 100,000 cells each (numbers, texts and formulas; one by one, and the ten
// built in parallel), the memory the mirror then holds per cell, point reads by position and by id, and whole-column
// slices.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "vek/engine/mirror.hpp"

namespace {

using vek::engine::Mirror;
using vek::types::CellId;
using vek::types::CellValue;
using vek::types::SheetId;

constexpr std::uint32_t kSheets = 10;
constexpr std::uint32_t kRows = 10'000;
constexpr std::uint32_t kCols = 10;
constexpr std::size_t kCells = std::size_t{kSheets} * kRows * kCols;

SheetId sheet_id(std::uint32_t s) { return SheetId{0x5ee7, s + 1}; }
CellId cell_id(std::uint32_t s, std::uint32_t r, std::uint32_t c) {
  return CellId{0xce11, (std::uint64_t{s} << 40) | (std::uint64_t{r} << 8) | c};
}

// Columns 0-5 numbers, 6-7 texts, 8-9 formulas (with their values).
std::vector<vek::document::SheetSnapshot> snapshots() {
  std::vector<vek::document::SheetSnapshot> out;
  for (std::uint32_t s = 0; s < kSheets; ++s) {
    vek::document::SheetSnapshot snap;
    snap.id = sheet_id(s).to_hex();
    snap.name = "Sheet" + std::to_string(s + 1);
    snap.rows = kRows;
    snap.cols = kCols;
    snap.cells.reserve(std::size_t{kRows} * kCols);
    for (std::uint32_t r = 0; r < kRows; ++r) {
      for (std::uint32_t c = 0; c < kCols; ++c) {
        vek::document::CellData cell;
        cell.cell_id = cell_id(s, r, c).to_hex();
        cell.row = r;
        cell.col = c;
        if (c < 6) {
          cell.value = CellValue::number(r * 0.5 + c);
        } else if (c < 8) {
          cell.value = CellValue::from_text("item " + std::to_string(r % 997));
        } else {
          cell.value = CellValue::number(r + c);
          cell.formula = "=A" + std::to_string(r + 1) + "+1";
          vek::types::IdentityFormula f;
          f.template_text = "{0}+1";
          f.refs.push_back(vek::types::IdentityCellRef{cell_id(s, r, 0)});
          cell.identity_formula = std::move(f);
        }
        snap.cells.push_back(std::move(cell));
      }
    }
    out.push_back(std::move(snap));
  }
  return out;
}

// Bytes allocated from the heap, mapped blocks included.
std::size_t heap_in_use() {
  const struct mallinfo2 mi = mallinfo2();
  return mi.uordblks + mi.hblkhd;
}

// A loaded mirror shared by the read benchmarks.
Mirror& loaded() {
  static Mirror* m = [] {
    auto* mirror = new Mirror();
    for (auto& snap : snapshots()) (void)mirror->load_sheet_snapshot(std::move(snap));
    return mirror;
  }();
  return *m;
}

void BM_MirrorLoadMillionCells(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    malloc_trim(0);
    const std::size_t before = heap_in_use();
    auto snaps = snapshots();
    auto mirror = std::make_unique<Mirror>();
    state.ResumeTiming();
    if (state.range(0) != 0) {
      benchmark::DoNotOptimize(mirror->load_sheet_snapshots(std::move(snaps)));
    } else {
      for (auto& snap : snaps) benchmark::DoNotOptimize(mirror->load_sheet_snapshot(std::move(snap)));
    }
    state.PauseTiming();
    snaps.clear();
    snaps.shrink_to_fit();
    bytes = heap_in_use() - before;
    mirror.reset();
    state.ResumeTiming();
  }
  state.counters["bytes_per_cell"] = static_cast<double>(bytes) / kCells;
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCells));
}
BENCHMARK(BM_MirrorLoadMillionCells)->Arg(0)->Arg(1)->ArgNames({"parallel"})->Unit(benchmark::kMillisecond)->Iterations(3);

struct Probe {
  std::uint32_t sheet, row, col;
};

std::vector<Probe> probes(bool random) {
  std::vector<Probe> out;
  out.reserve(1 << 20);
  std::mt19937 rng(7);
  for (std::size_t i = 0; i < (1 << 20); ++i) {
    if (random) {
      out.push_back({static_cast<std::uint32_t>(rng() % kSheets), static_cast<std::uint32_t>(rng() % kRows),
                     static_cast<std::uint32_t>(rng() % kCols)});
    } else {
      const std::size_t k = i % kCells;
      out.push_back({static_cast<std::uint32_t>(k / (std::size_t{kRows} * kCols)),
                     static_cast<std::uint32_t>((k / kCols) % kRows), static_cast<std::uint32_t>(k % kCols)});
    }
  }
  return out;
}

void BM_MirrorPointReadByPosition(benchmark::State& state) {
  const Mirror& m = loaded();
  const auto ps = probes(state.range(0) != 0);
  for (auto _ : state) {
    std::size_t found = 0;
    for (const Probe& p : ps) found += m.get_value_at(sheet_id(p.sheet), p.row, p.col) != nullptr;
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ps.size()));
}
BENCHMARK(BM_MirrorPointReadByPosition)->Arg(0)->Arg(1)->ArgNames({"random"})->Unit(benchmark::kMillisecond);

void BM_MirrorPointReadById(benchmark::State& state) {
  const Mirror& m = loaded();
  std::vector<CellId> ids;
  for (const Probe& p : probes(state.range(0) != 0)) ids.push_back(cell_id(p.sheet, p.row, p.col));
  for (auto _ : state) {
    std::size_t found = 0;
    for (const CellId& id : ids) found += m.get_value_by_cell_id(id) != nullptr;
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ids.size()));
}
BENCHMARK(BM_MirrorPointReadById)->Arg(0)->Arg(1)->ArgNames({"random"})->Unit(benchmark::kMillisecond);

// Every column of every sheet as a slice, its numbers summed.
void BM_MirrorColumnSlices(benchmark::State& state) {
  const Mirror& m = loaded();
  for (auto _ : state) {
    double total = 0;
    for (std::uint32_t s = 0; s < kSheets; ++s) {
      for (std::uint32_t c = 0; c < kCols; ++c) {
        auto column = m.column_values(sheet_id(s), c);
        if (!column) continue;
        for (const CellValue& v : *column)
          if (v.is_number()) total += v.as_number();
      }
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCells));
}
BENCHMARK(BM_MirrorColumnSlices)->Unit(benchmark::kMillisecond);

}  // namespace

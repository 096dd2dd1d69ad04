// Pixel layout of a sheet of 1,048,576 rows with a few thousand custom
// heights and hidden rows: where a row starts, and which row is under a
// pixel.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "vek/layout_index/layout_index.hpp"

namespace {

using vek::layout_index::LayoutIndex;

constexpr std::uint64_t kRows = 1048576;

LayoutIndex million_rows() {
  std::mt19937_64 rng(3);
  std::vector<std::pair<std::uint64_t, double>> sizes;
  std::vector<std::uint64_t> hidden;
  for (int i = 0; i < 5000; ++i) sizes.emplace_back(rng() % kRows, 15 + static_cast<double>(rng() % 60));
  for (int i = 0; i < 2000; ++i) hidden.push_back(rng() % kRows);
  std::sort(hidden.begin(), hidden.end());
  hidden.erase(std::unique(hidden.begin(), hidden.end()), hidden.end());
  return LayoutIndex::from_sizes(kRows, 20, sizes, hidden);
}

std::vector<std::uint64_t> random_rows() {
  std::mt19937_64 rng(5);
  std::vector<std::uint64_t> out(4096);
  for (auto& r : out) r = rng() % kRows;
  return out;
}

void BM_PositionOf(benchmark::State& state) {
  const LayoutIndex index = million_rows();
  const auto rows = random_rows();
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(index.position_of(rows[i++ & 4095]));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PositionOf);

void BM_RowAtPixel(benchmark::State& state) {
  const LayoutIndex index = million_rows();
  const double end = index.position_of(kRows);
  std::mt19937_64 rng(9);
  std::vector<double> pixels(4096);
  for (double& y : pixels) y = std::uniform_real_distribution<double>(0, end)(rng);
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(index.index_at_pixel(pixels[i++ & 4095]));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RowAtPixel);

// Scrolling: pixels within a few screens of one another.
void BM_RowAtPixelNearby(benchmark::State& state) {
  const LayoutIndex index = million_rows();
  const double start = index.position_of(500000);
  std::mt19937_64 rng(13);
  std::vector<double> pixels(4096);
  for (double& y : pixels) y = start + std::uniform_real_distribution<double>(0, 4000)(rng);
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(index.index_at_pixel(pixels[i++ & 4095]));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RowAtPixelNearby);

void BM_SetSizeAndHide(benchmark::State& state) {
  LayoutIndex index = million_rows();
  const auto rows = random_rows();
  std::size_t i = 0;
  for (auto _ : state) {
    const std::uint64_t r = rows[i++ & 4095];
    index.set_size(r, 30);
    index.hide(r);
    index.unhide(r);
    index.set_size(r, 20);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetSizeAndHide);

}  // namespace

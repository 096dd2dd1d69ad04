// Point and rectangle queries over 1,000,000 stored rectangles shaped like
// the ranges formulas read, on a sheet of 1,000,000 rows and 64 columns.
// "Mixed": 80% of the rectangles are up to 16 rows tall, 19% up to 1,024 and
// 1% up to 65,536. "Short": all up to 16 rows tall. Columns: up to 8 wide.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "vek/types/interval_tree.hpp"

namespace {

struct Rect {
  std::uint32_t start_row, end_row, start_col, end_col;
  std::uint64_t payload[2];  // the size of a 128-bit sheet id beside the bounds
};

using Tree = vek::types::IntervalTree<Rect>;

constexpr std::uint32_t kRows = 1'000'000;
constexpr std::uint32_t kCols = 64;
constexpr std::size_t kEntries = 1'000'000;

std::vector<Rect> make_entries(bool mixed) {
  std::mt19937_64 rng(42);
  std::uniform_int_distribution<std::uint32_t> row(0, kRows - 1), col(0, kCols - 1),
      width(0, 7), kind(0, 99);
  std::vector<Rect> entries;
  entries.reserve(kEntries);
  for (std::size_t i = 0; i < kEntries; ++i) {
    const std::uint32_t k = kind(rng);
    const std::uint32_t max_height = !mixed || k < 80 ? 15 : (k < 99 ? 1023 : 65535);
    const std::uint32_t r = row(rng), c = col(rng);
    const std::uint32_t h = std::uniform_int_distribution<std::uint32_t>(0, max_height)(rng);
    entries.push_back({r, r + h, c, c + width(rng), {i, 0}});
  }
  return entries;
}

const std::vector<Rect>& entries(bool mixed) {
  static const auto& m = *new std::vector<Rect>(make_entries(true));
  static const auto& s = *new std::vector<Rect>(make_entries(false));
  return mixed ? m : s;
}

const Tree& tree(bool mixed) {
  static const auto& m = *new Tree(Tree::build(entries(true)));
  static const auto& s = *new Tree(Tree::build(entries(false)));
  return mixed ? m : s;
}

struct Query {
  std::uint32_t row, col;
};

std::vector<Query> make_queries(std::size_t n) {
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<std::uint32_t> row(0, kRows - 1), col(0, kCols - 1);
  std::vector<Query> q(n);
  for (auto& x : q) x = {row(rng), col(rng)};
  return q;
}

void BM_Build(benchmark::State& state) {
  const auto& e = entries(state.range(0) != 0);
  for (auto _ : state) {
    Tree t = Tree::build(e);
    benchmark::DoNotOptimize(t);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * e.size()));
}
BENCHMARK(BM_Build)->ArgName("mixed")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_QueryPoint(benchmark::State& state) {
  const Tree& t = tree(state.range(0) != 0);
  const auto queries = make_queries(1 << 16);
  std::size_t i = 0, matches = 0;
  for (auto _ : state) {
    const Query& q = queries[i++ & (queries.size() - 1)];
    auto found = t.query_point(q.row, q.col);
    matches += found.size();
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["matches_per_query"] =
      static_cast<double>(matches) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_QueryPoint)->ArgName("mixed")->Arg(1)->Arg(0);

// Query rectangles of the given height and width.
void BM_QueryRect(benchmark::State& state) {
  const Tree& t = tree(state.range(0) != 0);
  const auto height = static_cast<std::uint32_t>(state.range(1));
  const auto width = static_cast<std::uint32_t>(state.range(2));
  const auto queries = make_queries(1 << 16);
  std::size_t i = 0, matches = 0;
  for (auto _ : state) {
    const Query& q = queries[i++ & (queries.size() - 1)];
    auto found = t.query_rect(q.row, q.col, q.row + height - 1, q.col + width - 1);
    matches += found.size();
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["matches_per_query"] =
      static_cast<double>(matches) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_QueryRect)
    ->ArgNames({"mixed", "rows", "cols"})
    ->Args({1, 1, 1})->Args({1, 10, 5})->Args({1, 1000, 20})
    ->Args({0, 1, 1})->Args({0, 10, 5})->Args({0, 1000, 20});

}  // namespace

// Criteria matching over a column of 1,000,000 values shaped like a sheet's
// data: 60% numbers (integers 0 to 999 and fractions), 30% texts (words,
// phrases, numeric and date texts, some non-ASCII), 5% empty, 3% booleans,
// 2% errors. Each benchmark compiles one criterion and counts the matches;
// the counter "allocs/value" reports heap allocations made while matching.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "vek/types/cell_value.hpp"
#include "vek/types/criteria.hpp"

namespace {

thread_local std::size_t g_allocations = 0;

}  // namespace

// Counting replacements of the global allocation functions. GCC takes the
// free() of memory from operator new for a mismatch; here both sides are ours.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using vek::types::CellErrorKind;
using vek::types::CellValue;

constexpr std::size_t kValues = 1'000'000;

const std::vector<CellValue>& column() {
  static const std::vector<CellValue>& values = *[] {
    auto* out = new std::vector<CellValue>();
    out->reserve(kValues);
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<int> kind(0, 99), n(0, 999);
    const char* words[] = {"apple",         "Apple",       "APPLE PIE", "banana", "cherry",    "date",
                           "elderberry",    "fig",         "grape",     "kiwi",   "Äpfel",     "mango",
                           "apple and egg", "orange juice", "123",      "45.5",   "2024-01-15", "zucchini"};
    std::uniform_int_distribution<std::size_t> word(0, std::size(words) - 1);
    for (std::size_t i = 0; i < kValues; ++i) {
      const int k = kind(rng);
      if (k < 45) {
        out->push_back(CellValue::number(n(rng)));
      } else if (k < 60) {
        out->push_back(CellValue::number(n(rng) / 8.0));
      } else if (k < 90) {
        out->push_back(CellValue::from_text(words[word(rng)]));
      } else if (k < 95) {
        out->push_back(CellValue());
      } else if (k < 98) {
        out->push_back(CellValue::boolean(k % 2 == 0));
      } else {
        out->push_back(CellValue::error(CellErrorKind::Na));
      }
    }
    return out;
  }();
  return values;
}

void run(benchmark::State& state, const CellValue& criterion) {
  const std::vector<CellValue>& values = column();
  const vek::types::CriterionMatcher matcher = vek::types::compile_criterion(criterion);
  std::size_t allocations = 0;
  for (auto _ : state) {
    const std::size_t before = g_allocations;
    std::size_t matches = 0;
    for (const CellValue& v : values) matches += matcher(v) ? 1 : 0;
    allocations += g_allocations - before;
    benchmark::DoNotOptimize(matches);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
  state.counters["allocs/value"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations() * values.size());
}

void BM_CriteriaNumberGreaterOrEqual(benchmark::State& s) { run(s, CellValue::from_text(">=500")); }
void BM_CriteriaNumberEquals(benchmark::State& s) { run(s, CellValue::number(250)); }
void BM_CriteriaNumberLessReadsTexts(benchmark::State& s) { run(s, CellValue::from_text("<100")); }
void BM_CriteriaNumberNotEquals(benchmark::State& s) { run(s, CellValue::from_text("<>5")); }
void BM_CriteriaTextEquals(benchmark::State& s) { run(s, CellValue::from_text("apple")); }
void BM_CriteriaTextEqualsLong(benchmark::State& s) { run(s, CellValue::from_text("orange juice and more")); }
void BM_CriteriaTextGreaterOrEqual(benchmark::State& s) { run(s, CellValue::from_text(">=m")); }
void BM_CriteriaWildcard(benchmark::State& s) { run(s, CellValue::from_text("a*e")); }
void BM_CriteriaWildcardNonAscii(benchmark::State& s) { run(s, CellValue::from_text("ä*l")); }
void BM_CriteriaNotEmpty(benchmark::State& s) { run(s, CellValue::from_text("<>")); }
void BM_CriteriaIsEmpty(benchmark::State& s) { run(s, CellValue()); }
void BM_CriteriaBoolean(benchmark::State& s) { run(s, CellValue::boolean(true)); }

BENCHMARK(BM_CriteriaNumberGreaterOrEqual)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CriteriaNumberEquals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CriteriaNumberLessReadsTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CriteriaNumberNotEquals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CriteriaTextEquals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CriteriaTextEqualsLong)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CriteriaTextGreaterOrEqual)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CriteriaWildcard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CriteriaWildcardNonAscii)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CriteriaNotEmpty)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CriteriaIsEmpty)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CriteriaBoolean)->Unit(benchmark::kMillisecond);

}  // namespace

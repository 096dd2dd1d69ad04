// Criteria, database and information functions over large ranges, called
// through the registry as a formula's call is:
// - COUNTIF with a wildcard criterion over 1,000,000 texts (the compiled
//   matcher's scan; items are cells);
// - SUMIFS with two equality criteria over 1,000,000 rows: the first answer
//   with the group map built, then answers for other criteria served from the
//   SUMIFS result cache (items are calls), and the registered SUMIFS body
//   with its column indexes cold and cached;
// - DSUM over 100,000 records;
// - ISNUMBER over a 1,000,000-element array.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "vek/functions/call_path.hpp"
#include "vek/functions/criteria_caches.hpp"

namespace {

using vek::functions::AggregateKind;
using vek::functions::AggregatePattern;
using vek::functions::ColumnRange;
using vek::functions::CriteriaKey;
using vek::functions::CriterionPattern;
using vek::types::CellValue;
using vek::types::SheetId;

constexpr std::size_t kRows = 1'000'000;
constexpr int kRegions = 50;
constexpr int kProducts = 200;

CellValue column(std::vector<CellValue> values) { return CellValue::new_array(std::move(values), 1); }

// Texts such as "item-123456-k", one per row.
const CellValue& texts() {
  static const CellValue& v = *new CellValue([] {
    std::vector<CellValue> out;
    out.reserve(kRows);
    std::mt19937_64 rng(11);
    for (std::size_t i = 0; i < kRows; ++i)
      out.push_back(CellValue::from_text("item-" + std::to_string(rng() % 1000000) + "-" +
                                         static_cast<char>('a' + rng() % 26)));
    return column(std::move(out));
  }());
  return v;
}

// A sales table: region texts, product numbers and amounts.
struct Sales {
  CellValue region, product, amount;
};

const Sales& sales() {
  static const Sales& s = *new Sales([] {
    std::vector<CellValue> region, product, amount;
    region.reserve(kRows);
    product.reserve(kRows);
    amount.reserve(kRows);
    std::vector<CellValue> names;
    for (int r = 0; r < kRegions; ++r) names.push_back(CellValue::from_text("Region " + std::to_string(r)));
    std::mt19937_64 rng(5);
    for (std::size_t i = 0; i < kRows; ++i) {
      region.push_back(names[rng() % kRegions]);
      product.push_back(CellValue::number(static_cast<double>(rng() % kProducts)));
      amount.push_back(CellValue::number(static_cast<double>(rng() % 10000) / 100));
    }
    return Sales{column(std::move(region)), column(std::move(product)), column(std::move(amount))};
  }());
  return s;
}

AggregatePattern sales_pattern() {
  const SheetId sheet(0, 1);
  AggregatePattern p;
  p.call.kind = AggregateKind::SumIfs;
  p.call.value_range = ColumnRange{sheet, 2, 0, static_cast<std::uint32_t>(kRows)};
  p.call.criteria.push_back(
      CriterionPattern{CriterionPattern::RelativeCell{sheet, 5}, ColumnRange{sheet, 0, 0, static_cast<std::uint32_t>(kRows)}});
  p.call.criteria.push_back(
      CriterionPattern{CriterionPattern::RelativeCell{sheet, 6}, ColumnRange{sheet, 1, 0, static_cast<std::uint32_t>(kRows)}});
  return p;
}

void BM_CountifWildcard(benchmark::State& state) {
  const CellValue args[] = {texts(), CellValue::from_text("item-*7?-?")};
  for (auto _ : state) benchmark::DoNotOptimize(vek::functions::call_registry_function("COUNTIF", args));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRows));
}
BENCHMARK(BM_CountifWildcard)->Unit(benchmark::kMillisecond);

// The first SUMIFS answer over the table: the group map is built.
void BM_SumifsFirstCall(benchmark::State& state) {
  const Sales& s = sales();
  const std::span<const CellValue> columns[] = {s.region.as_array().data(), s.product.as_array().data()};
  const AggregatePattern pattern = sales_pattern();
  const CriteriaKey query[] = {vek::functions::criteria_key_of(CellValue::from_text("Region 7")),
                               vek::functions::criteria_key_of(CellValue::number(42))};
  std::uint64_t stamp = 1;
  for (auto _ : state) {
    vek::functions::sumifs_result_cache_clear();
    benchmark::DoNotOptimize(vek::functions::sumifs_cached_sum(pattern, stamp++, columns, s.amount.as_array().data(),
                                                               static_cast<std::uint32_t>(kRows), query));
  }
}
BENCHMARK(BM_SumifsFirstCall)->Unit(benchmark::kMillisecond);

// 10,000 answers for other criteria from the cached group map.
void BM_SumifsCachedCalls(benchmark::State& state) {
  const Sales& s = sales();
  const std::span<const CellValue> columns[] = {s.region.as_array().data(), s.product.as_array().data()};
  const AggregatePattern pattern = sales_pattern();
  std::vector<std::array<CriteriaKey, 2>> queries;
  for (int i = 0; i < 10000; ++i)
    queries.push_back({vek::functions::criteria_key_of(CellValue::from_text("region " + std::to_string(i % kRegions))),
                       vek::functions::criteria_key_of(CellValue::number(i % kProducts))});
  vek::functions::sumifs_result_cache_clear();
  vek::functions::sumifs_cached_sum(pattern, 1, columns, s.amount.as_array().data(), static_cast<std::uint32_t>(kRows),
                                    queries[0]);
  for (auto _ : state)
    for (const auto& q : queries)
      benchmark::DoNotOptimize(vek::functions::sumifs_cached_sum(pattern, 1, columns, s.amount.as_array().data(),
                                                                 static_cast<std::uint32_t>(kRows), q));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * queries.size()));
}
BENCHMARK(BM_SumifsCachedCalls)->Unit(benchmark::kMillisecond);

// The registered SUMIFS body: column indexes built (cold) or served by the
// array column-index cache (warm).
void sumifs_body(benchmark::State& state, bool cold) {
  const Sales& s = sales();
  int i = 0;
  for (auto _ : state) {
    if (cold) vek::functions::column_index_caches_clear();
    const CellValue args[] = {s.amount, s.region, CellValue::from_text("Region " + std::to_string(i % kRegions)),
                              s.product, CellValue::number(i % kProducts)};
    ++i;
    benchmark::DoNotOptimize(vek::functions::call_registry_function("SUMIFS", args));
  }
}
void BM_SumifsBodyCold(benchmark::State& state) { sumifs_body(state, true); }
void BM_SumifsBodyCached(benchmark::State& state) { sumifs_body(state, false); }
BENCHMARK(BM_SumifsBodyCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SumifsBodyCached)->Unit(benchmark::kMicrosecond);

void BM_Dsum(benchmark::State& state) {
  constexpr std::size_t kRecords = 100'000;
  std::vector<CellValue> cells = {CellValue::from_text("Region"), CellValue::from_text("Amount")};
  std::mt19937_64 rng(3);
  for (std::size_t i = 0; i < kRecords; ++i) {
    cells.push_back(CellValue::from_text("Region " + std::to_string(rng() % kRegions)));
    cells.push_back(CellValue::number(static_cast<double>(rng() % 1000)));
  }
  const CellValue args[] = {CellValue::new_array(std::move(cells), 2), CellValue::from_text("Amount"),
                            CellValue::new_array({CellValue::from_text("Region"), CellValue::from_text("Region 7")}, 1)};
  for (auto _ : state) benchmark::DoNotOptimize(vek::functions::call_registry_function("DSUM", args));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRecords));
}
BENCHMARK(BM_Dsum)->Unit(benchmark::kMillisecond);

void BM_IsNumberOverArray(benchmark::State& state) {
  const CellValue args[] = {sales().product};
  for (auto _ : state) benchmark::DoNotOptimize(vek::functions::call_registry_function("ISNUMBER", args));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRows));
}
BENCHMARK(BM_IsNumberOverArray)->Unit(benchmark::kMillisecond);

}  // namespace

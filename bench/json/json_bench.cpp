// Reading and writing a 50 MB array of small records, and the same text as a
// tree.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "vek/json/schema.hpp"

namespace bench {

struct CellRecord {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::string text;
  double value = 0;
  bool bold = false;
  std::optional<std::int64_t> style;
  std::vector<std::uint32_t> flags;
};
VEK_JSON_DECLARE(CellRecord);

constexpr auto json_schema(vek::json::Tag<CellRecord>) {
  using namespace vek::json::schema;
  return record<CellRecord>("CellRecord", field("row", &CellRecord::row),
                            field("col", &CellRecord::col), field("text", &CellRecord::text),
                            field("value", &CellRecord::value), field("bold", &CellRecord::bold),
                            field("style", &CellRecord::style, optional),
                            field("flags", &CellRecord::flags, defaulted));
}
VEK_JSON_DEFINE(CellRecord)

const std::vector<CellRecord>& records() {
  static const auto& r = *new std::vector<CellRecord>([] {
    std::mt19937_64 rng(42);
    const char* words[] = {"alpha", "Beta", "total", "Q3 revenue", "naïve", "x", "α β γ",
                           "line\nbreak", "quote \"q\"", "2024-01-31"};
    std::vector<CellRecord> out;
    std::size_t bytes = 0;
    while (bytes < 50u << 20) {
      CellRecord c;
      c.row = static_cast<std::uint32_t>(rng() % 1000000);
      c.col = static_cast<std::uint32_t>(rng() % 16384);
      c.text = words[rng() % 10];
      if (rng() % 2) c.text += words[rng() % 10];
      c.value = static_cast<double>(rng() % 100000) / 100.0;
      c.bold = rng() % 3 == 0;
      if (rng() % 2) c.style = static_cast<std::int64_t>(rng() % 500) - 100;
      for (std::uint64_t i = 0, n = rng() % 3; i < n; ++i) {
        c.flags.push_back(static_cast<std::uint32_t>(rng() % 64));
      }
      bytes += vek::json::to_json(c).size() + 1;
      out.push_back(std::move(c));
    }
    return out;
  }());
  return r;
}

const std::string& text() {
  static const auto& t = *new std::string(vek::json::to_json(records()));
  return t;
}

void BM_ReadRecords(benchmark::State& state) {
  const std::string& t = text();
  for (auto _ : state) {
    auto r = vek::json::read_json<std::vector<CellRecord>>(t);
    if (!r) state.SkipWithError(r.error().message().c_str());
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
  state.counters["records"] = static_cast<double>(records().size());
}
BENCHMARK(BM_ReadRecords)->Unit(benchmark::kMillisecond);

void BM_WriteRecords(benchmark::State& state) {
  const auto& r = records();
  std::size_t size = 0;
  for (auto _ : state) {
    std::string out = vek::json::to_json(r);
    size = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_WriteRecords)->Unit(benchmark::kMillisecond);

void BM_ParseTree(benchmark::State& state) {
  const std::string& t = text();
  for (auto _ : state) {
    auto v = vek::json::parse(t);
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
}
BENCHMARK(BM_ParseTree)->Unit(benchmark::kMillisecond);

void BM_WriteTree(benchmark::State& state) {
  const auto tree = vek::json::parse(text()).value();
  std::size_t size = 0;
  for (auto _ : state) {
    std::string out = vek::json::to_text(tree);
    size = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_WriteTree)->Unit(benchmark::kMillisecond);

void BM_Skip(benchmark::State& state) {
  const std::string& t = text();
  for (auto _ : state) {
    auto r = vek::json::read_with(t, [](vek::json::Reader& rd) {
      rd.skip_value();
      return 0;
    });
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
}
BENCHMARK(BM_Skip)->Unit(benchmark::kMillisecond);

}  // namespace bench

namespace bench {

// The same reading into a vector that keeps its storage between runs.
void BM_ReadRecordsReused(benchmark::State& state) {
  const std::string& t = text();
  std::vector<CellRecord> out;
  out.reserve(records().size());
  for (auto _ : state) {
    out.clear();
    auto r = vek::json::read_with(t, [&](vek::json::Reader& rd) {
      json_read(rd, out);
      return 0;
    });
    if (!r) state.SkipWithError(r.error().message().c_str());
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
}
BENCHMARK(BM_ReadRecordsReused)->Unit(benchmark::kMillisecond);

// The same writing into a string that keeps its storage between runs.
void BM_WriteRecordsReused(benchmark::State& state) {
  const auto& r = records();
  std::string out;
  out.reserve(text().size());
  for (auto _ : state) {
    out.clear();
    {
      vek::json::Writer w(out);
      json_write(w, r);
    }
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_WriteRecordsReused)->Unit(benchmark::kMillisecond);

}  // namespace bench

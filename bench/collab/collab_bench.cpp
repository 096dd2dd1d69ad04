// A workbook-sized shared document: 1,000,000 cells as nested maps under a
// sheet's `cells` map and a `rowOrder` array of 1,048,576 row ids. Measures
// building it, encoding its full state and decoding and applying that state,
// with the resident memory it takes and the process's peak resident size.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include <memory>
#include <string>
#include <vector>

#include "vek/collab/doc.hpp"

namespace {

using namespace vek::collab;

constexpr int kCells = 1000000;
constexpr int kRows = 1048576;

// Resident bytes: the document's pools are mapped memory, its indexes heap.
std::size_t resident() {
  malloc_trim(0);
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  unsigned long pages = 0, rss = 0;
  if (f) {
    if (std::fscanf(f, "%lu %lu", &pages, &rss) != 2) rss = 0;
    std::fclose(f);
  }
  return rss * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

double peak_rss_mb() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_maxrss) / 1024.0;
}

std::string hex_id(std::uint64_t hi, std::uint64_t lo) { return fmt::format("{:016x}{:016x}", hi, lo); }

void build_rows(Doc& doc, MapRef sheet) {
  std::vector<std::string> ids;
  ids.reserve(kRows);
  for (int i = 0; i < kRows; ++i) ids.push_back(hex_id(0xabcdef, static_cast<std::uint64_t>(i)));
  std::vector<InValue> vals(ids.begin(), ids.end());
  auto w = doc.write("bootstrap");
  sheet.insert_array(w, "rowOrder").insert_list(w, 0, vals);
}

void build_cells(Doc& doc, MapRef sheet, bool nested) {
  auto w = doc.write("bootstrap");
  MapRef cells = sheet.insert_map(w, "cells");
  std::string key;
  for (int i = 0; i < kCells; ++i) {
    key = hex_id(0x12345678, static_cast<std::uint64_t>(i));
    if (nested) {
      InEntry e[] = {{"v", InValue::number(i * 0.5)}};
      cells.insert(w, key, InValue::map(e));
    } else {
      cells.insert(w, key, InValue::number(i * 0.5));
    }
  }
}

std::unique_ptr<Doc> build_doc() {
  auto doc = std::make_unique<Doc>(1);
  MapRef sheets = doc->root_map("sheets");
  MapRef sheet;
  {
    auto w = doc->write("bootstrap");
    sheet = sheets.insert_map(w, "0123456789abcdef0123456789abcdef");
  }
  build_rows(*doc, sheet);
  build_cells(*doc, sheet, true);
  return doc;
}

// Memory per entry: the heap the document holds beyond the key (32 bytes)
// and the value (8 bytes) of each entry.
void BM_MemoryPerEntry(benchmark::State& state) {
  const bool nested = state.range(0) != 0;
  for (auto _ : state) {
    std::size_t before = resident();
    auto doc = std::make_unique<Doc>(1);
    MapRef sheets = doc->root_map("sheets");
    build_cells(*doc, sheets, nested);
    std::size_t used = resident() - before;
    state.counters["doc_MB"] = static_cast<double>(used) / 1e6;
    state.counters["bytes_per_cell"] = static_cast<double>(used) / kCells;
    state.counters["overhead_per_map_entry"] =
        (static_cast<double>(used) / kCells - 40.0) / (nested ? 2.0 : 1.0);
    std::size_t rows_before = resident();
    build_rows(*doc, sheets);
    state.counters["rowOrder_bytes_per_id"] = static_cast<double>(resident() - rows_before) / kRows;
  }
}
BENCHMARK(BM_MemoryPerEntry)->Arg(0)->Arg(1)->ArgName("nested")->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Build(benchmark::State& state) {
  for (auto _ : state) {
    auto doc = build_doc();
    benchmark::DoNotOptimize(doc.get());
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  state.counters["peak_rss_MB"] = peak_rss_mb();
}
BENCHMARK(BM_Build)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_EncodeFullState(benchmark::State& state) {
  auto doc = build_doc();
  std::size_t size = 0;
  for (auto _ : state) {
    auto bytes = doc->read().encode_state();
    size = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["update_MB"] = static_cast<double>(size) / 1e6;
  state.counters["peak_rss_MB"] = peak_rss_mb();
}
BENCHMARK(BM_EncodeFullState)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_DecodeAndApply(benchmark::State& state) {
  std::vector<std::uint8_t> bytes = build_doc()->read().encode_state();
  for (auto _ : state) {
    auto doc = std::make_unique<Doc>(2);
    auto u = Update::decode(bytes);
    {
      auto w = doc->write();
      auto r = w.apply_update(std::move(*u));
      benchmark::DoNotOptimize(r);
    }
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  state.counters["peak_rss_MB"] = peak_rss_mb();
}
BENCHMARK(BM_DecodeAndApply)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_EncodeThenDecode(benchmark::State& state) {
  auto doc = build_doc();
  for (auto _ : state) {
    auto bytes = doc->read().encode_state();
    auto copy = std::make_unique<Doc>(2);
    auto u = Update::decode(bytes);
    {
      auto w = copy->write();
      auto r = w.apply_update(std::move(*u));
      benchmark::DoNotOptimize(r);
    }
    state.PauseTiming();
    copy.reset();
    bytes = {};
    state.ResumeTiming();
  }
  state.counters["peak_rss_MB"] = peak_rss_mb();
}
BENCHMARK(BM_EncodeThenDecode)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {
void BM_DecodeOnly(benchmark::State& state) {
  std::vector<std::uint8_t> bytes = build_doc()->read().encode_state();
  for (auto _ : state) {
    auto u = Update::decode(bytes);
    benchmark::DoNotOptimize(u);
  }
}
BENCHMARK(BM_DecodeOnly)->Iterations(3)->Unit(benchmark::kMillisecond);
}  // namespace

namespace {
// One cell edit per transaction on the big document, with a deep observer and
// an update subscriber attached, as the engine runs them.
void BM_CellEditTransaction(benchmark::State& state) {
  auto doc = build_doc();
  MapRef sheets = doc->root_map("sheets");
  std::size_t events = 0, update_bytes = 0;
  auto deep = doc->observe_deep(sheets, [&](const Txn&, std::span<const Event> ev) { events += ev.size(); });
  auto upd = doc->observe_updates([&](std::span<const std::uint8_t> u) { update_bytes += u.size(); });
  MapRef cells;
  {
    auto r = doc->read();
    cells = sheets.get(r, "0123456789abcdef0123456789abcdef")->as_map().get(r, "cells")->as_map();
  }
  std::uint64_t i = 0;
  for (auto _ : state) {
    auto w = doc->write("user");
    std::string key = hex_id(0x12345678, (i * 7919) % kCells);
    cells.get(w, key)->as_map().insert(w, "v", InValue::number(static_cast<double>(i)));
    ++i;
  }
  state.counters["events"] = static_cast<double>(events);
  state.counters["update_bytes_per_txn"] = static_cast<double>(update_bytes) / static_cast<double>(i);
}
BENCHMARK(BM_CellEditTransaction)->Iterations(20000)->Unit(benchmark::kMicrosecond);
}  // namespace

namespace {
// Rewriting a whole axis, as structure changes do: remove all 1,048,576 row
// ids and insert them again. Deleted content gives its storage back.
void BM_AxisRewrite(benchmark::State& state) {
  auto doc = build_doc();
  MapRef sheet;
  {
    auto r = doc->read();
    sheet = doc->root_map("sheets").get(r, "0123456789abcdef0123456789abcdef")->as_map();
  }
  std::vector<std::string> ids;
  for (int i = 0; i < kRows; ++i) ids.push_back(hex_id(0xfedcba, static_cast<std::uint64_t>(i)));
  std::vector<InValue> vals(ids.begin(), ids.end());
  std::size_t before = resident();
  int rewrites = 0;
  for (auto _ : state) {
    auto w = doc->write("structure");
    ArrayRef order = sheet.get(w, "rowOrder")->as_array();
    order.remove_range(w, 0, order.length(w));
    order.insert_list(w, 0, vals);
    ++rewrites;
  }
  state.counters["resident_growth_MB_per_rewrite"] =
      (static_cast<double>(resident()) - static_cast<double>(before)) / 1e6 / rewrites;
}
BENCHMARK(BM_AxisRewrite)->Iterations(20)->Unit(benchmark::kMillisecond);
}  // namespace

namespace {
// An update of n clients with one list entry each, every entry placed after
// the previous client's. Clients are written from the highest id down, so
// each struct comes before the one it depends on: applying must follow the
// dependencies, not pass over the update again and again.
void BM_ApplyStructsBeforeTheirDependencies(benchmark::State& state) {
  const auto n = static_cast<std::uint64_t>(state.range(0));
  std::vector<std::uint8_t> u;
  auto put = [&](std::uint64_t v) {
    for (; v > 0x7F; v >>= 7) u.push_back(static_cast<std::uint8_t>(0x80 | (v & 0x7F)));
    u.push_back(static_cast<std::uint8_t>(v));
  };
  put(n);
  for (std::uint64_t c = n; c >= 1; --c) {
    put(1);  // one struct of client c at clock 0
    put(c);
    put(0);
    if (c == 1) {
      u.push_back(8);  // any content in the root "list"
      put(1);
      put(4);
      for (char ch : std::string_view("list")) u.push_back(static_cast<std::uint8_t>(ch));
    } else {
      u.push_back(8 | 0x80);  // after the entry of client c - 1
      put(c - 1);
      put(0);
    }
    put(1);
    u.push_back(125);  // the integer c
    put(c & 0x3F);
  }
  put(0);  // no deletions
  for (auto _ : state) {
    Doc doc(n + 1);
    auto decoded = Update::decode(u);
    if (!decoded) {
      state.SkipWithError(decoded.error().display().c_str());
      break;
    }
    auto w = doc.write();
    auto r = w.apply_update(std::move(*decoded));
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}
BENCHMARK(BM_ApplyStructsBeforeTheirDependencies)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
}  // namespace

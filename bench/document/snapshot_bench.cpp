// Building a workbook document from a snapshot of 1,000,000 cells on 10
// sheets (100,000 cells each: 1,000 rows by 100 columns, numbers, texts and
// formulas) and from one sheet of the grid's full size, and reading every
// cell back through the typed readers. Reports the resident memory the built
// document takes and the peak resident size.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include "vek/document/cells.hpp"
#include "vek/document/ids.hpp"
#include "vek/document/snapshot_build.hpp"

namespace {

using namespace vek;
using namespace vek::document;

constexpr std::uint32_t kSheets = 10;
constexpr std::uint32_t kRows = 1000;
constexpr std::uint32_t kCols = 100;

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

std::uint64_t cell_low(std::uint32_t sheet, std::uint32_t row, std::uint32_t col) {
  return (std::uint64_t{sheet} << 40) | (std::uint64_t{row} << 16) | col;
}

const WorkbookSnapshot& snapshot() {
  static const auto& s = *[] {
    auto* snap = new WorkbookSnapshot();
    for (std::uint32_t s = 0; s < kSheets; ++s) {
      SheetSnapshot sheet;
      sheet.id = SmallHex::from_u128(0x5000 + s).to_string();
      sheet.name = fmt::format("Sheet{}", s + 1);
      sheet.rows = kRows;
      sheet.cols = kCols;
      sheet.cells.reserve(kRows * kCols);
      for (std::uint32_t r = 0; r < kRows; ++r) {
        for (std::uint32_t c = 0; c < kCols; ++c) {
          CellData cell;
          cell.cell_id = SmallHex::from_u128((types::U128{0x77} << 64) | cell_low(s, r, c)).to_string();
          cell.row = r;
          cell.col = c;
          if (c % 10 == 9) {
            cell.formula = fmt::format("=SUM(A{}:I{})", r + 1, r + 1);
            cell.value = types::CellValue::number(r * 9.0);
          } else if (c % 10 == 0) {
            cell.value = types::CellValue::from_text(fmt::format("item {}", r));
          } else {
            cell.value = types::CellValue::number(r * 0.5 + c);
          }
          sheet.cells.push_back(std::move(cell));
        }
      }
      snap->sheets.push_back(std::move(sheet));
    }
    return snap;
  }();
  return s;
}

// Builds a fresh document from `snap` per iteration; reports the resident
// memory of the last one built and the peak resident size.
void build_each_iteration(benchmark::State& state, const WorkbookSnapshot& snap) {
  std::size_t doc_bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::size_t before = resident();
    state.ResumeTiming();
    WorkbookDoc wb = new_workbook_doc(42);
    auto built = build_doc_from_snapshot(wb, snap);
    if (!built) state.SkipWithError("build failed");
    state.PauseTiming();
    doc_bytes = resident() - before;
    state.ResumeTiming();
  }
  state.counters["doc_MB"] = static_cast<double>(doc_bytes) / (1024.0 * 1024.0);
  state.counters["peak_rss_MB"] = peak_rss_mb();
}

void BM_BuildDocFromSnapshot(benchmark::State& state) {
  build_each_iteration(state, snapshot());
  state.counters["cells"] = static_cast<double>(kSheets * kRows * kCols);
}
BENCHMARK(BM_BuildDocFromSnapshot)->Unit(benchmark::kMillisecond)->Iterations(3);

// One sheet of the grid's full size (1,048,576 rows by 16,384 columns) with
// 1,000 cells down its first column: the row and column orders dominate.
void BM_BuildFullGridSheet(benchmark::State& state) {
  WorkbookSnapshot snap;
  SheetSnapshot sheet;
  sheet.id = SmallHex::from_u128(0x6000).to_string();
  sheet.name = "Full";
  sheet.rows = 1048576;
  sheet.cols = 16384;
  for (std::uint32_t r = 0; r < 1000; ++r) {
    CellData cell;
    cell.cell_id = SmallHex::from_u128((types::U128{0x78} << 64) | r).to_string();
    cell.row = r * 1000;
    cell.value = types::CellValue::number(r);
    sheet.cells.push_back(std::move(cell));
  }
  snap.sheets.push_back(std::move(sheet));
  build_each_iteration(state, snap);
}
BENCHMARK(BM_BuildFullGridSheet)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadEveryCellBack(benchmark::State& state) {
  const WorkbookSnapshot& snap = snapshot();
  WorkbookDoc wb = new_workbook_doc(42);
  if (!build_doc_from_snapshot(wb, snap)) state.SkipWithError("build failed");
  std::size_t numbers = 0;
  for (auto _ : state) {
    numbers = 0;
    auto txn = wb.doc->read();
    for (std::uint32_t s = 0; s < kSheets; ++s) {
      auto cells = get_sheet_cells_map(txn, wb.sheets, SmallHex::from_u128(0x5000 + s));
      for (std::uint32_t r = 0; r < kRows; ++r) {
        for (std::uint32_t c = 0; c < kCols; ++c) {
          auto cell = read_cell_in(txn, *cells, CellId{0x77, cell_low(s, r, c)});
          if (cell && cell->value.is_number()) ++numbers;
        }
      }
    }
    benchmark::DoNotOptimize(numbers);
  }
  state.counters["cells"] = static_cast<double>(kSheets * kRows * kCols);
  state.counters["numbers"] = static_cast<double>(numbers);
  state.counters["peak_rss_MB"] = peak_rss_mb();
}
BENCHMARK(BM_ReadEveryCellBack)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

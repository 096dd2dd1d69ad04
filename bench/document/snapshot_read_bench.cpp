// Reading a realistic workbook snapshot of about 60 MB: eight sheets of cells
// with numbers of every written form, texts (some with escapes, some beyond
// ASCII), booleans, empty values, errors, formulas with their identity form
// and array anchors, named ranges, tables with number formats, and calculation
// settings. Reports MB/s for the typed snapshot read and for the same text
// parsed into a tree, each with the result freed in the timed part and
// outside it. The text is generated from a fixed seed, so every run reads the
// same bytes.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "vek/document/snapshot.hpp"
#include "vek/json/cell_value_json.hpp"
#include "vek/json/identity_records.hpp"
#include "vek/json/reader.hpp"
#include "vek/json/writer.hpp"

namespace {

using namespace vek;

constexpr std::size_t kTargetBytes = 60u << 20;
constexpr std::uint32_t kSheets = 8;

std::string hex_id(std::uint64_t hi, std::uint64_t lo) {
  return types::id_json::hex((types::U128{hi} << 64) | lo);
}

std::string column_name(std::uint32_t c) {
  std::string s;
  for (++c; c > 0; c = (c - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (c - 1) % 26));
  return s;
}

// A cell value as a host writes it.
void write_value(json::Writer& w, std::mt19937_64& rng, std::uint32_t row) {
  static constexpr const char* kWords[] = {
      "Revenue",        "Q3 total",          "naïve café",        "Zürich",           "東京都",
      "say \"hello\"",  "line one\nline two", "C:\\data\\in.csv",  "tab\tseparated",   "€ 1.234,56",
      "North America",  "unit price (net)",  "✓ done",            "2024-01-31",       "n/a",
      "Ελληνικά",       "emoji 🙂 ok",        "a/b/c",             "Widget",           "Grand total"};
  const std::uint64_t k = rng() % 100;
  if (k < 30) {
    w.f64(static_cast<double>(rng() % 2000000) / 100.0);  // money-like decimals
  } else if (k < 50) {
    w.u64(rng() % 100000);  // counts and ids
  } else if (k < 55) {
    w.f64(static_cast<double>(static_cast<std::int64_t>(rng() % 20000) - 10000) * 1.37e-7);  // small, exponent form
  } else if (k < 60) {
    w.f64(std::ldexp(static_cast<double>(rng() % (1ull << 52)), -static_cast<int>(rng() % 40)));  // long digits
  } else if (k < 62) {
    w.i64(-static_cast<std::int64_t>(rng() % 5000) - 1);
  } else if (k < 84) {
    std::string t = kWords[rng() % std::size(kWords)];
    if (rng() % 3 == 0) t += fmt::format(" {}", row);
    if (rng() % 5 == 0) t += " " + std::string(kWords[rng() % std::size(kWords)]);
    w.string(t);
  } else if (k < 92) {
    w.boolean(rng() % 2 == 0);
  } else if (k < 97) {
    w.null();
  } else {
    json::serialize(types::CellValue::error(rng() % 2 ? types::CellErrorKind::Div0 : types::CellErrorKind::Na), w);
  }
}

std::string formula_text(std::mt19937_64& rng, std::uint32_t row, std::uint32_t col) {
  const std::string here = column_name(col > 0 ? col - 1 : 0);
  switch (rng() % 6) {
    case 0: return fmt::format("=SUM({0}{1}:{0}{2})", here, row > 10 ? row - 9 : 1, row + 1);
    case 1: return fmt::format("=IF({}{}>0,\"yes\",\"no\")", here, row + 1);
    case 2: return fmt::format("=VLOOKUP(A{},'Price list'!$A$1:$D$500,3,FALSE)", row + 1);
    case 3: return fmt::format("={0}{1}*1.2+{0}{2}", here, row + 1, row + 2);
    case 4: return fmt::format("=ROUND(AVERAGE(B{}:F{}),2)", row + 1, row + 1);
    default: return fmt::format("=TEXT({}{},\"#,##0.00 €\")", here, row + 1);
  }
}

types::IdentityFormula identity_formula(std::mt19937_64& rng, std::uint64_t sheet) {
  types::IdentityFormula f;
  f.template_text = "SUM({0})+{1}";
  types::IdentityRangeRef range;
  range.start_id = types::CellId{0x77, (sheet << 40) | (rng() % 100000)};
  range.end_id = types::CellId{0x77, (sheet << 40) | (rng() % 100000)};
  range.end_row_absolute = true;
  f.refs.emplace_back(range);
  f.refs.emplace_back(types::IdentityCellRef{types::CellId{0x77, (sheet << 40) | (rng() % 100000)}, true, false});
  f.is_aggregate = true;
  return f;
}

void write_table(json::Writer& w, std::uint32_t i) {
  w.begin_object();
  w.key("name");
  w.string(fmt::format("Table{}", i + 1));
  w.key("sheet");
  w.string(hex_id(0x5000, i % kSheets));
  w.key("range");
  w.string(fmt::format("A1:F{}", 100 + i));
  w.key("columns");
  w.begin_array();
  static constexpr const char* kFormats[] = {"General", "#,##0.00", "0.0%", "yyyy-mm-dd", "[$€-407] #,##0.00",
                                             "\"Total: \"@"};
  for (std::uint32_t c = 0; c < 6; ++c) {
    w.begin_object();
    w.key("name");
    w.string(fmt::format("Column {}", c + 1));
    w.key("numberFormat");
    w.string(kFormats[(i + c) % std::size(kFormats)]);
    w.key("totals");
    w.boolean(c % 2 == 0);
    w.end_object();
  }
  w.end_array();
  w.key("style");
  w.string("TableStyleMedium2");
  w.end_object();
}

const std::string& snapshot_text() {
  static const auto& text = *new std::string([] {
    std::mt19937_64 rng(20240531);
    std::string out;
    out.reserve(kTargetBytes + (4u << 20));
    json::Writer w(out);
    w.begin_object();
    w.key("sheets");
    w.begin_array();
    const std::size_t per_sheet = kTargetBytes / kSheets;
    for (std::uint32_t s = 0; s < kSheets; ++s) {
      const std::uint32_t cols = 12 + s * 3;
      w.begin_object();
      w.key("id");
      w.string(hex_id(0x5000, s));
      w.key("name");
      w.string(s == 3 ? std::string("Übersicht 2024") : fmt::format("Sheet {}", s + 1));
      w.key("rows");
      w.u64(200000);
      w.key("cols");
      w.u64(cols);
      w.key("cells");
      w.begin_array();
      const std::size_t start = w.view().size();
      for (std::uint32_t r = 0; w.view().size() - start < per_sheet; ++r) {
        for (std::uint32_t c = 0; c < cols; ++c) {
          if (rng() % 8 == 0) continue;  // sparse rows
          w.begin_object();
          w.key("cellId");
          w.string(hex_id(0x77, (std::uint64_t{s} << 40) | (std::uint64_t{r} << 16) | c));
          w.key("row");
          w.u64(r);
          w.key("col");
          w.u64(c);
          w.key("value");
          const bool formula = c > 0 && rng() % 5 == 0;
          write_value(w, rng, r);
          if (formula) {
            w.key("formula");
            w.string(formula_text(rng, r, c));
            if (rng() % 4 == 0) {
              w.key("identityFormula");
              json_write(w, identity_formula(rng, s));
            }
            if (rng() % 50 == 0) {
              w.key("arrayRef");
              w.string(fmt::format("{0}{1}:{0}{2}", column_name(c), r + 1, r + 4));
            }
          }
          w.end_object();
        }
      }
      w.end_array();
      w.end_object();
    }
    w.end_array();
    w.key("namedRanges");
    w.begin_array();
    for (std::uint32_t i = 0; i < 200; ++i) {
      w.begin_object();
      w.key("name");
      w.string(fmt::format("Rate_{}", i));
      w.key("refersTo");
      w.string(fmt::format("='Sheet {}'!$B${}", i % kSheets + 1, i + 2));
      w.end_object();
    }
    w.end_array();
    w.key("tables");
    w.begin_array();
    for (std::uint32_t i = 0; i < 40; ++i) write_table(w, i);
    w.end_array();
    w.key("iterativeCalc");
    w.boolean(false);
    w.key("maxIterations");
    w.u64(100);
    w.key("maxChange");
    w.f64(0.001);
    w.end_object();
    w.flush();
    return out;
  }());
  return text;
}

void report(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

// Reads the snapshot with `read` each iteration. With `free_untimed` the
// result is freed outside the timed part: the figure of the reading alone.
template <class Read>
void read_each_time(benchmark::State& state, Read read, bool free_untimed) {
  const std::string& t = snapshot_text();
  for (auto _ : state) {
    auto* result = new auto(read(t));
    if (!*result) {
      state.SkipWithError(result->error().message().c_str());
      delete result;
      break;
    }
    benchmark::DoNotOptimize(result);
    if (free_untimed) state.PauseTiming();
    delete result;
    if (free_untimed) state.ResumeTiming();
  }
  report(state, t.size());
}

void BM_SnapshotReadTyped(benchmark::State& state) {
  read_each_time(state, [](std::string_view t) { return document::read_workbook_snapshot(t); }, state.range(0) != 0);
}
BENCHMARK(BM_SnapshotReadTyped)->ArgName("free_untimed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SnapshotParseTree(benchmark::State& state) {
  read_each_time(state, [](std::string_view t) { return json::parse(t); }, state.range(0) != 0);
}
BENCHMARK(BM_SnapshotParseTree)->ArgName("free_untimed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

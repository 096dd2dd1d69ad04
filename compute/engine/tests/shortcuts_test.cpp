// The shortcuts of a recalculation pass against the general evaluation over
// randomised columns: the borrowed criteria columns and the column lookup
// index answer as the scan does, except where the two compare differently
// (exact number keys, full lower-casing), which the data here avoid.
#include <gtest/gtest.h>

#include <random>

#include "test_support.hpp"
#include "vek/engine/eval_contexts.hpp"
#include "vek/engine/range_store.hpp"
#include "vek/functions/criteria_bitset_cache.hpp"
#include "vek/functions/criteria_caches.hpp"

namespace vek::engine::testing {
namespace {

using types::CellErrorKind;

CellValue random_value(std::mt19937& rng, bool numbers_only) {
  static const char* kTexts[] = {"x", "X", "y", "ab", "Ab", "", "3"};
  const int pick = static_cast<int>(rng() % (numbers_only ? 3 : 8));
  switch (pick) {
    case 0: return CellValue::number(static_cast<double>(rng() % 7));
    case 1: return CellValue::number(-0.0);
    case 2: return CellValue::number(static_cast<double>(rng() % 5) + 0.5);
    case 3: return CellValue::from_text(kTexts[rng() % 7]);
    case 4: return CellValue();
    case 5: return CellValue::boolean(rng() % 2 == 0);
    case 6: return rng() % 4 == 0 ? CellValue::error(CellErrorKind::Na) : CellValue();
    default: return CellValue::from_text(kTexts[rng() % 7]);
  }
}

TEST(Shortcuts, BorrowedCriteriaAndIndexAgainstTheGeneralPath) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    std::mt19937 rng(seed);
    MemoryWorkbook wb;
    const SheetId s = wb.add_sheet("Sheet1");
    constexpr int kRows = 60;
    for (int r = 1; r <= kRows; ++r) {
      const std::string row = std::to_string(r);
      wb.set(s, "A" + row, random_value(rng, false));
      wb.set(s, "B" + row, random_value(rng, false));
      // Value columns: numbers, with an error now and then for C.
      wb.set(s, "C" + row, rng() % 25 == 0 ? CellValue::error(CellErrorKind::Div0) : random_value(rng, true));
      wb.set(s, "D" + row, random_value(rng, true));
    }
    wb.at(s, "Z1");
    const PassContexts contexts(wb);
    const auto eval = [&](const EvalContext& ctx, const std::string& f) { return contexts.eval(ctx, f); };
    const MirrorContext& pass = contexts.pass();
    const MirrorContext& plain = contexts.plain();
    const char* criteria[] = {"\"x\"", "\"X\"", "3", "\">2\"", "\"<>x\"", "\"\"", "\"a*\"", "0", "TRUE", "{\"y\"}"};
    for (const char* c : criteria) {
      const std::string k(c);
      const std::string formulas[] = {
          "=SUMIFS(C1:C60,A1:A60," + k + ")",
          "=SUMIFS(D:D,A:A," + k + ",B:B,\"<>y\")",
          "=COUNTIFS(A1:A60," + k + ",B1:B60,\">0\")",
          "=AVERAGEIFS(D1:D60,A1:A60," + k + ")",
          "=MAXIFS(D1:D60,A1:A60," + k + ")",
          "=MINIFS(D1:D60,B1:B60," + k + ")",
          "=COUNTIF(A1:A60," + k + ")",
          "=SUMIF(A1:A60," + k + ",C1:C60)",
          "=AVERAGEIF(B1:B60," + k + ",D1:D60)",
      };
      for (const std::string& f : formulas) {
        std::string general = eval(plain, f);
        std::string borrowed = eval(pass, f);
        // The shortcut's average without numbers names its reason.
        if (general.starts_with("#DIV/0!")) general = "#DIV/0!";
        if (borrowed.starts_with("#DIV/0!")) borrowed = "#DIV/0!";
        EXPECT_EQ(borrowed, general) << f << " seed " << seed;
      }
    }
    // The plain-equality SUMIFS of the pass were answered by the memo's
    // group sums.
    EXPECT_GT(functions::criteria_cache_sizes().sumifs, 0u) << "seed " << seed;
    functions::function_caches_clear();
    for (int key = 0; key < 8; ++key) {
      for (const std::string& f :
           {"=VLOOKUP(" + std::to_string(key) + ",D1:D60,1,FALSE)", "=MATCH(" + std::to_string(key) + ",D1:D60,0)",
            "=XMATCH(" + std::to_string(key) + ",D1:D60)", std::string("=MATCH(\"ab\",A1:A60,0)")}) {
        // The index's miss is a bare #N/A, the body's names its reason.
        std::string general = eval(plain, f);
        if (general.starts_with("#N/A")) general = "#N/A";
        EXPECT_EQ(eval(pass, f), general) << f << " seed " << seed;
      }
    }
  }
}

TEST(Shortcuts, DeclinedCallsGiveTheRegistryAnswer) {
  MemoryWorkbook wb;
  const SheetId s = wb.add_sheet("Sheet1");
  wb.set("A1", CellValue::from_text("x"));
  wb.set("A2", CellValue::from_text("x"));
  wb.set("C1", 5);
  wb.set("C2", CellValue::error(CellErrorKind::Na, "boom"));
  wb.at(s, "Z1");
  const PassContexts contexts(wb);
  const auto eval = [&](const EvalContext& ctx, const std::string& f) { return contexts.eval(ctx, f); };
  const MirrorContext& pass = contexts.pass();
  const MirrorContext& plain = contexts.plain();
  EXPECT_EQ(eval(pass, "=SUMIFS(C1:C2,A1:A2,\"x\")"), "#N/A");
  EXPECT_EQ(eval(pass, "=SUMIFS(C1:C1,A1:A1,\"x\")"), "5");
  EXPECT_EQ(eval(pass, "=AVERAGEIFS(C1:C2,A1:A2,\"zzz\")"),
            "#DIV/0!(AVERAGEIF/AVERAGEIFS: no numeric values in matching rows)");
  // Declined: two columns, an array criterion, criteria ranges of unequal
  // length, two levels of parentheses. The registry answers.
  for (const char* f : {"=SUMIFS(C1:C2,A1:B2,\"x\")", "=COUNTIFS(A1:A2,{\"x\",\"y\"})",
                        "=SUMIFS(C1:C2,A1:A2,\"x\",A1:A1,\"x\")", "=SUMIFS(C1:C2,((A1:A2)),\"x\")"})
    EXPECT_EQ(eval(pass, f), eval(plain, f)) << f;
}

// The cached paths of the multi-criteria aggregates: the pre-pass's
// bitsets while their columns and criterion are current, the equality
// indexes for plain equalities only.
TEST(Shortcuts, CachedCriteriaPaths) {
  MemoryWorkbook wb;
  const SheetId s = wb.add_sheet("Sheet1");
  // A1:A3 = "x", empty, "y" (nothing stored below); B1:B10 = 1..10.
  wb.set("A1", CellValue::from_text("x"));
  wb.set("A3", CellValue::from_text("y"));
  for (int r = 1; r <= 10; ++r) wb.set("B" + std::to_string(r), r);
  wb.at(s, "Z1");
  const std::uint64_t version_a = wb.mirror().column_version(s, 0);
  // The pre-pass's rows for A1:A10 = "X": rows 0 and 2 (row 2 on purpose, to
  // tell its bitset from a scan), stamped with column A's version.
  functions::CriteriaBitsetCache cache;
  const auto key = [&](const char* criterion) {
    return functions::CriteriaBitsetKey{s, 0, 0, 9, functions::criterion_fingerprint(CellValue::from_text(criterion))};
  };
  functions::ColumnBitset marked(10);
  marked.set(0);
  marked.set(2);
  cache.insert(key("x"), {CellValue::from_text("X"), marked, {{s, 0, version_a}}});
  cache.insert(key("y"), {CellValue::from_text("y"), marked, {{s, 0, version_a + 1}}});
  RangeStore store;
  MirrorContext::Options o;
  o.current_sheet = s;
  o.own_cell = wb.current_cell();
  o.range_store = &store;
  o.data_epoch = EvalDataAccess::new_data_epoch();
  o.criteria_bitsets = &cache;
  const MirrorContext pass(wb.mirror(), o);
  const PassContexts contexts(wb);
  struct Row {
    const char* formula;
    const char* in_pass;
    const char* in_plain;
  } rows[] = {
      // A current entry, whatever the letter case of the criterion: its rows.
      {"=COUNTIFS(A1:A10,\"x\")", "2", "1"},
      {"=AVERAGEIFS(B1:B10,A1:A10,\"x\")", "2", "1"},
      // A plain-equality SUMIFS takes the memo's answer all the same.
      {"=SUMIFS(B1:B10,A1:A10,\"x\")", "1", "1"},
      // A stale stamp, or a missing entry for one criterion: the whole
      // cached bitset is abandoned.
      {"=COUNTIFS(A1:A10,\"y\")", "1", "1"},
      {"=COUNTIFS(A1:A10,\"x\",B1:B10,\">0\")", "1", "1"},
      {"=COUNTIFS(B1:B10,\">5\",A1:A10,\"x\")", "0", "0"},
      // Equality indexes: rows past a criteria column's stored values never
      // match there; the general path reads them as empty.
      {"=COUNTIFS(A1:A10,\"\",B1:B10,2)", "1", "1"},
      {"=COUNTIFS(A1:A10,\"\",B1:B10,5)", "0", "1"},
      {"=MAXIFS(B1:B10,A1:A10,\"y\",B1:B10,3)", "3", "3"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(contexts.eval(pass, r.formula), r.in_pass) << r.formula;
    EXPECT_EQ(contexts.eval(contexts.plain(), r.formula), r.in_plain) << r.formula;
  }
  EXPECT_EQ(cache.hits(), 4u);
  EXPECT_EQ(cache.misses(), 6u);
  // A criterion that is not a plain equality keeps the equality indexes
  // out: the rows are scanned.
  functions::function_caches_clear();
  EXPECT_EQ(contexts.eval(contexts.pass(), "=COUNTIFS(B1:B10,\">5\",A1:A10,\"x\")"), "0");
  EXPECT_EQ(functions::criteria_cache_sizes().position_index, 0u);
  EXPECT_EQ(contexts.eval(contexts.pass(), "=COUNTIFS(B1:B10,6,A1:A10,\"x\")"), "0");
  EXPECT_EQ(functions::criteria_cache_sizes().position_index, 2u);
}

}  // namespace
}  // namespace vek::engine::testing

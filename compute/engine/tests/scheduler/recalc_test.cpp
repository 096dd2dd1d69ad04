#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "recalc_fixture.hpp"
#include "vek/engine/evaluator.hpp"
#include "vek/graph/affected_cells.hpp"

namespace vek::engine {
namespace {

using recalc_testing::Book;

CellValue num(double x) { return CellValue::number(x); }
CellValue err(CellErrorKind k) { return CellValue::error(k); }

// The incremental road of a cell edit: the edited cells and everything
// they affect, in order.
RecalcResult recalc_after(Book& book, std::vector<CellId> edited) {
  auto [order, flag] = graph::affected_cells_in_order(book.formulas().graph, edited, book.mirror());
  return run_incremental_recalc(book.engine(), order);
}

TEST(Recalculation, FullAndIncremental) {
  Book book;
  book.value("A1", 2);
  book.formula("A2", "=A1*10");
  book.formula("A3", "=SUM(A1:A2)");
  book.formula("B1", "=A3-A2");
  RecalcResult full = run_full_recalc(book.engine());
  EXPECT_EQ(book.at("A2"), num(20));
  EXPECT_EQ(book.at("A3"), num(22));
  EXPECT_EQ(book.at("B1"), num(2));
  EXPECT_EQ(full.changedCells.size(), 3u);
  EXPECT_EQ(full.metrics.topoLevels, 3u);
  EXPECT_EQ(full.metrics.cellsEvaluated, 3u);

  book.value("A1", 5);
  RecalcResult inc = recalc_after(book, {book.id("A1")});
  EXPECT_EQ(book.at("A3"), num(55));
  EXPECT_EQ(book.at("B1"), num(5));
  EXPECT_EQ(inc.changedCells.size(), 3u);
  EXPECT_EQ(inc.metrics.totalDepEdges, book.formulas().graph.total_edges());
  EXPECT_EQ(inc.changedCells[0].oldValue, num(20));

  // Nothing to do: no changes, the graph figures still reported.
  RecalcResult none = run_incremental_recalc(book.engine(), {});
  EXPECT_TRUE(none.changedCells.empty());
  EXPECT_EQ(none.metrics.maxDepsPerCell, book.formulas().graph.max_precedents());
  EXPECT_EQ(none.metrics.cellsEvaluated, 0u);
}

TEST(Recalculation, EmptyResultBecomesZeroAndErrorsAreCounted) {
  Book book;
  book.formula("A1", "=B9");
  book.formula("A2", "=1/0");
  RecalcResult r = run_full_recalc(book.engine());
  EXPECT_EQ(book.at("A1"), num(0));
  EXPECT_EQ(book.at("A2"), err(CellErrorKind::Div0));
  EXPECT_EQ(r.metrics.cellsWithErrors, 1u);
}

TEST(Recalculation, Spills) {
  Book book;
  const CellId a1 = book.formula("A1", "={1,2;3,4;5,6}");
  RecalcResult r = run_full_recalc(book.engine());
  EXPECT_EQ(book.at("A1"), num(1));
  EXPECT_EQ(book.at("B3"), num(6));
  ASSERT_EQ(r.projectionChanges.size(), 1u);
  EXPECT_EQ(r.projectionChanges[0].projectionCells.size(), 5u);
  EXPECT_EQ(r.projectionChanges[0].projectionCells[0].cellId, a1.to_hex());
  ASSERT_TRUE(book.mirror().projection_of(a1).has_value());
  EXPECT_EQ(book.mirror().projection_of(a1)->rows, 3u);

  // Reading a spilled cell follows the spill.
  book.formula("D1", "=B3*2");
  run_incremental_recalc(book.engine(), std::vector<CellId>{book.id("D1")});
  EXPECT_EQ(book.at("D1"), num(12));

  // Shrinking to 2 x 2 clears the old area and reports the change of shape.
  book.formula("A1", "={1,2;3,4}");
  recalc_testing::Sink sink;
  std::vector<RegistrationChange>& regs = sink.registrations;
  std::vector<ProjectionChange>& projections = sink.projections;
  stamp_epoch(book.engine());
  evaluate_cells_sequential(book.engine(), std::vector<CellId>{a1}, sink.out());
  ASSERT_EQ(regs.size(), 1u);
  ASSERT_TRUE(regs[0].before && regs[0].after);
  EXPECT_EQ(regs[0].before->rows, 3u);
  EXPECT_EQ(regs[0].after->rows, 2u);
  EXPECT_EQ(projections.size(), 2u);  // the cleared old area, the new one
  EXPECT_EQ(book.at("B3"), CellValue());

  // A value in the target area (outside the anchor's own area) blocks the
  // spill and releases the old area.
  book.value("B3", 9);
  book.formula("A1", "={1,2;3,4;5,6}");
  regs.clear();
  projections.clear();
  evaluate_cells_sequential(book.engine(), std::vector<CellId>{a1}, sink.out());
  EXPECT_EQ(book.at("A1"), err(CellErrorKind::Spill));
  EXPECT_EQ(book.formulas().spill_blockers.at(book.id("B3")), a1);
  EXPECT_EQ(book.at("B2"), CellValue());
  EXPECT_FALSE(book.mirror().projection_of(a1).has_value());

  // A merged range of more than one cell blocks; one of a single cell not.
  for (const auto& [area, blocked] : std::vector<std::pair<MergedArea, bool>>{{MergedArea{2, 0, 2, 0}, false},
                                                                               {MergedArea{2, 0, 3, 1}, true}}) {
    Book merged;
    merged.formula("A1", "={1;2;3}");
    merged.mirror().set_merged_areas(merged.sheet(), {area});
    run_full_recalc(merged.engine());
    EXPECT_EQ(merged.at("A1"), blocked ? err(CellErrorKind::Spill) : num(1));
  }
}

TEST(Recalculation, NoCellStoresAnArrayOfArrays) {
  struct Case {
    const char* formula;
    CellValue anchor;
  };
  const Case cases[] = {
      {"=IFERROR(B1:C1,{5,6})", err(CellErrorKind::Value)},
      {"=IFNA(B2:C2,{5;6})", err(CellErrorKind::Value)},
      {"=IFERROR(IFERROR(B1:C1,{5,6}),0)", err(CellErrorKind::Value)},
      {"=IFERROR(B1:C1,7)", num(1)},
      {"=IFERROR(C1,{5,6})", num(5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    Book book;
    book.value("B1", 1);
    book.value("C1", err(CellErrorKind::Div0));
    book.value("B2", err(CellErrorKind::Na));
    book.value("C2", 2);
    const CellId cell = book.formula("A5", c.formula);
    run_full_recalc(book.engine());
    EXPECT_EQ(book.at("A5"), c.anchor);
    const CellValue* held = book.mirror().raw_value_by_cell_id(cell);
    ASSERT_NE(held, nullptr);
    if (held->is_array()) {
      for (const CellValue& e : held->as_array().data()) EXPECT_FALSE(e.is_array());
    }
    for (const char* near : {"B5", "A6", "B6"}) EXPECT_FALSE(book.at(near).is_array()) << near;
  }
}

TEST(Recalculation, CircularReferences) {
  struct Case {
    const char* name;
    const char* formula;
    bool iterative;
    std::uint32_t max_iterations;
    double expected;
    bool converged;
    std::uint32_t iterations;
    std::optional<double> max_delta;
  };
  const std::vector<Case> cases = {
      {"x = x/2 + 1 converges to 2", "=A1/2+1", true, 100, 2.0, true, 0, std::nullopt},
      {"x = x + 1 stops after 100 sweeps", "=A1+1", true, 100, 100.0, false, 100, 1.0},
      {"no sweep at all", "=A1+1", true, 0, 0.0, false, 0, std::numeric_limits<double>::max()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Book book;
    book.formulas().calculation = CalculationSettings{c.iterative, c.max_iterations, 0.001};
    book.formula("A1", c.formula, 0, /*skip_check=*/true);
    RecalcResult r = run_full_recalc(book.engine());
    EXPECT_TRUE(r.metrics.hasCircularRefs);
    EXPECT_EQ(r.metrics.circularCellCount, 1u);
    EXPECT_EQ(r.metrics.iterativeConverged, c.converged);
    if (c.converged) {
      EXPECT_NEAR(book.number("A1"), c.expected, 0.01);
    } else {
      EXPECT_EQ(book.number("A1"), c.expected);
      EXPECT_EQ(r.metrics.iterativeIterations, c.iterations);
      EXPECT_EQ(r.metrics.iterativeMaxDelta, c.max_delta);
    }
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].error, kCircularMessage);
  }
  // maxIterations 0: the largest finite number in the wire form.
  Book book;
  book.formulas().calculation = CalculationSettings{true, 0, 0.001};
  book.formula("A1", "=A1+1", 0, true);
  const std::string json = to_json(run_full_recalc(book.engine()));
  EXPECT_NE(json.find("\"iterativeMaxDelta\":1.7976931348623157e+308"), std::string::npos) << json;

  // Without iterative calculation an empty circular cell shows the circle
  // error; its reader is evaluated after it.
  Book pair;
  pair.formula("A1", "=B1", 0, true);
  pair.formula("B1", "=A1", 0, true);
  pair.formula("C1", "=A1", 0, true);
  RecalcResult r = run_full_recalc(pair.engine());
  EXPECT_EQ(pair.at("A1"), err(CellErrorKind::Circ));
  EXPECT_EQ(r.metrics.circularCellCount, 2u);
  EXPECT_FALSE(r.metrics.iterativeMaxDelta.has_value());
  EXPECT_EQ(r.errors.size(), 2u);
  EXPECT_EQ(r.metrics.cellsEvaluated, 0u);

  // The incremental road reaches the same circle through its main pass.
  pair.value("D1", 1);
  RecalcResult inc = run_incremental_recalc(pair.engine(), std::vector<CellId>{pair.id("A1"), pair.id("B1")});
  EXPECT_TRUE(inc.metrics.hasCircularRefs);
  EXPECT_EQ(inc.metrics.circularCellCount, 2u);
}

Deadline far_future() { return RecalcClock::now() + std::chrono::hours(24 * 365 * 2); }

TEST(Recalculation, Timeout) {
  Book book;
  book.value("A1", 1);
  book.formula("A2", "=A1+1");
  book.formula("A3", "=A2+1");
  stamp_epoch(book.engine());
  RecalcMetrics metrics;
  const std::vector<CellId> cells = {book.id("A2"), book.id("A3")};
  PassOutput out = topo_evaluation_pass(book.engine(), cells, RecalcClock::now() - std::chrono::seconds(1), metrics);
  EXPECT_TRUE(metrics.timedOut);
  EXPECT_EQ(book.at("A3"), err(CellErrorKind::Calc));
  ASSERT_EQ(out.errors.size(), 2u);
  EXPECT_EQ(out.errors[0].error, kTimeoutMessage);
  EXPECT_EQ(out.changed_cells.size(), 2u);

  // The full driver's deadline comes from the engine's time limit; a clock
  // that jumps past it times the pass out.
  set_recalc_clock(+[] {
    static int calls = 0;
    return ++calls <= 1 ? RecalcClock::now() : far_future();
  });
  book.formulas().time_limit = std::chrono::seconds(1);
  RecalcResult r = run_full_recalc(book.engine());
  set_recalc_clock(nullptr);
  EXPECT_TRUE(r.metrics.timedOut);
  EXPECT_NE(to_json(r).find("\"timedOut\":true"), std::string::npos);
}

TEST(Recalculation, ResultJsonForm) {
  Book book;
  book.value("A1", 1);
  book.formula("A2", "=A1+1");
  const std::string json = to_json(run_full_recalc(book.engine()));
  std::vector<std::string> keys = {"\"changedCells\"", "\"projectionChanges\"", "\"errors\"",
                                   "\"validationAnnotations\"", "\"metrics\""};
  for (const char* k : {"cellsEvaluated", "cellsSkippedClean", "cellsWithErrors", "topoLevels", "maxDepsPerCell",
                        "totalDepEdges", "rangeScans", "rangeScanTotalCells", "rangeScanMaxCells", "cacheHits",
                        "cacheMisses", "cacheRebuilds", "cacheEvictions", "aggPrepassGroups", "aggPrepassCells",
                        "levelsParallel", "levelsSequential", "parallelBatchCells", "hashmapInserts",
                        "hashmapCapacityGrows", "projectionsRegistered", "projectionsMaterialized",
                        "projectionConflicts", "timedOut", "hasCircularRefs", "iterativeConverged",
                        "iterativeIterations", "iterativeMaxDelta", "circularCellCount"})
    keys.push_back("\"" + std::string(k) + "\"");
  std::size_t at = 0;
  for (const std::string& k : keys) {
    const std::size_t found = json.find(k, at);
    ASSERT_NE(found, std::string::npos) << k << " in " << json;
    at = found;
  }
  EXPECT_NE(json.find("\"iterativeMaxDelta\":null"), std::string::npos);
  EXPECT_EQ(json.find("oldValues"), std::string::npos);
  EXPECT_NE(json.find("\"cellId\":\"" + book.id("A2").to_hex() + "\",\"sheetId\""), std::string::npos);
}

// One level of 600 generated formulas, evaluated on the pool and one by
// one, stores the same values and reports the same changes, with spilling
// results among them and without (the pool then prepares the reports).
TEST(Recalculation, ParallelEvaluationEqualsSequential) {
  const std::vector<std::vector<const char*>> shape_sets = {
      {"=A{r}*2+1", "=SUM(A1:A50)-A{r}", "=IF(A{r}>20,\"big\",A{r})", "=A{r}/(A{r}-7)", "={1,2}*A{r}",
       "=COUNTIFS(A1:A60,\">\"&A{r})"},
      {"=A{r}*2+1", "=SUM(A1:A50)-A{r}", "=IF(A{r}>5,\"big\",A{r})", "=A{r}/(A{r}-7)", "=A{r}&\"x\""},
  };
  for (const std::vector<const char*>& shapes : shape_sets) {
    SCOPED_TRACE(shapes.size());
    std::mt19937 rng(7);
    std::vector<std::string> texts;
    for (int r = 1; r <= 600; ++r) {
      std::string t = shapes[rng() % shapes.size()];
      for (auto at = t.find("{r}"); at != std::string::npos; at = t.find("{r}"))
        t.replace(at, 3, std::to_string(1 + rng() % 60));
      texts.push_back(t);
    }
    std::vector<std::vector<CellValue>> results;
    std::vector<std::vector<std::string>> reports;
    for (bool parallel : {true, false}) {
      Book book;
      for (int r = 1; r <= 60; ++r) book.value("A" + std::to_string(r), static_cast<double>(r % 13));
      std::vector<CellId> cells;
      for (int r = 1; r <= 600; ++r) cells.push_back(book.formula("C" + std::to_string(r), texts[r - 1]));
      recalc_testing::Sink sink;
      stamp_epoch(book.engine());
      if (parallel) {
        evaluate_cells_parallel(book.engine(), cells, sink.out());
      } else {
        evaluate_cells_sequential(book.engine(), cells, sink.out());
      }
      std::vector<CellValue> values;
      for (int r = 1; r <= 600; ++r) values.push_back(book.at("C" + std::to_string(r)));
      results.push_back(std::move(values));
      RecalcResult shown;
      shown.changedCells = std::move(sink.changes);
      shown.errors = std::move(sink.errors);
      reports.push_back({to_json(shown)});
      EXPECT_EQ(sink.metrics.cellsEvaluated, 600u);
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(reports[0], reports[1]);
  }
}

TEST(Recalculation, ParallelLevelsMatchSequential) {
  // 600 independent formulas over one column: one level, on the pool.
  Book book;
  for (int r = 1; r <= 600; ++r) book.value("A" + std::to_string(r), r);
  for (int r = 1; r <= 600; ++r) book.formula("B" + std::to_string(r), "=A" + std::to_string(r) + "*2+1");
  RecalcResult r = run_full_recalc(book.engine());
  EXPECT_EQ(r.metrics.levelsParallel, 1u);
  EXPECT_EQ(r.metrics.parallelBatchCells, 600u);
  for (int i = 1; i <= 600; i += 37) EXPECT_EQ(book.at("B" + std::to_string(i)), num(2.0 * i + 1));
  // 499 run on the engine thread.
  Book small;
  for (int i = 1; i <= 499; ++i) small.formula("B" + std::to_string(i), "=" + std::to_string(i));
  EXPECT_EQ(run_full_recalc(small.engine()).metrics.levelsSequential, 1u);
}

// The recalculation's range store around its batches: a rectangle read
// after a write inside it sees the written value, whether the write came in
// an earlier batch or earlier in the same sequential batch.
TEST(Recalculation, RangeReadAfterAWriteInsideItSeesTheNewValue) {
  Book book;
  book.value("A1", 1);
  book.value("A3", 3);
  book.value("C1", 1);
  const CellId a2 = book.formula("A2", "=C1*2");
  const CellId b1 = book.formula("B1", "=SUM(A1:A3*1)");
  run_full_recalc(book.engine());
  ASSERT_EQ(book.at("B1"), num(6));
  stamp_epoch(book.engine());
  const RecalcRangeStore ranges(book.engine());
  recalc_testing::Sink sink;
  enum class Road { Sequential, Parallel };
  struct Case {
    const char* what;
    double c1;
    std::vector<std::pair<Road, std::vector<CellId>>> batches;
  } cases[] = {
      {"a later batch", 5, {{Road::Sequential, {b1}}, {Road::Sequential, {a2}}, {Road::Sequential, {b1}}}},
      {"later in one batch", 7, {{Road::Sequential, {a2, b1}}}},
      {"after a parallel batch", 4, {{Road::Sequential, {b1}}, {Road::Parallel, {a2}}, {Road::Sequential, {b1}}}},
  };
  for (const Case& c : cases) {
    book.value("C1", c.c1);
    for (const auto& [road, cells] : c.batches) {
      if (road == Road::Parallel) {
        evaluate_cells_parallel(book.engine(), cells, sink.out());
      } else {
        evaluate_cells_sequential(book.engine(), cells, sink.out());
      }
    }
    EXPECT_EQ(book.at("B1"), num(4 + 2 * c.c1)) << c.what;
  }
}

// Random batches of writers (column A) and readers (rectangles and lookups
// over column A) under one range store, with edits of the writers' inputs
// (column D, read only cell by cell) between them: after every batch the
// readers, evaluated through the store, give what the mirror gives read
// without it.
TEST(Recalculation, RangeStoreNeverServesAStaleValue) {
  std::mt19937 rng(12);
  const int rows = 20;
  auto at = [](char col, int row) { return std::string(1, col) + std::to_string(row); };
  Book book;
  std::vector<CellId> writers;
  std::vector<CellId> readers;
  for (int r = 1; r <= rows; ++r) {
    book.value(at('D', r), r);
    writers.push_back(book.formula(at('A', r), "=" + at('D', r) + "*2"));
  }
  for (int i = 1; i <= 30; ++i) {
    const int a = 1 + static_cast<int>(rng() % rows);
    const int b = 1 + static_cast<int>(rng() % rows);
    std::string f;
    switch (i % 3) {
      case 0: f = "=SUM(" + at('A', std::min(a, b)) + ":" + at('A', std::max(a, b)) + "*1)"; break;
      case 1: f = "=IFERROR(MATCH(D" + std::to_string(a) + "*2,A1:A20,0),-1)"; break;
      default: f = "=SUMPRODUCT(A1:A20,A1:A20)+INDEX(A1:A20," + std::to_string(b) + ")"; break;
    }
    readers.push_back(book.formula(at('B', i), f));
  }
  run_full_recalc(book.engine());
  stamp_epoch(book.engine());
  const RecalcRangeStore ranges(book.engine());
  recalc_testing::Sink sink;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    for (int e = 0; e < 3; ++e) book.value(at('D', 1 + static_cast<int>(rng() % rows)), static_cast<double>(rng() % 40));
    std::vector<CellId> batch;
    for (CellId w : writers)
      if (rng() % 2 == 0) batch.push_back(w);
    const bool mixed = rng() % 3 == 0;
    if (mixed) {
      for (CellId r : readers)
        if (rng() % 2 == 0) batch.push_back(r);
      std::shuffle(batch.begin(), batch.end(), rng);
    }
    if (!mixed && rng() % 2 == 0) {
      evaluate_cells_parallel(book.engine(), batch, sink.out());
    } else {
      evaluate_cells_sequential(book.engine(), batch, sink.out());
    }
    evaluate_cells_sequential(book.engine(), readers, sink.out());
    for (CellId r : readers) {
      const SheetId sheet = book.sheet();
      const MirrorContext plain = recalc_context(book.engine(), r, sheet, nullptr);
      auto want = sync_block_on(book.formulas().parsed_formulas.at(r).tree->root(), plain);
      ASSERT_TRUE(want.has_value());
      const CellValue* got = book.mirror().get_value_by_cell_id(r);
      ASSERT_NE(got, nullptr);
      EXPECT_EQ(*got, *want);
    }
  }
}

// The rectangle a level's formulas read is prepared once before the level
// and serves every cell of it, on the engine thread and on the pool.
TEST(Recalculation, OnePreparedRangeServesALevel) {
  for (const std::size_t size : {std::size_t{4}, kParallelLevelCells + 100}) {
    Book book;
    for (int r = 1; r <= 3; ++r) book.value("A" + std::to_string(r), r);
    std::vector<CellId> level;
    for (std::size_t i = 1; i <= size; ++i)
      level.push_back(book.formula("B" + std::to_string(i), "=SUM(A1:A3*1)*" + std::to_string(i)));
    stamp_epoch(book.engine());
    const RecalcRangeStore ranges(book.engine());
    recalc_testing::Sink sink;
    if (size < kParallelLevelCells) {
      evaluate_cells_sequential(book.engine(), level, sink.out());
    } else {
      evaluate_cells_parallel(book.engine(), level, sink.out());
    }
    EXPECT_EQ(ranges.store().prefilled_count(), 1u) << size;
    EXPECT_EQ(ranges.store().lazy_count(), 0u) << size;
    EXPECT_EQ(book.at("B" + std::to_string(size)), num(6.0 * static_cast<double>(size))) << size;
  }
}

// A formula reading a table column depends on the column's cells: editing
// one recalculates it.
TEST(Recalculation, EditingATableColumnRecalculatesItsReaders) {
  Book book;
  book.table("T1", "A1", "B4", {"Price", "Qty"});
  for (int r = 2; r <= 4; ++r) {
    book.value("A" + std::to_string(r), r);
    book.value("B" + std::to_string(r), 10);
  }
  book.formula("D1", "=SUM(T1[Price])");
  book.formula("D2", "=SUMPRODUCT(T1[Price],T1[Qty])");
  run_full_recalc(book.engine());
  ASSERT_EQ(book.at("D1"), num(9));
  ASSERT_EQ(book.at("D2"), num(90));
  book.value("A3", 30);
  RecalcResult r = recalc_after(book, {book.id("A3")});
  EXPECT_EQ(book.at("D1"), num(36));
  EXPECT_EQ(book.at("D2"), num(360));
  EXPECT_EQ(r.changedCells.size(), 2u);
}

// Random workbooks: after random edits, the incremental road gives what a
// fresh full recalculation gives.
TEST(Recalculation, IncrementalEqualsFull) {
  std::mt19937 rng(14);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    Book book;
    const int rows = 30;
    auto name = [](char col, int row) { return std::string(1, col) + std::to_string(row); };
    for (int r = 1; r <= rows; ++r) book.value(name('A', r), static_cast<double>(rng() % 50));
    std::vector<std::string> formulas;
    for (int r = 1; r <= rows; ++r) {
      const int a = 1 + static_cast<int>(rng() % rows);
      const int b = 1 + static_cast<int>(rng() % rows);
      std::string f;
      switch (rng() % 5) {
        case 0: f = "=" + name('A', a) + "+1"; break;
        case 1: f = "=SUM(" + name('A', std::min(a, b)) + ":" + name('A', std::max(a, b)) + ")"; break;
        case 2: f = r > 1 ? "=" + name('B', 1 + static_cast<int>(rng() % (r - 1))) + "*2" : "=1"; break;
        case 3: f = "=INDEX(A1:A30," + std::to_string(a) + ")+" + name('A', b); break;
        default: f = "=SUM(A1:A30)-" + name('A', a); break;
      }
      formulas.push_back(f);
      book.formula(name('B', r), f);
    }
    // A column of like SUMIFS (the group shortcut), a spill and its reader.
    for (int r = 1; r <= 10; ++r)
      book.formula(name('D', r), "=SUMIFS($A$1:$A$30,$B$1:$B$30,\">\"&0)+SUMIFS($A:$A,$A:$A,A" + std::to_string(r) + ")");
    for (int r = 1; r <= 10; ++r) book.formula(name('E', r), "=COUNTIFS($A:$A,A" + std::to_string(r) + ")");
    book.formula("F1", "=A1:A3*2");
    book.formula("G1", "=SUM(F1:F3)+F2");
    // Rectangles of formula cells read through the range store.
    book.formula("H1", "=SUM(B1:B30*1)");
    book.formula("H2", "=INDEX(B1:B30,5)+SUM(D1:D10*1)+SUM(F1:F3*1)");
    run_full_recalc(book.engine());
    for (int edit = 0; edit < 5; ++edit) {
      const std::string cell = name('A', 1 + static_cast<int>(rng() % rows));
      book.value(cell, static_cast<double>(rng() % 100));
      recalc_after(book, {book.id(cell)});
    }
    std::vector<CellValue> incremental;
    const std::string columns = "BDEFGH";
    auto snapshot = [&] {
      std::vector<CellValue> out;
      for (char col : columns)
        for (int r = 1; r <= rows; ++r) out.push_back(book.at(name(col, r)));
      return out;
    };
    incremental = snapshot();
    run_full_recalc(book.engine());
    const std::vector<CellValue> full = snapshot();
    for (std::size_t i = 0; i < full.size(); ++i)
      EXPECT_EQ(incremental[i], full[i]) << name(columns[i / rows], static_cast<int>(i % rows) + 1);
  }
}

}  // namespace
}  // namespace vek::engine

namespace vek::engine {
namespace {

TEST(Recalculation, DataTableBody) {
  struct Case {
    const char* name;
    bool row_input, col_input;
    std::vector<std::pair<const char*, double>> expected;  // body cells
  };
  const std::vector<Case> cases = {
      {"two inputs", true, true, {{"B2", 20}, {"C2", 30}, {"D2", 40}, {"B3", 30}, {"C3", 40}, {"D3", 50}}},
      {"the row input only: the first body column", true, false, {{"B2", 17}, {"B3", 27}}},
      {"the column input only: the first body row", false, true, {{"B2", 60}, {"C2", 70}, {"D2", 80}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recalc_testing::Book book;
    book.value("E1", 5);  // the input of the header column
    book.value("E2", 7);  // the input of the header row
    book.formula("F1", "=E1*10+E2");
    book.formula("A1", "=F1");
    for (const auto& [at, v] : std::vector<std::pair<const char*, double>>{{"A2", 1}, {"A3", 2}, {"B1", 10}, {"C1", 20}, {"D1", 30}})
      book.value(at, v);
    for (const char* at : {"B2", "C2", "D2", "B3", "C3", "D3"}) book.formula(at, "=TABLE(E1,E2)");
    document::DataTableRegionDef region;
    region.sheet = book.sheet().to_hex();
    region.start_row = 1;
    region.start_col = 1;
    region.end_row = 2;
    region.end_col = 3;
    if (c.row_input) region.row_input_ref = document::CellRef(book.id("E1"));
    if (c.col_input) region.col_input_ref = document::CellRef(book.id("E2"));
    book.mirror().register_data_table_region(region);
    ::testing::internal::CaptureStderr();
    run_full_recalc(book.engine());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    for (const auto& [at, v] : c.expected) EXPECT_EQ(book.at(at), CellValue::number(v)) << at;
    EXPECT_EQ(book.at("E1"), CellValue::number(5));
    EXPECT_EQ(book.at("F1"), CellValue::number(57));
  }
}

}  // namespace
}  // namespace vek::engine

namespace vek::engine {
namespace {

TEST(Recalculation, SpillChangesReachTheirReaders) {
  recalc_testing::Book book;
  const CellId a1 = book.formula("A1", "={1;2;3}");
  book.formula("C1", "=SUM(A4:A10)");
  book.formula("C2", "=SUM(A2:A3)");
  run_full_recalc(book.engine());
  EXPECT_EQ(book.at("C1"), CellValue::number(0));
  EXPECT_EQ(book.at("C2"), CellValue::number(5));
  // The spill grows over A4:A5, which only C1's range covers.
  book.formula("A1", "={1;2;3;4;5}");
  RecalcResult r = run_incremental_recalc(book.engine(), std::vector<CellId>{a1});
  EXPECT_EQ(book.at("C1"), CellValue::number(9));
  bool reported = false;
  for (const CellChange& c : r.changedCells) reported = reported || c.cellId == book.id("C1").to_hex();
  EXPECT_TRUE(reported);
  // And shrinks to nothing: the readers see the cleared cells.
  book.formula("A1", "=7");
  run_incremental_recalc(book.engine(), std::vector<CellId>{a1});
  EXPECT_EQ(book.at("C1"), CellValue::number(0));
  EXPECT_EQ(book.at("C2"), CellValue::number(0));
}

}  // namespace
}  // namespace vek::engine

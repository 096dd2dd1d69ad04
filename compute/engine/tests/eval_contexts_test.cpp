// The computed-value and override contexts, the range store and the lookup
// index over a small mirror.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "test_support.hpp"
#include "vek/engine/eval_contexts.hpp"
#include "vek/engine/lookup_index.hpp"
#include "vek/engine/mirror_resolvers.hpp"
#include "vek/engine/range_store.hpp"

namespace vek::engine::testing {
namespace {

using types::CellErrorKind;

// Sheet1: A1:A3 = 1, 2, 3; B1 = "x"; C5 = 9 (the used part is 5 x 3).
// Sheet2: A1:A4 = 10, "Apple", 30, -0; B1:B4 = "a", "b", "c", "d".
struct Fixture {
  MemoryWorkbook wb;
  SheetId s1, s2;
  Fixture() {
    s1 = wb.add_sheet("Sheet1");
    s2 = wb.add_sheet("Sheet2");
    wb.set("A1", 1);
    wb.set("A2", 2);
    wb.set("A3", 3);
    wb.set("B1", CellValue::from_text("x"));
    wb.set("C5", 9);
    wb.set(s2, "A1", CellValue::number(10));
    wb.set(s2, "A2", CellValue::from_text("Apple"));
    wb.set(s2, "A3", CellValue::number(30));
    wb.set(s2, "A4", CellValue::number(-0.0));
    for (const char* a : {"B1", "B2", "B3", "B4"}) wb.set(s2, a, CellValue::from_text(std::string(1, 'a' + (a[1] - '1'))));
    wb.at(s1, "E1");
    order = {s1, s2};
  }
  std::vector<SheetId> order;
  MirrorContext context(RangeStore* store = nullptr) const {
    MirrorContext::Options o;
    o.own_cell = wb.current_cell();
    o.current_sheet = s1;
    o.sheet_order = order;
    o.range_store = store;
    return MirrorContext(wb.mirror(), std::move(o));
  }
  std::string eval(const EvalContext& ctx, std::string_view formula) const {
    auto parsed = wb.parse(formula);
    if (!parsed) return "parse error";
    return show(sync_block_on(parsed->ast.root(), ctx));
  }
};

TEST(MirrorContext, Reads) {
  Fixture f;
  MirrorContext ctx = f.context();
  const SheetId missing(7, 7);
  struct Case {
    const char* what;
    CellValue got;
    const char* want;
  } cases[] = {
      {"a cell", ctx.cell_value(CellRef::positional(f.s1, 1, 0)), "2"},
      {"an empty cell", ctx.cell_value(CellRef::positional(f.s1, 9, 9)), "<empty>"},
      {"a missing sheet", ctx.cell_value(CellRef::positional(missing, 0, 0)), "#REF!"},
      {"an unknown id", ctx.cell_value(CellRef::resolved(CellId(99, 99))), "#REF!"},
  };
  for (const Case& c : cases) EXPECT_EQ(show(c.got), c.want) << c.what;

  struct RangeCase {
    const char* formula;
    const char* want;
  } ranges[] = {
      {"=A1:B2", "{1,\"x\";2,<empty>}"},
      {"=A:A", "{1;2;3;<empty>;<empty>}"},  // whole columns cut to the used rows
      {"=1:1", "{1,\"x\",<empty>,<empty>,<empty>}"},  // whole rows cut to the used columns (E1 counts)
      {"=A7:A9", "{}"},                        // below the used part: the empty array
      {"=SUM(A:A)", "6"},
      {"=Sheet2!A2", "\"Apple\""},
  };
  for (const RangeCase& c : ranges) EXPECT_EQ(f.eval(ctx, c.formula), c.want) << c.formula;
}

TEST(MirrorContext, MissingSheetRectanglesAreEmpty) {
  Fixture f;
  MirrorContext ctx = f.context();
  const SheetId missing(7, 7);
  for (auto [a, b] : {std::pair{0u, 2u}, std::pair{0u, 1999u}}) {
    auto v = ctx.range_values(CellRef::positional(missing, 0, 0), CellRef::positional(missing, b, a + 2),
                              RangeType::CellRange);
    ASSERT_TRUE(v.has_value());
    EXPECT_TRUE(v->as_array().empty());
  }
  EXPECT_FALSE(ctx.range_values(CellRef::positional(f.s1, 0, 0), CellRef::positional(f.s2, 1, 1),
                                RangeType::CellRange)
                   .has_value());
}

TEST(MirrorContext, SubstitutionReplacesSingleCellReadsOnly) {
  Fixture f;
  MirrorContext::Options o;
  o.current_sheet = f.s1;
  o.own_cell = f.wb.current_cell();
  o.substitution = CellSubstitution{f.s1, 0, 0, CellValue::number(100)};
  MirrorContext ctx(f.wb.mirror(), std::move(o));
  EXPECT_EQ(f.eval(ctx, "=A1"), "100");
  EXPECT_EQ(f.eval(ctx, "=SUM(A1:A3)"), "6");
}

TEST(RangeStore, BuildsOncePerRectangleAndInvalidatesWrittenCells) {
  Fixture f;
  RangeStore store;
  MirrorContext ctx = f.context(&store);
  auto a = ctx.range_values(CellRef::positional(f.s1, 0, 0), CellRef::positional(f.s1, 2, 0), RangeType::CellRange);
  auto b = ctx.range_values(CellRef::positional(f.s1, 0, 0), CellRef::positional(f.s1, 2, 0), RangeType::CellRange);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(&a->as_array(), &b->as_array());  // one shared array
  EXPECT_EQ(store.lazy_count(), 1u);

  const graph::RangeKey wide{f.s1, 0, 0, 4, 2};
  const graph::RangeKey narrow{f.s1, 0, 0, 4, 0};
  const graph::RangeKey keys[] = {wide, narrow};
  store.prepare_ranges(keys, f.wb.mirror());
  const types::CellArray* before = &store.get_or_build(f.wb.mirror(), wide).as_array();
  store.prepare_ranges(keys, f.wb.mirror());
  EXPECT_EQ(&store.get_or_build(f.wb.mirror(), wide).as_array(), before);  // not rebuilt
  EXPECT_EQ(store.prefilled_count(), 2u);

  const WrittenCell b5[] = {{f.s1, 1, 4}};
  store.invalidate_positions(b5);
  EXPECT_EQ(store.prefilled_count(), 1u);  // A1:C5 went, A1:A5 stays
  EXPECT_EQ(store.lazy_count(), 1u);       // A1:A3 stays
}

// Which written positions drop a prepared rectangle (Sheet1!A2:B4), and what
// preparing keeps.
TEST(RangeStore, PrepareAndInvalidatePositions) {
  Fixture f;
  const graph::RangeKey key{f.s1, 1, 0, 3, 1};
  struct Case {
    const char* what;
    std::vector<WrittenCell> written;
    bool kept;
  } cases[] = {
      {"nothing written", {}, true},
      {"one row above", {{f.s1, 0, 0}}, true},
      {"one row below", {{f.s1, 1, 4}}, true},
      {"another column", {{f.s1, 2, 2}}, true},
      {"another sheet", {{f.s2, 0, 2}}, true},
      {"inside", {{f.s1, 1, 2}}, false},
      {"inside among others, repeated", {{f.s1, 0, 9}, {f.s1, 0, 3}, {f.s1, 0, 3}, {f.s1, 0, 0}}, false},
  };
  for (const Case& c : cases) {
    RangeStore store;
    const graph::RangeKey twice[] = {key, key};
    store.prepare_ranges(twice, f.wb.mirror());
    EXPECT_EQ(store.prefilled_count(), 1u) << c.what;  // one snapshot for a key named twice
    store.invalidate_positions(c.written);
    EXPECT_EQ(store.prefilled_count(), c.kept ? 1u : 0u) << c.what;
  }

  // A key whose first column lies after its last covers nothing.
  RangeStore store;
  const graph::RangeKey reversed{f.s1, 0, 2, 3, 1};
  (void)store.get_or_build(f.wb.mirror(), reversed);
  const WrittenCell b2[] = {{f.s1, 1, 1}, {f.s1, 2, 1}};
  store.invalidate_positions(b2);
  EXPECT_EQ(store.lazy_count(), 1u);

  // A whole column is prepared as readers key it: cut to the used part.
  RangeStore column;
  const graph::RangeKey whole[] = {{f.s1, 0, 0, 4294967295u, 0}};
  column.prepare_ranges(whole, f.wb.mirror());
  MirrorContext ctx = f.context(&column);
  auto v = ctx.range_values(CellRef::positional(f.s1, 0, 0), CellRef::positional(f.s1, 0, 0), RangeType::ColumnRange);
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(show(*v), "{1;2;3;<empty>;<empty>}");
  EXPECT_EQ(column.prefilled_count(), 1u);
  EXPECT_EQ(column.lazy_count(), 0u);
}

TEST(RangeStore, BuildShapes) {
  Fixture f;
  const SheetId missing(7, 7);
  struct Case {
    const char* what;
    graph::RangeKey key;
    const char* want;
  } cases[] = {
      {"missing sheet", {missing, 0, 0, 2, 2}, "{}"},
      {"reversed", {f.s1, 3, 0, 1, 0}, "{}"},
      {"one column past its values", {f.s1, 1, 0, 4, 0}, "{2;3;<empty>;<empty>}"},
      {"a column without values", {f.s1, 0, 3, 1, 3}, "{<empty>;<empty>}"},
      {"several columns", {f.s1, 0, 0, 1, 1}, "{1,\"x\";2,<empty>}"},
  };
  for (const Case& c : cases) EXPECT_EQ(show(build_range_values(f.wb.mirror(), c.key)), c.want) << c.what;
}

TEST(RangeStore, ConcurrentReadersShareOneArray) {
  Fixture f;
  RangeStore store;
  const graph::RangeKey key{f.s2, 0, 0, 3, 1};
  const types::CellArray* seen[2] = {};
  CellValue held[2];
  std::thread t0([&] { held[0] = store.get_or_build(f.wb.mirror(), key); });
  std::thread t1([&] { held[1] = store.get_or_build(f.wb.mirror(), key); });
  t0.join();
  t1.join();
  seen[0] = &held[0].as_array();
  seen[1] = &held[1].as_array();
  EXPECT_EQ(*seen[0], *seen[1]);
  EXPECT_EQ(store.lazy_count(), 1u);
  // Once inserted, every reader gets the stored array.
  EXPECT_EQ(&store.get_or_build(f.wb.mirror(), key).as_array(), &store.get_or_build(f.wb.mirror(), key).as_array());
}

TEST(LookupIndex, ColumnQueries) {
  std::vector<CellValue> numbers = {CellValue::number(5), CellValue::number(3), CellValue::number(5)};
  const ValueIndex n = ValueIndex::build_column(numbers);
  EXPECT_EQ(n.find_number(5), 0u);
  EXPECT_EQ(n.find_number_at_most(6), 2u);
  EXPECT_EQ(n.find_number_at_most(2), std::nullopt);
  EXPECT_EQ(n.find_number_at_least(4), 0u);
  EXPECT_EQ(n.find_number_at_least(6), std::nullopt);

  std::vector<CellValue> texts = {CellValue(), CellValue::from_text("apple"), CellValue(),
                                  CellValue::from_text("Apple"), CellValue::number(-0.0), CellValue::number(12),
                                  CellValue::from_text("a*"), CellValue::from_text("~x"), CellValue::from_text("ab~"),
                                  CellValue::from_text("")};
  const ValueIndex t = ValueIndex::build_column(texts);
  EXPECT_EQ(t.find_text("APPLE"), 1u);
  EXPECT_EQ(t.find_text_at_least("APP"), 1u);
  EXPECT_EQ(t.find_text_at_most("apple"), 3u);
  EXPECT_EQ(t.find_number(0), 4u);
  EXPECT_EQ(t.find_text_at_most("\x01"), 9u);  // the empty text is indexed
  struct W {
    const char* pattern;
    std::optional<std::uint32_t> want;
  } wild[] = {{"a~*", 6u}, {"~x", 7u}, {"ab~", 8u}, {"*", 1u}, {"?", std::nullopt}, {"1*", std::nullopt}};
  for (const W& w : wild) EXPECT_EQ(t.find_wildcard(w.pattern), w.want) << w.pattern;
}

TEST(LookupIndex, CacheAnswersAndBuildsOnce) {
  Fixture f;
  RangeStore store;
  LookupIndexCache& cache = store.lookup_indexes();
  const Mirror& m = f.wb.mirror();
  EXPECT_EQ(lookup_column_index(m, nullptr, f.s2, 0, CellValue::number(10), 0), IndexAnswer::unavailable());
  EXPECT_EQ(lookup_column_index(m, &cache, f.s2, 9, CellValue::number(10), 0), IndexAnswer::unavailable());
  EXPECT_EQ(lookup_column_index(m, &cache, f.s2, 0, CellValue::boolean(true), 0), IndexAnswer::unavailable());
  EXPECT_EQ(lookup_column_index(m, &cache, f.s2, 0, CellValue::number(0), 0), IndexAnswer::found(3));
  EXPECT_EQ(lookup_column_index(m, &cache, f.s2, 0, CellValue::from_text("APPLE"), 0), IndexAnswer::found(1));
  EXPECT_EQ(lookup_column_index(m, &cache, f.s2, 0, CellValue::from_text("z"), 1), IndexAnswer::found(1));
  EXPECT_EQ(lookup_column_index(m, &cache, f.s2, 0, CellValue::number(31), 0), IndexAnswer::not_found());
  EXPECT_EQ(lookup_column_index_wildcard(m, &cache, f.s2, 0, "ap*"), IndexAnswer::found(1));
  EXPECT_EQ(cache.builds(), 1u);

  // Two threads asking for an uncached column build it once.
  std::thread t0([&] { (void)lookup_column_index(m, &cache, f.s2, 1, CellValue::from_text("c"), 0); });
  std::thread t1([&] { (void)lookup_column_index(m, &cache, f.s2, 1, CellValue::from_text("d"), 0); });
  t0.join();
  t1.join();
  EXPECT_EQ(cache.builds(), 2u);
  const WrittenCell written[] = {{f.s2, 1, 0}};
  store.invalidate_positions(written);
  (void)lookup_column_index(m, &cache, f.s2, 1, CellValue::from_text("c"), 0);
  EXPECT_EQ(cache.builds(), 3u);
}

// A1 = 1, B1 = A1*2, C1 = B1+A1; D1 = E1+1, E1 = D1+1.
struct OverrideFixture : Fixture {
  FormulaMap formulas;
  OverrideFixture() {
    wb.set("F1", 1);  // widens the used part
    formula("B1", "=A1*2", 2);
    formula("C1", "=B1+A1", 3);
    formula("D1", "=E1+1", 0);
    formula("E1", "=D1+1", 0);
  }
  CellId id(std::string_view a1) const { return MemoryWorkbook::cell_id(s1, MemoryWorkbook::address(a1)); }
  void formula(std::string_view a1, std::string_view text, double value) {
    wb.set(a1, value);
    auto parsed = wb.parse(text);
    formulas[id(a1)] = FormulaRecord{std::make_shared<const parser::Ast>(std::move(parsed->ast))};
  }
  std::string eval_cell(const OverrideContext& ctx, std::string_view a1) const {
    return show(ctx.cell_value_by_id(id(a1)));
  }
};

TEST(OverrideContext, ReevaluatesUnderOverridesWithMemoAndCycleGuard) {
  OverrideFixture f;
  absl::flat_hash_map<CellId, CellValue> overrides{{f.id("A1"), CellValue::number(5)}};
  OverrideState state;
  OverrideContext ctx(f.wb.mirror(), f.id("C1"), f.s1, overrides, f.formulas, state);
  EXPECT_EQ(f.eval_cell(ctx, "C1"), "15");
  ASSERT_TRUE(state.memo.contains(f.id("B1")));
  EXPECT_EQ(show(state.memo.at(f.id("B1"))), "10");

  overrides.emplace(f.id("B1"), CellValue::number(7));
  state.memo.clear();
  EXPECT_EQ(f.eval_cell(ctx, "C1"), "12");
  EXPECT_FALSE(state.memo.contains(f.id("B1")));

  state.memo.clear();
  EXPECT_EQ(f.eval_cell(ctx, "D1"), "#CALC!");
  EXPECT_EQ(show(state.memo.at(f.id("E1"))), "#CALC!");
  EXPECT_TRUE(state.in_progress.empty());
}

TEST(OverrideContext, ReadsThatDifferFromTheMirrorContext) {
  OverrideFixture f;
  absl::flat_hash_map<CellId, CellValue> overrides{{f.id("A1"), CellValue::number(5)}};
  OverrideState state;
  OverrideContext ctx(f.wb.mirror(), f.id("C1"), f.s1, overrides, f.formulas, state);
  const SheetId missing(7, 7);
  EXPECT_EQ(show(ctx.cell_value(CellRef::positional(missing, 0, 0))), "<empty>");
  auto small = ctx.range_values(CellRef::positional(missing, 0, 0), CellRef::positional(missing, 1, 2),
                                RangeType::CellRange);
  EXPECT_EQ(show(*small), "{<empty>,<empty>,<empty>;<empty>,<empty>,<empty>}");
  auto tall = ctx.range_values(CellRef::positional(missing, 0, 0), CellRef::positional(missing, 1999, 0),
                               RangeType::CellRange);
  EXPECT_EQ(show(*tall), "{}");
  EXPECT_EQ(f.eval(ctx, "=SUM(A1:C1)"), "30");  // 5 + 10 + 15: rectangles see overrides and re-evaluations
  EXPECT_EQ(f.eval(ctx, "=SUM(Sheet1:Sheet2!A1)"), "5");  // no sheet order: the first sheet only
}

// An array-valued call over an overridden column, evaluated under the
// override and then without it on the same thread: the per-thread result
// cache never mixes the two.
TEST(OverrideContext, BypassesTheSubexpressionCache) {
  OverrideFixture f;
  absl::flat_hash_map<CellId, CellValue> overrides{{f.id("A1"), CellValue::number(5)}};
  OverrideState state;
  OverrideContext over(f.wb.mirror(), f.id("C1"), f.s1, overrides, f.formulas, state);
  MirrorContext::Options o;
  o.current_sheet = f.s1;
  o.own_cell = f.id("C1");
  o.data_epoch = EvalDataAccess::new_data_epoch();
  MirrorContext plain(f.wb.mirror(), std::move(o));
  subexpr_cache_clear();
  EXPECT_EQ(f.eval(plain, "=SORT(A1:A3,1,-1)"), "{3;2;1}");
  EXPECT_EQ(f.eval(over, "=SORT(A1:A3,1,-1)"), "{5;3;2}");
  EXPECT_EQ(f.eval(plain, "=SORT(A1:A3,1,-1)"), "{3;2;1}");
  subexpr_cache_clear();
  EXPECT_EQ(f.eval(over, "=SORT(A1:A3,1,-1)"), "{5;3;2}");
  EXPECT_EQ(f.eval(plain, "=SORT(A1:A3,1,-1)"), "{3;2;1}");
}

}  // namespace
}  // namespace vek::engine::testing

namespace vek::engine::testing {
namespace {

TEST(MirrorResolvers, IdsAndTargets) {
  Fixture f;
  types::CellIdAllocator allocator(7);
  MirrorDependencyResolver resolver(f.wb.mirror(), allocator);
  const CellId a1 = resolver.cell_id_at(f.s1, 0, 0);
  EXPECT_EQ(a1, MemoryWorkbook::cell_id(f.s1, GridPosition{0, 0}));  // the cell's own id
  EXPECT_EQ(allocator.next(), 1u);
  CellId fresh[2];
  std::thread t0([&] { fresh[0] = resolver.cell_id_at(f.s1, 40, 9); });
  std::thread t1([&] { fresh[1] = resolver.cell_id_at(f.s1, 40, 9); });
  t0.join();
  t1.join();
  EXPECT_EQ(fresh[0], fresh[1]);  // one id per position, however many ask
  EXPECT_EQ(allocator.next(), 2u);

  MirrorIdentityResolver identity(f.wb.mirror(), f.s1);
  EXPECT_EQ(identity.resolve_cell(a1), (types::CellTarget{f.s1, 0, 0}));
  EXPECT_EQ(identity.resolve_cell(fresh[0]), std::nullopt);
  EXPECT_EQ(identity.sheet_name(f.s2), "Sheet2");
  EXPECT_EQ(identity.resolve_row(RowId(99, 99)), std::nullopt);
  EXPECT_EQ(f.wb.mirror().column_values(f.s1, 7), std::nullopt);
}

TEST(MirrorResolvers, DrainListsEveryAllocatedIdOnce) {
  Fixture f;
  types::CellIdAllocator allocator(7);
  MirrorDependencyResolver resolver(f.wb.mirror(), allocator, 4);
  resolver.cell_id_at(f.s1, 0, 0);  // the mirror's own id: nothing allocated
  const CellId a = resolver.cell_id_at(f.s1, 40, 9);
  const CellId b = resolver.cell_id_at(f.s2, 3, 70);
  EXPECT_EQ(resolver.cell_id_at(f.s1, 40, 9), a);
  std::vector<std::pair<graph::SheetPosition, CellId>> seen;
  resolver.drain_allocated([&](const graph::SheetPosition& at, CellId id) { seen.emplace_back(at, id); });
  std::sort(seen.begin(), seen.end(), [](const auto& x, const auto& y) { return x.second < y.second; });
  const std::vector<std::pair<graph::SheetPosition, CellId>> want = {
      {graph::SheetPosition{f.s1, 40, 9}, a}, {graph::SheetPosition{f.s2, 3, 70}, b}};
  EXPECT_EQ(seen, want);
  std::size_t again = 0;
  resolver.drain_allocated([&](const graph::SheetPosition&, CellId) { ++again; });
  EXPECT_EQ(again, 0u);  // handed on once
}

}  // namespace
}  // namespace vek::engine::testing

namespace vek::engine::testing {
namespace {

TEST(AnchorArray, SpilledAnchorsAndFormulaTests) {
  Fixture f;
  Mirror& m = f.wb.mutable_mirror();
  const CellId j1 = MemoryWorkbook::cell_id(f.s1, GridPosition{0, 9});
  m.write_cell(f.s1, j1, 0, 9,
               MirrorCell(CellValue::new_array({CellValue::number(1), CellValue::number(2), CellValue::number(3)}, 1)));
  m.register_projection(f.s1, ProjectionRect{j1, 0, 9, 3, 1});
  const CellId k1 = MemoryWorkbook::cell_id(f.s1, GridPosition{0, 10});
  types::IdentityFormula five;
  five.template_text = "5";
  m.write_cell(f.s1, k1, 0, 10, MirrorCell(CellValue::number(5), five));
  MirrorContext ctx = f.context();
  const struct {
    const char* formula;
    const char* want;
  } cases[] = {
      {"=ANCHORARRAY(J1)", "{1;2;3}"},   {"=ANCHORARRAY(Sheet1!J1)", "{1;2;3}"}, {"=ANCHORARRAY((J1))", "#VALUE!"},
      {"=ANCHORARRAY(J1:J2)", "#VALUE!"}, {"=ANCHORARRAY()", "#VALUE!"},          {"=ANCHORARRAY(K1)", "#VALUE!"},
      {"=ANCHORARRAY(Z9)", "#VALUE!"},
  };
  for (const auto& c : cases) EXPECT_EQ(f.eval(ctx, c.formula), c.want) << c.formula;

  const struct {
    const char* formula;
    bool spills;
  } spill[] = {{"=@FILTER(A1:A9,B1:B9)", false}, {"=SUM(A1:A3)", false}, {"=A1:A3*2", true},
               {"=filter(A1:A9,B1:B9)", true},   {"=5", false},           {"=(A1:A3)", true}};
  for (const auto& c : spill) {
    auto parsed = f.wb.parse(c.formula);
    ASSERT_TRUE(parsed.has_value()) << c.formula;
    EXPECT_EQ(expression_can_spill(parsed->ast.root()), c.spills) << c.formula;
  }
}

}  // namespace
}  // namespace vek::engine::testing

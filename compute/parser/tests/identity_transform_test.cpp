#include "vek/parser/identity_transform.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vek/types/grid_index.hpp"

namespace vek::parser {
namespace {

using types::AxisIdentityStore;
using types::ColId;
using types::GridIndex;
using types::GridPosition;
using types::IdentityFormula;
using types::RowId;
using K = FormulaParseErrorKind;

const SheetId kSheet1{1, 1};
const SheetId kSheet2{1, 2};
const SheetId kSpaced{1, 3};

// A small workbook: sheets with a grid index each, structure changes that
// move rows and columns the way the engine does (ids move with positions),
// and the layout and resolver over it.
class Book {
 public:
  Book() : allocator_(*types::CellIdAllocator::create(7)) {
    add(kSheet1, "Sheet1");
    add(kSheet2, "Sheet2");
    add(kSpaced, "My Sheet");
  }

  void add(SheetId id, std::string name) {
    sheets_.emplace(id, Sheet{std::move(name), GridIndex::create(id, 20, 10, allocator_)});
  }
  GridIndex& grid(SheetId id) { return sheets_.at(id).grid; }

  void insert_rows(SheetId id, std::uint32_t at, std::uint32_t n) {
    GridIndex& g = grid(id);
    std::vector<RowId> ids;
    for (std::uint32_t i = 0; i < n; ++i) ids.emplace_back(allocator_->allocate_raw());
    types::insert_row_ids(g.rows, id, at, ids);
    remap(g, [&](GridPosition p) -> std::optional<GridPosition> {
      if (p.row >= at) p.row += n;
      return p;
    });
  }
  void delete_rows(SheetId id, std::uint32_t at, std::uint32_t n) {
    GridIndex& g = grid(id);
    g.rows = without(g.rows.explicit_ids(), at, n);
    remap(g, [&](GridPosition p) -> std::optional<GridPosition> {
      if (p.row >= at + n) p.row -= n;
      else if (p.row >= at) return std::nullopt;
      return p;
    });
  }
  void delete_cols(SheetId id, std::uint32_t at, std::uint32_t n) {
    GridIndex& g = grid(id);
    g.cols = without(g.cols.explicit_ids(), at, n);
    remap(g, [&](GridPosition p) -> std::optional<GridPosition> {
      if (p.col >= at + n) p.col -= n;
      else if (p.col >= at) return std::nullopt;
      return p;
    });
  }
  void rename(SheetId id, std::string name) { sheets_.at(id).name = std::move(name); }
  void remove_sheet(SheetId id) { sheets_.erase(id); }

  class Layout : public IdentityLayout {
   public:
    Layout(Book& book, SheetId current) : book_(book), current_(current) {}
    CellId cell_id_at(SheetId sheet, std::uint32_t row, std::uint32_t col) override {
      ++cell_lookups;
      return book_.grid(sheet).get_or_allocate(row, col).value();
    }
    std::optional<RowId> row_id_at(SheetId sheet, std::uint32_t row) override {
      auto it = book_.sheets_.find(sheet);
      if (it == book_.sheets_.end()) return std::nullopt;
      return it->second.grid.rows.row_id_at(sheet, row);
    }
    std::optional<ColId> col_id_at(SheetId sheet, std::uint32_t col) override {
      auto it = book_.sheets_.find(sheet);
      if (it == book_.sheets_.end()) return std::nullopt;
      return it->second.grid.cols.col_id_at(sheet, col);
    }
    std::optional<SheetId> sheet_id_by_name(std::string_view name) override {
      for (const auto& [id, s] : book_.sheets_) {
        if (s.name == name) return id;
      }
      return std::nullopt;
    }
    SheetId current_sheet() override { return current_; }
    int cell_lookups = 0;

   private:
    Book& book_;
    SheetId current_;
  };

  class Resolver : public types::IdentityTargetResolver {
   public:
    Resolver(const Book& book, SheetId current) : book_(book), current_(current) {}
    std::optional<types::CellTarget> resolve_cell(CellId id) const override {
      for (const auto& [sheet, s] : book_.sheets_) {
        if (auto pos = s.grid.position_of(id)) return types::CellTarget{sheet, pos->row, pos->col};
      }
      return std::nullopt;
    }
    std::optional<types::AxisTarget> resolve_row(RowId id) const override {
      for (const auto& [sheet, s] : book_.sheets_) {
        if (auto p = s.grid.rows.row_position(sheet, id)) return types::AxisTarget{sheet, *p};
      }
      return std::nullopt;
    }
    std::optional<types::AxisTarget> resolve_col(ColId id) const override {
      for (const auto& [sheet, s] : book_.sheets_) {
        if (auto p = s.grid.cols.col_position(sheet, id)) return types::AxisTarget{sheet, *p};
      }
      return std::nullopt;
    }
    std::optional<std::string> sheet_name(SheetId id) const override {
      auto it = book_.sheets_.find(id);
      if (it == book_.sheets_.end()) return std::nullopt;
      return it->second.name;
    }
    SheetId current_sheet() const override { return current_; }

   private:
    const Book& book_;
    SheetId current_;
  };

  // Text of `formula` as entered on `on`, written for `for_sheet`.
  std::string round_trip(std::string_view formula, SheetId on = kSheet1, bool prefer_axis_ids = false) {
    Layout layout(*this, on);
    auto identity = formula_to_identity(formula, layout, prefer_axis_ids);
    if (!identity) return "error: " + identity.error().text();
    last = *identity;
    return text(on);
  }
  std::string text(SheetId for_sheet, types::IdentityDisplayOptions options = {}, bool always_qualify = false,
                   const std::vector<bool>& qualified = {}) const {
    return to_a1_text(last, Resolver(*this, for_sheet), options, always_qualify, qualified);
  }

  IdentityFormula last;

 private:
  struct Sheet {
    std::string name;
    GridIndex grid;
  };

  static AxisIdentityStore without(std::span<const types::U128> ids, std::uint32_t at, std::uint32_t n) {
    std::vector<types::U128> kept(ids.begin(), ids.end());
    kept.erase(kept.begin() + at, kept.begin() + at + n);
    return AxisIdentityStore::from_ids(std::move(kept));
  }
  template <class F>
  static void remap(GridIndex& g, F move) {
    const std::vector<types::CellAt> cells = g.cells();
    g.clear_cells();
    for (const types::CellAt& c : cells) {
      if (auto to = move(GridPosition{c.row, c.col})) g.insert_with_id(c.id, to->row, to->col);
    }
  }

  std::shared_ptr<types::CellIdAllocator> allocator_;
  std::map<SheetId, Sheet> sheets_;
};

std::vector<std::size_t> kinds(const IdentityFormula& f) {
  std::vector<std::size_t> out;
  for (const auto& r : f.refs) out.push_back(r.index());
  return out;
}

enum Kind : std::size_t { Cell, Range, RectRange, FullRow, RowRange, FullCol, ColRange };

TEST(FormulaToIdentity, TemplatesAndReferenceKinds) {
  struct Case {
    const char* formula;
    bool prefer_axis_ids;
    const char* template_text;
    std::vector<std::size_t> kinds;
  };
  const Case cases[] = {
      {"=A1+B1", false, "{0}+{1}", {Cell, Cell}},
      {"=Sheet2!$A$1", false, "{0}", {Cell}},
      {"=SUM(NoSuchSheet!A1)", false, "SUM(#REF!)", {}},
      {"=A:A", false, "{0}", {FullCol}},
      {"=$A:C", false, "{0}", {ColRange}},
      {"=3:3", false, "{0}", {FullRow}},
      {"=1:$5", false, "{0}", {RowRange}},
      {"=A1:B2", false, "{0}", {Range}},
      {"=A1:B2", true, "{0}", {RectRange}},
      {"=A1:B30", true, "{0}", {Range}},  // row 30 has no id yet
      {"=Sheet2!A1:B2", true, "{0}", {RectRange}},
      {"=SUM(A1:A3,-B2%)*2^C3&\"x\"", false, "SUM({0},-{1}%)*2^{2}&\"x\"", {Range, Cell, Cell}},
      {"=IF(A1>=1,,{1,2;3,4})", false, "IF({0}>=1,,{1,2;3,4})", {Cell}},
      {"=  1.5 + 1e15 - 0.1", false, "1.5+1000000000000000-0.1", {}},
      {"=\"a\"\"b\"&TRUE&#N/A", false, "\"a\"\"b\"&TRUE&#N/A", {}},
      {"=A1:B2 B2:C3", false, "{0} {1}", {Range, Range}},
      {"=(A1,B2:C3)", false, "({0},{1})", {Cell, Range}},
      {"=@A1:B2", false, "@{0}", {Range}},
      {"=A1:INDEX(B1:B3,2)", false, "{0}:INDEX({1},2)", {Cell, Range}},
      {"=LAMBDA([x],x+A1)(2)", false, "LAMBDA([x],x+{0})(2)", {Cell}},
      {"=Sales[Amount]+1", false, "Sales[Amount]+1", {}},
      {"=Sheet1:Sheet2!A1", false, "{0}", {Cell}},
      {"=\"café\"", false, "\"café\"", {}},
  };
  for (const Case& c : cases) {
    Book book;
    Book::Layout layout(book, kSheet1);
    auto f = formula_to_identity(c.formula, layout, c.prefer_axis_ids);
    ASSERT_TRUE(f) << c.formula << ": " << f.error().text();
    EXPECT_EQ(f->template_text, c.template_text) << c.formula;
    EXPECT_EQ(kinds(*f), c.kinds) << c.formula;
  }
}

TEST(FormulaToIdentity, BindingFollowsTheGrammarsSheet) {
  Book book;
  Book::Layout layout(book, kSheet1);
  auto f = formula_to_identity("=A1+Sheet2!B2+'My Sheet'!C3:D4", layout, false);
  ASSERT_TRUE(f);
  const auto& a = std::get<types::IdentityCellRef>(f->refs[0]);
  const auto& b = std::get<types::IdentityCellRef>(f->refs[1]);
  const auto& c = std::get<types::IdentityRangeRef>(f->refs[2]);
  EXPECT_EQ(book.grid(kSheet1).position_of(a.id), (GridPosition{0, 0}));
  EXPECT_EQ(book.grid(kSheet2).position_of(b.id), (GridPosition{1, 1}));
  EXPECT_EQ(book.grid(kSpaced).position_of(c.start_id), (GridPosition{2, 2}));
  EXPECT_EQ(book.grid(kSpaced).position_of(c.end_id), (GridPosition{3, 3}));
  // Axis ids of the rectangle's own sheet.
  auto rect = formula_to_identity("=$B$3:C4", layout, true);
  ASSERT_TRUE(rect);
  const auto& r = std::get<types::IdentityRectRangeRef>(rect->refs[0]);
  EXPECT_EQ(r.sheet_id, kSheet1);
  EXPECT_EQ(r.start_row_id, book.grid(kSheet1).rows.row_id_at(kSheet1, 2));
  EXPECT_EQ(r.end_col_id, book.grid(kSheet1).cols.col_id_at(kSheet1, 2));
  EXPECT_TRUE(r.start_row_absolute && r.start_col_absolute);
  EXPECT_FALSE(r.end_row_absolute || r.end_col_absolute);
}

TEST(FormulaToIdentity, Flags) {
  struct Case {
    const char* formula;
    bool dynamic, volatile_, aggregate;
  };
  const Case cases[] = {
      {"=SUBTOTAL(9,A1:A3)", false, false, true},
      {"=_XLFN.AGGREGATE(9,4,A1:A3)", false, false, true},
      {"=_xlfn.subtotal(9,A1)", false, false, true},
      {"=1+SUBTOTAL(9,A1:A3)", false, false, false},
      {"=(SUBTOTAL(9,A1:A3))", false, false, false},
      {"=_xlfn._xlfn.SUBTOTAL(9,A1)", false, false, false},
      {"=SORT(A1:A3)", true, false, false},
      {"=NOW()+1", false, true, false},
      {"=RANDARRAY(2)", true, true, false},
  };
  for (const Case& c : cases) {
    Book book;
    Book::Layout layout(book, kSheet1);
    auto f = formula_to_identity(c.formula, layout, false);
    ASSERT_TRUE(f) << c.formula;
    EXPECT_EQ(f->is_dynamic_array, c.dynamic) << c.formula;
    EXPECT_EQ(f->is_volatile, c.volatile_) << c.formula;
    EXPECT_EQ(f->is_aggregate, c.aggregate) << c.formula;
  }
}

TEST(FormulaToIdentity, Failures) {
  struct Case {
    const char* formula;
    FormulaParseError error;
  };
  const Case cases[] = {
      {"=[1]Sheet1!A1", {K::InvalidReference, 0, {}}},
      {"=[Book.xlsx]Data!A1:B2", {K::InvalidReference, 0, {}}},
      {"=[1]Rate", {K::InvalidReference, 0, {}}},
      {"=SUM(A1,[1]Sheet1:Sheet3!A1)", {K::InvalidReference, 0, {}}},
      {"=Z:Z", {K::ColumnOutOfRange, 25, {}}},
      {"=A:Z", {K::ColumnOutOfRange, 25, {}}},
      {"=30:30", {K::RowOutOfRange, 29, {}}},
      {"=1:40", {K::RowOutOfRange, 39, {}}},
      {"=1+", {K::ExpectedOperand, 0, {}}},
  };
  for (const Case& c : cases) {
    Book book;
    Book::Layout layout(book, kSheet1);
    auto f = formula_to_identity(c.formula, layout, false);
    ASSERT_FALSE(f) << c.formula;
    EXPECT_EQ(f.error().kind, c.error.kind) << c.formula << ": " << f.error().text();
    if (c.error.kind != K::ExpectedOperand) {
      EXPECT_EQ(f.error().value, c.error.value) << c.formula;
    }
  }
}

TEST(IdentityWalk, ResolvedCornersAndFailuresLeaveTheOutputAlone) {
  // Corners that a resolver already bound keep their cell ids.
  class Bound : public ReferenceResolver {
   public:
    CellRef resolve_cell(SheetId, std::uint32_t row, std::uint32_t col) const override {
      return CellRef::resolved(CellId(9, row * 100 + col));
    }
    std::optional<SheetId> resolve_sheet(std::string_view) const override { return std::nullopt; }
    std::optional<SheetId> current_sheet() const override { return kSheet1; }
  } bound;
  Book book;
  Book::Layout layout(book, kSheet1);
  auto parsed = parse_formula("=B3+A1:C2", &bound);
  ASSERT_TRUE(parsed);
  std::vector<types::IdentityRef> refs;
  std::string text = "x";
  ASSERT_TRUE(identity_walk(parsed->ast.root(), layout, true, kSheet1, refs, text));
  EXPECT_EQ(text, "x{0}+{1}");
  ASSERT_EQ(refs.size(), 2u);
  EXPECT_EQ(std::get<types::IdentityCellRef>(refs[0]).id, CellId(9, 201));
  EXPECT_EQ(std::get<types::IdentityRangeRef>(refs[1]).end_id, CellId(9, 102));
  EXPECT_EQ(layout.cell_lookups, 0);

  // A failure after some references were bound returns the outputs unchanged.
  auto failing = parse_formula("=A1+Q:Q");
  ASSERT_TRUE(failing);
  EXPECT_FALSE(identity_walk(failing->ast.root(), layout, false, kSheet1, refs, text));
  EXPECT_EQ(text, "x{0}+{1}");
  EXPECT_EQ(refs.size(), 2u);
}

TEST(ToA1Text, RoundTripsAndSheetPrefixes) {
  Book book;
  EXPECT_EQ(book.round_trip("=A1+B1"), "=A1+B1");
  EXPECT_EQ(book.round_trip("=SUM($A$1:B$2, 3:3, C:$E)"), "=SUM($A$1:B$2,3:3,C:$E)");
  EXPECT_EQ(book.round_trip("=SUM($A$1:B$2)", kSheet1, true), "=SUM($A$1:B$2)");
  EXPECT_EQ(book.round_trip("=\"café\"&A1"), "=\"café\"&A1");

  EXPECT_EQ(book.round_trip("=Sheet2!$A$1"), "=Sheet2!$A$1");
  EXPECT_EQ(book.text(kSheet2), "=$A$1");
  EXPECT_EQ(book.text(kSheet2, {}, true), "=Sheet2!$A$1");
  EXPECT_EQ(book.text(kSheet2, {}, false, {true}), "=Sheet2!$A$1");
  EXPECT_EQ(book.round_trip("='My Sheet'!A1+Sheet2!1:2", kSheet2), "='My Sheet'!A1+1:2");
  book.rename(kSpaced, "It's");
  EXPECT_EQ(book.text(kSheet2), "='It''s'!A1+1:2");
  EXPECT_EQ(book.text(kSheet2, {true, 4, 4}), "='It''s'!R[-4]C[-4]+R[-4]:R[-3]");
  // The sheet name is unknown but the cell still resolves: an error prefix.
  class Nameless : public Book::Resolver {
   public:
    using Book::Resolver::Resolver;
    std::optional<std::string> sheet_name(SheetId) const override { return std::nullopt; }
  };
  EXPECT_EQ(to_a1_text(book.last, Nameless(book, kSheet1), {}, false, {}), "=#REF!A1+#REF!1:2");
}

TEST(ToA1Text, ReferencesFollowMovedRowsAndColumns) {
  for (bool prefer_axis_ids : {false, true}) {
    SCOPED_TRACE(prefer_axis_ids);
    Book b;
    b.round_trip("=A5+SUM(B2:C3)+Sheet2!D4+E:E+2:3", kSheet1, prefer_axis_ids);
    b.insert_rows(kSheet1, 0, 2);
    EXPECT_EQ(b.text(kSheet1), "=A7+SUM(B4:C5)+Sheet2!D4+E:E+4:5");
    b.insert_rows(kSheet1, 4, 1);  // inside the rectangle and the row span
    EXPECT_EQ(b.text(kSheet1), "=A8+SUM(B4:C6)+Sheet2!D4+E:E+4:6");
    b.insert_rows(kSheet2, 0, 1);
    EXPECT_EQ(b.text(kSheet2), "=Sheet1!A8+SUM(Sheet1!B4:C6)+D5+Sheet1!E:E+Sheet1!4:6");
    b.delete_cols(kSheet1, 0, 1);
    EXPECT_EQ(b.text(kSheet1), "=#REF!+SUM(A4:B6)+Sheet2!D5+D:D+4:6");
    b.delete_rows(kSheet1, 4, 1);  // a middle row of the rectangle and of the span
    EXPECT_EQ(b.text(kSheet1), "=#REF!+SUM(A4:B5)+Sheet2!D5+D:D+4:5");
    b.delete_cols(kSheet1, 3, 1);  // the whole column
    b.delete_rows(kSheet1, 3, 1);  // the first row of the rectangle and of the span
    EXPECT_EQ(b.text(kSheet1), "=#REF!+SUM(#REF!)+Sheet2!D5+#REF!+#REF!");
    b.remove_sheet(kSheet2);
    EXPECT_EQ(b.text(kSheet1), "=#REF!+SUM(#REF!)+#REF!+#REF!+#REF!");
  }
}

TEST(ToA1Text, PlaceholdersAndLiteralBraces) {
  Book book;
  book.round_trip("=A1+B1");
  IdentityFormula f = book.last;
  struct Case {
    const char* template_text;
    const char* text;
  };
  const Case cases[] = {
      {"", "="},
      {"{1}*{0}", "=B1*A1"},
      {"{7}+{1}", "=#REF!+B1"},
      {"{x}{}{-1}{0", "={x}{}{-1}{0"},
      {"{99999999999999999999999}", "={99999999999999999999999}"},
      {"{00}", "=A1"},
      {"{ 5}{  5}{ }", "={5}{ 5}{ }"},
  };
  for (const Case& c : cases) {
    f.template_text = c.template_text;
    EXPECT_EQ(to_a1_text(f, Book::Resolver(book, kSheet1), {}, false, {}), c.text) << c.template_text;
  }
  // External references have no text of their own.
  f.template_text = "{0}";
  f.refs = {types::ExternalNameRef{types::ExternalLinkId(1), std::nullopt, "Rate"}};
  EXPECT_EQ(to_a1_text(f, Book::Resolver(book, kSheet1), {}, true, {}), "=#REF!");
}

// Literal text shaped like a placeholder must come back as written, not as a
// reference.
TEST(ToA1Text, LiteralBracesSurviveTheTemplate) {
  struct Case {
    const char* formula;
    const char* template_text;
  };
  const Case cases[] = {
      {"={5}", "{ 5}"},
      {"={12}+A1", "{ 12}+{0}"},
      {"={1,2}", "{1,2}"},
      {"={-5}", "{-5}"},
      {"={5.5}", "{5.5}"},
      {"=\"{0}\"&A1", "\"{ 0}\"&{0}"},
      {"=\"{ 0} {x} {0\"", "\"{  0} {x} {0\""},
      {"=SUBSTITUTE(\"{1} of {2}\",\"{1}\",A1)", "SUBSTITUTE(\"{ 1} of { 2}\",\"{ 1}\",{0})"},
  };
  for (const Case& c : cases) {
    Book book;
    const std::string back = book.round_trip(c.formula);
    EXPECT_EQ(book.last.template_text, c.template_text) << c.formula;
    EXPECT_EQ(back, c.formula) << c.formula;
  }
}

}  // namespace
}  // namespace vek::parser

#pragma once
// A small in-memory workbook implementing the evaluator's data access, for
// tests and benchmarks: values live in the mirror's stored columns. Every
// change takes a new data epoch.
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "vek/engine/evaluator.hpp"
#include "vek/engine/eval_names.hpp"
#include "vek/parser/parse.hpp"
#include "vek/types/value_display.hpp"

namespace vek::engine::testing {

class MemoryWorkbook final : public EvalContext {
 public:
  SheetId add_sheet(std::string_view name) {
    changed();
    SheetId id(0, sheet_order_.size() + 1);
    document::SheetSnapshot snapshot;
    snapshot.id = id.to_hex();
    snapshot.name = std::string(name);
    (void)mirror_.load_sheet_snapshot(std::move(snapshot));
    sheet_order_.push_back(id);
    if (sheet_order_.size() == 1) current_sheet_ = id;
    return id;
  }

  static GridPosition address(std::string_view a1) {
    std::size_t i = 0;
    while (i < a1.size() && std::isalpha(static_cast<unsigned char>(a1[i]))) ++i;
    auto col = parser::letters_to_col(a1.substr(0, i));
    std::uint32_t row = static_cast<std::uint32_t>(std::stoul(std::string(a1.substr(i))));
    return GridPosition{row - 1, col.value_or(0)};
  }

  static CellId cell_id(SheetId sheet, GridPosition p) {
    return CellId(sheet.low(), (std::uint64_t{p.row} << 20) | p.col);
  }

  void set(SheetId sheet, std::string_view a1, CellValue v) { set_at(sheet, address(a1), std::move(v)); }
  void set(std::string_view a1, CellValue v) { set(current_sheet_, a1, std::move(v)); }
  void set(std::string_view a1, double x) { set(a1, CellValue::number(x)); }
  void set_at(SheetId sheet, GridPosition p, CellValue v) {
    changed();
    mirror_.write_cell(sheet, cell_id(sheet, p), p.row, p.col, MirrorCell(std::move(v)));
  }
  // Marks a cell as holding a formula, with its printed text.
  void set_formula_record(SheetId sheet, std::string_view a1, std::string text) {
    changed();
    GridPosition p = address(a1);
    const CellId id = cell_id(sheet, p);
    mirror_.ensure_cell_entry(sheet, p.row, p.col, id);
    types::IdentityFormula formula;
    formula.template_text = text.starts_with('=') ? text.substr(1) : text;
    mirror_.set_cell_formula_record(id, std::move(formula));
    formula_texts_.insert_or_assign(id, std::move(text));
  }
  // The cell being evaluated (an empty cell there when there is none: it
  // counts in the sheet's extent, as a formula cell does).
  void at(SheetId sheet, std::string_view a1) {
    changed();
    current_sheet_ = sheet;
    GridPosition p = address(a1);
    if (!mirror_.cell_id_or_virtual_at(sheet, p.row, p.col))
      mirror_.write_cell(sheet, cell_id(sheet, p), p.row, p.col, MirrorCell());
    current_cell_ = cell_id(sheet, p);
  }
  void define_name(NameScope scope, std::string_view name, std::string formula_text) {
    changed();
    DefinedNameEntry e;
    e.formula_text = std::move(formula_text);
    mirror_.register_defined_name(scope, name, std::move(e), NameNodeId{++name_nodes_});
  }
  // A table over `area` (header row included when it has one).
  void add_table(std::string name, Area area, bool has_header_row, bool has_totals_row,
                 const std::vector<std::string>& columns) {
    changed();
    types::TableDef t;
    t.name = std::move(name);
    t.sheet_id = area.sheet;
    t.start_row = area.start_row;
    t.start_col = area.start_col;
    t.end_row = area.end_row;
    t.end_col = area.end_col;
    t.has_header_row = has_header_row;
    t.has_totals_row = has_totals_row;
    for (const std::string& c : columns) t.columns.push_back(types::TableColumn{.name = c});
    tables_.push_back(std::move(t));
  }
  // Counts as a change made now; edits made through the reference after a
  // later evaluation need another call.
  Mirror& mutable_mirror() {
    changed();
    return mirror_;
  }
  void set_recalc_context(bool on) {
    changed();
    recalc_ = on;
  }
  SheetId sheet() const { return current_sheet_; }
  // How many ranges were read (the memo and cache tests count them).
  mutable std::size_t range_reads = 0;

  // Parses one formula with references on the current sheet.
  std::expected<parser::ParsedFormula, parser::FormulaParseFailure> parse(std::string_view formula) const {
    Resolver resolver(*this);
    return parser::parse_formula(formula, &resolver);
  }

  // Parses and evaluates one formula on the current sheet.
  std::expected<CellValue, ComputeError> eval(std::string_view formula) const {
    Resolver resolver(*this);
    auto parsed = parser::parse_formula(formula, &resolver);
    if (!parsed) return std::unexpected(ComputeError(ComputeError::Parse{parsed.error().text(), 0}));
    return sync_block_on(parsed->ast.root(), *this);
  }

  // EvalContext
  CellValue cell_value(const CellRef& ref) const override {
    auto p = corner(ref);
    if (!p) return CellValue::error(CellErrorKind::Ref);
    const CellValue* v = mirror_.get_value_at(p->sheet, p->row, p->col);
    return v == nullptr ? CellValue() : *v;
  }
  std::expected<CellValue, CellErrorKind> range_values(const CellRef& start, const CellRef& end,
                                                       RangeType) const override {
    ++range_reads;
    auto a = corner(start);
    auto b = corner(end);
    if (!a || !b || a->sheet != b->sheet) return std::unexpected(CellErrorKind::Ref);
    const std::optional<std::uint32_t> row_extent = mirror_.row_extent(a->sheet);
    const std::optional<std::uint32_t> col_extent = mirror_.col_extent(a->sheet);
    if (!row_extent || !col_extent) return std::unexpected(CellErrorKind::Ref);
    std::uint32_t r0 = std::min(a->row, b->row), r1 = std::max(a->row, b->row);
    std::uint32_t c0 = std::min(a->col, b->col), c1 = std::max(a->col, b->col);
    if (*row_extent == 0 || *col_extent == 0) return CellValue::from_array(types::CellArray());
    r1 = std::min(r1, *row_extent - 1);
    c1 = std::min(c1, *col_extent - 1);
    if (r1 < r0 || c1 < c0) return CellValue::from_array(types::CellArray());
    std::size_t cols = c1 - c0 + 1;
    std::vector<CellValue> out((static_cast<std::size_t>(r1 - r0) + 1) * cols);
    for (std::uint32_t c = c0; c <= c1; ++c) {
      for (std::uint32_t r = r0; r <= r1; ++r) {
        if (const CellValue* v = mirror_.get_value_at(a->sheet, r, c)) out[(r - r0) * cols + (c - c0)] = *v;
      }
    }
    return CellValue::new_array(std::move(out), cols);
  }
  std::vector<SheetId> sheet_span(SheetId first, SheetId last) const override {
    const auto& order = sheet_order_;
    auto i = std::find(order.begin(), order.end(), first);
    auto j = std::find(order.begin(), order.end(), last);
    if (i == order.end() || j == order.end()) return {first};
    if (j < i) std::swap(i, j);
    return std::vector<SheetId>(i, j + 1);
  }
  SheetId current_sheet() const override { return current_sheet_; }
  CellId current_cell() const override { return current_cell_; }
  const Mirror& mirror() const override { return mirror_; }
  std::vector<std::vector<CellValue>> table_area_values(const Area& area) const override {
    std::vector<std::vector<CellValue>> rows;
    for (std::uint32_t r = area.start_row; r <= area.end_row; ++r) {
      std::vector<CellValue> row;
      for (std::uint32_t c = area.start_col; c <= area.end_col; ++c)
        row.push_back(cell_value(CellRef::positional(area.sheet, r, c)));
      rows.push_back(std::move(row));
    }
    return rows;
  }
  std::span<const types::TableDef> tables() const override { return tables_; }
  std::optional<std::span<const CellValue>> direct_column_values(SheetId sheet, std::uint32_t col) const override {
    if (!recalc_) return std::nullopt;
    return mirror_.column_values(sheet, col);
  }
  const FormulaTextMap* formula_texts() const override { return &formula_texts_; }
  std::uint64_t data_epoch() const noexcept override { return epoch_; }

 private:
  class Resolver final : public parser::ReferenceResolver {
   public:
    explicit Resolver(const MemoryWorkbook& wb) : wb_(wb) {}
    CellRef resolve_cell(SheetId sheet, std::uint32_t row, std::uint32_t col) const override {
      return CellRef::positional(sheet, row, col);
    }
    std::optional<SheetId> resolve_sheet(std::string_view name) const override {
      return wb_.mirror_.sheet_id_by_name(name);
    }
    std::optional<SheetId> current_sheet() const override { return wb_.current_sheet_; }

   private:
    const MemoryWorkbook& wb_;
  };
  struct Pos {
    SheetId sheet;
    std::uint32_t row, col;
  };
  std::optional<Pos> corner(const CellRef& ref) const {
    if (const auto* p = ref.as_positional()) return Pos{p->sheet, p->row, p->col};
    auto loc = locate_cell_id(*this, ref.as_resolved()->cell);
    if (!loc) return std::nullopt;
    return Pos{loc->sheet, loc->row, loc->col};
  }

  void changed() { epoch_ = new_data_epoch(); }

  Mirror mirror_;
  std::vector<SheetId> sheet_order_;
  FormulaTextMap formula_texts_;
  std::uint64_t name_nodes_ = 0;
  std::uint64_t epoch_ = new_data_epoch();
  SheetId current_sheet_;
  CellId current_cell_;
  std::vector<types::TableDef> tables_;
  bool recalc_ = false;
};

}  // namespace vek::engine::testing

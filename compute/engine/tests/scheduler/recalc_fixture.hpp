#pragma once
// A workbook for the recalculation tests: sheets with cells named in A1
// form, values written into the mirror and formulas registered as a cell
// write does.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../mirror/mirror_fixtures.hpp"
#include "vek/engine/formula_registration.hpp"
#include "vek/engine/recalc_passes.hpp"
#include "vek/engine/storage_engine.hpp"
#include "vek/parser/parse.hpp"

namespace vek::engine::recalc_testing {

inline GridPosition a1(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i]))) ++i;
  const auto col = parser::letters_to_col(text.substr(0, i)).value_or(0);
  const auto row = static_cast<std::uint32_t>(std::stoul(std::string(text.substr(i))) - 1);
  return GridPosition{row, col};
}

// The lists a batch of evaluations appends to.
struct Sink {
  std::vector<CellChange> changes;
  std::vector<ProjectionChange> projections;
  std::vector<RecalcError> errors;
  std::vector<RegistrationChange> registrations;
  RecalcMetrics metrics;
  EvalOutput out() { return EvalOutput{changes, projections, errors, registrations, metrics}; }
};

class Book {
 public:
  explicit Book(std::size_t sheets = 1)
      : engine_(document::new_workbook_doc(11), std::make_shared<types::CellIdAllocator>(11)) {
    std::vector<SheetId> ids;
    for (std::size_t i = 0; i < sheets; ++i) {
      const SheetId id{0, 0x100 + i};
      const std::string name = "Sheet" + std::to_string(i + 1);
      EXPECT_TRUE(engine_.mirror().load_sheet_snapshot(mirror_testing::snapshot(id, name)).has_value());
      ids.push_back(id);
    }
    engine_.set_sheet_ids(ids);
  }

  StorageEngine& engine() { return engine_; }
  Mirror& mirror() { return engine_.mirror(); }
  FormulaState& formulas() { return engine_.formulas(); }
  SheetId sheet(std::size_t i = 0) const { return engine_.sheet_ids()[i]; }

  CellId id(std::string_view at, std::size_t sheet_index = 0) {
    const GridPosition p = a1(at);
    return mirror().get_or_create_cell_id(sheet(sheet_index), p.row, p.col, engine_.allocator());
  }
  void value(std::string_view at, CellValue v, std::size_t sheet_index = 0) {
    const GridPosition p = a1(at);
    const CellId c = id(at, sheet_index);
    mirror().write_cell(sheet(sheet_index), c, p.row, p.col, MirrorCell(std::move(v)));
  }
  void value(std::string_view at, double x) { value(at, CellValue::number(x)); }
  // Registers the formula (a cell write's check for circles included).
  CellId formula(std::string_view at, std::string_view text, std::size_t sheet_index = 0, bool skip_check = false) {
    const CellId c = id(at, sheet_index);
    set_cell_formula(engine_, c, sheet(sheet_index), text, skip_check);
    return c;
  }
  CellValue at(std::string_view where, std::size_t sheet_index = 0) const {
    const GridPosition p = a1(where);
    const CellValue* v = engine_.mirror().get_value_at(engine_.sheet_ids()[sheet_index], p.row, p.col);
    return v == nullptr ? CellValue() : *v;
  }
  double number(std::string_view where) const {
    const CellValue v = at(where);
    return v.is_number() ? v.as_number() : -999999;
  }
  // A table with a header row over first..last of the first sheet, its
  // headers written as the column names.
  void table(std::string name, std::string_view first, std::string_view last, const std::vector<std::string>& columns) {
    const GridPosition a = a1(first);
    const GridPosition b = a1(last);
    types::TableDef t;
    t.name = std::move(name);
    t.sheet_id = sheet();
    t.start_row = a.row;
    t.start_col = a.col;
    t.end_row = b.row;
    t.end_col = b.col;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      t.columns.push_back(types::TableColumn{.name = columns[i]});
      const CellId c = mirror().get_or_create_cell_id(sheet(), a.row, a.col + static_cast<std::uint32_t>(i),
                                                      engine_.allocator());
      mirror().write_cell(sheet(), c, a.row, a.col + static_cast<std::uint32_t>(i),
                          MirrorCell(CellValue::from_text(columns[i])));
    }
    mirror().register_table(t);
  }

 private:
  StorageEngine engine_;
};

}  // namespace vek::engine::recalc_testing

#pragma once
// The evaluation context of one formula cell during recalculation: values
// and ranges read from the mirror as they stand at the moment of the read.
// It promises no data stamp, so the per-thread result caches stay out of
// the way while the passes write between evaluations.
#include <span>

#include "vek/engine/eval_context.hpp"
#include "vek/engine/formula_state.hpp"

namespace vek::engine {

class RecalcContext final : public EvalContext {
 public:
  RecalcContext(const Mirror& mirror, const FormulaState& formulas, std::span<const SheetId> sheet_order, CellId cell,
                SheetId sheet)
      : mirror_(mirror), formulas_(formulas), order_(sheet_order), cell_(cell), sheet_(sheet) {}

  CellValue cell_value(const CellRef& ref) const override;
  std::expected<CellValue, CellErrorKind> range_values(const CellRef& start, const CellRef& end,
                                                       RangeType type) const override;
  std::vector<SheetId> sheet_span(SheetId first, SheetId last) const override;
  SheetId current_sheet() const override { return sheet_; }
  CellId current_cell() const override { return cell_; }
  const Mirror& mirror() const override { return mirror_; }
  std::vector<std::vector<CellValue>> table_area_values(const Area& area) const override;
  std::span<const types::TableDef> tables() const override { return mirror_.tables(); }
  std::optional<std::span<const CellValue>> direct_column_values(SheetId sheet, std::uint32_t col) const override {
    return mirror_.column_values(sheet, col);
  }
  const FormulaTextMap* formula_texts() const override { return &formulas_.source_texts; }
  const FormulaTextMap* pending_formula_texts() const override { return &formulas_.canonical_texts; }

 private:
  std::optional<CellLocation> corner(const CellRef& ref) const;

  const Mirror& mirror_;
  const FormulaState& formulas_;
  std::span<const SheetId> order_;
  CellId cell_;
  SheetId sheet_;
};

}  // namespace vek::engine

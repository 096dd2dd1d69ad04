#pragma once
// The two evaluation contexts over the mirror.
//
// MirrorContext answers from the computed values: recalculation's cell
// evaluations (with the caches of the pass and the formula tables), the
// circular-reference iteration and data tables (the formula tables only),
// conditional formats and schema constraints (neither), the check of a
// proposed input (with one cell substituted). Rectangles are cut to the
// sheet's used part and read through the pass's range store when there is
// one.
//
// OverrideContext evaluates as if some cells held other values (what-if):
// overridden cells read their override, every formula cell reached is
// evaluated again under the overrides (once per evaluation, through a memo
// its creator owns), a cycle of such evaluations reads #CALC!. Its answers
// depend on the overrides, so it promises no data epoch and the per-thread
// result caches never serve or keep its values.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "absl/container/flat_hash_set.h"
#include "vek/engine/eval_context.hpp"
#include "vek/engine/formula_record.hpp"

namespace vek::engine {

using functions::IndexAnswer;
class RangeStore;
class LookupIndexCache;

// One cell whose value single-cell reads replace.
struct CellSubstitution {
  SheetId sheet;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  CellValue value;
};

// The sheets of a 3-D reference in tab order: from the smaller to the larger
// position of the two ends; just `first` when either is not in the order.
std::vector<SheetId> sheet_span_in(std::span<const SheetId> order, SheetId first, SheetId last);

// A rectangle after normalising, applying the range type and cutting it to
// the sheet's used part: the key to read, or none when nothing remains (the
// empty array); the error kind Ref for unresolved corners or two sheets.
struct ClampedRect {
  SheetId sheet;
  std::uint32_t top = 0, left = 0, bottom = 0, right = 0;
};
std::expected<std::optional<ClampedRect>, CellErrorKind> clamp_range(const EvalContext& ctx, const CellRef& start,
                                                                     const CellRef& end, RangeType type);

class MirrorContext final : public EvalContext {
 public:
  struct Options {
    CellId own_cell;
    SheetId current_sheet;
    // Tab order, for sheet spans; kept alive by the creator while the
    // context is in use (recalculation hands the engine's own list, so no
    // copy is made per cell).
    std::span<const SheetId> sheet_order;
    std::optional<CellSubstitution> substitution;
    // The caches of a recalculation pass (none outside one).
    RangeStore* range_store = nullptr;
    const FormulaMap* formulas = nullptr;
    // The two cell-to-formula-text maps FORMULATEXT searches, in order: the
    // texts as written, then the canonical texts.
    const FormulaTextMap* formula_texts = nullptr;
    const FormulaTextMap* pending_formula_texts = nullptr;
    // The stamp of what the evaluation reads (a recalculation pass's); 0
    // promises nothing.
    std::uint64_t data_epoch = 0;
    // The pass's criteria bitset cache (filled by the aggregate pre-pass).
    const functions::CriteriaBitsetCache* criteria_bitsets = nullptr;
    // The stamp of the pass's pre-built SUMIFS results (ranges no evaluation
    // of the pass writes); 0 for none.
    std::uint64_t sumifs_stamp = 0;
  };

  MirrorContext(const Mirror& mirror, Options options);

  CellValue cell_value(const CellRef& ref) const override;
  std::expected<CellValue, CellErrorKind> range_values(const CellRef& start, const CellRef& end,
                                                       RangeType type) const override;
  std::vector<SheetId> sheet_span(SheetId first, SheetId last) const override;
  SheetId current_sheet() const override { return o_.current_sheet; }
  CellId current_cell() const override { return o_.own_cell; }
  std::vector<std::vector<CellValue>> table_area_values(const Area& area) const override;
  std::span<const types::TableDef> tables() const override;
  std::optional<std::span<const CellValue>> direct_column_values(SheetId sheet, std::uint32_t col) const override;
  std::uint64_t data_epoch() const noexcept override { return o_.data_epoch; }
  std::uint64_t sumifs_stamp() const noexcept override { return o_.sumifs_stamp; }
  const functions::CriteriaBitsetCache* criteria_bitsets() const noexcept override { return o_.criteria_bitsets; }
  std::uint64_t column_version(SheetId sheet, std::uint32_t col) const override;
  IndexAnswer lookup_column(SheetId sheet, std::uint32_t col, const CellValue& value,
                            std::int32_t mode) const override;
  IndexAnswer lookup_column_wildcard(SheetId sheet, std::uint32_t col, std::string_view pattern) const override;
  IndexAnswer lookup_header_row(SheetId sheet, std::uint32_t row, std::uint32_t first_col, std::uint32_t last_col,
                                const CellValue& value, bool exact) const override;
  const Mirror& mirror() const override { return mirror_; }
  const FormulaTextMap* formula_texts() const override { return o_.formula_texts; }
  const FormulaTextMap* pending_formula_texts() const override { return o_.pending_formula_texts; }

  // A cell's computed value by id (the empty value when there is none; no
  // substitution).
  CellValue cell_value_by_id(CellId id) const override;
  // The whole array a registered spill anchor holds; none otherwise.
  std::optional<CellValue> spilled_array_value(CellId anchor) const override;
  const FormulaMap* formulas() const override { return o_.formulas; }
  LookupIndexCache* lookup_indexes() const;

 private:
  const Mirror& mirror_;
  Options o_;
};

// What an override evaluation keeps between its reads; owned by the creator,
// who empties the memo before each evaluation under new overrides.
struct OverrideState {
  absl::flat_hash_map<CellId, CellValue> memo;
  absl::flat_hash_set<CellId> in_progress;
};

class OverrideContext final : public EvalContext {
 public:
  OverrideContext(const Mirror& mirror, CellId own_cell, SheetId current_sheet,
                  const absl::flat_hash_map<CellId, CellValue>& overrides, const FormulaMap& formulas,
                  OverrideState& state);

  // Overridden, memoised, re-evaluated or computed value of a cell.
  CellValue cell_value_by_id(CellId id) const override;

  CellValue cell_value(const CellRef& ref) const override;
  std::expected<CellValue, CellErrorKind> range_values(const CellRef& start, const CellRef& end,
                                                       RangeType type) const override;
  std::vector<SheetId> sheet_span(SheetId first, SheetId last) const override;
  SheetId current_sheet() const override { return current_sheet_; }
  CellId current_cell() const override { return own_cell_; }
  std::vector<std::vector<CellValue>> table_area_values(const Area& area) const override;
  std::span<const types::TableDef> tables() const override;
  std::uint64_t data_epoch() const noexcept override { return 0; }
  const Mirror& mirror() const override { return mirror_; }
  const FormulaMap* formulas() const override { return &formulas_; }

 private:
  CellValue value_at(SheetId sheet, std::uint32_t row, std::uint32_t col) const;

  const Mirror& mirror_;
  CellId own_cell_;
  SheetId current_sheet_;
  const absl::flat_hash_map<CellId, CellValue>& overrides_;
  const FormulaMap& formulas_;
  OverrideState& state_;
};

}  // namespace vek::engine

#pragma once
// EvalContext: the evaluation interface as the evaluator reads it. Function
// bodies read the workbook through functions::EvalDataAccess; the evaluator
// reads besides it the mirror itself (sheets by name, defined names, the
// column caches) and the formula-text maps. The computed-value and the
// override contexts implement it; every read completes at once. The reads of
// the interface that the mirror answers are answered here, once for every
// context.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "absl/container/flat_hash_map.h"
#include "vek/engine/formula_state.hpp"
#include "vek/engine/mirror.hpp"
#include "vek/functions/eval_access.hpp"
#include "vek/parser/ast.hpp"
#include "vek/types/cell_value.hpp"

namespace vek::engine {

using functions::Area;
using functions::CellLocation;
using functions::EvalDataAccess;
using functions::NameTarget;
using parser::ASTNode;
using parser::CellRef;
using parser::RangeType;

struct EvalState;
class SortedRangeCache;

// The ascending numbers of an argument, shared read-only, or the kind of the
// first error among its values.
using SortedNumbers = std::expected<functions::SortedNumbers, CellErrorKind>;


struct FormulaRecord;
using FormulaMap = absl::flat_hash_map<CellId, FormulaRecord>;

class EvalContext : public EvalDataAccess {
 public:
  virtual const Mirror& mirror() const = 0;
  // The value of a cell by id, as this context reads cells.
  virtual CellValue cell_value_by_id(CellId id) const { return cell_value(CellRef::resolved(id)); }
  // The whole array a spill anchor holds, where this context answers it.
  virtual std::optional<CellValue> spilled_array_value(CellId) const { return std::nullopt; }
  // The workbook's parsed formulas, where the context has them.
  virtual const FormulaMap* formulas() const { return nullptr; }
  // The two cell-to-formula-text maps FORMULATEXT searches, in order.
  virtual const FormulaTextMap* formula_texts() const { return nullptr; }
  virtual const FormulaTextMap* pending_formula_texts() const { return nullptr; }

  // Answered from the mirror (and the formula-text maps).
  std::size_t sheet_count() const override;
  std::optional<CellLocation> locate_cell(CellId cell) const override;
  std::expected<std::string_view, CellErrorKind> formula_text_at(const CellLocation& at) const override;
  bool has_formula_at(const CellLocation& at) const override;
  std::optional<NameTarget> defined_name_target(std::string_view name) const override;
  std::optional<SheetId> sheet_by_name(std::string_view name) const override;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> used_extent(SheetId sheet) const override;
  bool row_is_hidden(SheetId sheet, std::uint32_t row) const override;
  bool formula_calls_subtotal(const CellLocation& at) const override;
};

}  // namespace vek::engine

#pragma once
// A formula text parsed once and evaluated over the computed values at any
// cell: its relative references move by the cell's offset from the cell the
// formula was written for, as when the formula is filled there. Conditional
// formats, schema constraints and data-validation rules evaluate this way.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "vek/engine/eval_contexts.hpp"
#include "vek/parser/ast.hpp"
#include "vek/types/compute_error.hpp"

namespace vek::engine {

class MirrorFormula {
 public:
  // None when the text (a leading "=" allowed) does not parse. Sheet names
  // are those the mirror knows; references without one take `sheet`.
  static std::optional<MirrorFormula> parse(const Mirror& mirror, SheetId sheet, std::string_view text);

  // Evaluates at `cell` of `sheet`, `row_offset` rows and `col_offset`
  // columns away from the cell it was written for; `substitution` replaces
  // one position's value.
  std::expected<CellValue, types::ComputeError> evaluate(const Mirror& mirror, SheetId sheet, CellId cell,
                                                  std::int64_t row_offset, std::int64_t col_offset,
                                                  std::optional<CellSubstitution> substitution = {}) const;

 private:
  explicit MirrorFormula(parser::Ast ast) : ast_(std::move(ast)) {}
  parser::Ast ast_;
};

// A formula result read as a condition: a non-zero number, a non-empty
// text, TRUE, an array, a checkbox or an image count as true.
bool formula_result_is_true(const CellValue& value);

}  // namespace vek::engine

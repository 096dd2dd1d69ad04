#pragma once
// The data-validation check of a value at a cell: the first stored rule of
// the sheet whose ranges contain the cell decides.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vek/document/validation_store.hpp"
#include "vek/engine/mirror.hpp"
#include "vek/engine/validation_issues.hpp"

namespace vek::engine {

class StorageEngine;

struct CellInputCheck {
  bool valid = true;
  std::vector<ValidationIssue> issues;
};

// The value as if it stood at (row, col): the rule's operands are formulas
// written for the anchor (the top-left cell of the containing range), moved
// to the cell; references to the cell itself read the value. Empty values
// pass when the rule allows blanks. The check reports no messages of its
// own: the caller says why.
CellInputCheck validate_cell_input_with_schema(const Mirror& mirror, const CellValue& value,
                                               const document::ValidationSpec& rule, SheetId sheet,
                                               std::uint32_t row, std::uint32_t col, std::uint32_t anchor_row,
                                               std::uint32_t anchor_col, const types::GridIndex* grid);

// A sheet's stored rules with their rectangles, read once for the cells of
// one change record (rules whose ranges do not all read are left out).
class SheetValidations {
 public:
  static SheetValidations read(const StorageEngine& engine, SheetId sheet);

  // None when no rule contains the position; else its issues: none when the
  // value passes, else one TYPE_MISMATCH error whose message is the check's
  // first, else the rule's error alert message, else "Validation failed".
  std::optional<std::vector<ValidationIssue>> check(const StorageEngine& engine, SheetId sheet, std::uint32_t row,
                                                    std::uint32_t col, const CellValue& value) const;

 private:
  struct Rule {
    document::ValidationSpec spec;
    std::vector<std::array<std::uint32_t, 4>> rects;  // top, left, bottom, right
  };
  std::vector<Rule> rules_;
};

}  // namespace vek::engine

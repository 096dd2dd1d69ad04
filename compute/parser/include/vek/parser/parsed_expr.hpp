#pragma once
// Operands of data-validation rules: a text classified as empty, a #REF!
// reference, a cell, a range, a list of ranges, a constant, or a formula.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vek/parser/ast.hpp"
#include "vek/types/cell_value.hpp"

namespace vek::parser {

struct ParsedExpr {
  struct Empty {};
  // A reference that is already #REF!, possibly with its sheet's name (the
  // doubled apostrophes of a quoted prefix made single).
  struct InvalidRef {
    std::optional<std::string> sheet;
  };
  struct Cell {
    CellRefNode cell;
  };
  struct Range {
    RangeRef range;
  };
  struct Sqref {
    std::vector<RangeRef> ranges;
  };
  // A number, text, boolean or error.
  struct Literal {
    types::CellValue value;
  };
  // Anything else: the tree (#N/A when the text does not parse) and the
  // text exactly as given.
  struct Formula {
    std::shared_ptr<const Ast> ast;
    std::string text;
  };

  std::variant<Empty, InvalidRef, Cell, Range, Sqref, Literal, Formula> value;
};

// Classifies an operand text. Never fails.
ParsedExpr parse_expr_literal(std::string_view text);

// The Formula variant for `text`.
ParsedExpr parsed_expr_from_formula(std::string_view text);

// The text form of an operand.
std::string parsed_expr_text(const ParsedExpr& expr);

}  // namespace vek::parser

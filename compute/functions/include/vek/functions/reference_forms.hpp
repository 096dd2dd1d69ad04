#pragma once
// The rectangle OFFSET denotes, shared by its value form (which reads the
// rectangle's cells and answers bare error kinds) and its reference form
// (which answers the rectangle and fails with messages).
#include <expected>
#include <optional>
#include <string>

#include "vek/functions/eval_access.hpp"

namespace vek::functions {

// Why OFFSET denotes no rectangle: a failure both forms pass on (an
// argument's evaluation, a base whose cell ids cannot be placed), or the
// error kind of the value form with the message of the reference form.
struct OffsetFailure {
  std::optional<EvalFailure> failure;
  CellErrorKind kind = CellErrorKind::Ref;
  std::string message;
};

// A range argument as written (looked through one parenthesis or sheet
// qualifier), its corners placed but nothing evaluated: the rectangle
// between the corners as the node stores them, and the range's kind; none
// for any other node, for a corner whose cell id cannot be placed and for
// corners on two sheets.
struct WrittenRange {
  Area area;
  RangeType type = RangeType::CellRange;
};
std::optional<WrittenRange> written_range(const EvalDataAccess& workbook, const ASTNode& node);

// OFFSET(reference, rows, cols, [height], [width]) as written: the base from
// the first argument node (a cell reference or a range, looked through one
// sheet qualifier), then the numbers in argument order.
std::expected<Area, OffsetFailure> offset_rectangle(Evaluation& evaluation, NodeList args);

}  // namespace vek::functions

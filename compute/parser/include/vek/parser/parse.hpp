#pragma once
// parse_formula: formula text to syntax tree, or a failure naming what went
// wrong and where (a byte offset into the given text).
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "vek/parser/ast.hpp"

namespace vek::parser {

// The optional context of a parse: binds reference corners and sheet names.
// Implementations answer queries only; a parse never changes anything.
class ReferenceResolver {
 public:
  virtual ~ReferenceResolver() = default;
  // The corner at (row, col) of `sheet`, 0-based.
  virtual CellRef resolve_cell(SheetId sheet, std::uint32_t row, std::uint32_t col) const = 0;
  // The id of a sheet named as written (quotes removed), if known.
  virtual std::optional<SheetId> resolve_sheet(std::string_view name) const = 0;
  // The sheet of references written without a prefix; none means the zero id.
  virtual std::optional<SheetId> current_sheet() const = 0;
};

// Parser limits.
inline constexpr std::uint32_t kMaxNestingDepth = 128;
inline constexpr std::uint32_t kMaxArguments = 4096;

enum class FormulaParseErrorKind : std::uint8_t {
  Empty,
  NestingTooDeep,
  TrailingInput,
  UnclosedParen,
  UnclosedBrace,
  ExpectedExpression,
  ExpectedArgument,
  ExpectedOperand,
  TooManyArguments,
  UnclosedArray,
  UnclosedParenthesis,
  InvalidCellReference,
  RowOutOfRange,
  ColumnOutOfRange,
  UnknownSheet,
  MalformedStructuredRef,
  MalformedString,
  MalformedNumber,
  MalformedArray,
  UnexpectedToken,
  InvalidReference,
};

// One parser error with its payload: `value` is the bracket position of
// UnclosedParen/UnclosedBrace, the row of RowOutOfRange or the column of
// ColumnOutOfRange; `detail` the sheet name of UnknownSheet or the message of
// MalformedStructuredRef.
struct FormulaParseError {
  FormulaParseErrorKind kind = FormulaParseErrorKind::UnexpectedToken;
  std::uint32_t value = 0;
  std::string detail;

  // The display text ("expected ')' to close '(' at position 3", ...).
  std::string text() const;
  friend bool operator==(const FormulaParseError&, const FormulaParseError&) = default;
};

struct FormulaParseFailure {
  FormulaParseError error;
  std::uint32_t position = 0;  // byte offset into the given text
  std::uint32_t length = 0;    // length of the given text

  // "Parse error at position N: " and the error's text.
  std::string text() const;
};

struct ParsedFormula {
  Ast ast;
  std::uint32_t span_start = 0;
  std::uint32_t span_end = 0;  // bytes of the expression text taken
};

// Parses one formula (an optional leading '='). Without a resolver every
// corner is positional with the all-zero sheet.
std::expected<ParsedFormula, FormulaParseFailure> parse_formula(
    std::string_view text, const ReferenceResolver* resolver = nullptr);

// The canonical name of the function-table row that the parser keeps as a
// static name and that `name` matches after ASCII upper-casing, if any.
std::optional<std::string_view> lookup_function_name(std::string_view name) noexcept;

// Column letters to a 0-based index (A -> 0, XFD -> 16383); none on an empty
// text, a non-letter or 32-bit overflow. No grid bound is applied.
std::optional<std::uint32_t> letters_to_col(std::string_view letters) noexcept;

}  // namespace vek::parser

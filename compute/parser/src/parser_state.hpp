#pragma once
// State and steps shared by the expression parser and the reference grammar.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "vek/parser/ast.hpp"
#include "vek/parser/lexer.hpp"
#include "vek/parser/parse.hpp"

namespace vek::parser::detail {

// Outcome of a step. Back: the caller may try another alternative (the step
// consumed nothing). Commit: the failure propagates to parse_formula as is.
enum class Res : std::uint8_t { Ok, Back, Commit };

struct ParserState {
  std::string_view text;  // the expression text
  std::size_t pos = 0;    // the cursor
  const ReferenceResolver* resolver = nullptr;

  bool has_pending = false;
  FormulaParseErrorKind pending_kind = FormulaParseErrorKind::UnexpectedToken;
  std::uint32_t pending_value = 0;

  std::uint32_t depth = 0;
  bool depth_exceeded = false;

  // Cursor at which the last failure was detected.
  std::size_t fail_pos = 0;

  AstArena& arena;
  // Scratch stacks for lists under construction (used strictly as stacks).
  std::vector<ASTNode>& scratch_nodes;
  std::vector<NodeList>& scratch_rows;

  bool at_end() const noexcept { return pos >= text.size(); }
  // The character at the cursor, or '\0' at the end.
  char peek(std::size_t ahead = 0) const noexcept {
    return pos + ahead < text.size() ? text[pos + ahead] : '\0';
  }
  bool next_is(char c) const noexcept { return pos < text.size() && text[pos] == c; }
  std::string_view rest() const noexcept { return text.substr(pos); }
  void skip_ws() noexcept { skip_white_space(text, pos); }

  // Records an error, replacing any pending one.
  void record(FormulaParseErrorKind kind, std::uint32_t value = 0) noexcept {
    has_pending = true;
    pending_kind = kind;
    pending_value = value;
  }
  void record_if_none(FormulaParseErrorKind kind) noexcept {
    if (!has_pending) record(kind);
  }
  Res fail(Res how) noexcept {
    fail_pos = pos;
    return how;
  }
};

// Truncates a scratch stack back to where a list began, whatever happens.
template <class T>
class ScratchMark {
 public:
  explicit ScratchMark(std::vector<T>& v) noexcept : v_(v), mark_(v.size()) {}
  ~ScratchMark() { v_.resize(mark_); }
  std::size_t mark() const noexcept { return mark_; }
  std::span<const T> items() const noexcept {
    return std::span<const T>(v_.data() + mark_, v_.size() - mark_);
  }
  std::size_t count() const noexcept { return v_.size() - mark_; }

 private:
  std::vector<T>& v_;
  std::size_t mark_;
};

// Expression parser.
Res parse_expression(ParserState& st, std::uint32_t min_bp, ASTNode& out);
Res parse_primary(ParserState& st, ASTNode& out);
Res parse_argument_list(ParserState& st, bool callee_is_lambda, NodeList& out);

// Cell and range references, function calls, identifiers.
Res parse_alpha_primary(ParserState& st, ASTNode& out);
Res parse_cell_or_column_range(ParserState& st, std::optional<SheetId> sheet, ASTNode& out);
Res parse_row_range(ParserState& st, std::optional<SheetId> sheet, ASTNode& out);
Res parse_sheet_target(ParserState& st, std::optional<SheetId> sheet, ASTNode& out);
void absorb_ref_error_tail(ParserState& st);
bool starts_with_ref_error(const ParserState& st) noexcept;
FunctionName intern_function_name(ParserState& st, std::string_view name);

// Bytes that one primary takes at the start of `text` (parsed without a
// resolver), or 0 when none parses there.
std::size_t primary_length(std::string_view text);

// Sheet-qualified, 3-D and external references.
Res parse_unquoted_sheet_ref(ParserState& st, ASTNode& out);
Res parse_quoted_sheet_ref(ParserState& st, ASTNode& out);
Res parse_external_ref(ParserState& st, ASTNode& out);

}  // namespace vek::parser::detail

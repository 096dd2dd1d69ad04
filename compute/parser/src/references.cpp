// A1 references (cells, ranges, whole columns and rows, #REF! forms), and the
// primary for text starting with a letter or '_': sheet prefixes, structured
// references, function calls, TRUE/FALSE, references and identifiers.
#include <limits>

#include "parser_state.hpp"
#include "vek/parser/structured_ref.hpp"
#include "vek/types/text.hpp"

namespace vek::parser {

std::optional<std::uint32_t> letters_to_col(std::string_view letters) noexcept {
  if (letters.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : letters) {
    if (!is_ascii_letter(c)) return std::nullopt;
    value = value * 26 + static_cast<std::uint64_t>(types::ascii_upper(c) - 'A' + 1);
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value - 1);
}

namespace detail {

namespace {

constexpr std::uint32_t kMaxColumn = kMaxColIndex + 1;  // 16384, 1-based
constexpr std::uint32_t kMaxRow = kMaxRowIndex + 1;     // 1048576, 1-based
constexpr std::string_view kRefError = "#REF!";

// A cell corner as written: 0-based column and row with their '$' flags.
struct Corner {
  std::uint32_t col;
  bool abs_col;
  bool abs_row;
  std::uint32_t row;
};

bool ends_name_like(const ParserState& st) noexcept {
  char c = st.peek();
  return !st.at_end() && (c == '_' || is_ascii_alnum(c));
}

std::size_t letters_end(std::string_view text, std::size_t i) noexcept {
  while (i < text.size() && is_ascii_letter(text[i])) ++i;
  return i;
}

std::size_t digits_end(std::string_view text, std::size_t i) noexcept {
  while (i < text.size() && is_ascii_digit(text[i])) ++i;
  return i;
}

// Reads decimal digits as an unsigned 32-bit number; none on overflow.
std::optional<std::uint32_t> read_u32(std::string_view digits) noexcept {
  std::uint64_t v = 0;
  for (char c : digits) {
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    if (v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

// Column letters at the cursor giving a 1-based column within the grid; the
// cursor moves past them on success.
std::optional<std::uint32_t> read_column(ParserState& st) noexcept {
  std::size_t end = letters_end(st.text, st.pos);
  if (end == st.pos) return std::nullopt;
  auto col = letters_to_col(st.text.substr(st.pos, end - st.pos));
  if (!col || *col + 1 > kMaxColumn) return std::nullopt;
  st.pos = end;
  return *col + 1;
}

// A row number 1..1048576 at the cursor; the cursor moves past it on success.
std::optional<std::uint32_t> read_row(ParserState& st) noexcept {
  std::size_t end = digits_end(st.text, st.pos);
  if (end == st.pos) return std::nullopt;
  auto row = read_u32(st.text.substr(st.pos, end - st.pos));
  if (!row || *row == 0 || *row > kMaxRow) return std::nullopt;
  st.pos = end;
  return *row;
}

bool eat(ParserState& st, char c) noexcept {
  if (!st.next_is(c)) return false;
  ++st.pos;
  return true;
}

std::optional<Corner> parse_cell_corner(ParserState& st) noexcept {
  std::size_t start = st.pos;
  bool abs_col = eat(st, '$');
  auto col = read_column(st);
  if (!col) {
    st.pos = start;
    return std::nullopt;
  }
  bool abs_row = eat(st, '$');
  auto row = read_row(st);
  if (!row) {
    st.pos = start;
    return std::nullopt;
  }
  return Corner{*col - 1, abs_col, abs_row, *row - 1};
}

SheetId sheet_for(const ParserState& st, std::optional<SheetId> sheet) {
  if (sheet) return *sheet;
  if (st.resolver != nullptr) return st.resolver->current_sheet().value_or(SheetId{});
  return SheetId{};
}

CellRef corner_ref(const ParserState& st, SheetId sheet, std::uint32_t row, std::uint32_t col) {
  if (st.resolver != nullptr) return st.resolver->resolve_cell(sheet, row, col);
  return CellRef::positional(sheet, row, col);
}

ASTNode column_range_node(const ParserState& st, SheetId sheet, std::uint32_t c1, bool abs1,
                          std::uint32_t c2, bool abs2) {
  return ASTNode{RangeRef{corner_ref(st, sheet, 0, c1), corner_ref(st, sheet, kMaxRowIndex, c2),
                          AbsFlags{false, abs1}, AbsFlags{false, abs2},
                          RangeType::ColumnRange}};
}

// A column part of a whole-column range: optional '$', letters of a column
// in the grid, not followed by a digit or '$'.
std::optional<std::pair<std::uint32_t, bool>> read_column_part(ParserState& st) noexcept {
  std::size_t start = st.pos;
  bool abs = eat(st, '$');
  auto col = read_column(st);
  if (!col || st.next_is('$') || is_ascii_digit(st.peek())) {
    st.pos = start;
    return std::nullopt;
  }
  return std::pair{*col - 1, abs};
}

Res parse_column_range(ParserState& st, std::optional<SheetId> sheet, ASTNode& out) {
  std::size_t start = st.pos;
  auto first = read_column_part(st);
  if (!first || !eat(st, ':')) {
    st.pos = start;
    return st.fail(Res::Back);
  }
  auto second = read_column_part(st);
  if (!second) {
    st.fail_pos = st.pos;
    st.pos = start;
    return Res::Back;
  }
  out = column_range_node(st, sheet_for(st, sheet), first->first, first->second, second->first,
                          second->second);
  return Res::Ok;
}

// After a cell corner: a second corner, a column, #REF!, or nothing.
void parse_range_tail(ParserState& st, const Corner& c, SheetId sheet, ASTNode& out) {
  if (st.next_is(':')) {
    std::size_t colon = st.pos;
    ++st.pos;
    if (auto c2 = parse_cell_corner(st)) {
      if (!ends_name_like(st)) {
        out = ASTNode{RangeRef{corner_ref(st, sheet, c.row, c.col),
                               corner_ref(st, sheet, c2->row, c2->col),
                               AbsFlags{c.abs_row, c.abs_col}, AbsFlags{c2->abs_row, c2->abs_col},
                               RangeType::CellRange}};
        return;
      }
      st.pos = colon + 1;
    }
    if (auto col2 = read_column_part(st)) {
      out = column_range_node(st, sheet, c.col, c.abs_col, col2->first, col2->second);
      return;
    }
    if (starts_with_ref_error(st)) {
      st.pos += kRefError.size();
      absorb_ref_error_tail(st);
      out = ASTNode{ASTNode::Error{CellErrorKind::Ref}};
      return;
    }
    st.pos = colon;
  }
  out = ASTNode{CellRefNode{corner_ref(st, sheet, c.row, c.col), c.abs_row, c.abs_col}};
}

// Optional '$', letters, optional '$', digits: consumes whatever part
// matches; true when anything was consumed.
bool skip_cell_like_token(ParserState& st) noexcept {
  std::size_t start = st.pos;
  eat(st, '$');
  st.pos = letters_end(st.text, st.pos);
  eat(st, '$');
  st.pos = digits_end(st.text, st.pos);
  return st.pos != start;
}

void skip_ref_errors(ParserState& st) noexcept {
  while (starts_with_ref_error(st)) st.pos += kRefError.size();
}

Res parse_boolean_literal(ParserState& st, ASTNode& out) {
  auto b = scan_boolean(st.text, st.pos);
  if (!b) return st.fail(Res::Back);
  out = ASTNode{ASTNode::Boolean{*b}};
  return Res::Ok;
}

Res parse_function_call(ParserState& st, ASTNode& out) {
  if (st.depth > kMaxNestingDepth) {
    st.depth_exceeded = true;
    return st.fail(Res::Back);
  }
  std::size_t start = st.pos;
  auto name = scan_name(st.text, st.pos);
  if (!name) return st.fail(Res::Back);
  st.skip_ws();
  if (!st.next_is('(')) {
    st.fail_pos = st.pos;
    st.pos = start;
    return Res::Back;
  }
  std::size_t paren = st.pos;
  ++st.pos;
  NodeList args;
  Res r = parse_argument_list(st, types::eq_ignore_ascii_case(*name, "LAMBDA"), args);
  if (r == Res::Commit) return r;
  if (r == Res::Back) {
    if (!st.depth_exceeded) st.record(FormulaParseErrorKind::ExpectedArgument);
    return Res::Commit;
  }
  st.skip_ws();
  if (!st.next_is(')')) {
    st.record(FormulaParseErrorKind::UnclosedParen, static_cast<std::uint32_t>(paren));
    return st.fail(Res::Commit);
  }
  ++st.pos;
  out = ASTNode{ASTNode::Function{intern_function_name(st, *name), args}};
  return Res::Ok;
}

// The extent of Table[...]: the position of the ']' matching the '[' at
// `open`, counting brackets outside apostrophe-quoted parts.
std::optional<std::size_t> structured_ref_close(std::string_view text, std::size_t open) noexcept {
  constexpr std::uint32_t kMaxBracketDepth = 1024;
  std::uint32_t depth = 0;
  bool quoted = false;
  for (std::size_t i = open; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\'') {
      quoted = !quoted;
    } else if (!quoted && c == '[') {
      if (++depth > kMaxBracketDepth) return std::nullopt;
    } else if (!quoted && c == ']') {
      if (--depth == 0) return i;
    }
  }
  return std::nullopt;
}

Res try_structured_ref(ParserState& st, ASTNode& out) {
  std::size_t start = st.pos;
  std::size_t i = start;
  auto name = scan_name(st.text, i);
  if (!name || i >= st.text.size() || st.text[i] != '[') return Res::Back;
  auto close = structured_ref_close(st.text, i);
  if (!close) return Res::Back;
  auto ref = parse_structured_ref(st.text.substr(start, *close + 1 - start), st.arena);
  if (!ref) return Res::Back;
  st.pos = *close + 1;
  out = ASTNode{*ref};
  return Res::Ok;
}

Res parse_identifier(ParserState& st, ASTNode& out) {
  std::size_t start = st.pos;
  auto name = scan_name(st.text, st.pos);
  if (!name) return st.fail(Res::Back);
  std::size_t after = st.pos;
  st.skip_ws();
  if (st.next_is('(')) {
    st.fail_pos = st.pos;
    st.pos = start;
    return Res::Back;
  }
  st.pos = after;
  out = ASTNode{ASTNode::Identifier{st.arena.text(*name)}};
  return Res::Ok;
}

}  // namespace

bool starts_with_ref_error(const ParserState& st) noexcept {
  return types::starts_with_ignore_ascii_case(st.rest(), kRefError);
}

void absorb_ref_error_tail(ParserState& st) {
  skip_ref_errors(st);
  skip_cell_like_token(st);
  while (st.next_is(':')) {
    std::size_t colon = st.pos;
    ++st.pos;
    if (starts_with_ref_error(st)) {
      skip_ref_errors(st);
      skip_cell_like_token(st);
      continue;
    }
    if (!skip_cell_like_token(st)) {
      st.pos = colon;
      break;
    }
  }
}

Res parse_row_range(ParserState& st, std::optional<SheetId> sheet, ASTNode& out) {
  std::size_t start = st.pos;
  bool abs1 = eat(st, '$');
  auto r1 = read_row(st);
  if (!r1 || !eat(st, ':')) {
    st.fail_pos = st.pos;
    st.pos = start;
    return Res::Back;
  }
  bool abs2 = eat(st, '$');
  auto r2 = read_row(st);
  if (!r2) {
    st.fail_pos = st.pos;
    st.pos = start;
    return Res::Back;
  }
  SheetId s = sheet_for(st, sheet);
  out = ASTNode{RangeRef{corner_ref(st, s, *r1 - 1, 0), corner_ref(st, s, *r2 - 1, kMaxColIndex),
                         AbsFlags{abs1, false}, AbsFlags{abs2, false}, RangeType::RowRange}};
  return Res::Ok;
}

Res parse_cell_or_column_range(ParserState& st, std::optional<SheetId> sheet, ASTNode& out) {
  if (parse_column_range(st, sheet, out) == Res::Ok) return Res::Ok;
  std::size_t start = st.pos;
  auto corner = parse_cell_corner(st);
  if (!corner) return st.fail(Res::Back);
  if (ends_name_like(st)) {
    st.fail_pos = st.pos;
    st.pos = start;
    return Res::Back;
  }
  parse_range_tail(st, *corner, sheet_for(st, sheet), out);
  return Res::Ok;
}

Res parse_sheet_target(ParserState& st, std::optional<SheetId> sheet, ASTNode& out) {
  if (parse_row_range(st, sheet, out) == Res::Ok) return Res::Ok;
  if (parse_cell_or_column_range(st, sheet, out) == Res::Ok) return Res::Ok;
  if (parse_identifier(st, out) == Res::Ok) return Res::Ok;
  if (starts_with_ref_error(st)) {
    st.pos += kRefError.size();
    absorb_ref_error_tail(st);
    out = ASTNode{ASTNode::Error{CellErrorKind::Ref}};
    return Res::Ok;
  }
  return st.fail(Res::Back);
}

Res parse_alpha_primary(ParserState& st, ASTNode& out) {
  const std::size_t start = st.pos;
  std::size_t run_end = start + 1;
  while (run_end < st.text.size()) {
    char c = st.text[run_end];
    if (!is_ascii_alnum(c) && c != '.' && c != '_') break;
    ++run_end;
  }
  const char first = st.text[start];
  const bool maybe_boolean = first == 'T' || first == 't' || first == 'F' || first == 'f';
  const char after = run_end < st.text.size() ? st.text[run_end] : '\0';
  const bool run_to_end = run_end >= st.text.size();

  if (!run_to_end && (after == '!' || after == ':')) {
    if (parse_unquoted_sheet_ref(st, out) == Res::Ok) return Res::Ok;
  } else if (!run_to_end && after == '(') {
    if (maybe_boolean && parse_boolean_literal(st, out) == Res::Ok) return Res::Ok;
    if (parse_function_call(st, out) == Res::Ok) return Res::Ok;
    st.pos = start;
    return Res::Back;
  } else if (!run_to_end && after == '[') {
    if (try_structured_ref(st, out) == Res::Ok) return Res::Ok;
  }

  if (maybe_boolean && parse_boolean_literal(st, out) == Res::Ok) return Res::Ok;
  if (parse_column_range(st, std::nullopt, out) == Res::Ok) return Res::Ok;
  if (auto corner = parse_cell_corner(st)) {
    if (!ends_name_like(st)) {
      parse_range_tail(st, *corner, sheet_for(st, std::nullopt), out);
      return Res::Ok;
    }
    st.pos = start;
  } else {
    if (parse_function_call(st, out) == Res::Ok) return Res::Ok;
    st.pos = start;
  }
  return parse_identifier(st, out);
}

}  // namespace detail
}  // namespace vek::parser

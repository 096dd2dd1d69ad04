// The expression parser: precedence climbing over the scanners, with the
// reference grammar entered from parse_primary.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "parser_state.hpp"
#include "vek/parser/parse.hpp"
#include "vek/types/text.hpp"

namespace vek::parser {

using detail::ParserState;
using detail::Res;
using detail::ScratchMark;

// ---------------------------------------------------------------- error texts

namespace {

constexpr std::string_view kErrorTexts[] = {
    "formula is empty",
    "maximum nesting depth exceeded",
    "unexpected trailing input",
    "expected ')' to close '(' at position ",
    "expected '}' to close '{' at position ",
    "expected an expression",
    "expected a function argument",
    "expected an operand after operator",
    "too many arguments (limit is 4096)",
    "expected '}' to close array literal",
    "expected ')' to close parenthesis",
    "invalid cell reference",
    "row ",
    "column ",
    "unknown sheet name '",
    "malformed structured reference: ",
    "malformed string literal",
    "malformed numeric literal",
    "malformed array literal",
    "unexpected token",
    "invalid reference",
};
constexpr std::string_view kRowOutOfRangeTail = " exceeds maximum (1048576)";
constexpr std::string_view kColumnOutOfRangeTail = " exceeds maximum (16384)";
constexpr std::string_view kFailurePrefix = "Parse error at position ";

}  // namespace

std::string FormulaParseError::text() const {
  std::string_view head = kErrorTexts[static_cast<std::size_t>(kind)];
  switch (kind) {
    case FormulaParseErrorKind::UnclosedParen:
    case FormulaParseErrorKind::UnclosedBrace:
      return fmt::format("{}{}", head, value);
    case FormulaParseErrorKind::RowOutOfRange:
      return fmt::format("{}{}{}", head, value, kRowOutOfRangeTail);
    case FormulaParseErrorKind::ColumnOutOfRange:
      return fmt::format("{}{}{}", head, value, kColumnOutOfRangeTail);
    case FormulaParseErrorKind::UnknownSheet:
      return fmt::format("{}{}'", head, detail);
    case FormulaParseErrorKind::MalformedStructuredRef:
      return fmt::format("{}{}", head, detail);
    default:
      return std::string(head);
  }
}

std::string FormulaParseFailure::text() const {
  return fmt::format("{}{}: {}", kFailurePrefix, position, error.text());
}

// ---------------------------------------------------------------- function names

namespace {

// The spill operator # after a reference is a call of this function.
constexpr std::string_view kAnchorArray = "ANCHORARRAY";

// Longer than any name of the function table.
constexpr std::size_t kLongestStaticName = 32;

}  // namespace

std::optional<std::string_view> lookup_function_name(std::string_view name) noexcept {
  if (name.empty() || name.size() > kLongestStaticName) return std::nullopt;
  char buf[kLongestStaticName];
  for (std::size_t i = 0; i < name.size(); ++i) buf[i] = types::ascii_upper(name[i]);
  const catalog::FunctionRow* row = catalog::find_function(std::string_view(buf, name.size()));
  if (row == nullptr || !row->has(catalog::kParserName)) return std::nullopt;
  return row->name;
}

namespace detail {

FunctionName intern_function_name(ParserState& st, std::string_view name) {
  catalog::CallBinding binding = catalog::bind_call(name);
  if (auto entry = lookup_function_name(name)) return FunctionName::bound(*entry, true, binding);
  return FunctionName::bound(st.arena.text(name), false, binding);
}

// ---------------------------------------------------------------- expressions

namespace {

constexpr std::uint32_t kPostfixPower = 14;
constexpr std::uint32_t kIntersectPower = 15;
constexpr std::uint32_t kRangeLeftPower = 18;
constexpr std::uint32_t kRangeRightPower = 19;
constexpr std::uint32_t kPrefixOperandPower = 10;

struct InfixOp {
  BinaryOperator op;
  std::uint8_t width;
  std::uint8_t left;
  std::uint8_t right;
};

// The infix operator at the cursor, if any.
std::optional<InfixOp> infix_at(const ParserState& st) noexcept {
  switch (st.peek()) {
    case '<':
      if (st.peek(1) == '=') return InfixOp{BinaryOperator::Lte, 2, 2, 3};
      if (st.peek(1) == '>') return InfixOp{BinaryOperator::Neq, 2, 2, 3};
      return InfixOp{BinaryOperator::Lt, 1, 2, 3};
    case '>':
      if (st.peek(1) == '=') return InfixOp{BinaryOperator::Gte, 2, 2, 3};
      return InfixOp{BinaryOperator::Gt, 1, 2, 3};
    case '=':
      return InfixOp{BinaryOperator::Eq, 1, 2, 3};
    case '&':
      return InfixOp{BinaryOperator::Concat, 1, 4, 5};
    case '+':
      return InfixOp{BinaryOperator::Add, 1, 6, 7};
    case '-':
      return InfixOp{BinaryOperator::Sub, 1, 6, 7};
    case '*':
      return InfixOp{BinaryOperator::Mul, 1, 8, 9};
    case '/':
      return InfixOp{BinaryOperator::Div, 1, 8, 9};
    case '^':
      return InfixOp{BinaryOperator::Pow, 1, 11, 10};
    default:
      return std::nullopt;
  }
}

bool is_spill_target(const ASTNode& n) noexcept {
  if (n.is<ASTNode::CellReference>()) return true;
  if (const auto* s = n.get_if<ASTNode::SheetRef>()) return s->inner->is<ASTNode::CellReference>();
  if (const auto* s = n.get_if<ASTNode::UnresolvedSheetRef>()) {
    return s->inner->is<ASTNode::CellReference>();
  }
  return false;
}

bool is_callable(const ASTNode& n) noexcept {
  if (const auto* f = n.get_if<ASTNode::Function>()) return types::eq_ignore_ascii_case(f->name.text(), "LAMBDA");
  return n.is<ASTNode::Paren>() || n.is<ASTNode::CallExpression>();
}

// An operand of the intersection operator: a reference-like node, also in
// parentheses, as in (B2:C3) C2:C9 and A1:C3 (B2:D4 C3:E5).
bool is_intersection_operand(const ASTNode& n) noexcept {
  const ASTNode* inner = &n;
  while (const auto* p = inner->get_if<ASTNode::Paren>()) inner = p->inner;
  return is_reference_like(*inner);
}

bool is_range_operand(const ASTNode& n) noexcept {
  switch (n.kind()) {
    case NodeKind::CellReference:
    case NodeKind::Range:
    case NodeKind::SheetRef:
    case NodeKind::UnresolvedSheetRef:
    case NodeKind::ThreeDRef:
    case NodeKind::UnresolvedThreeDRef:
    case NodeKind::ExternalSheetRef:
    case NodeKind::ExternalThreeDRef:
    case NodeKind::ExternalNameRef:
    case NodeKind::Function:
    case NodeKind::Paren:
    case NodeKind::RangeOp:
      return true;
    default:
      return false;
  }
}

class DepthGuard {
 public:
  explicit DepthGuard(ParserState& st) noexcept : st_(st) { ++st_.depth; }
  ~DepthGuard() { --st_.depth; }

 private:
  ParserState& st_;
};

}  // namespace

Res parse_expression(ParserState& st, std::uint32_t min_bp, ASTNode& out) {
  DepthGuard guard(st);
  if (st.depth > kMaxNestingDepth) {
    st.depth_exceeded = true;
    return st.fail(Res::Back);
  }
  st.skip_ws();

  char c = st.peek();
  if (!st.at_end() && (c == '+' || c == '-' || c == '@')) {
    ++st.pos;
    st.skip_ws();
    ASTNode operand;
    Res r = parse_expression(st, kPrefixOperandPower, operand);
    if (r != Res::Ok) {
      st.record_if_none(FormulaParseErrorKind::ExpectedOperand);
      return r;
    }
    UnaryOperator op = c == '+'   ? UnaryOperator::Plus
                       : c == '-' ? UnaryOperator::Minus
                                  : UnaryOperator::ImplicitIntersection;
    out = ASTNode{ASTNode::UnaryOp{op, st.arena.node(operand)}};
  } else {
    Res r = parse_primary(st, out);
    if (r != Res::Ok) return r;
  }

  for (;;) {
    const std::size_t before_space = st.pos;
    st.skip_ws();
    if (st.at_end()) return Res::Ok;
    c = st.peek();

    // Spill: A1#
    if (min_bp <= kPostfixPower && c == '#' && !is_ascii_letter(st.peek(1)) &&
        is_spill_target(out)) {
      ++st.pos;
      NodeList args = st.arena.nodes(std::span<const ASTNode>(&out, 1));
      out = ASTNode{ASTNode::Function{intern_function_name(st, kAnchorArray), args}};
      continue;
    }
    // Percent
    if (min_bp <= kPostfixPower && c == '%') {
      ++st.pos;
      out = ASTNode{ASTNode::UnaryOp{UnaryOperator::Percent, st.arena.node(out)}};
      continue;
    }
    // Intersection: two references side by side. The right one may also be
    // a sheet reference whose name begins with '_' or is quoted (the printer
    // quotes some names that were written bare). A right operand in
    // parentheses needs the space before it: A1(B1) is no intersection, and
    // (A1)(B1) stays the call of a parenthesised expression.
    if (min_bp <= kIntersectPower &&
        (is_ascii_letter(c) || c == '$' || c == '_' || c == '\'' ||
         (c == '(' && st.pos != before_space)) &&
        is_intersection_operand(out)) {
      std::size_t save = st.pos;
      ASTNode right;
      Res r = parse_primary(st, right);
      if (r == Res::Ok && is_intersection_operand(right)) {
        out = ASTNode{ASTNode::BinaryOp{BinaryOperator::Intersect, st.arena.node(out),
                                        st.arena.node(right)}};
        continue;
      }
      if (r == Res::Commit) return r;
      st.pos = save;
    }
    // Call of a LAMBDA, a parenthesised expression or another call.
    if (min_bp <= kPostfixPower && c == '(' && is_callable(out)) {
      std::size_t paren = st.pos;
      ++st.pos;
      NodeList args;
      Res r = parse_argument_list(st, false, args);
      if (r == Res::Ok) {
        st.skip_ws();
        if (!st.next_is(')')) {
          st.record(FormulaParseErrorKind::UnclosedParen, static_cast<std::uint32_t>(paren));
          return st.fail(Res::Commit);
        }
        ++st.pos;
        out = ASTNode{ASTNode::CallExpression{st.arena.node(out), args}};
        continue;
      }
      if (r == Res::Commit) return r;
      st.pos = paren;
    }
    // Range operator
    if (min_bp <= kRangeLeftPower && c == ':' && is_range_operand(out)) {
      ++st.pos;
      st.skip_ws();
      ASTNode end;
      Res r = parse_expression(st, kRangeRightPower, end);
      if (r != Res::Ok) return r;
      out = ASTNode{ASTNode::RangeOp{st.arena.node(out), st.arena.node(end)}};
      continue;
    }
    // Infix operators
    auto op = infix_at(st);
    if (!op || op->left < min_bp) return Res::Ok;
    st.pos += op->width;
    st.skip_ws();
    ASTNode right;
    Res r = parse_expression(st, op->right, right);
    if (r != Res::Ok) {
      st.record_if_none(FormulaParseErrorKind::ExpectedOperand);
      return r;
    }
    out = ASTNode{ASTNode::BinaryOp{op->op, st.arena.node(out), st.arena.node(right)}};
  }
}

namespace {

Res parse_paren_or_union(ParserState& st, ASTNode& out) {
  std::size_t open = st.pos;
  ++st.pos;
  st.skip_ws();
  ASTNode inner;
  Res r = parse_expression(st, 0, inner);
  if (r == Res::Commit) return r;
  if (r == Res::Back) {
    if (!st.depth_exceeded) st.record(FormulaParseErrorKind::ExpectedExpression);
    return Res::Commit;
  }
  st.skip_ws();
  if (st.next_is(')')) {
    ++st.pos;
    out = ASTNode{ASTNode::Paren{st.arena.node(inner)}};
    return Res::Ok;
  }
  if (st.next_is(',') && is_reference_like(inner)) {
    ScratchMark<ASTNode> members(st.scratch_nodes);
    st.scratch_nodes.push_back(inner);
    while (st.next_is(',')) {
      ++st.pos;
      st.skip_ws();
      ASTNode member;
      r = parse_expression(st, 0, member);
      if (r != Res::Ok) return r;
      st.scratch_nodes.push_back(member);
      st.skip_ws();
    }
    if (st.next_is(')')) {
      ++st.pos;
      out = ASTNode{ASTNode::Union{st.arena.nodes(members.items())}};
      return Res::Ok;
    }
  }
  st.record(FormulaParseErrorKind::UnclosedParen, static_cast<std::uint32_t>(open));
  return st.fail(Res::Commit);
}

// A number literal at the cursor. One beyond the double range is refused:
// read as infinity it would print as, and read back as, another number.
Res scan_number_literal(ParserState& st, double& value) {
  const std::size_t start = st.pos;
  auto scanned = scan_number(st.text, st.pos);
  if (!scanned) return st.fail(Res::Back);
  if (std::isinf(*scanned)) {
    st.pos = start;
    st.record(FormulaParseErrorKind::MalformedNumber);
    return st.fail(Res::Commit);
  }
  value = *scanned;
  return Res::Ok;
}

Res parse_number_primary(ParserState& st, ASTNode& out) {
  double value = 0;
  Res r = scan_number_literal(st, value);
  if (r != Res::Ok) return r;
  out = ASTNode{ASTNode::Number{value}};
  return Res::Ok;
}

Res parse_error_primary(ParserState& st, ASTNode& out) {
  auto kind = scan_error_literal(st.text, st.pos);
  if (!kind) return st.fail(Res::Back);
  if (*kind == CellErrorKind::Ref) absorb_ref_error_tail(st);
  out = ASTNode{ASTNode::Error{*kind}};
  return Res::Ok;
}

Res parse_array_element(ParserState& st, ASTNode& out) {
  st.skip_ws();
  if (st.at_end()) return st.fail(Res::Back);
  char c = st.peek();
  if (c == '"') {
    auto span = scan_quoted_span(st.text, st.pos, '"');
    if (!span) return st.fail(Res::Back);
    out = ASTNode{ASTNode::Text{st.arena.text(unquote_span(*span, '"'))}};
    return Res::Ok;
  }
  if (c == '#') return parse_error_primary(st, out);
  if (c == '+' || c == '-') {
    std::size_t start = st.pos;
    ++st.pos;
    double value = 0;
    Res r = scan_number_literal(st, value);
    if (r != Res::Ok) {
      if (r == Res::Back) st.pos = start;
      return r;
    }
    ASTNode num{ASTNode::Number{value}};
    out = ASTNode{ASTNode::UnaryOp{c == '+' ? UnaryOperator::Plus : UnaryOperator::Minus,
                                   st.arena.node(num)}};
    return Res::Ok;
  }
  if (is_ascii_digit(c) || c == '.') return parse_number_primary(st, out);
  if (is_ascii_letter(c)) {
    auto b = scan_boolean(st.text, st.pos);
    if (!b) return st.fail(Res::Back);
    out = ASTNode{ASTNode::Boolean{*b}};
    return Res::Ok;
  }
  return st.fail(Res::Back);
}

Res parse_array_literal(ParserState& st, ASTNode& out) {
  std::size_t open = st.pos;
  ++st.pos;
  st.skip_ws();
  ScratchMark<NodeList> rows(st.scratch_rows);
  for (;;) {
    ScratchMark<ASTNode> row(st.scratch_nodes);
    ASTNode element;
    Res r = parse_array_element(st, element);
    if (r != Res::Ok) return r;
    st.scratch_nodes.push_back(element);
    for (;;) {
      st.skip_ws();
      if (!st.next_is(',')) break;
      ++st.pos;
      st.skip_ws();
      r = parse_array_element(st, element);
      if (r != Res::Ok) return r;
      st.scratch_nodes.push_back(element);
    }
    NodeList list = st.arena.nodes(row.items());
    st.scratch_rows.push_back(list);
    if (!st.next_is(';')) break;
    ++st.pos;
    st.skip_ws();
  }
  st.skip_ws();
  if (!st.next_is('}')) {
    st.record(FormulaParseErrorKind::UnclosedBrace, static_cast<std::uint32_t>(open));
    return st.fail(Res::Commit);
  }
  ++st.pos;
  out = ASTNode{ASTNode::Array{st.arena.rows(rows.items())}};
  return Res::Ok;
}

}  // namespace

Res parse_primary(ParserState& st, ASTNode& out) {
  st.skip_ws();
  if (st.at_end()) return st.fail(Res::Back);
  if (st.depth > kMaxNestingDepth) {
    st.depth_exceeded = true;
    return st.fail(Res::Back);
  }
  char c = st.peek();
  switch (c) {
    case '"': {
      auto span = scan_quoted_span(st.text, st.pos, '"');
      if (!span) {
        st.record(FormulaParseErrorKind::MalformedString);
        return st.fail(Res::Commit);
      }
      if (span->has_doubled) {
        out = ASTNode{ASTNode::Text{st.arena.text(unquote_span(*span, '"'))}};
      } else {
        out = ASTNode{ASTNode::Text{st.arena.text(span->raw)}};
      }
      return Res::Ok;
    }
    case '#':
      return parse_error_primary(st, out);
    case '\'':
      return parse_quoted_sheet_ref(st, out);
    case '(':
      return parse_paren_or_union(st, out);
    case '[':
      if (st.text.find(']', st.pos + 1) == std::string_view::npos) return st.fail(Res::Back);
      return parse_external_ref(st, out);
    case '{':
      return parse_array_literal(st, out);
    case '.':
      return parse_number_primary(st, out);
    case '$': {
      if (parse_row_range(st, std::nullopt, out) == Res::Ok) return Res::Ok;
      if (parse_cell_or_column_range(st, std::nullopt, out) == Res::Ok) return Res::Ok;
      return st.fail(Res::Back);
    }
    default:
      break;
  }
  if (is_ascii_digit(c)) {
    if (parse_row_range(st, std::nullopt, out) == Res::Ok) return Res::Ok;
    return parse_number_primary(st, out);
  }
  if (is_ascii_letter(c) || c == '_') return parse_alpha_primary(st, out);
  return st.fail(Res::Back);
}

Res parse_argument_list(ParserState& st, bool callee_is_lambda, NodeList& out) {
  ScratchMark<ASTNode> args(st.scratch_nodes);
  auto parse_one = [&]() -> Res {
    ASTNode arg;
    if (callee_is_lambda) {
      std::size_t save = st.pos;
      if (auto name = scan_bracketed_parameter(st.text, st.pos)) {
        st.scratch_nodes.push_back(ASTNode{ASTNode::OptionalLambdaParam{st.arena.text(*name)}});
        return Res::Ok;
      }
      st.pos = save;
    }
    Res r = parse_expression(st, 0, arg);
    if (r == Res::Ok) st.scratch_nodes.push_back(arg);
    return r;
  };

  st.skip_ws();
  if (st.next_is(',')) {
    st.scratch_nodes.push_back(ASTNode{ASTNode::Omitted{}});
  } else if (st.next_is(')')) {
    out = NodeList{};
    return Res::Ok;
  } else {
    Res r = parse_one();
    if (r != Res::Ok) return r;
  }
  for (;;) {
    st.skip_ws();
    if (!st.next_is(',')) break;
    if (args.count() >= kMaxArguments) {
      st.record(FormulaParseErrorKind::TooManyArguments);
      return st.fail(Res::Commit);
    }
    ++st.pos;
    st.skip_ws();
    if (st.next_is(',') || st.next_is(')')) {
      st.scratch_nodes.push_back(ASTNode{ASTNode::Omitted{}});
    } else {
      Res r = parse_one();
      if (r != Res::Ok) return r;
    }
  }
  out = st.arena.nodes(args.items());
  return Res::Ok;
}

}  // namespace detail

// ---------------------------------------------------------------- entry

namespace {

// Per-thread scratch stacks, reused across parses.
struct Scratch {
  std::vector<ASTNode> nodes;
  std::vector<NodeList> rows;
};

Scratch& thread_scratch() {
  thread_local Scratch scratch;
  return scratch;
}

FormulaParseFailure failure(FormulaParseErrorKind kind, std::uint32_t value,
                            std::size_t position, std::size_t length) {
  return FormulaParseFailure{FormulaParseError{kind, value, {}},
                             static_cast<std::uint32_t>(position),
                             static_cast<std::uint32_t>(length)};
}

// The state of one parse of `text`, over this thread's scratch stacks. A
// resolver may parse formulas itself; lists of this parse stay above the
// marks of an outer one.
ParserState state_over(std::string_view text, const ReferenceResolver* resolver, AstArena& arena) {
  Scratch& scratch = thread_scratch();
  return ParserState{.text = text,
                     .resolver = resolver,
                     .arena = arena,
                     .scratch_nodes = scratch.nodes,
                     .scratch_rows = scratch.rows};
}

}  // namespace

std::size_t detail::primary_length(std::string_view text) {
  AstArena arena;
  ParserState st = state_over(text, nullptr, arena);
  ASTNode node;
  return detail::parse_primary(st, node) == Res::Ok ? st.pos : 0;
}

std::expected<ParsedFormula, FormulaParseFailure> parse_formula(
    std::string_view text, const ReferenceResolver* resolver) {
  const std::size_t total = text.size();
  std::string_view trimmed = types::trim_white_space(text);
  if (trimmed.empty()) {
    return std::unexpected(failure(FormulaParseErrorKind::Empty, 0, 0, total));
  }
  std::string_view expr = trimmed;
  if (expr.front() == '=') expr.remove_prefix(1);
  std::size_t lead = 0;
  skip_white_space(expr, lead);
  expr.remove_prefix(lead);
  if (expr.empty()) {
    return std::unexpected(failure(FormulaParseErrorKind::Empty, 0, 1, total));
  }

  // First block sized for the text, within bounds: a huge text must not
  // reserve a huge block up front.
  AstArena arena(std::clamp<std::size_t>(expr.size() * 24, 512, std::size_t{1} << 20));
  ParserState st = state_over(expr, resolver, arena);
  ASTNode root;
  Res r = detail::parse_expression(st, 0, root);
  auto position_of = [&](std::size_t cursor) { return total - (expr.size() - cursor); };
  if (r != Res::Ok) {
    FormulaParseErrorKind kind = st.has_pending      ? st.pending_kind
                                 : st.depth_exceeded ? FormulaParseErrorKind::NestingTooDeep
                                                     : FormulaParseErrorKind::UnexpectedToken;
    std::uint32_t value = st.has_pending ? st.pending_value : 0;
    return std::unexpected(failure(kind, value, position_of(st.fail_pos), total));
  }
  std::size_t span_end = st.pos;
  st.skip_ws();
  if (!st.at_end()) {
    return std::unexpected(
        failure(FormulaParseErrorKind::TrailingInput, 0, position_of(st.pos), total));
  }
  return ParsedFormula{Ast(std::move(arena), root), 0, static_cast<std::uint32_t>(span_end)};
}

}  // namespace vek::parser

#include "vek/parser/printer.hpp"

#include <cmath>
#include <vector>

#include "number_text.hpp"
#include "parser_state.hpp"
#include "vek/parser/formula_flags.hpp"
#include "vek/types/cell_error_kind.hpp"
#include "vek/types/ids.hpp"
#include "vek/types/text.hpp"

namespace vek::parser {

namespace {

constexpr std::string_view kResolvedPlaceholder = "<resolved>";
constexpr std::string_view kColRangePlaceholder = "<col-range>";
constexpr std::string_view kRowRangePlaceholder = "<row-range>";
constexpr std::string_view kSheetOpen = "Sheet(";

constexpr std::string_view kBinaryOperatorTexts[] = {"+", "-", "*", "/",  "^",  "&", "=",
                                                     "<>", "<", ">", "<=", ">=", " "};

void append_doubled(std::string_view text, char quote, std::string& out) {
  for (char c : text) {
    out.push_back(c);
    if (c == quote) out.push_back(c);
  }
}

void append_quoted(std::string_view text, std::string& out) {
  out.push_back('\'');
  append_doubled(text, '\'', out);
  out.push_back('\'');
}

// The name of an external defined name reads back unquoted only when it is a
// run of ASCII letters, digits and '_'.
bool external_name_needs_quotes(std::string_view name) noexcept {
  if (name.empty()) return true;
  for (char c : name) {
    if (!is_ascii_alnum(c) && c != '_') return true;
  }
  return false;
}

// A column name that the bracketed form would not give back as written:
// brackets and apostrophes inside, white space at an end, or a leading '@' or
// '#' (which read as the current row and as an item).
bool column_name_needs_quotes(std::string_view name) noexcept {
  if (name.empty()) return false;
  if (name.front() == '@' || name.front() == '#') return true;
  if (types::trim_white_space(name).size() != name.size()) return true;
  return name.find_first_of("[]'") != std::string_view::npos;
}

// A column name inside its brackets: as held, or between apostrophes with
// every bracket and apostrophe doubled.
void append_column_name(std::string_view name, std::string& out) {
  if (!column_name_needs_quotes(name)) {
    out += name;
    return;
  }
  out.push_back('\'');
  for (char c : name) {
    out.push_back(c);
    if (c == '[' || c == ']' || c == '\'') out.push_back(c);
  }
  out.push_back('\'');
}

void append_number(double x, std::string& out) {
  if (std::isnan(x)) {
    out += "#NUM!";
  } else if (std::isinf(x)) {
    out += x > 0 ? "1E+308" : "-1E+308";
  } else {
    detail::append_number_literal(x, out);
  }
}

void append_row_number(std::uint32_t row, std::string& out) {
  out += std::to_string(std::uint64_t{row} + 1);
}

void append_corner(const CellRef& ref, bool abs_row, bool abs_col, std::string& out) {
  const auto* p = ref.as_positional();
  if (p == nullptr) {
    out += kResolvedPlaceholder;
    return;
  }
  if (abs_col) out.push_back('$');
  types::col_to_letter(p->col, out);
  if (abs_row) out.push_back('$');
  append_row_number(p->row, out);
}

void append_range(const RangeRef& r, std::string& out) {
  const auto* s = r.start.as_positional();
  const auto* e = r.end.as_positional();
  switch (r.range_type) {
    case RangeType::CellRange:
      append_corner(r.start, r.abs_start.row, r.abs_start.col, out);
      out.push_back(':');
      append_corner(r.end, r.abs_end.row, r.abs_end.col, out);
      return;
    case RangeType::ColumnRange:
      if (s == nullptr || e == nullptr) {
        out += kColRangePlaceholder;
        return;
      }
      if (r.abs_start.col) out.push_back('$');
      types::col_to_letter(s->col, out);
      out.push_back(':');
      if (r.abs_end.col) out.push_back('$');
      types::col_to_letter(e->col, out);
      return;
    case RangeType::RowRange:
      if (s == nullptr || e == nullptr) {
        out += kRowRangePlaceholder;
        return;
      }
      if (r.abs_start.row) out.push_back('$');
      append_row_number(s->row, out);
      out.push_back(':');
      if (r.abs_end.row) out.push_back('$');
      append_row_number(e->row, out);
      return;
  }
}

void append_sheet_id(SheetId id, std::string& out) {
  out += kSheetOpen;
  out += types::uuid_text(id.value());
  out.push_back(')');
}

void append_structured(const StructuredRef& ref, std::string& out) {
  out += ref.table_name;
  out.push_back('[');
  if (ref.specifiers.size() == 1) {
    // One column bare, when the bare form reads back as the same name.
    const auto* c = std::get_if<StructuredRefSpecifier::Column>(&ref.specifiers[0].value);
    if (c != nullptr && !c->name.empty() && !column_name_needs_quotes(c->name)) {
      out += c->name;
      out.push_back(']');
      return;
    }
  }
  for (std::size_t i = 0; i < ref.specifiers.size(); ++i) {
    if (i > 0) out.push_back(',');
    format_structured_specifier(ref.specifiers[i], out);
  }
  out.push_back(']');
}

// Pieces still to print, on an explicit stack (trees can be far deeper than
// the call stack allows).
struct Task {
  enum Kind : std::uint8_t { Node, Literal, Quoted } kind;
  const ASTNode* node = nullptr;
  std::string_view text;
};

class Printer {
 public:
  explicit Printer(std::string& out) : out_(out) {}

  void run(const ASTNode& root) {
    stack_.push_back({Task::Node, &root, {}});
    while (!stack_.empty()) {
      Task t = stack_.back();
      stack_.pop_back();
      switch (t.kind) {
        case Task::Literal:
          out_ += t.text;
          break;
        case Task::Quoted:
          append_doubled(t.text, '\'', out_);
          break;
        case Task::Node:
          expand(*t.node);
          break;
      }
    }
  }

 private:
  // Pieces of one node are collected in order, then pushed in reverse.
  void lit(std::string_view s) { pieces_.push_back({Task::Literal, nullptr, s}); }
  void quoted(std::string_view s) { pieces_.push_back({Task::Quoted, nullptr, s}); }
  void sub(const ASTNode& n) { pieces_.push_back({Task::Node, &n, {}}); }
  void list(const NodeList& items) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i > 0) lit(",");
      sub(items[i]);
    }
  }
  void flush() {
    for (auto it = pieces_.rbegin(); it != pieces_.rend(); ++it) stack_.push_back(*it);
    pieces_.clear();
  }

  void expand(const ASTNode& n) {
    switch (n.kind()) {
      case NodeKind::Number:
        append_number(n.as<ASTNode::Number>().value, out_);
        return;
      case NodeKind::Text:
        out_.push_back('"');
        append_doubled(n.as<ASTNode::Text>().value, '"', out_);
        out_.push_back('"');
        return;
      case NodeKind::Boolean:
        out_ += n.as<ASTNode::Boolean>().value ? "TRUE" : "FALSE";
        return;
      case NodeKind::Error:
        out_ += types::error_display_text(n.as<ASTNode::Error>().kind);
        return;
      case NodeKind::CellReference: {
        const auto& c = n.as<ASTNode::CellReference>();
        append_corner(c.reference, c.abs_row, c.abs_col, out_);
        return;
      }
      case NodeKind::Range:
        append_range(n.as<ASTNode::Range>(), out_);
        return;
      case NodeKind::SheetRef: {
        const auto& s = n.as<ASTNode::SheetRef>();
        append_sheet_id(s.sheet, out_);
        out_.push_back('!');
        sub(*s.inner);
        break;
      }
      case NodeKind::UnresolvedSheetRef: {
        const auto& s = n.as<ASTNode::UnresolvedSheetRef>();
        if (sheet_name_needs_quotes(s.sheet_name)) {
          out_.push_back('\'');
          append_doubled(s.sheet_name, '\'', out_);
          out_ += "'!";
        } else {
          out_ += s.sheet_name;
          out_.push_back('!');
        }
        sub(*s.inner);
        break;
      }
      case NodeKind::ThreeDRef: {
        const auto& s = n.as<ASTNode::ThreeDRef>();
        append_sheet_id(s.start_sheet, out_);
        out_.push_back(':');
        append_sheet_id(s.end_sheet, out_);
        out_.push_back('!');
        sub(*s.inner);
        break;
      }
      case NodeKind::UnresolvedThreeDRef: {
        const auto& s = n.as<ASTNode::UnresolvedThreeDRef>();
        if (sheet_name_needs_quotes(s.start_name) || sheet_name_needs_quotes(s.end_name)) {
          out_.push_back('\'');
          append_doubled(s.start_name, '\'', out_);
          out_.push_back(':');
          append_doubled(s.end_name, '\'', out_);
          out_ += "'!";
        } else {
          out_ += s.start_name;
          out_.push_back(':');
          out_ += s.end_name;
          out_.push_back('!');
        }
        sub(*s.inner);
        break;
      }
      case NodeKind::ExternalSheetRef: {
        const auto& s = n.as<ASTNode::ExternalSheetRef>();
        if (s.sheet_name.empty() && s.workbook.raw.starts_with('[')) {
          // '[1]'!A1 would read as a sheet named [1].
          out_ += s.workbook.raw;
          out_ += "''!";
          sub(*s.inner);
          break;
        }
        out_.push_back('\'');
        append_doubled(s.workbook.raw, '\'', out_);
        append_doubled(s.sheet_name, '\'', out_);
        out_ += "'!";
        sub(*s.inner);
        break;
      }
      case NodeKind::ExternalThreeDRef: {
        const auto& s = n.as<ASTNode::ExternalThreeDRef>();
        out_.push_back('\'');
        append_doubled(s.workbook.raw, '\'', out_);
        append_doubled(s.start_sheet, '\'', out_);
        out_.push_back(':');
        append_doubled(s.end_sheet, '\'', out_);
        out_ += "'!";
        sub(*s.inner);
        break;
      }
      case NodeKind::ExternalNameRef: {
        const auto& s = n.as<ASTNode::ExternalNameRef>();
        out_ += s.workbook.raw;
        if (external_name_needs_quotes(s.name)) {
          append_quoted(s.name, out_);
        } else {
          out_ += s.name;
        }
        return;
      }
      case NodeKind::StructuredRef:
        append_structured(n.as<ASTNode::StructuredRef>(), out_);
        return;
      case NodeKind::BinaryOp: {
        const auto& b = n.as<ASTNode::BinaryOp>();
        sub(*b.left);
        lit(binary_operator_text(b.op));
        sub(*b.right);
        break;
      }
      case NodeKind::UnaryOp: {
        const auto& u = n.as<ASTNode::UnaryOp>();
        switch (u.op) {
          case UnaryOperator::Plus:
            lit("+");
            sub(*u.operand);
            break;
          case UnaryOperator::Minus:
            lit("-");
            sub(*u.operand);
            break;
          case UnaryOperator::Percent:
            sub(*u.operand);
            lit("%");
            break;
          case UnaryOperator::ImplicitIntersection:
            lit("@");
            sub(*u.operand);
            break;
        }
        break;
      }
      case NodeKind::Function: {
        const auto& f = n.as<ASTNode::Function>();
        out_ += f.name.text();
        out_.push_back('(');
        list(f.args);
        lit(")");
        break;
      }
      case NodeKind::Paren:
        out_.push_back('(');
        sub(*n.as<ASTNode::Paren>().inner);
        lit(")");
        break;
      case NodeKind::Identifier:
        out_ += n.as<ASTNode::Identifier>().name;
        return;
      case NodeKind::OptionalLambdaParam:
        out_.push_back('[');
        out_ += n.as<ASTNode::OptionalLambdaParam>().name;
        out_.push_back(']');
        return;
      case NodeKind::Array: {
        const auto& rows = n.as<ASTNode::Array>().rows;
        out_.push_back('{');
        for (std::size_t i = 0; i < rows.size(); ++i) {
          if (i > 0) lit(";");
          list(rows[i]);
        }
        lit("}");
        break;
      }
      case NodeKind::CallExpression: {
        const auto& c = n.as<ASTNode::CallExpression>();
        sub(*c.callee);
        lit("(");
        list(c.args);
        lit(")");
        break;
      }
      case NodeKind::Omitted:
        return;
      case NodeKind::RangeOp: {
        const auto& r = n.as<ASTNode::RangeOp>();
        sub(*r.start);
        lit(colon_needs_space(r) ? " :" : ":");
        sub(*r.end);
        break;
      }
      case NodeKind::Union:
        out_.push_back('(');
        list(n.as<ASTNode::Union>().ranges);
        lit(")");
        break;
    }
    flush();
  }

  // Whether the operands of a range operator, written with a bare ':'
  // between them, would read as one reference (A1 :B is not the columns
  // A1:B, 33 :1 not the rows 33:1); such a ':' is written with a space
  // before it. Decided by the reference the start ends with and the token
  // the end begins with.
  bool colon_needs_space(const ASTNode::RangeOp& r) {
    const ASTNode* last = r.start;
    for (;;) {
      if (const auto* o = last->get_if<ASTNode::RangeOp>()) {
        last = o->end;
      } else if (const auto* b = last->get_if<ASTNode::BinaryOp>()) {
        last = b->right;
      } else if (const auto* u = last->get_if<ASTNode::UnaryOp>();
                 u != nullptr && u->op != UnaryOperator::Percent) {
        last = u->operand;
      } else {
        break;
      }
    }
    switch (last->kind()) {
      case NodeKind::Function:
      case NodeKind::Paren:
      case NodeKind::Union:
      case NodeKind::CallExpression:
      case NodeKind::Array:
      case NodeKind::Text:
      case NodeKind::StructuredRef:
      case NodeKind::UnaryOp:
        return false;  // ends with a closing character
      default:
        break;
    }
    const ASTNode* first = r.end;
    for (;;) {
      if (const auto* o = first->get_if<ASTNode::RangeOp>()) {
        first = o->start;
      } else if (const auto* b = first->get_if<ASTNode::BinaryOp>()) {
        first = b->left;
      } else if (const auto* c = first->get_if<ASTNode::CallExpression>()) {
        first = c->callee;
      } else if (const auto* u = first->get_if<ASTNode::UnaryOp>();
                 u != nullptr && u->op == UnaryOperator::Percent) {
        first = u->operand;
      } else {
        break;
      }
    }
    scratch_.clear();
    format_formula(*last, scratch_);
    const std::size_t start_length = scratch_.size();
    scratch_.push_back(':');
    switch (first->kind()) {
      case NodeKind::Function:
        scratch_ += first->as<ASTNode::Function>().name.text();
        scratch_.push_back('(');
        break;
      case NodeKind::UnaryOp:
      case NodeKind::Paren:
      case NodeKind::Union:
      case NodeKind::Array:
      case NodeKind::Text:
        return false;  // begins with an operator or an opening character
      default:
        format_formula(*first, scratch_);
        break;
    }
    return detail::primary_length(scratch_) != start_length;
  }

  std::string& out_;
  std::vector<Task> stack_;
  std::vector<Task> pieces_;
  std::string scratch_;
};

}  // namespace

void format_structured_specifier(const StructuredRefSpecifier& spec, std::string& out) {
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, StructuredRefSpecifier::Column>) {
          out.push_back('[');
          append_column_name(v.name, out);
          out.push_back(']');
        } else if constexpr (std::is_same_v<T, StructuredRefSpecifier::ColumnRange>) {
          out.push_back('[');
          append_column_name(v.start, out);
          out += "]:[";
          append_column_name(v.end, out);
          out.push_back(']');
        } else if constexpr (std::is_same_v<T, StructuredRefSpecifier::ThisRow>) {
          out += "[#This Row]";
        } else {
          static constexpr std::string_view kItems[] = {"[#All]", "[#Data]", "[#Headers]",
                                                        "[#Totals]", "[#This Row]"};
          out += kItems[static_cast<std::size_t>(v.item)];
        }
      },
      spec.value);
}

void format_formula(const ASTNode& node, std::string& out) { Printer(out).run(node); }

std::string formula_text(const ASTNode& node) {
  std::string out;
  format_formula(node, out);
  return out;
}

std::string_view binary_operator_text(BinaryOperator op) noexcept {
  return kBinaryOperatorTexts[static_cast<std::size_t>(op)];
}

std::string col_letters(std::uint32_t col) {
  std::string out;
  types::col_to_letter(col, out);
  return out;
}

}  // namespace vek::parser

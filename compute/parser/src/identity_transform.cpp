#include "vek/parser/identity_transform.hpp"

#include <limits>
#include <type_traits>
#include <variant>

#include "number_text.hpp"
#include "vek/parser/formula_flags.hpp"
#include "vek/parser/printer.hpp"
#include "vek/types/text.hpp"

namespace vek::parser {

using types::ColId;
using types::IdentityRef;
using types::RowId;

namespace {

constexpr std::string_view kXlfnPrefix = "_xlfn.";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// ---- placeholders and literal braces in templates ----
//
// A placeholder is "{", decimal digits, "}". Literal text can hold the same
// shape (a text literal "{0}", the array literal {5}); in the template such a
// brace gets one extra space after it, and reading drops it again: "{",
// k >= 1 spaces, digits, "}" reads as "{", k - 1 spaces, digits, "}".

struct BraceRun {
  std::size_t spaces = 0;
  std::size_t digits = 0;  // 0: not a run
};

// The shape starting at text[at] == '{'.
BraceRun brace_run(std::string_view text, std::size_t at) {
  std::size_t i = at + 1;
  BraceRun run;
  while (i < text.size() && text[i] == ' ') ++i, ++run.spaces;
  const std::size_t digits_start = i;
  while (i < text.size() && is_digit(text[i])) ++i;
  if (i == digits_start || i >= text.size() || text[i] != '}') return {};
  run.digits = i - digits_start;
  return run;
}

// Appends literal text, keeping every placeholder-shaped brace apart.
void append_literal(std::string_view text, std::string& out) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    out.push_back(text[i]);
    if (text[i] == '{' && brace_run(text, i).digits > 0) out.push_back(' ');
  }
}

// ---- the walk ----

FormulaParseError walk_error(FormulaParseErrorKind kind, std::uint32_t value = 0) {
  return FormulaParseError{kind, value, {}};
}

class Walker {
 public:
  Walker(IdentityLayout& layout, bool prefer_axis_ids, std::vector<IdentityRef>& refs, std::string& out)
      : layout_(layout), prefer_axis_ids_(prefer_axis_ids), refs_(refs), out_(out) {}

  std::expected<void, FormulaParseError> run(const ASTNode& root, SheetId context) {
    stack_.push_back({&root, {}, context});
    while (!stack_.empty()) {
      const Task t = stack_.back();
      stack_.pop_back();
      if (t.node == nullptr) {
        out_ += t.text;
        continue;
      }
      if (auto done = expand(*t.node, t.context); !done) return done;
    }
    return {};
  }

 private:
  // A node to walk, or (node null) a literal piece of the template.
  struct Task {
    const ASTNode* node;
    std::string_view text;
    SheetId context;
  };

  void lit(std::string_view s) { pieces_.push_back({nullptr, s, {}}); }
  void sub(const ASTNode& n, SheetId context) { pieces_.push_back({&n, {}, context}); }
  void list(const NodeList& items, SheetId context) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i > 0) lit(",");
      sub(items[i], context);
    }
  }
  // Pieces of one node are collected in order, then pushed in reverse.
  void flush() {
    for (auto it = pieces_.rbegin(); it != pieces_.rend(); ++it) stack_.push_back(*it);
    pieces_.clear();
  }

  void placeholder(IdentityRef ref) {
    out_.push_back('{');
    out_ += std::to_string(refs_.size());
    out_.push_back('}');
    refs_.push_back(std::move(ref));
  }

  CellId bind_corner(const CellRef& corner, SheetId context) {
    if (const auto* r = corner.as_resolved()) return r->cell;
    const auto& p = *corner.as_positional();
    return layout_.cell_id_at(sheet_or(p.sheet, context), p.row, p.col);
  }

  static SheetId sheet_or(SheetId sheet, SheetId context) { return sheet == SheetId{} ? context : sheet; }

  std::expected<void, FormulaParseError> bind_range(const RangeRef& r, SheetId context) {
    const auto* s = r.start.as_positional();
    const auto* e = r.end.as_positional();
    switch (r.range_type) {
      case RangeType::CellRange: {
        if (prefer_axis_ids_ && s != nullptr && e != nullptr) {
          const SheetId sheet = sheet_or(s->sheet, context);
          if (sheet == sheet_or(e->sheet, context)) {
            std::optional<RowId> start_row = layout_.row_id_at(sheet, s->row);
            std::optional<ColId> start_col = start_row ? layout_.col_id_at(sheet, s->col) : std::nullopt;
            std::optional<RowId> end_row = start_col ? layout_.row_id_at(sheet, e->row) : std::nullopt;
            std::optional<ColId> end_col = end_row ? layout_.col_id_at(sheet, e->col) : std::nullopt;
            if (end_col) {
              placeholder(types::IdentityRectRangeRef{sheet, *start_row, *start_col, *end_row, *end_col,
                                                      r.abs_start.row, r.abs_start.col, r.abs_end.row,
                                                      r.abs_end.col});
              return {};
            }
          }
        }
        const CellId start = bind_corner(r.start, context);
        const CellId end = bind_corner(r.end, context);
        placeholder(types::IdentityRangeRef{start, end, r.abs_start.row, r.abs_start.col, r.abs_end.row,
                                            r.abs_end.col});
        return {};
      }
      case RangeType::ColumnRange: {
        if (s == nullptr || e == nullptr) return std::unexpected(walk_error(FormulaParseErrorKind::InvalidReference));
        const SheetId sheet = sheet_or(s->sheet, context);
        const auto start = layout_.col_id_at(sheet, s->col);
        if (!start) return std::unexpected(walk_error(FormulaParseErrorKind::ColumnOutOfRange, s->col));
        const auto end = layout_.col_id_at(sheet, e->col);
        if (!end) return std::unexpected(walk_error(FormulaParseErrorKind::ColumnOutOfRange, e->col));
        if (s->col == e->col) {
          placeholder(types::IdentityFullColRef{*start, r.abs_start.col});
        } else {
          placeholder(types::IdentityColRangeRef{*start, *end, r.abs_start.col, r.abs_end.col});
        }
        return {};
      }
      case RangeType::RowRange: {
        if (s == nullptr || e == nullptr) return std::unexpected(walk_error(FormulaParseErrorKind::InvalidReference));
        const SheetId sheet = sheet_or(s->sheet, context);
        const auto start = layout_.row_id_at(sheet, s->row);
        if (!start) return std::unexpected(walk_error(FormulaParseErrorKind::RowOutOfRange, s->row));
        const auto end = layout_.row_id_at(sheet, e->row);
        if (!end) return std::unexpected(walk_error(FormulaParseErrorKind::RowOutOfRange, e->row));
        if (s->row == e->row) {
          placeholder(types::IdentityFullRowRef{*start, r.abs_start.row});
        } else {
          placeholder(types::IdentityRowRangeRef{*start, *end, r.abs_start.row, r.abs_end.row});
        }
        return {};
      }
    }
    return {};
  }

  // An array of one element written as bare digits ({5}) would read back as a
  // placeholder; it is written with the extra space instead.
  bool placeholder_shaped(const ASTNode::Array& a) {
    if (a.rows.size() != 1 || a.rows[0].size() != 1 || !a.rows[0][0].is<ASTNode::Number>()) return false;
    scratch_.clear();
    detail::append_number_literal(a.rows[0][0].as<ASTNode::Number>().value, scratch_);
    for (char c : scratch_) {
      if (!is_digit(c)) return false;
    }
    return true;
  }

  std::expected<void, FormulaParseError> expand(const ASTNode& n, SheetId context) {
    switch (n.kind()) {
      case NodeKind::Number:
      case NodeKind::Boolean:
      case NodeKind::Error:
      case NodeKind::Identifier:
        format_formula(n, out_);
        return {};
      case NodeKind::Text:
      case NodeKind::StructuredRef:
        scratch_.clear();
        format_formula(n, scratch_);
        append_literal(scratch_, out_);
        return {};
      case NodeKind::OptionalLambdaParam:
        out_.push_back('[');
        out_ += n.as<ASTNode::OptionalLambdaParam>().name;
        out_.push_back(']');
        return {};
      case NodeKind::CellReference: {
        const auto& c = n.as<ASTNode::CellReference>();
        placeholder(types::IdentityCellRef{bind_corner(c.reference, context), c.abs_row, c.abs_col});
        return {};
      }
      case NodeKind::Range:
        return bind_range(n.as<ASTNode::Range>(), context);
      case NodeKind::SheetRef: {
        const auto& s = n.as<ASTNode::SheetRef>();
        sub(*s.inner, s.sheet);
        break;
      }
      case NodeKind::ThreeDRef: {
        const auto& s = n.as<ASTNode::ThreeDRef>();
        sub(*s.inner, s.start_sheet);
        break;
      }
      case NodeKind::UnresolvedSheetRef:
      case NodeKind::UnresolvedThreeDRef: {
        const auto* s = n.get_if<ASTNode::UnresolvedSheetRef>();
        const auto* t = n.get_if<ASTNode::UnresolvedThreeDRef>();
        const std::string_view name = s != nullptr ? s->sheet_name : t->start_name;
        const ASTNode& inner = s != nullptr ? *s->inner : *t->inner;
        if (const auto sheet = layout_.sheet_id_by_name(name)) {
          sub(inner, *sheet);
          break;
        }
        types::write_ref_error(out_);
        return {};
      }
      case NodeKind::ExternalSheetRef:
      case NodeKind::ExternalThreeDRef:
      case NodeKind::ExternalNameRef:
        return std::unexpected(walk_error(FormulaParseErrorKind::InvalidReference));
      case NodeKind::BinaryOp: {
        const auto& b = n.as<ASTNode::BinaryOp>();
        sub(*b.left, context);
        lit(binary_operator_text(b.op));
        sub(*b.right, context);
        break;
      }
      case NodeKind::UnaryOp: {
        const auto& u = n.as<ASTNode::UnaryOp>();
        switch (u.op) {
          case UnaryOperator::Plus:
            lit("+");
            sub(*u.operand, context);
            break;
          case UnaryOperator::Minus:
            lit("-");
            sub(*u.operand, context);
            break;
          case UnaryOperator::ImplicitIntersection:
            lit("@");
            sub(*u.operand, context);
            break;
          case UnaryOperator::Percent:
            sub(*u.operand, context);
            lit("%");
            break;
        }
        break;
      }
      case NodeKind::Function: {
        const auto& f = n.as<ASTNode::Function>();
        lit(f.name.text());
        lit("(");
        list(f.args, context);
        lit(")");
        break;
      }
      case NodeKind::Paren:
        lit("(");
        sub(*n.as<ASTNode::Paren>().inner, context);
        lit(")");
        break;
      case NodeKind::Array: {
        const auto& a = n.as<ASTNode::Array>();
        if (placeholder_shaped(a)) {
          out_ += "{ ";
          out_ += scratch_;
          out_.push_back('}');
          return {};
        }
        lit("{");
        for (std::size_t r = 0; r < a.rows.size(); ++r) {
          if (r > 0) lit(";");
          list(a.rows[r], context);
        }
        lit("}");
        break;
      }
      case NodeKind::CallExpression: {
        const auto& c = n.as<ASTNode::CallExpression>();
        sub(*c.callee, context);
        lit("(");
        list(c.args, context);
        lit(")");
        break;
      }
      case NodeKind::Omitted:
        return {};
      case NodeKind::RangeOp: {
        const auto& r = n.as<ASTNode::RangeOp>();
        sub(*r.start, context);
        lit(":");
        sub(*r.end, context);
        break;
      }
      case NodeKind::Union:
        lit("(");
        list(n.as<ASTNode::Union>().ranges, context);
        lit(")");
        break;
    }
    flush();
    return {};
  }

  IdentityLayout& layout_;
  bool prefer_axis_ids_;
  std::vector<IdentityRef>& refs_;
  std::string& out_;
  std::vector<Task> stack_;
  std::vector<Task> pieces_;
  std::string scratch_;
};

bool is_aggregate_call(const ASTNode& root) {
  const auto* f = root.get_if<ASTNode::Function>();
  if (f == nullptr) return false;
  std::string_view name = f->name.text();
  if (name.size() >= kXlfnPrefix.size() && types::eq_ignore_ascii_case(name.substr(0, kXlfnPrefix.size()), kXlfnPrefix)) {
    name.remove_prefix(kXlfnPrefix.size());
  }
  std::string upper(name);
  for (char& c : upper) c = types::ascii_upper(c);
  const catalog::FunctionRow* row = catalog::find_function(upper);
  return row != nullptr && row->has(catalog::kAggregateFormula);
}

// ---- back to text ----

// The sheet a reference is found on, or none (also for external references).
std::optional<SheetId> reference_sheet(const IdentityRef& ref, const types::IdentityTargetResolver& resolver) {
  return std::visit(
      [&](const auto& r) -> std::optional<SheetId> {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, types::IdentityCellRef>) {
          if (auto c = resolver.resolve_cell(r.id)) return c->sheet;
        } else if constexpr (std::is_same_v<T, types::IdentityRangeRef>) {
          if (auto c = resolver.resolve_cell(r.start_id)) return c->sheet;
        } else if constexpr (std::is_same_v<T, types::IdentityRectRangeRef>) {
          return types::rect_range_sheet(r, resolver);
        } else if constexpr (std::is_same_v<T, types::IdentityFullRowRef>) {
          if (auto a = resolver.resolve_row(r.row_id)) return a->sheet;
        } else if constexpr (std::is_same_v<T, types::IdentityRowRangeRef>) {
          if (auto a = resolver.resolve_row(r.start_row_id)) return a->sheet;
        } else if constexpr (std::is_same_v<T, types::IdentityFullColRef>) {
          if (auto a = resolver.resolve_col(r.col_id)) return a->sheet;
        } else if constexpr (std::is_same_v<T, types::IdentityColRangeRef>) {
          if (auto a = resolver.resolve_col(r.start_col_id)) return a->sheet;
        }
        return std::nullopt;
      },
      ref);
}

void write_reference(const IdentityRef& ref, const types::IdentityTargetResolver& resolver,
                     const types::IdentityDisplayOptions& options, std::string& out) {
  std::visit(
      [&](const auto& r) {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, types::IdentityCellRef>) {
          types::write_cell_target(r, resolver, options, out);
        } else if constexpr (std::is_same_v<T, types::IdentityRangeRef>) {
          types::write_range_target(r, resolver, options, out);
        } else if constexpr (std::is_same_v<T, types::IdentityRectRangeRef>) {
          types::write_rect_range_target(r, resolver, options, out);
        } else if constexpr (std::is_same_v<T, types::IdentityFullRowRef>) {
          types::write_full_row_target(r, resolver, options, out);
        } else if constexpr (std::is_same_v<T, types::IdentityRowRangeRef>) {
          types::write_row_range_target(r, resolver, options, out);
        } else if constexpr (std::is_same_v<T, types::IdentityFullColRef>) {
          types::write_full_col_target(r, resolver, options, out);
        } else if constexpr (std::is_same_v<T, types::IdentityColRangeRef>) {
          types::write_col_range_target(r, resolver, options, out);
        } else {
          types::write_ref_error(out);
        }
      },
      ref);
}

bool is_external(const IdentityRef& ref) {
  return std::holds_alternative<types::ExternalCellRef>(ref) || std::holds_alternative<types::ExternalRangeRef>(ref) ||
         std::holds_alternative<types::ExternalNameRef>(ref);
}

// The index of a placeholder of `digits` digits at text[at]; none when the
// digits do not fit in 64 bits.
std::optional<std::uint64_t> placeholder_index(std::string_view digits) {
  std::uint64_t n = 0;
  for (char c : digits) {
    const auto d = static_cast<std::uint64_t>(c - '0');
    if (n > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return std::nullopt;
    n = n * 10 + d;
  }
  return n;
}

}  // namespace

std::expected<void, FormulaParseError> identity_walk(const ASTNode& node, IdentityLayout& layout,
                                                     bool prefer_axis_ids, SheetId context_sheet,
                                                     std::vector<IdentityRef>& refs, std::string& template_text) {
  const std::size_t refs_before = refs.size();
  const std::size_t text_before = template_text.size();
  auto done = Walker(layout, prefer_axis_ids, refs, template_text).run(node, context_sheet);
  if (!done) {
    refs.resize(refs_before, types::IdentityCellRef{});
    template_text.resize(text_before);
  }
  return done;
}

std::expected<types::IdentityFormula, FormulaParseError> ast_to_identity_formula(const ASTNode& root,
                                                                                 IdentityLayout& layout,
                                                                                 bool prefer_axis_ids,
                                                                                 SheetId context_sheet) {
  types::IdentityFormula formula;
  if (auto walked = identity_walk(root, layout, prefer_axis_ids, context_sheet, formula.refs, formula.template_text);
      !walked) {
    return std::unexpected(std::move(walked.error()));
  }
  FunctionFlags flags;
  scan_formula_function_flags(root, flags);
  formula.is_dynamic_array = flags.is_dynamic_array;
  formula.is_volatile = flags.is_volatile;
  formula.is_aggregate = is_aggregate_call(root);
  return formula;
}

std::expected<types::IdentityFormula, FormulaParseError> formula_to_identity(std::string_view text,
                                                                             IdentityLayout& layout,
                                                                             bool prefer_axis_ids) {
  auto parsed = parse_formula(text);
  if (!parsed) return std::unexpected(std::move(parsed.error().error));
  return ast_to_identity_formula(parsed->ast.root(), layout, prefer_axis_ids, layout.current_sheet());
}

std::string to_a1_text(const types::IdentityFormula& formula, const types::IdentityTargetResolver& resolver,
                       const types::IdentityDisplayOptions& options, bool always_qualify,
                       const std::vector<bool>& sheet_qualified) {
  const std::string_view t = formula.template_text;
  std::string out = "=";
  out.reserve(t.size() + 16);
  const SheetId current = resolver.current_sheet();
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] != '{') {
      out.push_back(t[i]);
      continue;
    }
    const BraceRun run = brace_run(t, i);
    if (run.digits == 0) {
      out.push_back('{');
      continue;
    }
    const std::size_t digits_at = i + 1 + run.spaces;
    const std::string_view digits = t.substr(digits_at, run.digits);
    const std::size_t close = digits_at + run.digits;
    if (run.spaces > 0) {
      // A literal brace kept apart from placeholders: drop the one extra space.
      out.push_back('{');
      out.append(run.spaces - 1, ' ');
      out += digits;
      out.push_back('}');
      i = close;
      continue;
    }
    const auto index = placeholder_index(digits);
    if (!index) {
      out.push_back('{');
      continue;
    }
    i = close;
    if (*index >= formula.refs.size()) {
      types::write_ref_error(out);
      continue;
    }
    const IdentityRef& ref = formula.refs[*index];
    if (is_external(ref)) {
      types::write_ref_error(out);
      continue;
    }
    if (const auto sheet = reference_sheet(ref, resolver)) {
      const bool qualified = *index < sheet_qualified.size() && sheet_qualified[*index];
      if (always_qualify || qualified || *sheet != current) {
        if (const auto name = resolver.sheet_name(*sheet)) {
          if (sheet_name_needs_quotes(*name)) {
            out.push_back('\'');
            for (char c : *name) {
              out.push_back(c);
              if (c == '\'') out.push_back(c);
            }
            out.push_back('\'');
          } else {
            out += *name;
          }
          out.push_back('!');
        } else {
          types::write_ref_error(out);
        }
      }
    }
    write_reference(ref, resolver, options, out);
  }
  return out;
}

}  // namespace vek::parser

// Sheet names, defined names, cell ids, local bindings and the parse
// context of names' formula texts.
#include "vek/engine/eval_names.hpp"

#include <charconv>
#include <cmath>

#include "eval_internal.hpp"
#include "vek/parser/parse.hpp"
#include "vek/parser/parsed_expr.hpp"
#include "vek/types/text.hpp"
#include "vek/types/value_coercion.hpp"

namespace vek::engine {

namespace {

constexpr std::string_view kUndefinedNamePrefix = "Undefined name '";
constexpr std::string_view kCircularNamePrefix = "Circular reference in name '";

std::string quoted_message(std::string_view prefix, std::string_view name) {
  std::string m(prefix);
  m.append(name);
  m.push_back('\'');
  return m;
}

// Binds parsed references of a name's formula by position, on the sheet of
// the cell being evaluated.
class EvaluatorParseContext final : public parser::ReferenceResolver {
 public:
  explicit EvaluatorParseContext(const EvalContext& ctx) : ctx_(ctx) {}
  CellRef resolve_cell(SheetId sheet, std::uint32_t row, std::uint32_t col) const override {
    return CellRef::positional(sheet, row, col);
  }
  std::optional<SheetId> resolve_sheet(std::string_view name) const override {
    return ctx_.mirror().sheet_id_by_name(name);
  }
  std::optional<SheetId> current_sheet() const override {
    if (auto loc = locate_cell_id(ctx_, ctx_.current_cell())) return loc->sheet;
    return SheetId();
  }

 private:
  const EvalContext& ctx_;
};

// Evaluates a defined name's entry; `with_messages` selects the unqualified
// road's error messages.
EvalResult<EvalValue> evaluate_name_entry(EvalState& s, const DefinedNameEntry& entry, std::string_view name,
                                          bool with_messages) {
  NameTarget target = resolve_name_target(s.ctx, entry);
  if (const auto* text = std::get_if<NameTarget::FormulaText>(&target.value)) {
    EvaluatorParseContext resolver(s.ctx);
    auto parsed = parser::parse_formula(text->text, &resolver);
    if (!parsed) {
      if (with_messages)
        return EvalValue(error_with_message(CellErrorKind::Name, quoted_message(kUndefinedNamePrefix, name)));
      return EvalValue(err(CellErrorKind::Name));
    }
    auto out = evaluate_boxed(s, parsed->ast.root());
    if (!out && out.error().kind() == EvalFailure::Kind::DepthLimit) {
      if (with_messages)
        return EvalValue(error_with_message(CellErrorKind::Ref, quoted_message(kCircularNamePrefix, name)));
      return EvalValue(err(CellErrorKind::Ref));
    }
    return out;
  }
  return EvalValue(s.ctx.name_value(target));
}

}  // namespace

std::optional<CellLocation> locate_cell_id(const EvalContext& ctx, CellId cell) {
  const Mirror& m = ctx.mirror();
  const SheetId sheet = m.sheet_of_cell(cell).value_or(ctx.current_sheet());
  auto pos = m.cell_position(sheet, cell);
  if (!pos) return std::nullopt;
  return CellLocation{sheet, pos->row, pos->col};
}

NameTarget parse_name_literal(std::string_view text) {
  parser::ParsedExpr parsed = parser::parse_expr_literal(text);
  if (std::holds_alternative<parser::ParsedExpr::Empty>(parsed.value) ||
      std::holds_alternative<parser::ParsedExpr::InvalidRef>(parsed.value))
    return NameTarget::ref_error();
  if (auto* literal = std::get_if<parser::ParsedExpr::Literal>(&parsed.value))
    return NameTarget{NameTarget::Value{std::move(literal->value)}};
  return NameTarget{NameTarget::FormulaText{std::string(text)}};
}

NameTarget resolve_name_target(const EvalContext& ctx, const DefinedNameEntry& entry) {
  const Mirror& m = ctx.mirror();
  if (!entry.identity_refs.empty()) {
    const types::IdentityRef& ref = entry.identity_refs.front();
    auto col_extent = [&m](SheetId sheet) -> std::uint32_t {
      const std::uint32_t e = m.col_extent(sheet).value_or(0);
      return e == 0 ? 0 : e - 1;
    };
    auto row_extent = [&m](SheetId sheet) -> std::uint32_t {
      const std::uint32_t e = m.row_extent(sheet).value_or(0);
      return e == 0 ? 0 : e - 1;
    };
    if (const auto* c = std::get_if<types::IdentityCellRef>(&ref)) {
      if (auto loc = locate_cell_id(ctx, c->id)) return NameTarget{NameTarget::Cell{loc->sheet, loc->row, loc->col}};
    } else if (const auto* r = std::get_if<types::IdentityRangeRef>(&ref)) {
      auto a = locate_cell_id(ctx, r->start_id);
      auto b = locate_cell_id(ctx, r->end_id);
      if (a && b) return NameTarget{NameTarget::Range{a->sheet, a->row, a->col, b->row, b->col}};
    } else if (const auto* rr = std::get_if<types::IdentityRectRangeRef>(&ref)) {
      auto r0 = m.resolve_row_id(rr->start_row_id);
      auto c0 = m.resolve_col_id(rr->start_col_id);
      auto r1 = m.resolve_row_id(rr->end_row_id);
      auto c1 = m.resolve_col_id(rr->end_col_id);
      if (!r0 || !c0 || !r1 || !c1 || r0->first != rr->sheet_id || c0->first != rr->sheet_id ||
          r1->first != rr->sheet_id || c1->first != rr->sheet_id)
        return NameTarget::ref_error();
      return NameTarget{NameTarget::Range{rr->sheet_id, r0->second, c0->second, r1->second, c1->second}};
    } else if (const auto* fr = std::get_if<types::IdentityFullRowRef>(&ref)) {
      if (auto row = m.resolve_row_id(fr->row_id))
        return NameTarget{NameTarget::Range{row->first, row->second, 0, row->second, col_extent(row->first)}};
    } else if (const auto* rg = std::get_if<types::IdentityRowRangeRef>(&ref)) {
      auto a = m.resolve_row_id(rg->start_row_id);
      auto b = m.resolve_row_id(rg->end_row_id);
      if (a && b) return NameTarget{NameTarget::Range{a->first, a->second, 0, b->second, col_extent(a->first)}};
    } else if (const auto* fc = std::get_if<types::IdentityFullColRef>(&ref)) {
      if (auto col = m.resolve_col_id(fc->col_id))
        return NameTarget{NameTarget::Range{col->first, 0, col->second, row_extent(col->first), col->second}};
    } else if (const auto* cg = std::get_if<types::IdentityColRangeRef>(&ref)) {
      auto a = m.resolve_col_id(cg->start_col_id);
      auto b = m.resolve_col_id(cg->end_col_id);
      if (a && b) return NameTarget{NameTarget::Range{a->first, 0, a->second, row_extent(a->first), b->second}};
    } else {
      return NameTarget::ref_error();
    }
  }
  if (entry.formula_text) return parse_name_literal(*entry.formula_text);
  return NameTarget::ref_error();
}

const EvalValue* find_binding_exact(const Scope& scope, std::string_view name) {
  for (auto it = scope.bindings.rbegin(); it != scope.bindings.rend(); ++it)
    if (it->first == name) return &it->second;
  return nullptr;
}

const EvalValue* find_binding_ignore_case(std::span<const Scope> scopes, std::string_view name) {
  for (auto s = scopes.rbegin(); s != scopes.rend(); ++s)
    for (const auto& b : s->bindings)
      if (types::eq_ignore_ascii_case(b.first, name)) return &b.second;
  return nullptr;
}

std::string reference_key_text(const CellRef& ref) {
  std::string out;
  if (const auto* p = ref.as_positional()) {
    types::col_to_letter(p->col, out);
    out += std::to_string(static_cast<std::uint64_t>(p->row) + 1);
    return out;
  }
  out = "__resolved_";
  out += types::uuid_text(ref.as_resolved()->cell.value());
  return out;
}

void pop_scope(std::vector<Scope>& scopes) {
  if (!scopes.empty()) scopes.pop_back();
}

void pop_scopes(std::vector<Scope>& scopes, std::size_t n) {
  for (std::size_t i = 0; i < n && !scopes.empty(); ++i) scopes.pop_back();
}

EvalResult<EvalValue> evaluate_identifier(EvalState& s, std::string_view name) {
  for (auto it = s.scopes.rbegin(); it != s.scopes.rend(); ++it)
    if (const EvalValue* v = find_binding_exact(*it, name)) return *v;
  const NameScope scopes[] = {NameScope::sheet(s.ctx.current_sheet()), NameScope::workbook()};
  const DefinedNameEntry* entry = s.ctx.mirror().resolve_defined_name(name, scopes);
  if (entry == nullptr)
    return EvalValue(error_with_message(CellErrorKind::Name, quoted_message(kUndefinedNamePrefix, name)));
  return evaluate_name_entry(s, *entry, name, true);
}

EvalResult<EvalValue> evaluate_qualified_name(EvalState& s, SheetId sheet, std::string_view name) {
  for (auto it = s.scopes.rbegin(); it != s.scopes.rend(); ++it)
    if (const EvalValue* v = find_binding_exact(*it, name)) return *v;
  const NameScope scopes[] = {NameScope::sheet(sheet), NameScope::workbook()};
  const DefinedNameEntry* entry = s.ctx.mirror().resolve_defined_name(name, scopes);
  if (entry == nullptr) return EvalValue(err(CellErrorKind::Name));
  return evaluate_name_entry(s, *entry, name, false);
}

}  // namespace vek::engine

// NOW, TODAY, TABLE, AREAS, ARRAYFORMULA and FORMULATEXT; ROW, COLUMN,
// ROWS, COLUMNS, SHEETS, CELL and SINGLE; ISOMITTED and ISFORMULA.
#include <chrono>
#include <cmath>

#include "eval_internal.hpp"
#include "vek/types/date_serial.hpp"
#include "vek/types/text.hpp"

namespace vek::engine {

namespace {

constexpr std::size_t kMaxFormulaTextChars = 8192;

struct AreaCount {
  bool is_reference = false;
  std::uint32_t count = 0;
};

// Chains of the range and intersection operators nest to the left one level
// per operand; they are followed in a loop, the other operands (shallow:
// anything deeper sits in parentheses) by recursion.
AreaCount count_reference_areas(const ASTNode& node) {
  const ASTNode* n = &node;
  bool combined = false;  // under a range or intersection operator: one area
  for (;;) {
    switch (n->kind()) {
      case NodeKind::CellReference:
      case NodeKind::Range:
      case NodeKind::ExternalNameRef:
      case NodeKind::StructuredRef:
        return {true, 1};
      case NodeKind::SheetRef:
        n = n->as<ASTNode::SheetRef>().inner;
        continue;
      case NodeKind::UnresolvedSheetRef:
        n = n->as<ASTNode::UnresolvedSheetRef>().inner;
        continue;
      case NodeKind::ThreeDRef:
        n = n->as<ASTNode::ThreeDRef>().inner;
        continue;
      case NodeKind::UnresolvedThreeDRef:
        n = n->as<ASTNode::UnresolvedThreeDRef>().inner;
        continue;
      case NodeKind::ExternalSheetRef:
        n = n->as<ASTNode::ExternalSheetRef>().inner;
        continue;
      case NodeKind::ExternalThreeDRef:
        n = n->as<ASTNode::ExternalThreeDRef>().inner;
        continue;
      case NodeKind::Paren:
        n = n->as<ASTNode::Paren>().inner;
        continue;
      case NodeKind::RangeOp: {
        const auto& r = n->as<ASTNode::RangeOp>();
        if (!count_reference_areas(*r.end).is_reference) return {};
        combined = true;
        n = r.start;
        continue;
      }
      case NodeKind::BinaryOp: {
        const auto& b = n->as<ASTNode::BinaryOp>();
        if (b.op != BinaryOperator::Intersect || !count_reference_areas(*b.right).is_reference) return {};
        combined = true;
        n = b.left;
        continue;
      }
      case NodeKind::Union: {
        AreaCount total{true, 0};
        for (const ASTNode& m : n->as<ASTNode::Union>().ranges) {
          AreaCount c = count_reference_areas(m);
          if (!c.is_reference) return {};
          total.count += c.count;
        }
        if (combined) return {true, 1};
        return total;
      }
      default:
        return {};
    }
  }
}

// A corner of a FORMULATEXT argument: a position without a sheet lies on
// the sheet of the cell being evaluated.
std::expected<CellLocation, CellErrorKind> anchor_corner(EvalState& s, const CellRef& ref) {
  if (const auto* p = ref.as_positional()) {
    SheetId sheet = p->sheet;
    if (sheet == SheetId())
      if (auto own = locate_cell_id(s.ctx, s.ctx.current_cell())) sheet = own->sheet;
    return CellLocation{sheet, p->row, p->col};
  }
  if (auto loc = locate_cell_id(s.ctx, ref.as_resolved()->cell)) return *loc;
  return std::unexpected(CellErrorKind::Ref);
}

// The anchor cell of a FORMULATEXT argument, or the failure kind.
std::expected<CellLocation, CellErrorKind> reference_anchor(EvalState& s, const ASTNode& node) {
  switch (node.kind()) {
    case NodeKind::CellReference:
      return anchor_corner(s, node.as<ASTNode::CellReference>().reference);
    case NodeKind::Range: {
      const auto& r = node.as<ASTNode::Range>();
      auto a = anchor_corner(s, r.start);
      auto b = anchor_corner(s, r.end);
      if (!a || !b || a->sheet != b->sheet) return std::unexpected(CellErrorKind::Ref);
      return CellLocation{a->sheet, std::min(a->row, b->row), std::min(a->col, b->col)};
    }
    case NodeKind::SheetRef: {
      const auto& sr = node.as<ASTNode::SheetRef>();
      auto inner = reference_anchor(s, *sr.inner);
      if (!inner) return inner;
      inner->sheet = sr.sheet;
      return inner;
    }
    case NodeKind::Paren:
      return reference_anchor(s, *node.as<ASTNode::Paren>().inner);
    case NodeKind::UnresolvedSheetRef:
    case NodeKind::UnresolvedThreeDRef:
      return std::unexpected(CellErrorKind::Ref);
    case NodeKind::ExternalSheetRef:
    case NodeKind::ExternalThreeDRef:
    case NodeKind::ExternalNameRef:
      return std::unexpected(CellErrorKind::Na);
    case NodeKind::Identifier: {
      const NameScope scopes[] = {NameScope::sheet(s.ctx.current_sheet()), NameScope::workbook()};
      const DefinedNameEntry* e = resolve_defined_name(s.ctx.mirror(), node.as<ASTNode::Identifier>().name, scopes);
      if (e == nullptr) return std::unexpected(CellErrorKind::Value);
      NameTarget t = resolve_name_target(s.ctx, *e);
      if (const auto* c = std::get_if<NameTarget::Cell>(&t.value)) return CellLocation{c->sheet, c->row, c->col};
      if (const auto* r = std::get_if<NameTarget::Range>(&t.value))
        return CellLocation{r->sheet, std::min(r->start_row, r->end_row), std::min(r->start_col, r->end_col)};
      if (const auto* er = std::get_if<NameTarget::Error>(&t.value); er && er->kind == CellErrorKind::Ref)
        return std::unexpected(CellErrorKind::Ref);
      return std::unexpected(CellErrorKind::Value);
    }
    default:
      return std::unexpected(CellErrorKind::Value);
  }
}

std::size_t scalar_count(std::string_view text) {
  std::size_t n = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

CellValue formulatext_eval(EvalState& s, Args args) {
  if (args.size() != 1) return err(CellErrorKind::Value);
  auto anchor = reference_anchor(s, args[0]);
  if (!anchor) return err(anchor.error());
  const Mirror& m = s.ctx.mirror();
  if (m.sheet(anchor->sheet) == nullptr) return err(CellErrorKind::Ref);
  auto id = m.cell_id_or_virtual_at(anchor->sheet, anchor->row, anchor->col);
  if (!id) return err(CellErrorKind::Na);
  std::string_view text;
  std::string printed;
  const FormulaTextMap* maps[] = {s.ctx.formula_texts(), s.ctx.pending_formula_texts()};
  bool found = false;
  for (const FormulaTextMap* map : maps) {
    if (map == nullptr) continue;
    auto it = map->find(*id);
    if (it != map->end()) {
      text = it->second;
      found = true;
      break;
    }
  }
  if (!found) {
    const CellRecord* record = m.find_cell_record(*id);
    if (record == nullptr) return err(CellErrorKind::Na);
    text = record->formula_a1;
  }
  if (scalar_count(text) > kMaxFormulaTextChars) return err(CellErrorKind::Na);
  return CellValue::from_text(text);
}

// The reference node of ROW, COLUMN, ROWS, COLUMNS and CELL: one SheetRef
// wrapper looked through.
const ASTNode& reference_node(const ASTNode& n) {
  if (const auto* s = n.get_if<ASTNode::SheetRef>()) return *s->inner;
  return n;
}

EvalResult<CellValue> row_or_column(EvalState& s, Args args, bool rows) {
  auto pick = [rows](const CornerPos& p) { return rows ? p.row : p.col; };
  if (args.empty()) {
    auto own = locate_cell_id(s.ctx, s.ctx.current_cell());
    if (!own) return err(CellErrorKind::Ref);
    return CellValue::number(static_cast<double>((rows ? own->row : own->col) + 1.0));
  }
  const ASTNode& n = reference_node(args[0]);
  if (const auto* c = n.get_if<ASTNode::CellReference>()) {
    auto p = resolve_corner(s.ctx, c->reference);
    if (!p) return err(CellErrorKind::Ref);
    return CellValue::number(pick(*p) + 1.0);
  }
  if (const auto* r = n.get_if<ASTNode::Range>()) {
    auto a = resolve_corner(s.ctx, r->start);
    auto b = resolve_corner(s.ctx, r->end);
    if (!a || !b) return err(CellErrorKind::Ref);
    std::uint32_t lo = std::min(pick(*a), pick(*b));
    std::uint32_t hi = std::max(pick(*a), pick(*b));
    if (lo == hi) return CellValue::number(lo + 1.0);
    std::vector<CellValue> out;
    out.reserve(hi - lo + 1);
    for (std::uint64_t i = lo; i <= hi; ++i) out.push_back(CellValue::number(static_cast<double>(i + 1)));
    std::size_t cols = rows ? 1 : out.size();
    return CellValue::new_array(std::move(out), cols);
  }
  if (const auto* e = n.get_if<ASTNode::Error>()) return err(e->kind);
  return err(CellErrorKind::Value);
}

EvalResult<CellValue> rows_or_columns(EvalState& s, Args args, bool rows) {
  if (args.size() != 1) return err(CellErrorKind::Value);
  const ASTNode& n = reference_node(args[0]);
  if (n.is<ASTNode::CellReference>()) return CellValue::number(1);
  if (const auto* r = n.get_if<ASTNode::Range>()) {
    auto a = resolve_corner(s.ctx, r->start);
    auto b = resolve_corner(s.ctx, r->end);
    if (!a || !b) return err(CellErrorKind::Ref);
    std::uint32_t x = rows ? a->row : a->col;
    std::uint32_t y = rows ? b->row : b->col;
    return CellValue::number(static_cast<double>(x > y ? x - y : y - x) + 1.0);
  }
  auto v = evaluate_value(s, args[0]);
  if (!v) return v;
  if (v->is_array()) {
    const CellArray& a = v->as_array();
    return CellValue::number(static_cast<double>(rows ? a.rows() : a.cols()));
  }
  return CellValue::number(1);
}

}  // namespace

double now_serial() {
  using namespace std::chrono;
  auto now = time_point_cast<seconds>(system_clock::now());
  auto days = floor<std::chrono::days>(now);
  year_month_day ymd{days};
  if (!ymd.ok() || ymd.year() < year(1900) || ymd.year() > year(9999)) return 45000.5;
  // Day 1 is 1900-01-01 and 1900-02-29 (day 60) is counted: from
  // 1900-03-01 on, serial = days since 1899-12-30.
  double serial = static_cast<double>((days - sys_days{year(1899) / December / 30}).count());
  if (serial < 61) serial -= 1;
  auto secs = (now - days).count();
  return serial + static_cast<double>(secs) / 86400.0;
}

EvalResult<CellValue> evaluate_inline_primitive(EvalState& s, std::string_view name, Args args, bool& handled) {
  handled = true;
  if (name == "NOW") return number_result(now_serial());
  if (name == "TODAY") return number_result(std::floor(now_serial()));
  if (name == "TABLE") return err(CellErrorKind::Calc);
  if (name == "AREAS") {
    if (args.size() != 1) return err(CellErrorKind::Value);
    AreaCount c = count_reference_areas(args[0]);
    if (!c.is_reference) return err(CellErrorKind::Value);
    return CellValue::number(c.count);
  }
  if (name == "ARRAYFORMULA") {
    if (args.size() != 1) return err(CellErrorKind::Value);
    return evaluate_value(s, args[0]);
  }
  if (name == "FORMULATEXT") return formulatext_eval(s, args);
  handled = false;
  return CellValue();
}

EvalResult<CellValue> evaluate_row(EvalState& s, Args args) { return row_or_column(s, args, true); }

EvalResult<CellValue> evaluate_column(EvalState& s, Args args) { return row_or_column(s, args, false); }

EvalResult<CellValue> evaluate_rows(EvalState& s, Args args) { return rows_or_columns(s, args, true); }

EvalResult<CellValue> evaluate_columns(EvalState& s, Args args) { return rows_or_columns(s, args, false); }

EvalResult<CellValue> evaluate_sheets(EvalState& s, Args args) {
  if (args.empty()) return CellValue::number(static_cast<double>(s.ctx.mirror().sheet_count()));
  auto v = evaluate_value(s, args[0]);
  if (!v) return v;
  if (v->is_error()) return err(v->error_kind());
  return CellValue::number(1);
}

EvalResult<CellValue> evaluate_cell(EvalState& s, Args args) {
  if (args.empty()) return err(CellErrorKind::Value);
  auto type = evaluate_value(s, args[0]);
  if (!type) return type;
  if (!type->is_text()) return type->is_error() ? err(type->error_kind()) : err(CellErrorKind::Value);
  std::string lowered = types::unicode_lowercase(type->text());
  if (lowered == "row" || lowered == "col" || lowered == "address") {
    if (args.size() < 2) return err(CellErrorKind::Na);
    const ASTNode& n = reference_node(args[1]);
    const CellRef* corner = nullptr;
    if (const auto* c = n.get_if<ASTNode::CellReference>()) corner = &c->reference;
    else if (const auto* r = n.get_if<ASTNode::Range>()) corner = &r->start;
    if (corner == nullptr) return err(CellErrorKind::Value);
    auto p = resolve_corner(s.ctx, *corner);
    if (!p) return err(CellErrorKind::Ref);
    if (lowered == "row") return CellValue::number(p->row + 1.0);
    if (lowered == "col") return CellValue::number(p->col + 1.0);
    return CellValue::from_text("$" + col_letters(p->col) + "$" + std::to_string(p->row + 1ULL));
  }
  std::vector<CellValue> values;
  values.reserve(args.size());
  for (const ASTNode& a : args) {
    auto v = evaluate_value(s, a);
    if (!v) return v;
    values.push_back(std::move(*v));
  }
  return call_registry_function("CELL", values);
}

EvalResult<CellValue> evaluate_single(EvalState& s, Args args) {
  if (args.size() != 1) return err(CellErrorKind::Value);
  auto v = implicit_intersection(s, args[0]);
  if (!v) return std::unexpected(v.error());
  return std::move(*v).into_cell_value();
}

EvalResult<CellValue> evaluate_isomitted(EvalState& s, Args args) {
  if (args.size() != 1) return err(CellErrorKind::Value);
  if (args[0].is<ASTNode::Omitted>()) return CellValue::boolean(true);
  auto v = evaluate_boxed(s, args[0]);
  if (!v) return std::unexpected(v.error());
  if (v->is_omitted()) return CellValue::boolean(true);
  if (v->is_value() && v->value().is_error()) return v->value();
  return CellValue::boolean(false);
}

EvalResult<CellValue> evaluate_isformula(EvalState& s, Args args) {
  if (args.size() != 1) return err(CellErrorKind::Value);
  const ASTNode* n = &args[0];
  std::optional<SheetId> sheet_override;
  if (const auto* sr = n->get_if<ASTNode::SheetRef>()) {
    sheet_override = sr->sheet;
    n = sr->inner;
  }
  const auto* c = n->get_if<ASTNode::CellReference>();
  if (c == nullptr) return err(CellErrorKind::Value);
  CellLocation loc;
  if (const auto* p = c->reference.as_positional()) {
    loc = CellLocation{sheet_override.value_or(p->sheet), p->row, p->col};
  } else {
    auto found = locate_cell_id(s.ctx, c->reference.as_resolved()->cell);
    if (!found) return err(CellErrorKind::Ref);
    loc = *found;
  }
  const Mirror& m = s.ctx.mirror();
  auto id = m.cell_id_or_virtual_at(loc.sheet, loc.row, loc.col);
  if (!id) return CellValue::boolean(false);
  return CellValue::boolean(m.find_cell_record(*id) != nullptr);
}

}  // namespace vek::engine

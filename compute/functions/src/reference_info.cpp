// The reference information functions, which look at their arguments as
// written: ROW, COLUMN, ROWS, COLUMNS, SHEETS and CELL, ISFORMULA, AREAS and
// FORMULATEXT; and TABLE, the data-table formula.
#include <string>

#include "family_bodies.hpp"
#include "vek/functions/call_path.hpp"
#include "vek/functions/eval_access.hpp"
#include "vek/functions/registry.hpp"
#include "vek/types/ids.hpp"
#include "vek/types/text.hpp"

namespace vek::functions {

namespace {

using parser::NodeKind;
using types::CellArray;

using catalog::FunctionRow;

constexpr std::size_t kMaxFormulaTextChars = 8192;

CellValue err(CellErrorKind kind) { return CellValue::error(kind); }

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
        if (b.op != parser::BinaryOperator::Intersect || !count_reference_areas(*b.right).is_reference) return {};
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
std::expected<CellLocation, CellErrorKind> anchor_corner(const EvalDataAccess& wb, const CellRef& ref) {
  if (const auto* p = ref.as_positional()) {
    SheetId sheet = p->sheet;
    if (sheet == SheetId())
      if (auto own = wb.caller_position()) sheet = own->sheet;
    return CellLocation{sheet, p->row, p->col};
  }
  if (auto loc = wb.locate_cell(ref.as_resolved()->cell)) return *loc;
  return std::unexpected(CellErrorKind::Ref);
}

// The anchor cell of a FORMULATEXT argument, or the failure kind.
std::expected<CellLocation, CellErrorKind> reference_anchor(const EvalDataAccess& wb, const ASTNode& node) {
  switch (node.kind()) {
    case NodeKind::CellReference:
      return anchor_corner(wb, node.as<ASTNode::CellReference>().reference);
    case NodeKind::Range: {
      const auto& r = node.as<ASTNode::Range>();
      auto a = anchor_corner(wb, r.start);
      auto b = anchor_corner(wb, r.end);
      if (!a || !b || a->sheet != b->sheet) return std::unexpected(CellErrorKind::Ref);
      return CellLocation{a->sheet, std::min(a->row, b->row), std::min(a->col, b->col)};
    }
    case NodeKind::SheetRef: {
      const auto& sr = node.as<ASTNode::SheetRef>();
      auto inner = reference_anchor(wb, *sr.inner);
      if (!inner) return inner;
      inner->sheet = sr.sheet;
      return inner;
    }
    case NodeKind::Paren:
      return reference_anchor(wb, *node.as<ASTNode::Paren>().inner);
    case NodeKind::UnresolvedSheetRef:
    case NodeKind::UnresolvedThreeDRef:
      return std::unexpected(CellErrorKind::Ref);
    case NodeKind::ExternalSheetRef:
    case NodeKind::ExternalThreeDRef:
    case NodeKind::ExternalNameRef:
      return std::unexpected(CellErrorKind::Na);
    case NodeKind::Identifier: {
      std::optional<NameTarget> t = wb.defined_name_target(node.as<ASTNode::Identifier>().name);
      if (!t) return std::unexpected(CellErrorKind::Value);
      if (const auto* c = std::get_if<NameTarget::Cell>(&t->value)) return CellLocation{c->sheet, c->row, c->col};
      if (const auto* r = std::get_if<NameTarget::Range>(&t->value))
        return CellLocation{r->sheet, std::min(r->start_row, r->end_row), std::min(r->start_col, r->end_col)};
      if (const auto* er = std::get_if<NameTarget::Error>(&t->value); er && er->kind == CellErrorKind::Ref)
        return std::unexpected(CellErrorKind::Ref);
      return std::unexpected(CellErrorKind::Value);
    }
    default:
      return std::unexpected(CellErrorKind::Value);
  }
}

// The reference node of ROW, COLUMN, ROWS, COLUMNS and CELL: one SheetRef
// wrapper looked through.
const ASTNode& reference_node(const ASTNode& n) {
  if (const auto* s = n.get_if<ASTNode::SheetRef>()) return *s->inner;
  return n;
}

EvalResult<CellValue> row_or_column(Evaluation& ev, NodeList args, bool rows) {
  const EvalDataAccess& wb = ev.workbook();
  auto pick = [rows](const CellLocation& p) { return rows ? p.row : p.col; };
  if (args.empty()) {
    auto own = wb.caller_position();
    if (!own) return err(CellErrorKind::Ref);
    return CellValue::number(static_cast<double>((rows ? own->row : own->col) + 1.0));
  }
  const ASTNode& n = reference_node(args[0]);
  if (const auto* c = n.get_if<ASTNode::CellReference>()) {
    auto p = wb.resolve_cell_ref(c->reference);
    if (!p) return err(CellErrorKind::Ref);
    return CellValue::number(pick(*p) + 1.0);
  }
  if (const auto* r = n.get_if<ASTNode::Range>()) {
    auto a = wb.resolve_cell_ref(r->start);
    auto b = wb.resolve_cell_ref(r->end);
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

EvalResult<CellValue> rows_or_columns(Evaluation& ev, NodeList args, bool rows) {
  if (args.size() != 1) return err(CellErrorKind::Value);
  const EvalDataAccess& wb = ev.workbook();
  const ASTNode& n = reference_node(args[0]);
  if (n.is<ASTNode::CellReference>()) return CellValue::number(1);
  if (const auto* r = n.get_if<ASTNode::Range>()) {
    auto a = wb.resolve_cell_ref(r->start);
    auto b = wb.resolve_cell_ref(r->end);
    if (!a || !b) return err(CellErrorKind::Ref);
    std::uint32_t x = rows ? a->row : a->col;
    std::uint32_t y = rows ? b->row : b->col;
    return CellValue::number(static_cast<double>(x > y ? x - y : y - x) + 1.0);
  }
  auto v = ev.value(args[0]);
  if (!v) return v;
  if (v->is_array()) {
    const CellArray& a = v->as_array();
    return CellValue::number(static_cast<double>(rows ? a.rows() : a.cols()));
  }
  return CellValue::number(1);
}

EvalResult<CellValue> row_body(Evaluation& ev, const FunctionRow&, NodeList args) {
  return row_or_column(ev, args, true);
}

EvalResult<CellValue> column_body(Evaluation& ev, const FunctionRow&, NodeList args) {
  return row_or_column(ev, args, false);
}

EvalResult<CellValue> rows_body(Evaluation& ev, const FunctionRow&, NodeList args) {
  return rows_or_columns(ev, args, true);
}

EvalResult<CellValue> columns_body(Evaluation& ev, const FunctionRow&, NodeList args) {
  return rows_or_columns(ev, args, false);
}

EvalResult<CellValue> sheets_body(Evaluation& ev, const FunctionRow&, NodeList args) {
  if (args.empty()) return CellValue::number(static_cast<double>(ev.workbook().sheet_count()));
  auto v = ev.value(args[0]);
  if (!v) return v;
  if (v->is_error()) return err(v->error_kind());
  return CellValue::number(1);
}

// "row", "col" and "address" read the reference as written; every other
// info type (and a first argument that is no text) goes to the registered
// CELL with the arguments' values.
EvalResult<CellValue> cell_body(Evaluation& ev, const FunctionRow& row, NodeList args) {
  std::vector<CellValue> values;
  values.reserve(args.size());
  if (!args.empty()) {
    auto type = ev.value(args[0]);
    if (!type) return type;
    const std::string lowered = type->is_text() ? types::unicode_lowercase(type->text()) : std::string();
    if (lowered == "row" || lowered == "col" || lowered == "address") {
      if (args.size() < 2) return err(CellErrorKind::Na);
      const ASTNode& n = reference_node(args[1]);
      const CellRef* corner = nullptr;
      if (const auto* c = n.get_if<ASTNode::CellReference>()) corner = &c->reference;
      else if (const auto* r = n.get_if<ASTNode::Range>()) corner = &r->start;
      if (corner == nullptr) return err(CellErrorKind::Value);
      auto p = ev.workbook().resolve_cell_ref(*corner);
      if (!p) return err(CellErrorKind::Ref);
      if (lowered == "row") return CellValue::number(p->row + 1.0);
      if (lowered == "col") return CellValue::number(p->col + 1.0);
      std::string address = "$";
      types::col_to_letter(p->col, address);
      address += "$" + std::to_string(p->row + 1ULL);
      return CellValue::from_text(address);
    }
    values.push_back(std::move(*type));
  }
  for (std::size_t i = values.size(); i < args.size(); ++i) {
    auto v = ev.value(args[i]);
    if (!v) return v;
    values.push_back(std::move(*v));
  }
  return call_registered_function(*FunctionRegistry::global().entry(row), row.name, values);
}

EvalResult<CellValue> isformula_body(Evaluation& ev, const FunctionRow&, NodeList args) {
  if (args.size() != 1) return err(CellErrorKind::Value);
  const EvalDataAccess& wb = ev.workbook();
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
    auto found = wb.locate_cell(c->reference.as_resolved()->cell);
    if (!found) return err(CellErrorKind::Ref);
    loc = *found;
  }
  return CellValue::boolean(wb.has_formula_at(loc));
}

// A syntactic count: nothing is evaluated and no sheet or name looked up.
EvalResult<CellValue> areas_body(Evaluation&, const FunctionRow&, NodeList args) {
  if (args.size() != 1) return err(CellErrorKind::Value);
  AreaCount c = count_reference_areas(args[0]);
  if (!c.is_reference) return err(CellErrorKind::Value);
  return CellValue::number(c.count);
}

EvalResult<CellValue> formulatext_body(Evaluation& ev, const FunctionRow&, NodeList args) {
  if (args.size() != 1) return err(CellErrorKind::Value);
  const EvalDataAccess& wb = ev.workbook();
  auto anchor = reference_anchor(wb, args[0]);
  if (!anchor) return err(anchor.error());
  auto text = wb.formula_text_at(*anchor);
  if (!text) return err(text.error());
  if (types::char_count(*text) > kMaxFormulaTextChars) return err(CellErrorKind::Na);
  return CellValue::from_text(*text);
}

// A data table's cells are computed by the data-table operation, never by
// evaluating its formula; the arguments are not evaluated.
EvalResult<CellValue> table_body(Evaluation&, const FunctionRow&, NodeList) { return err(CellErrorKind::Calc); }

constexpr detail::BodyRow kBodies[] = {
    detail::over_nodes("ROW", row_body),
    detail::over_nodes("COLUMN", column_body),
    detail::over_nodes("ROWS", rows_body),
    detail::over_nodes("COLUMNS", columns_body),
    detail::over_nodes("SHEETS", sheets_body),
    detail::over_nodes("CELL", cell_body),
    detail::over_nodes("ISFORMULA", isformula_body),
    detail::over_nodes("AREAS", areas_body),
    detail::over_nodes("FORMULATEXT", formulatext_body),
    detail::over_nodes("TABLE", table_body),
};

}  // namespace

namespace detail {
std::span<const BodyRow> reference_info_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions

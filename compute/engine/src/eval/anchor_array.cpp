// ANCHORARRAY(A1), the function form of the spill reference A1#: the whole
// array the formula in A1 spills.
#include "eval_internal.hpp"
#include "vek/catalog/function_table.hpp"
#include "vek/engine/formula_record.hpp"

namespace vek::engine {

bool expression_can_spill(const ASTNode& node) {
  const ASTNode* n = &node;
  for (;;) {
    switch (n->kind()) {
      case NodeKind::Range:
      case NodeKind::Array:
        return true;
      case NodeKind::BinaryOp: {
        const auto& b = n->as<ASTNode::BinaryOp>();
        if (expression_can_spill(*b.left)) return true;
        n = b.right;
        continue;
      }
      case NodeKind::UnaryOp: {
        const auto& u = n->as<ASTNode::UnaryOp>();
        if (u.op == UnaryOperator::ImplicitIntersection) return false;
        n = u.operand;
        continue;
      }
      case NodeKind::SheetRef:
        n = n->as<ASTNode::SheetRef>().inner;
        continue;
      case NodeKind::UnresolvedSheetRef:
        n = n->as<ASTNode::UnresolvedSheetRef>().inner;
        continue;
      case NodeKind::Paren:
        n = n->as<ASTNode::Paren>().inner;
        continue;
      case NodeKind::Function: {
        const catalog::FunctionRow* row = n->as<ASTNode::Function>().name.row();
        return row != nullptr && row->has(catalog::kSpills);
      }
      default:
        return false;
    }
  }
}

EvalResult<CellValue> evaluate_anchorarray(EvalState& s, Args args) {
  if (args.size() != 1) return err(CellErrorKind::Value);
  const ASTNode* arg = &args[0];
  if (const auto* sr = arg->get_if<ASTNode::SheetRef>()) arg = sr->inner;
  const auto* ref = arg->get_if<ASTNode::CellReference>();
  if (ref == nullptr) return err(CellErrorKind::Value);
  const Mirror& m = s.ctx.mirror();
  CellId anchor;
  if (const auto* p = ref->reference.as_positional()) {
    auto id = m.cell_id_or_virtual_at(p->sheet, p->row, p->col);
    if (!id) return err(CellErrorKind::Value);
    anchor = *id;
  } else {
    anchor = ref->reference.as_resolved()->cell;
  }
  if (auto whole = s.ctx.spilled_array_value(anchor)) return std::move(*whole);
  auto at = s.ctx.locate_cell(anchor);
  if (!at) return err(CellErrorKind::Value);
  auto here = m.cell_id_or_virtual_at(at->sheet, at->row, at->col);
  bool spills = false;
  const FormulaMap* formulas = s.ctx.formulas();
  if (formulas != nullptr && here && formulas->contains(*here)) {
    const FormulaRecord& record = formulas->at(*here);
    spills = record.tree != nullptr && expression_can_spill(record.tree->root());
  } else if (here) {
    const types::IdentityFormula* f = m.find_cell_record(*here);
    spills = f != nullptr && f->is_dynamic_array;
  }
  if (!spills) return err(CellErrorKind::Value);
  CellValue v = s.ctx.cell_value_by_id(anchor);
  if (v.is_null()) return err(CellErrorKind::Value);
  return v;
}

}  // namespace vek::engine

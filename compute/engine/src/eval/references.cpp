// Reference evaluation: cells, ranges, sheet-qualified, 3-D, external and
// structured references, the range, intersection and implicit-intersection
// operators and unions; sheet retargeting and operand areas.
#include <fmt/format.h>

#include <algorithm>

#include "absl/container/inlined_vector.h"
#include "eval_internal.hpp"
#include "vek/functions/reference_forms.hpp"
#include "vek/types/number_conversion.hpp"
#include "vek/types/value_coercion.hpp"

namespace vek::engine {

namespace {

using parser::AstArena;

constexpr std::string_view kExternalWorkbookMessage = "External workbook provider not configured";
constexpr std::string_view kNoReferenceMessage = "RangeOp: expression cannot produce a reference";
constexpr std::string_view kNoOverlapMessage = "Intersection: referenced areas do not overlap";

CellRef retarget_ref(const CellRef& ref, SheetId sheet) {
  if (const auto* p = ref.as_positional()) return CellRef::positional(sheet, p->row, p->col);
  return ref;
}

NodeList retarget_list(NodeList list, SheetId sheet, AstArena& arena) {
  std::vector<ASTNode> out;
  out.reserve(list.size());
  for (const ASTNode& n : list) out.push_back(retarget_to_sheet(n, sheet, arena));
  return arena.nodes(out);
}

const ASTNode* retarget_ptr(const ASTNode* n, SheetId sheet, AstArena& arena) {
  return arena.node(retarget_to_sheet(*n, sheet, arena));
}

OperandArea area_of(Area a) {
  OperandArea o;
  o.kind = OperandArea::Kind::Area;
  o.area = a;
  return o;
}

OperandArea outcome_of(EvalResult<EvalValue> r) {
  OperandArea o;
  o.kind = OperandArea::Kind::Outcome;
  o.outcome = std::move(r);
  return o;
}

OperandArea no_area() { return OperandArea{}; }

std::optional<Area> corners_area(const EvalDataAccess& ctx, const CellRef& a, const CellRef& b) {
  auto p = resolve_corner(ctx, a);
  auto q = resolve_corner(ctx, b);
  if (!p || !q || p->sheet != q->sheet) return std::nullopt;
  return Area{p->sheet, std::min(p->row, q->row), std::min(p->col, q->col), std::max(p->row, q->row),
              std::max(p->col, q->col)};
}

// The value of an area: one cell as a scalar, more as an array.
CellValue read_area(const EvalDataAccess& ctx, const Area& a) {
  if (a.start_row == a.end_row && a.start_col == a.end_col)
    return ctx.cell_value(CellRef::positional(a.sheet, a.start_row, a.start_col));
  auto v = ctx.range_values(CellRef::positional(a.sheet, a.start_row, a.start_col),
                            CellRef::positional(a.sheet, a.end_row, a.end_col), RangeType::CellRange);
  if (!v) return err(v.error());
  return std::move(*v);
}

// Turns an operand outcome that is no area into the operator's result.
EvalResult<EvalValue> operand_failure(OperandArea& o, CellErrorKind no_area_kind) {
  if (o.kind == OperandArea::Kind::NoArea) return EvalValue(err(no_area_kind));
  EvalResult<EvalValue>& r = *o.outcome;
  if (!r && r.error().kind() == EvalFailure::Kind::Eval) return EvalValue(err(CellErrorKind::Value));
  return std::move(r);
}

// The overlap of the areas of an intersection's operands: none when they lie
// on different sheets or do not meet. A chain (A1:C3 B2:D4 C1:C9 ...) nests
// to the left one level per operand and is walked in a loop; the operands
// are resolved in written order and the first that gives no area ends it.
OperandArea intersection_area(EvalState& s, const ASTNode::BinaryOp& b) {
  absl::InlinedVector<const ASTNode*, 4> rights{b.right};
  const ASTNode* first = b.left;
  while (const auto* inner = first->get_if<ASTNode::BinaryOp>()) {
    if (inner->op != BinaryOperator::Intersect) break;
    rights.push_back(inner->right);
    first = inner->left;
  }
  OperandArea acc = resolve_intersection_operand(s, *first);
  for (auto it = rights.rbegin(); it != rights.rend(); ++it) {
    if (acc.kind != OperandArea::Kind::Area) return acc;
    OperandArea right = resolve_intersection_operand(s, **it);
    if (right.kind != OperandArea::Kind::Area) return right;
    const Area& x = acc.area;
    const Area& y = right.area;
    if (x.sheet != y.sheet) return no_area();
    Area a{x.sheet, std::max(x.start_row, y.start_row), std::max(x.start_col, y.start_col),
           std::min(x.end_row, y.end_row), std::min(x.end_col, y.end_col)};
    if (a.end_row < a.start_row || a.end_col < a.start_col) return no_area();
    acc = area_of(a);
  }
  return acc;
}

// The smallest area holding the areas of the range operator's operands;
// operands on different sheets give #REF!. A chain (A1:B2:C3 ...) is walked
// in a loop as the intersection's is.
OperandArea range_op_area(EvalState& s, const ASTNode::RangeOp& r) {
  absl::InlinedVector<const ASTNode*, 4> ends{r.end};
  const ASTNode* first = r.start;
  while (const auto* inner = first->get_if<ASTNode::RangeOp>()) {
    ends.push_back(inner->end);
    first = inner->start;
  }
  OperandArea acc = eval_reference_function(s, *first, NonReference::Fail);
  for (auto it = ends.rbegin(); it != ends.rend(); ++it) {
    if (acc.kind != OperandArea::Kind::Area) return acc;
    OperandArea second = eval_reference_function(s, **it, NonReference::Fail);
    if (second.kind != OperandArea::Kind::Area) return second;
    const Area& x = acc.area;
    const Area& y = second.area;
    if (x.sheet != y.sheet) return outcome_of(EvalValue(err(CellErrorKind::Ref)));
    acc = area_of(Area{x.sheet, std::min(x.start_row, y.start_row), std::min(x.start_col, y.start_col),
                       std::max(x.end_row, y.end_row), std::max(x.end_col, y.end_col)});
  }
  return acc;
}

EvalResult<EvalValue> evaluate_intersection(EvalState& s, const ASTNode::BinaryOp& b) {
  OperandArea o = intersection_area(s, b);
  if (o.kind != OperandArea::Kind::Area) return operand_failure(o, CellErrorKind::Null);
  return EvalValue(read_area(s.ctx, o.area));
}

EvalResult<EvalValue> evaluate_range_op(EvalState& s, const ASTNode::RangeOp& r) {
  OperandArea o = range_op_area(s, r);
  if (o.kind != OperandArea::Kind::Area) return operand_failure(o, CellErrorKind::Value);
  return EvalValue(read_area(s.ctx, o.area));
}

EvalResult<EvalValue> evaluate_union(EvalState& s, const ASTNode::Union& u) {
  std::vector<CellValue> out;
  for (const ASTNode& member : u.ranges) {
    auto v = evaluate_boxed(s, member);
    if (!v) return v;
    CellValue value = std::move(*v).into_cell_value();
    if (value.is_array()) {
      for (const CellValue& e : value.as_array().data()) out.push_back(e);
    } else {
      out.push_back(std::move(value));
    }
  }
  return EvalValue(CellValue::new_array(std::move(out), 1));
}

// The values of the areas a structured reference selects, row by row: each
// area's rows in turn, its columns in the order the reference gives them.
std::vector<std::vector<CellValue>> read_structured_areas(const EvalDataAccess& ctx, SheetId sheet,
                                                          std::span<const table::StructuredArea> areas) {
  std::vector<std::vector<CellValue>> rows;
  for (const table::StructuredArea& a : areas) {
    if (a.columns.empty()) continue;
    const bool contiguous = std::adjacent_find(a.columns.begin(), a.columns.end(), [](std::uint32_t x, std::uint32_t y) {
                              return y != x + 1;
                            }) == a.columns.end();
    if (contiguous) {
      auto block = ctx.table_area_values(Area{sheet, a.first_row, a.columns.front(), a.last_row, a.columns.back()});
      for (auto& r : block) rows.push_back(std::move(r));
      continue;
    }
    for (std::uint64_t r = a.first_row; r <= a.last_row; ++r) {
      std::vector<CellValue> row;
      row.reserve(a.columns.size());
      for (std::uint32_t c : a.columns)
        row.push_back(ctx.cell_value(CellRef::positional(sheet, static_cast<std::uint32_t>(r), c)));
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

EvalResult<EvalValue> evaluate_structured(EvalState& s, const parser::StructuredRef& ref) {
  auto area = resolve_structured_area(s.ctx, ref);
  if (!area) return EvalValue(err(area.error()));
  auto rows = read_structured_areas(s.ctx, area->sheet, area->areas);
  if (names_this_row(ref) && rows.size() == 1 && rows.front().size() == 1) return EvalValue(rows.front().front());
  if (rows.empty()) return EvalValue(CellValue::from_array(CellArray()));
  return EvalValue(CellValue::array_from_rows(std::move(rows)));
}

// A numeric argument of a reference form, truncated to 64 bits; an error
// value and a value that is no number fail with the argument's messages.
EvalResult<std::int64_t> reference_number(EvalState& s, const ASTNode& node, std::string_view function,
                                          std::string_view what) {
  auto v = evaluate_value(s, node);
  if (!v) return std::unexpected(v.error());
  if (v->is_error()) return std::unexpected(EvalFailure::eval(fmt::format("{}: error in {}", function, what)));
  auto n = types::coerce_to_number(*v);
  if (!n) return std::unexpected(EvalFailure::eval(fmt::format("{}: {} not numeric", function, what)));
  return types::trunc_to_i64(*n);
}

EvalResult<Area> index_reference(EvalState& s, Args args) {
  if (args.size() != 2 && args.size() != 3) return std::unexpected(EvalFailure::eval("INDEX: expected 2-3 arguments"));
  auto area = evaluate_reference_area(s, args[0]);
  if (!area) return area;
  auto j = reference_number(s, args[1], "INDEX", "row_num");
  if (!j) return std::unexpected(j.error());
  std::optional<std::int64_t> k;
  if (args.size() == 3 && !args[2].is<ASTNode::Omitted>()) {
    auto c = reference_number(s, args[2], "INDEX", "col_num");
    if (!c) return std::unexpected(c.error());
    k = *c;
  }
  const Area& a = *area;
  const std::int64_t rows = std::int64_t{a.end_row} - a.start_row + 1;
  const std::int64_t cols = std::int64_t{a.end_col} - a.start_col + 1;
  const auto column = [&](std::int64_t c) -> EvalResult<Area> {
    if (c < 1 || c > cols) return std::unexpected(EvalFailure::eval("INDEX: column out of bounds"));
    const auto col = static_cast<std::uint32_t>(a.start_col + c - 1);
    return Area{a.sheet, a.start_row, col, a.end_row, col};
  };
  if (!k && rows == 1) {
    if (*j == 0) return a;
    auto c = column(*j);
    if (!c) return c;
    return Area{a.sheet, a.start_row, c->start_col, a.start_row, c->start_col};
  }
  const std::int64_t kk = k.value_or(0);
  if (*j == 0 && kk == 0) return a;
  if (*j == 0) return column(kk);
  if (kk == 0) {
    if (*j < 1 || *j > rows) return std::unexpected(EvalFailure::eval("INDEX: row out of bounds"));
    const auto row = static_cast<std::uint32_t>(a.start_row + *j - 1);
    return Area{a.sheet, row, a.start_col, row, a.end_col};
  }
  if (*j < 1 || *j > rows || kk < 1 || kk > cols)
    return std::unexpected(EvalFailure::eval("INDEX: position out of bounds"));
  const auto row = static_cast<std::uint32_t>(a.start_row + *j - 1);
  const auto col = static_cast<std::uint32_t>(a.start_col + kk - 1);
  return Area{a.sheet, row, col, row, col};
}

}  // namespace

EvalResult<Area> offset_area(EvalState& s, Args args) {
  auto rect = functions::offset_rectangle(s, args);
  if (rect) return *rect;
  if (rect.error().failure) return std::unexpected(*rect.error().failure);
  return std::unexpected(EvalFailure::eval(rect.error().message));
}

EvalResult<Area> function_reference_area(EvalState& s, const ASTNode::Function& call) {
  const std::string_view name = call.name.text();
  if (types::eq_ignore_ascii_case(name, "INDEX")) return index_reference(s, call.args);
  if (types::eq_ignore_ascii_case(name, "OFFSET")) return offset_area(s, call.args);
  return std::unexpected(EvalFailure::eval(fmt::format("RangeOp: function '{}' cannot produce a reference", name)));
}

EvalResult<Area> evaluate_reference_area(EvalState& s, const ASTNode& node) {
  if (auto f = charge_step(s)) return std::unexpected(*f);
  switch (node.kind()) {
    case NodeKind::CellReference: {
      auto p = s.ctx.resolve_cell_ref(node.as<ASTNode::CellReference>().reference);
      if (!p) return std::unexpected(EvalFailure::eval("RangeOp: cannot resolve cell reference"));
      return Area{p->sheet, p->row, p->col, p->row, p->col};
    }
    case NodeKind::Range: {
      const auto& r = node.as<ASTNode::Range>();
      auto p = s.ctx.resolve_cell_ref(r.start);
      if (!p) return std::unexpected(EvalFailure::eval("RangeOp: cannot resolve range start"));
      auto q = s.ctx.resolve_cell_ref(r.end);
      if (!q) return std::unexpected(EvalFailure::eval("RangeOp: cannot resolve range end"));
      return Area{p->sheet, std::min(p->row, q->row), std::min(p->col, q->col), std::max(p->row, q->row),
                  std::max(p->col, q->col)};
    }
    case NodeKind::SheetRef:
      return evaluate_reference_area(s, *node.as<ASTNode::SheetRef>().inner);
    case NodeKind::Paren:
      return evaluate_reference_area(s, *node.as<ASTNode::Paren>().inner);
    case NodeKind::UnresolvedSheetRef: {
      const auto& u = node.as<ASTNode::UnresolvedSheetRef>();
      auto sheet = s.ctx.mirror().sheet_id_by_name(u.sheet_name);
      if (!sheet) return std::unexpected(EvalFailure::eval(fmt::format("RangeOp: unknown sheet '{}'", u.sheet_name)));
      AstArena arena;
      ASTNode copy = retarget_to_sheet(*u.inner, *sheet, arena);
      return evaluate_reference_area(s, copy);
    }
    case NodeKind::BinaryOp: {
      const auto& b = node.as<ASTNode::BinaryOp>();
      if (b.op != BinaryOperator::Intersect) break;
      OperandArea o = intersection_area(s, b);
      if (o.kind == OperandArea::Kind::Area) return o.area;
      if (o.kind == OperandArea::Kind::Outcome && !*o.outcome) return std::unexpected(o.outcome->error());
      return std::unexpected(EvalFailure::eval(kNoOverlapMessage));
    }
    case NodeKind::Function:
      return function_reference_area(s, node.as<ASTNode::Function>());
    default:
      break;
  }
  return std::unexpected(EvalFailure::eval(kNoReferenceMessage));
}

namespace {

std::string three_d_message(std::string_view start, std::string_view end) {
  return fmt::format("3-D ref: sheet '{}' or '{}' not found", start, end);
}

}  // namespace

bool names_this_row(const parser::StructuredRef& ref) {
  for (const auto& spec : ref.specifiers) {
    if (std::holds_alternative<parser::StructuredRefSpecifier::ThisRow>(spec.value)) return true;
    if (const auto* sp = std::get_if<parser::StructuredRefSpecifier::Special>(&spec.value))
      if (sp->item == parser::StructuredRefItem::ThisRow) return true;
  }
  return false;
}

std::expected<StructuredAreas, CellErrorKind> resolve_structured_area(const EvalDataAccess& ctx,
                                                                     const parser::StructuredRef& ref) {
  const types::TableDef* found = nullptr;
  for (const types::TableDef& t : ctx.tables()) {
    if (types::eq_ignore_ascii_case(t.name, ref.table_name)) {
      found = &t;
      break;
    }
  }
  if (found == nullptr) return std::unexpected(CellErrorKind::Ref);
  std::optional<std::uint32_t> current_row;
  if (auto caller = ctx.caller_position()) current_row = caller->row;
  auto areas = table::resolve_structured_ref(std::span(ref.specifiers.data(), ref.specifiers.size()), *found,
                                             current_row);
  if (!areas) return std::unexpected(CellErrorKind::Ref);
  return StructuredAreas{found->sheet_id, std::move(*areas)};
}

CellValue external_workbook_error() { return error_with_message(CellErrorKind::Ref, kExternalWorkbookMessage); }

ASTNode retarget_to_sheet(const ASTNode& node, SheetId sheet, AstArena& arena) {
  switch (node.kind()) {
    case NodeKind::CellReference: {
      auto c = node.as<ASTNode::CellReference>();
      c.reference = retarget_ref(c.reference, sheet);
      return ASTNode{c};
    }
    case NodeKind::Range: {
      auto r = node.as<ASTNode::Range>();
      r.start = retarget_ref(r.start, sheet);
      r.end = retarget_ref(r.end, sheet);
      return ASTNode{r};
    }
    case NodeKind::SheetRef: {
      auto n = node.as<ASTNode::SheetRef>();
      n.inner = retarget_ptr(n.inner, sheet, arena);
      return ASTNode{n};
    }
    case NodeKind::UnresolvedSheetRef: {
      auto n = node.as<ASTNode::UnresolvedSheetRef>();
      n.inner = retarget_ptr(n.inner, sheet, arena);
      return ASTNode{n};
    }
    case NodeKind::ThreeDRef: {
      auto n = node.as<ASTNode::ThreeDRef>();
      n.inner = retarget_ptr(n.inner, sheet, arena);
      return ASTNode{n};
    }
    case NodeKind::UnresolvedThreeDRef: {
      auto n = node.as<ASTNode::UnresolvedThreeDRef>();
      n.inner = retarget_ptr(n.inner, sheet, arena);
      return ASTNode{n};
    }
    case NodeKind::ExternalSheetRef: {
      auto n = node.as<ASTNode::ExternalSheetRef>();
      n.inner = retarget_ptr(n.inner, sheet, arena);
      return ASTNode{n};
    }
    case NodeKind::ExternalThreeDRef: {
      auto n = node.as<ASTNode::ExternalThreeDRef>();
      n.inner = retarget_ptr(n.inner, sheet, arena);
      return ASTNode{n};
    }
    case NodeKind::BinaryOp: {
      auto n = node.as<ASTNode::BinaryOp>();
      n.left = retarget_ptr(n.left, sheet, arena);
      n.right = retarget_ptr(n.right, sheet, arena);
      return ASTNode{n};
    }
    case NodeKind::RangeOp: {
      auto n = node.as<ASTNode::RangeOp>();
      n.start = retarget_ptr(n.start, sheet, arena);
      n.end = retarget_ptr(n.end, sheet, arena);
      return ASTNode{n};
    }
    case NodeKind::UnaryOp: {
      auto n = node.as<ASTNode::UnaryOp>();
      n.operand = retarget_ptr(n.operand, sheet, arena);
      return ASTNode{n};
    }
    case NodeKind::Function: {
      auto n = node.as<ASTNode::Function>();
      n.args = retarget_list(n.args, sheet, arena);
      return ASTNode{n};
    }
    case NodeKind::Paren: {
      auto n = node.as<ASTNode::Paren>();
      n.inner = retarget_ptr(n.inner, sheet, arena);
      return ASTNode{n};
    }
    case NodeKind::Array: {
      auto n = node.as<ASTNode::Array>();
      std::vector<NodeList> rows;
      rows.reserve(n.rows.size());
      for (const NodeList& row : n.rows) rows.push_back(retarget_list(row, sheet, arena));
      n.rows = arena.rows(rows);
      return ASTNode{n};
    }
    case NodeKind::CallExpression: {
      auto n = node.as<ASTNode::CallExpression>();
      n.callee = retarget_ptr(n.callee, sheet, arena);
      n.args = retarget_list(n.args, sheet, arena);
      return ASTNode{n};
    }
    case NodeKind::Union: {
      auto n = node.as<ASTNode::Union>();
      n.ranges = retarget_list(n.ranges, sheet, arena);
      return ASTNode{n};
    }
    default:
      return node;
  }
}

EvalResult<CellValue> evaluate_on_sheets(EvalState& s, const ASTNode& node, std::vector<SheetId> sheets) {
  std::vector<CellValue> out;
  out.reserve(sheets.size());
  for (SheetId sheet : sheets) {
    AstArena arena;
    ASTNode copy = retarget_to_sheet(node, sheet, arena);
    auto v = evaluate_boxed(s, copy);
    if (!v) return std::unexpected(v.error());
    out.push_back(std::move(*v).into_cell_value());
  }
  return CellValue::new_array(std::move(out), 1);
}

OperandArea resolve_intersection_operand(EvalState& s, const ASTNode& node) {
  switch (node.kind()) {
    case NodeKind::SheetRef:
      return resolve_intersection_operand(s, *node.as<ASTNode::SheetRef>().inner);
    case NodeKind::Paren:
      return resolve_intersection_operand(s, *node.as<ASTNode::Paren>().inner);
    case NodeKind::UnresolvedSheetRef: {
      const auto& u = node.as<ASTNode::UnresolvedSheetRef>();
      auto sheet = s.ctx.mirror().sheet_id_by_name(u.sheet_name);
      if (!sheet)
        return outcome_of(
            std::unexpected(EvalFailure::eval(fmt::format("Intersection: unknown sheet '{}'", u.sheet_name))));
      AstArena arena;
      ASTNode copy = retarget_to_sheet(*u.inner, *sheet, arena);
      return resolve_intersection_operand(s, copy);
    }
    case NodeKind::BinaryOp: {
      const auto& b = node.as<ASTNode::BinaryOp>();
      if (b.op != BinaryOperator::Intersect) break;
      return intersection_area(s, b);
    }
    default:
      break;
  }
  return eval_reference_function(s, node, NonReference::Fail);
}

OperandArea eval_reference_function(EvalState& s, const ASTNode& node, NonReference others) {
  switch (node.kind()) {
    case NodeKind::CellReference: {
      auto p = resolve_corner(s.ctx, node.as<ASTNode::CellReference>().reference);
      if (!p) return outcome_of(EvalValue(err(CellErrorKind::Ref)));
      return area_of(Area{p->sheet, p->row, p->col, p->row, p->col});
    }
    case NodeKind::Range: {
      const auto& r = node.as<ASTNode::Range>();
      auto a = corners_area(s.ctx, r.start, r.end);
      if (!a) return outcome_of(EvalValue(err(CellErrorKind::Ref)));
      return area_of(*a);
    }
    case NodeKind::SheetRef:
      return eval_reference_function(s, *node.as<ASTNode::SheetRef>().inner, others);
    case NodeKind::Paren:
      return eval_reference_function(s, *node.as<ASTNode::Paren>().inner, others);
    case NodeKind::UnresolvedSheetRef: {
      const auto& u = node.as<ASTNode::UnresolvedSheetRef>();
      auto sheet = s.ctx.mirror().sheet_id_by_name(u.sheet_name);
      if (!sheet)
        return outcome_of(
            std::unexpected(EvalFailure::eval(fmt::format("RangeOp: unknown sheet '{}'", u.sheet_name))));
      AstArena arena;
      ASTNode copy = retarget_to_sheet(*u.inner, *sheet, arena);
      return eval_reference_function(s, copy, others);
    }
    case NodeKind::BinaryOp:
      if (node.as<ASTNode::BinaryOp>().op == BinaryOperator::Intersect) return resolve_intersection_operand(s, node);
      break;
    case NodeKind::RangeOp:
      return range_op_area(s, node.as<ASTNode::RangeOp>());
    case NodeKind::Function: {
      auto a = function_reference_area(s, node.as<ASTNode::Function>());
      if (!a) return outcome_of(std::unexpected(a.error()));
      return area_of(*a);
    }
    default:
      break;
  }
  if (others == NonReference::Fail) return outcome_of(std::unexpected(EvalFailure::eval(kNoReferenceMessage)));
  return outcome_of(evaluate_boxed(s, node));
}

namespace {

// Whether a node names cells by its shape alone (nothing is evaluated):
// references, ranges and the range operator, through sheet qualifiers and
// parentheses, and intersections of such.
bool is_reference_expression(const ASTNode& node) {
  switch (node.kind()) {
    case NodeKind::CellReference:
    case NodeKind::Range:
    case NodeKind::RangeOp:
      return true;
    case NodeKind::SheetRef:
      return is_reference_expression(*node.as<ASTNode::SheetRef>().inner);
    case NodeKind::UnresolvedSheetRef:
      return is_reference_expression(*node.as<ASTNode::UnresolvedSheetRef>().inner);
    case NodeKind::Paren:
      return is_reference_expression(*node.as<ASTNode::Paren>().inner);
    case NodeKind::BinaryOp: {
      const auto& b = node.as<ASTNode::BinaryOp>();
      return b.op == BinaryOperator::Intersect && is_reference_expression(*b.left) &&
             is_reference_expression(*b.right);
    }
    default:
      return false;
  }
}

}  // namespace

EvalResult<EvalValue> implicit_intersection(EvalState& s, const ASTNode& node) {
  const std::optional<CellLocation> caller = s.ctx.caller_position();
  if (caller && is_reference_expression(node)) {
    // A failure of the reference path, whatever it is, leaves the value path.
    if (auto area = evaluate_reference_area(s, node)) {
      const Area& a = *area;
      std::uint32_t row = a.start_row;
      std::uint32_t col = a.start_col;
      if (a.start_row != a.end_row) {
        if (caller->row < a.start_row || caller->row > a.end_row)
          return EvalValue(error_with_message(
              CellErrorKind::Value,
              fmt::format("@: caller row {} not in range rows {}..={}", std::uint64_t{caller->row} + 1,
                          std::uint64_t{a.start_row} + 1, std::uint64_t{a.end_row} + 1)));
        row = caller->row;
      }
      if (a.start_col != a.end_col) {
        if (caller->col < a.start_col || caller->col > a.end_col)
          return EvalValue(error_with_message(
              CellErrorKind::Value, fmt::format("@: caller column {} not in range cols {}..={}",
                                                col_letters(caller->col), col_letters(a.start_col),
                                                col_letters(a.end_col))));
        col = caller->col;
      }
      return EvalValue(s.ctx.cell_value(CellRef::positional(a.sheet, row, col)));
    }
  }
  auto v = evaluate_boxed(s, node);
  if (!v) return v;
  if (!v->is_value()) return EvalValue(err(CellErrorKind::Calc));
  return EvalValue(apply_unary_operator(UnaryOperator::ImplicitIntersection, v->value()));
}

EvalResult<EvalValue> evaluate_reference_node(EvalState& s, const ASTNode& node) {
  switch (node.kind()) {
    case NodeKind::CellReference: {
      const CellRef& ref = node.as<ASTNode::CellReference>().reference;
      if (!s.scopes.empty()) {
        std::string key = reference_key_text(ref);
        if (const EvalValue* v = find_binding_ignore_case(s.scopes, key)) return *v;
      }
      return EvalValue(s.ctx.cell_value(ref));
    }
    case NodeKind::Range: {
      const auto& r = node.as<ASTNode::Range>();
      auto v = s.ctx.range_values(r.start, r.end, r.range_type);
      if (!v) return EvalValue(err(v.error()));
      return EvalValue(std::move(*v));
    }
    case NodeKind::SheetRef: {
      const auto& sr = node.as<ASTNode::SheetRef>();
      if (const auto* id = sr.inner->get_if<ASTNode::Identifier>()) return evaluate_qualified_name(s, sr.sheet, id->name);
      return evaluate_boxed(s, *sr.inner);
    }
    case NodeKind::UnresolvedSheetRef: {
      const auto& u = node.as<ASTNode::UnresolvedSheetRef>();
      auto sheet = s.ctx.mirror().sheet_id_by_name(u.sheet_name);
      if (!sheet)
        return EvalValue(error_with_message(CellErrorKind::Ref, fmt::format("Sheet '{}' not found", u.sheet_name)));
      if (const auto* id = u.inner->get_if<ASTNode::Identifier>()) return evaluate_qualified_name(s, *sheet, id->name);
      AstArena arena;
      ASTNode copy = retarget_to_sheet(*u.inner, *sheet, arena);
      return evaluate_boxed(s, copy);
    }
    case NodeKind::ThreeDRef: {
      const auto& t = node.as<ASTNode::ThreeDRef>();
      auto v = evaluate_on_sheets(s, *t.inner, s.ctx.sheet_span(t.start_sheet, t.end_sheet));
      if (!v) return std::unexpected(v.error());
      return EvalValue(std::move(*v));
    }
    case NodeKind::UnresolvedThreeDRef: {
      const auto& t = node.as<ASTNode::UnresolvedThreeDRef>();
      auto a = s.ctx.mirror().sheet_id_by_name(t.start_name);
      auto b = s.ctx.mirror().sheet_id_by_name(t.end_name);
      if (!a || !b) return EvalValue(error_with_message(CellErrorKind::Ref, three_d_message(t.start_name, t.end_name)));
      auto v = evaluate_on_sheets(s, *t.inner, s.ctx.sheet_span(*a, *b));
      if (!v) return std::unexpected(v.error());
      return EvalValue(std::move(*v));
    }
    case NodeKind::ExternalSheetRef:
    case NodeKind::ExternalThreeDRef:
    case NodeKind::ExternalNameRef:
      return EvalValue(external_workbook_error());
    case NodeKind::StructuredRef:
      return evaluate_structured(s, node.as<ASTNode::StructuredRef>());
    case NodeKind::BinaryOp:
      return evaluate_intersection(s, node.as<ASTNode::BinaryOp>());
    case NodeKind::RangeOp:
      return evaluate_range_op(s, node.as<ASTNode::RangeOp>());
    case NodeKind::Union:
      return evaluate_union(s, node.as<ASTNode::Union>());
    default:
      return EvalValue(err(CellErrorKind::Value));
  }
}

}  // namespace vek::engine

// The reads of the evaluation interface that the mirror answers.
#include "vek/engine/eval_context.hpp"

#include "vek/engine/eval_names.hpp"

namespace vek::engine {

std::size_t EvalContext::sheet_count() const { return mirror().sheet_count(); }

std::optional<CellLocation> EvalContext::locate_cell(CellId cell) const { return locate_cell_id(*this, cell); }

std::expected<std::string_view, CellErrorKind> EvalContext::formula_text_at(const CellLocation& at) const {
  const Mirror& m = mirror();
  if (!m.has_sheet(at.sheet)) return std::unexpected(CellErrorKind::Ref);
  auto id = m.cell_id_or_virtual_at(at.sheet, at.row, at.col);
  if (!id) return std::unexpected(CellErrorKind::Na);
  for (const FormulaTextMap* map : {formula_texts(), pending_formula_texts()}) {
    if (map == nullptr) continue;
    if (auto it = map->find(*id); it != map->end()) return std::string_view(it->second);
  }
  return std::unexpected(CellErrorKind::Na);
}

bool EvalContext::has_formula_at(const CellLocation& at) const {
  const Mirror& m = mirror();
  auto id = m.cell_id_or_virtual_at(at.sheet, at.row, at.col);
  return id && m.find_cell_record(*id) != nullptr;
}

std::optional<NameTarget> EvalContext::defined_name_target(std::string_view name) const {
  const NameScope scopes[] = {NameScope::sheet(current_sheet()), NameScope::workbook()};
  const DefinedNameEntry* entry = mirror().resolve_defined_name(name, scopes);
  if (entry == nullptr) return std::nullopt;
  return resolve_name_target(*this, *entry);
}

std::optional<SheetId> EvalContext::sheet_by_name(std::string_view name) const { return mirror().sheet_id_by_name(name); }

std::optional<std::pair<std::uint32_t, std::uint32_t>> EvalContext::used_extent(SheetId sheet) const {
  const Mirror& m = mirror();
  auto rows = m.row_extent(sheet);
  auto cols = m.col_extent(sheet);
  if (!rows || !cols) return std::nullopt;
  return std::pair{*rows, *cols};
}

bool EvalContext::row_is_hidden(SheetId sheet, std::uint32_t row) const { return mirror().row_is_hidden(sheet, row); }

bool EvalContext::formula_calls_subtotal(const CellLocation& at) const {
  const Mirror& m = mirror();
  auto id = m.cell_id_or_virtual_at(at.sheet, at.row, at.col);
  if (!id) return false;
  const types::IdentityFormula* f = m.find_cell_record(*id);
  return f != nullptr && f->is_aggregate;
}

}  // namespace vek::engine

#pragma once
// The mirror as the identity conversion of formulas sees it: positions bound
// to cell ids (new ids allocated where a position has none) and ids printed
// back at their current positions.
#include <functional>
#include <optional>
#include <string>

#include "vek/engine/mirror.hpp"
#include "vek/parser/identity_transform.hpp"
#include "vek/types/cell_id_allocator.hpp"

namespace vek::engine {

class MirrorIdentityLayout final : public parser::IdentityLayout {
 public:
  // `cell_id_at` answers the id at a position, allocating one where needed.
  MirrorIdentityLayout(const Mirror& mirror, SheetId sheet, std::function<CellId(SheetId, std::uint32_t, std::uint32_t)> cell_id_at)
      : mirror_(mirror), sheet_(sheet), cell_id_at_(std::move(cell_id_at)) {}
  CellId cell_id_at(SheetId sheet, std::uint32_t row, std::uint32_t col) override {
    return cell_id_at_(sheet == SheetId{} ? sheet_ : sheet, row, col);
  }
  std::optional<types::RowId> row_id_at(SheetId sheet, std::uint32_t row) override {
    return mirror_.row_id_at(sheet, row);
  }
  std::optional<types::ColId> col_id_at(SheetId sheet, std::uint32_t col) override {
    return mirror_.col_id_at(sheet, col);
  }
  std::optional<SheetId> sheet_id_by_name(std::string_view name) override { return mirror_.sheet_id_by_name(name); }
  SheetId current_sheet() override { return sheet_; }

 private:
  const Mirror& mirror_;
  SheetId sheet_;
  std::function<CellId(SheetId, std::uint32_t, std::uint32_t)> cell_id_at_;
};

class MirrorTargetResolver final : public types::IdentityTargetResolver {
 public:
  MirrorTargetResolver(const Mirror& mirror, SheetId sheet) : mirror_(mirror), sheet_(sheet) {}
  std::optional<types::CellTarget> resolve_cell(CellId id) const override {
    const std::optional<graph::CellPlace> at = graph::locate_cell(mirror_, id);
    if (!at) return std::nullopt;
    return types::CellTarget{at->sheet, at->row, at->col};
  }
  std::optional<types::AxisTarget> resolve_row(types::RowId id) const override {
    auto r = mirror_.resolve_row_id(id);
    if (!r) return std::nullopt;
    return types::AxisTarget{r->first, r->second};
  }
  std::optional<types::AxisTarget> resolve_col(types::ColId id) const override {
    auto c = mirror_.resolve_col_id(id);
    if (!c) return std::nullopt;
    return types::AxisTarget{c->first, c->second};
  }
  std::optional<std::string> sheet_name(SheetId sheet) const override {
    auto n = mirror_.sheet_name(sheet);
    if (!n) return std::nullopt;
    return std::string(*n);
  }
  SheetId current_sheet() const override { return sheet_; }

 private:
  const Mirror& mirror_;
  SheetId sheet_;
};

// The formula's text printed from its identity form on its sheet.
inline std::string identity_text(const Mirror& mirror, SheetId sheet, const types::IdentityFormula& formula) {
  return parser::to_a1_text(formula, MirrorTargetResolver(mirror, sheet), types::IdentityDisplayOptions{}, false, {});
}

}  // namespace vek::engine

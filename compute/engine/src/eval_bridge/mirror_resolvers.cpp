#include "vek/engine/mirror_resolvers.hpp"

namespace vek::engine {

std::optional<types::CellTarget> MirrorIdentityResolver::resolve_cell(CellId id) const {
  auto sheet = mirror_.sheet_of_cell(id);
  if (!sheet) return std::nullopt;
  auto pos = mirror_.cell_position(*sheet, id);
  if (!pos) return std::nullopt;
  return types::CellTarget{*sheet, pos->row, pos->col};
}

std::optional<types::AxisTarget> MirrorIdentityResolver::resolve_row(RowId id) const {
  auto r = mirror_.resolve_row_id(id);
  if (!r) return std::nullopt;
  return types::AxisTarget{r->first, r->second};
}

std::optional<types::AxisTarget> MirrorIdentityResolver::resolve_col(ColId id) const {
  auto c = mirror_.resolve_col_id(id);
  if (!c) return std::nullopt;
  return types::AxisTarget{c->first, c->second};
}

std::optional<std::string> MirrorIdentityResolver::sheet_name(SheetId sheet) const {
  auto n = mirror_.sheet_name(sheet);
  if (!n) return std::nullopt;
  return std::string(*n);
}

std::string identity_text(const Mirror& mirror, SheetId sheet, const types::IdentityFormula& formula) {
  return parser::to_a1_text(formula, MirrorIdentityResolver(mirror, sheet), types::IdentityDisplayOptions{}, false, {});
}

CellId MirrorDependencyResolver::cell_id_at(SheetId sheet, std::uint32_t row, std::uint32_t col) {
  if (auto id = mirror_.cell_id_or_virtual_at(sheet, row, col)) return *id;
  const Key key{sheet, row, col};
  Shard& shard = shards_[absl::Hash<Key>{}(key) % kShards];
  std::lock_guard guard(shard.lock);
  auto [it, inserted] = shard.ids.try_emplace(key);
  if (inserted) it->second = allocator_.allocate();
  return it->second;
}

}  // namespace vek::engine

#pragma once
// The mirror as the lower layers see it. MirrorIdentityResolver prints
// identity formulas: cell ids, row ids and column ids to their current
// positions, sheets to their names. MirrorIdentityLayout binds a formula's
// references to ids for its identity form. MirrorDependencyResolver gives every
// position a formula references a cell id while the dependency graph is
// built in parallel: the id the mirror has there (a stored or a virtual
// one), else one id allocated once per position for the life of the
// resolver; nothing is written into the mirror.
#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "absl/container/flat_hash_map.h"
#include "vek/engine/mirror.hpp"
#include "vek/graph/dependency_graph.hpp"
#include "vek/parser/identity_transform.hpp"
#include "vek/types/cell_id_allocator.hpp"
#include "vek/types/identity_formula.hpp"

namespace vek::engine {

class MirrorIdentityResolver final : public types::IdentityTargetResolver {
 public:
  MirrorIdentityResolver(const Mirror& mirror, SheetId current_sheet) : mirror_(mirror), sheet_(current_sheet) {}

  std::optional<types::CellTarget> resolve_cell(CellId id) const override;
  std::optional<types::AxisTarget> resolve_row(RowId id) const override;
  std::optional<types::AxisTarget> resolve_col(ColId id) const override;
  std::optional<std::string> sheet_name(SheetId sheet) const override;
  // References on this sheet print without a sheet prefix.
  SheetId current_sheet() const override { return sheet_; }

 private:
  const Mirror& mirror_;
  SheetId sheet_;
};

// The formula's text printed from its identity form on its sheet.
std::string identity_text(const Mirror& mirror, SheetId sheet, const types::IdentityFormula& formula);

// Positions bound to cell ids through `cell_id_at` (which allocates where a
// position has none); row and column ids and sheet names from the mirror.
class MirrorIdentityLayout final : public parser::IdentityLayout {
 public:
  using CellIdAt = std::function<CellId(SheetId, std::uint32_t, std::uint32_t)>;
  MirrorIdentityLayout(const Mirror& mirror, SheetId sheet, CellIdAt cell_id_at)
      : mirror_(mirror), sheet_(sheet), cell_id_at_(std::move(cell_id_at)) {}
  CellId cell_id_at(SheetId sheet, std::uint32_t row, std::uint32_t col) override {
    return cell_id_at_(sheet == SheetId{} ? sheet_ : sheet, row, col);
  }
  std::optional<RowId> row_id_at(SheetId sheet, std::uint32_t row) override { return mirror_.row_id_at(sheet, row); }
  std::optional<ColId> col_id_at(SheetId sheet, std::uint32_t col) override { return mirror_.col_id_at(sheet, col); }
  std::optional<SheetId> sheet_id_by_name(std::string_view name) override { return mirror_.sheet_id_by_name(name); }
  SheetId current_sheet() override { return sheet_; }

 private:
  const Mirror& mirror_;
  SheetId sheet_;
  CellIdAt cell_id_at_;
};

class MirrorDependencyResolver {
 public:
  // `expected_positions` sizes the maps ahead (a hint only).
  MirrorDependencyResolver(const Mirror& mirror, types::CellIdAllocator& allocator, std::size_t expected_positions = 0)
      : mirror_(mirror), allocator_(allocator) {
    for (Shard& s : shards_) s.ids.reserve(expected_positions / kShards + 1);
  }
  MirrorDependencyResolver(const MirrorDependencyResolver&) = delete;
  MirrorDependencyResolver& operator=(const MirrorDependencyResolver&) = delete;

  // Safe from many threads at once.
  CellId cell_id_at(SheetId sheet, std::uint32_t row, std::uint32_t col);

  // Hands every id the resolver allocated, with its position, to `fn` once
  // and forgets them. Not while other threads resolve.
  template <class Fn>
  void drain_allocated(Fn&& fn) {
    for (Shard& s : shards_) {
      for (const auto& [key, id] : s.ids) fn(key, id);
      s.ids.clear();
    }
  }

 private:
  using Key = graph::SheetPosition;
  static constexpr std::size_t kShards = 64;
  struct Shard {
    std::mutex lock;
    absl::flat_hash_map<Key, CellId> ids;
  };

  const Mirror& mirror_;
  types::CellIdAllocator& allocator_;
  std::array<Shard, kShards> shards_;
};

}  // namespace vek::engine

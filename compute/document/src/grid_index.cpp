#include "vek/document/grid_index.hpp"

#include "absl/container/flat_hash_map.h"
#include "absl/container/flat_hash_set.h"
#include "vek/document/ids.hpp"
#include "vek/types/panic.hpp"

namespace vek::document {
namespace {

constexpr std::string_view kReorderOutOfRange = "row move outside the row axis";

std::vector<types::U128> read_ids(std::span<const std::string_view> texts, types::CellIdAllocator& allocator) {
  std::vector<types::U128> ids;
  ids.reserve(texts.size());
  for (std::string_view t : texts) {
    if (auto id = parse_hex_key(t)) {
      allocator.observe(*id);
      ids.push_back(*id);
    }
  }
  return ids;
}

void observe_explicit(const types::AxisIdentityStore& store, types::CellIdAllocator& allocator) {
  if (store.is_compact()) return;
  for (types::U128 id : store.explicit_ids()) allocator.observe(id);
}

}  // namespace

GridIndex grid_index_from_hex_ids(types::SheetId sheet, std::span<const std::string_view> row_ids,
                                  std::span<const std::string_view> col_ids,
                                  std::shared_ptr<types::CellIdAllocator> allocator) {
  GridIndex index;
  index.rows = types::AxisIdentityStore::from_ids(read_ids(row_ids, *allocator));
  index.cols = types::AxisIdentityStore::from_ids(read_ids(col_ids, *allocator));
  index.sheet_id = sheet;
  index.allocator = std::move(allocator);
  return index;
}

GridIndex grid_index_from_axis_stores(types::SheetId sheet, types::AxisIdentityStore rows,
                                      types::AxisIdentityStore cols,
                                      std::shared_ptr<types::CellIdAllocator> allocator) {
  observe_explicit(rows, *allocator);
  observe_explicit(cols, *allocator);
  GridIndex index;
  index.rows = std::move(rows);
  index.cols = std::move(cols);
  index.sheet_id = sheet;
  index.allocator = std::move(allocator);
  return index;
}

void reorder_axis_identity(GridIndex& index, std::span<const RowMove> moves) {
  if (moves.empty()) return;
  const std::vector<types::U128> old_ids = index.rows.ids_in_range(false, index.sheet_id, 0, index.rows.len());
  std::vector<types::U128> ids = old_ids;
  for (const RowMove& m : moves) {
    if (m.from >= old_ids.size() || m.to >= ids.size()) panic(kReorderOutOfRange);
    ids[m.to] = old_ids[m.from];
  }
  index.rows = types::AxisIdentityStore::from_ids(std::move(ids));
}

void move_rows(GridIndex& index, std::span<const RowMove> moves) {
  if (moves.empty()) return;
  absl::flat_hash_map<std::uint32_t, std::uint32_t> target;
  for (const RowMove& m : moves) target[m.from] = m.to;
  std::vector<CellAt> moved;
  for (const auto& [pos, id] : index.pos_to_id) {
    if (target.contains(pos.row)) moved.push_back(CellAt{id, pos.row, pos.col});
  }
  for (const CellAt& c : moved) {
    index.pos_to_id.erase(types::GridPosition{c.row, c.col});
    index.id_to_pos.erase(c.id);
  }
  for (const CellAt& c : moved) {
    const types::GridPosition to{target.at(c.row), c.col};
    if (auto it = index.pos_to_id.find(to); it != index.pos_to_id.end() && it->second != c.id) {
      index.id_to_pos.erase(it->second);
    }
    index.pos_to_id[to] = c.id;
    index.id_to_pos[c.id] = to;
  }
}

std::vector<CellAt> collect_cells_in_rect(const GridIndex& index, std::uint32_t start_row, std::uint32_t end_row,
                                          std::uint32_t start_col, std::uint32_t end_col) {
  std::vector<CellAt> out;
  for (const auto& [pos, id] : index.pos_to_id) {
    if (pos.row >= start_row && pos.row <= end_row && pos.col >= start_col && pos.col <= end_col)
      out.push_back(CellAt{id, pos.row, pos.col});
  }
  return out;
}

}  // namespace vek::document

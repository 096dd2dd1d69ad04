#include "vek/types/grid_index.hpp"

#include <limits>

#include "u128_words.hpp"

namespace vek::types {

namespace {

constexpr std::uint32_t kU32Max = std::numeric_limits<std::uint32_t>::max();

std::uint32_t count_to_cover(std::uint32_t index) { return index == kU32Max ? kU32Max : index + 1; }

std::vector<U128> fresh_ids(CellIdAllocator& allocator, std::uint64_t count) {
  std::vector<U128> ids;
  ids.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) ids.push_back(allocator.allocate_raw());
  return ids;
}

template <class Id>
std::vector<Id> typed(const std::vector<U128>& raw) {
  std::vector<Id> out;
  out.reserve(raw.size());
  for (U128 v : raw) out.push_back(Id{v});
  return out;
}

}  // namespace

GridIndex GridIndex::create(SheetId sheet, std::uint32_t row_count, std::uint32_t col_count,
                            std::shared_ptr<CellIdAllocator> allocator) {
  GridIndex index;
  index.rows = AxisIdentityStore::from_ids(fresh_ids(*allocator, row_count));
  index.cols = AxisIdentityStore::from_ids(fresh_ids(*allocator, col_count));
  index.sheet_id = sheet;
  index.allocator = std::move(allocator);
  return index;
}

AxisExtension GridIndex::extend_axes_to(std::uint32_t row, std::uint32_t col) {
  AxisExtension added;
  const std::uint32_t row_target = count_to_cover(row);
  if (const std::uint32_t n = rows.len(); n < row_target) {
    std::vector<U128> ids = fresh_ids(*allocator, row_target - n);
    rows.insert_ids(false, sheet_id, n, ids);
    added.rows = typed<RowId>(ids);
  }
  const std::uint32_t col_target = count_to_cover(col);
  if (const std::uint32_t n = cols.len(); n < col_target) {
    std::vector<U128> ids = fresh_ids(*allocator, col_target - n);
    cols.insert_ids(true, sheet_id, n, ids);
    added.cols = typed<ColId>(ids);
  }
  return added;
}

CellId GridIndex::get_or_allocate(std::uint32_t row, std::uint32_t col) {
  extend_axes_to(row, col);
  const GridPosition pos{row, col};
  if (auto it = pos_to_id.find(pos); it != pos_to_id.end()) return it->second;
  const CellId id = allocator->allocate();
  pos_to_id.emplace(pos, id);
  id_to_pos.emplace(id, pos);
  return id;
}

std::optional<GridPosition> GridIndex::insert_with_id(CellId id, std::uint32_t row, std::uint32_t col) {
  const U128 raw = id.value();
  if (u128_hi(raw) != kVirtualCellIdHigh) allocator->observe(raw);
  extend_axes_to(row, col);
  const GridPosition pos{row, col};
  if (auto it = pos_to_id.find(pos); it != pos_to_id.end() && it->second != id) id_to_pos.erase(it->second);
  std::optional<GridPosition> previous;
  if (auto it = id_to_pos.find(id); it != id_to_pos.end()) {
    previous = it->second;
    if (it->second != pos) pos_to_id.erase(it->second);
  }
  pos_to_id[pos] = id;
  id_to_pos[id] = pos;
  return previous;
}

void GridIndex::remove_cell(CellId id) {
  auto it = id_to_pos.find(id);
  if (it == id_to_pos.end()) return;
  const GridPosition pos = it->second;
  id_to_pos.erase(it);
  pos_to_id.erase(pos);
}

std::vector<RowId> GridIndex::row_ids() const { return row_ids_in_range(rows, sheet_id, 0, rows.len()); }

std::vector<ColId> GridIndex::col_ids() const { return col_ids_in_range(cols, sheet_id, 0, cols.len()); }

}  // namespace vek::types

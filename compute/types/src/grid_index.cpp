#include "vek/types/grid_index.hpp"

#include <limits>

#include "absl/container/flat_hash_map.h"
#include "u128_words.hpp"
#include "vek/types/grid_bounds.hpp"

namespace vek::types {

// The two maps are inverse to each other.
struct GridIndex::Cells {
  absl::flat_hash_map<GridPosition, CellId> pos_to_id;
  absl::flat_hash_map<CellId, GridPosition> id_to_pos;
};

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

GridIndex::GridIndex() = default;
GridIndex::~GridIndex() = default;
GridIndex::GridIndex(GridIndex&& other) noexcept = default;
GridIndex& GridIndex::operator=(GridIndex&& other) noexcept = default;

GridIndex::GridIndex(const GridIndex& other)
    : rows(other.rows),
      cols(other.cols),
      sheet_id(other.sheet_id),
      allocator(other.allocator),
      cells_(other.cells_ ? std::make_unique<Cells>(*other.cells_) : nullptr) {}

GridIndex& GridIndex::operator=(const GridIndex& other) {
  if (this != &other) *this = GridIndex(other);
  return *this;
}

GridIndex::Cells& GridIndex::own_cells() {
  if (!cells_) cells_ = std::make_unique<Cells>();
  return *cells_;
}

GridIndex GridIndex::create(SheetId sheet, std::uint32_t row_count, std::uint32_t col_count,
                            std::shared_ptr<CellIdAllocator> allocator) {
  GridIndex index;
  index.rows = AxisIdentityStore::from_ids(fresh_ids(*allocator, row_count));
  index.cols = AxisIdentityStore::from_ids(fresh_ids(*allocator, col_count));
  index.sheet_id = sheet;
  index.allocator = std::move(allocator);
  return index;
}

std::expected<void, ComputeError> GridIndex::check_axes_can_cover(std::uint32_t row, std::uint32_t col) const {
  const std::uint32_t row_target = count_to_cover(row);
  const std::uint32_t col_target = count_to_cover(col);
  if ((row_target > kGridRows && rows.len() < row_target) || (col_target > kGridCols && cols.len() < col_target)) {
    return std::unexpected(cell_position_out_of_bounds(sheet_id, row, col));
  }
  return {};
}

std::expected<AxisExtension, ComputeError> GridIndex::extend_axes_to(std::uint32_t row, std::uint32_t col) {
  if (auto ok = check_axes_can_cover(row, col); !ok) return std::unexpected(std::move(ok.error()));
  const std::uint32_t row_target = count_to_cover(row);
  const std::uint32_t col_target = count_to_cover(col);
  AxisExtension added;
  if (const std::uint32_t n = rows.len(); n < row_target) {
    std::vector<U128> ids = fresh_ids(*allocator, row_target - n);
    rows.insert_ids(false, sheet_id, n, ids);
    added.rows = typed<RowId>(ids);
  }
  if (const std::uint32_t n = cols.len(); n < col_target) {
    std::vector<U128> ids = fresh_ids(*allocator, col_target - n);
    cols.insert_ids(true, sheet_id, n, ids);
    added.cols = typed<ColId>(ids);
  }
  return added;
}

std::expected<CellId, ComputeError> GridIndex::get_or_allocate(std::uint32_t row, std::uint32_t col) {
  if (auto extended = extend_axes_to(row, col); !extended) return std::unexpected(std::move(extended.error()));
  Cells& c = own_cells();
  const GridPosition pos{row, col};
  if (auto it = c.pos_to_id.find(pos); it != c.pos_to_id.end()) return it->second;
  const CellId id = allocator->allocate();
  c.pos_to_id.emplace(pos, id);
  c.id_to_pos.emplace(id, pos);
  return id;
}

std::expected<std::optional<GridPosition>, ComputeError> GridIndex::insert_with_id(CellId id, std::uint32_t row,
                                                                                  std::uint32_t col) {
  if (auto ok = check_axes_can_cover(row, col); !ok) return std::unexpected(std::move(ok.error()));
  const U128 raw = id.value();
  if (u128_hi(raw) != kVirtualCellIdHigh) allocator->observe(raw);
  (void)extend_axes_to(row, col);
  Cells& c = own_cells();
  const GridPosition pos{row, col};
  if (auto it = c.pos_to_id.find(pos); it != c.pos_to_id.end() && it->second != id) c.id_to_pos.erase(it->second);
  std::optional<GridPosition> previous;
  if (auto it = c.id_to_pos.find(id); it != c.id_to_pos.end()) {
    previous = it->second;
    if (it->second != pos) c.pos_to_id.erase(it->second);
  }
  c.pos_to_id[pos] = id;
  c.id_to_pos[id] = pos;
  return previous;
}

void GridIndex::remove_cell(CellId id) {
  if (!cells_) return;
  auto it = cells_->id_to_pos.find(id);
  if (it == cells_->id_to_pos.end()) return;
  const GridPosition pos = it->second;
  cells_->id_to_pos.erase(it);
  cells_->pos_to_id.erase(pos);
}

void GridIndex::clear_cells() noexcept { cells_.reset(); }

void GridIndex::move_rows(std::span<const RowMove> moves) {
  if (moves.empty() || !cells_) return;
  Cells& c = *cells_;
  absl::flat_hash_map<std::uint32_t, std::uint32_t> target;
  for (const RowMove& m : moves) target[m.from] = m.to;
  std::vector<CellAt> moved;
  for (const auto& [pos, id] : c.pos_to_id) {
    if (target.contains(pos.row)) moved.push_back(CellAt{id, pos.row, pos.col});
  }
  for (const CellAt& m : moved) {
    c.pos_to_id.erase(GridPosition{m.row, m.col});
    c.id_to_pos.erase(m.id);
  }
  for (const CellAt& m : moved) {
    const GridPosition to{target.at(m.row), m.col};
    if (auto it = c.pos_to_id.find(to); it != c.pos_to_id.end() && it->second != m.id) c.id_to_pos.erase(it->second);
    c.pos_to_id[to] = m.id;
    c.id_to_pos[m.id] = to;
  }
}

std::optional<CellId> GridIndex::cell_at(std::uint32_t row, std::uint32_t col) const {
  if (!cells_) return std::nullopt;
  auto it = cells_->pos_to_id.find(GridPosition{row, col});
  if (it == cells_->pos_to_id.end()) return std::nullopt;
  return it->second;
}

std::optional<GridPosition> GridIndex::position_of(CellId id) const {
  if (!cells_) return std::nullopt;
  auto it = cells_->id_to_pos.find(id);
  if (it == cells_->id_to_pos.end()) return std::nullopt;
  return it->second;
}

std::size_t GridIndex::cell_count() const noexcept { return cells_ ? cells_->pos_to_id.size() : 0; }

std::vector<CellAt> GridIndex::cells() const {
  std::vector<CellAt> out;
  if (!cells_) return out;
  out.reserve(cells_->pos_to_id.size());
  for (const auto& [pos, id] : cells_->pos_to_id) out.push_back(CellAt{id, pos.row, pos.col});
  return out;
}

std::vector<CellAt> GridIndex::cells_in_rect(std::uint32_t start_row, std::uint32_t end_row, std::uint32_t start_col,
                                             std::uint32_t end_col) const {
  std::vector<CellAt> out;
  if (!cells_) return out;
  for (const auto& [pos, id] : cells_->pos_to_id) {
    if (pos.row >= start_row && pos.row <= end_row && pos.col >= start_col && pos.col <= end_col)
      out.push_back(CellAt{id, pos.row, pos.col});
  }
  return out;
}

std::vector<RowId> GridIndex::row_ids() const { return row_ids_in_range(rows, sheet_id, 0, rows.len()); }

std::vector<ColId> GridIndex::col_ids() const { return col_ids_in_range(cols, sheet_id, 0, cols.len()); }

}  // namespace vek::types

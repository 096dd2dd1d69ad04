#include "vek/document/grid_index_doc.hpp"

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

}  // namespace vek::document

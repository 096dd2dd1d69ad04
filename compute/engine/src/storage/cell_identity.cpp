#include "vek/engine/cell_identity.hpp"

#include <string>

#include "vek/collab/doc.hpp"
#include "vek/document/cells.hpp"
#include "vek/document/ids.hpp"
#include "vek/document/keys.hpp"

namespace vek::engine {
namespace {

using CE = types::ComputeError;

CE no_grid_index(SheetId sheet) { return CE::Eval{"No GridIndex for sheet " + types::debug_string(sheet)}; }

EditAnswer id_answer(CellId id) {
  EditAnswer out;
  out.mutation = attach_payload(MutationResult{}, json::Value(id.to_hex()));
  return out;
}

}  // namespace

std::expected<EditAnswer, types::ComputeError> get_or_create_cell_id(StorageEngine& engine, SheetId sheet,
                                                                     std::uint32_t row, std::uint32_t col) {
  auto grid = engine.grid_indexes().find(sheet);
  if (grid == engine.grid_indexes().end()) return std::unexpected(no_grid_index(sheet));
  if (std::optional<CellId> there = grid->second.cell_at(row, col)) return id_answer(*there);
  const std::expected<CellId, types::ComputeError> allocated = grid->second.get_or_allocate(row, col);
  if (!allocated) return std::unexpected(allocated.error());
  const CellId id = *allocated;
  const document::WorkbookDoc& wb = engine.doc();
  auto txn = wb.doc->write();
  if (std::optional<collab::MapRef> cells = document::get_sheet_submap(txn, wb.sheets, sheet, document::key::kCells)) {
    const collab::InEntry empty[] = {{document::key::kValue, collab::InValue::null()}};
    cells->insert(txn, document::SmallHex::of(id).view(), collab::InValue::map(empty));
  }
  txn.commit();
  return id_answer(id);
}

std::expected<EditAnswer, types::ComputeError> update_cell_position(StorageEngine& engine, SheetId sheet,
                                                                    std::string_view cell_id_hex,
                                                                    std::uint32_t new_row, std::uint32_t new_col) {
  const std::optional<types::U128> raw = document::parse_hex_key(cell_id_hex);
  if (!raw) return std::unexpected(CE::Eval{"Invalid cell ID hex: " + std::string(cell_id_hex)});
  const CellId cell(*raw);
  auto grid = engine.grid_indexes().find(sheet);
  if (grid == engine.grid_indexes().end()) return std::unexpected(no_grid_index(sheet));
  if (!grid->second.position_of(cell))
    return std::unexpected(CE::Eval{"Cell " + types::debug_string(cell) + " not found in GridIndex"});
  if (auto recorded = grid->second.insert_with_id(cell, new_row, new_col); !recorded)
    return std::unexpected(recorded.error());

  std::optional<document::StoredCell> stored = document::read_cell(engine.doc(), sheet, cell);
  Mirror& mirror = engine.mirror();
  mirror.remove_cell(cell);
  if (stored) {
    mirror.write_cell(sheet, cell, new_row, new_col, MirrorCell(std::move(stored->value), std::move(stored->identity)));
  } else {
    mirror.write_cell(sheet, cell, new_row, new_col, MirrorCell());
  }
  return EditAnswer{};
}

}  // namespace vek::engine

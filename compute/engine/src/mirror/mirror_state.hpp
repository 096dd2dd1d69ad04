#pragma once
// The mirror's state behind its interface: the per-sheet record and the
// mirror-wide maps, registries and caches.
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "absl/container/flat_hash_set.h"
#include "column_store.hpp"
#include "vek/document/range_metadata.hpp"
#include "vek/engine/mirror.hpp"
#include "vek/engine/range_payload.hpp"
#include "vek/types/interval_tree.hpp"

namespace vek::engine {

using document::RangeId;
using document::ViewRect;
using mirror_detail::Column;

// One document range as the mirror keeps it: its rows and columns by id, its
// payload, and the positions inside it that have cells of their own.
struct MirrorRangeView {
  document::RangeAnchor definition;
  std::shared_ptr<const std::vector<std::uint8_t>> payload;
  absl::flat_hash_map<RowId, std::uint32_t> row_offsets;
  absl::flat_hash_map<ColId, std::uint32_t> col_offsets;
  absl::flat_hash_map<std::pair<RowId, ColId>, CellId> explicit_cells;
  types::U128 anchor_key{};
  std::uint64_t width = 0;
  std::uint32_t explicit_cell_count = 0;
  RangeEncoding encoding = RangeEncoding::None;
  RangeKind kind = RangeKind::Data;

  std::span<const std::uint8_t> bytes() const {
    return payload ? std::span<const std::uint8_t>(*payload) : std::span<const std::uint8_t>();
  }
  // The payload's row width: the columns the range had when it was loaded
  // (deleting one of them does not re-lay the payload).
  std::uint64_t col_count() const noexcept { return width; }
  // Entry (row offset x column count + column offset) of the payload.
  CellValue value_at(std::uint32_t row_offset, std::uint32_t col_offset) const;
};

// One table for the cell records of every sheet and the cell-to-sheet
// index: an entry names a sheet by its slot and is in that sheet's records
// (`stored`), in the index (`indexed`), or both. A read by id is one lookup.
struct CellEntry {
  MirrorCell cell;
  std::uint32_t slot = 0;
  bool stored = false;
  bool indexed = false;
};
using CellTable = absl::flat_hash_map<CellId, CellEntry>;

// A sheet's cell records: the entries of the shared table stored for it.
class SheetCells {
 public:
  void attach(CellTable* table, std::vector<std::size_t>* counts, std::uint32_t slot) {
    table_ = table;
    counts_ = counts;
    slot_ = slot;
  }
  const MirrorCell* find(CellId id) const {
    auto it = table_->find(id);
    return it != table_->end() && it->second.stored && it->second.slot == slot_ ? &it->second.cell : nullptr;
  }
  MirrorCell* find(CellId id) {
    auto it = table_->find(id);
    return it != table_->end() && it->second.stored && it->second.slot == slot_ ? &it->second.cell : nullptr;
  }
  bool contains(CellId id) const { return find(id) != nullptr; }
  // Stores the record under the id (dropping the record held there).
  void insert_or_assign(CellId id, MirrorCell cell) {
    CellEntry& e = (*table_)[id];
    if (e.stored && e.slot != slot_) --(*counts_)[e.slot];
    if (!e.stored || e.slot != slot_) ++(*counts_)[slot_];
    e.cell = std::move(cell);
    e.slot = slot_;
    e.stored = true;
  }
  // Drops the record; true when there was one.
  bool erase(CellId id) {
    auto it = table_->find(id);
    if (it == table_->end() || !it->second.stored || it->second.slot != slot_) return false;
    --(*counts_)[slot_];
    if (!it->second.indexed) {
      table_->erase(it);
    } else {
      it->second.stored = false;
      it->second.cell = MirrorCell();
    }
    return true;
  }
  std::size_t size() const { return (*counts_)[slot_]; }
  bool empty() const { return size() == 0; }
  // Calls fn(id, cell) for each record of the sheet (a walk of the whole table).
  template <class Fn>
  void for_each(Fn&& fn) const {
    for (const auto& [id, e] : *table_)
      if (e.stored && e.slot == slot_) fn(id, e.cell);
  }

 private:
  CellTable* table_ = nullptr;
  std::vector<std::size_t>* counts_ = nullptr;
  std::uint32_t slot_ = 0;
};

struct MirrorSheet {
  SheetId sheet_id;
  std::string name;
  SheetCells cells;
  absl::flat_hash_map<GridPosition, CellId> pos_to_id;
  absl::flat_hash_map<CellId, GridPosition> id_to_pos;
  absl::flat_hash_map<std::uint32_t, Column> columns;
  absl::flat_hash_map<RowId, std::uint32_t> row_index_of;
  absl::flat_hash_map<ColId, std::uint32_t> col_index_of;
  absl::flat_hash_map<std::uint32_t, RowId> row_id_at;
  absl::flat_hash_map<std::uint32_t, ColId> col_id_at;
  absl::flat_hash_map<RangeId, MirrorRangeView> range_views;
  absl::flat_hash_map<std::uint32_t, std::uint8_t> column_marks;
  absl::flat_hash_map<std::uint32_t, double> row_sizes;
  absl::flat_hash_map<std::uint32_t, double> col_sizes;
  absl::flat_hash_set<std::uint32_t> row_set;
  absl::flat_hash_set<std::uint32_t> col_set;
  std::vector<MergedArea> merged_areas;
  absl::flat_hash_set<std::uint32_t> hidden_rows;
  types::IntervalTree<ViewRect> virtual_rects;
  // Positions where a cell's record may differ from the column store (a
  // value kept in the record alone, a spill or a pivot output laid over a
  // cell); reads by position consult the record there.
  absl::flat_hash_set<GridPosition> column_differs;
  Mirror::Extents ext;
  bool loaded = false;

  const CellValue* column_value(std::uint32_t row, std::uint32_t col) const {
    auto it = columns.find(col);
    return it == columns.end() ? nullptr : it->second.find(row);
  }
  std::optional<CellId> id_at(std::uint32_t row, std::uint32_t col) const {
    auto it = pos_to_id.find(GridPosition{row, col});
    if (it == pos_to_id.end()) return std::nullopt;
    return it->second;
  }
  std::optional<CellId> cell_id_or_virtual_at(std::uint32_t row, std::uint32_t col) const;
  // Stores a value in the column store (creating the column at the row
  // extent) and answers the previous one; no caches, counters or extents.
  CellValue replace_value(std::uint32_t row, std::uint32_t col, CellValue value);
  // Lengthens column `col` to at least `length` (creating it).
  Column& column_at_least(std::uint32_t col, std::uint32_t length);
  void raise_content(std::uint32_t row, std::uint32_t col);
  void raise_used(std::uint32_t row, std::uint32_t col);
  void raise_entry(std::uint32_t row, std::uint32_t col);
  // A column-only write at a position holding a cell with a value or formula.
  void note_column_write(std::uint32_t row, std::uint32_t col) {
    auto id = pos_to_id.find(GridPosition{row, col});
    if (id == pos_to_id.end()) return;
    const MirrorCell* cell = cells.find(id->second);
    if (cell != nullptr && (!cell->value.is_null() || cell->formula != nullptr))
      column_differs.insert(GridPosition{row, col});
  }
  // The record and the column agree again at a position.
  void note_aligned(std::uint32_t row, std::uint32_t col) {
    if (!column_differs.empty()) column_differs.erase(GridPosition{row, col});
  }
  // Records a position in both maps.
  void place(CellId id, std::uint32_t row, std::uint32_t col) {
    pos_to_id[GridPosition{row, col}] = id;
    id_to_pos[id] = GridPosition{row, col};
  }
  std::optional<std::uint32_t> row_of(RowId id) const {
    auto it = row_index_of.find(id);
    if (it == row_index_of.end()) return std::nullopt;
    return it->second;
  }
  std::optional<std::uint32_t> col_of(ColId id) const {
    auto it = col_index_of.find(id);
    if (it == col_index_of.end()) return std::nullopt;
    return it->second;
  }

  // ---- range views (range_views.cpp) ----
  // Rebuilds the view-backed column `col` from the views and the cells.
  void rematerialize_column(std::uint32_t col);
  // Lets the cells' values take precedence over view values in V.
  void overlay_cells_on_column(std::uint32_t col, ColId col_id, Column& v);
  // Rebuilds `columns` from the cells' values.
  void rebuild_column_store();
};

struct ColumnKey {
  SheetId sheet;
  std::uint32_t col = 0;
  friend bool operator==(const ColumnKey&, const ColumnKey&) = default;
  template <class H>
  friend H AbslHashValue(H h, const ColumnKey& k) {
    return H::combine(std::move(h), k.sheet, k.col);
  }
};

struct Projection {
  SheetId sheet;
  ProjectionRect rect;
};

struct DefinedNames {
  absl::flat_hash_map<NameScope, absl::flat_hash_map<std::string, DefinedNameEntry>> entries;
  absl::flat_hash_map<std::pair<NameScope, std::string>, NameNodeId> node_ids;
  absl::flat_hash_map<NameNodeId, std::pair<NameScope, std::string>> names_of_nodes;
  absl::flat_hash_set<NameNodeId> nodes;
};

// The value read by id in a sheet, given the id's record there (or null).
const CellValue* value_in_sheet(const MirrorSheet* s, const MirrorCell* record, CellId id);

struct Mirror::State {
  // Sheets by slot: a sheet id keeps its slot for the mirror's life, so the
  // cell index can name sheets by slot.
  std::vector<std::unique_ptr<MirrorSheet>> slots;
  std::vector<SheetId> slot_ids;
  absl::flat_hash_map<SheetId, std::uint32_t> slot_of;
  std::size_t live_sheets = 0;

  absl::flat_hash_map<std::string, SheetId> sheet_keys;
  CellTable cells;                        // records and the cell-to-sheet index
  std::vector<std::size_t> stored_counts;  // records per slot
  absl::flat_hash_map<RowId, std::uint32_t> row_sheets;    // slot
  absl::flat_hash_map<ColId, std::uint32_t> col_sheets;    // slot

  DefinedNames names;
  std::vector<TableDef> tables;
  std::vector<TableRefEntry> table_refs;
  absl::flat_hash_map<std::string, std::string> name_targets;
  std::vector<PivotRegistration> pivots;
  std::vector<document::DataTableRegionDef> data_table_regions;

  absl::flat_hash_map<CellId, Projection> projections;
  absl::flat_hash_map<SheetId, std::vector<ProjectionRect>> projection_rects;  // by (start row, start column)
  absl::flat_hash_set<CellId> array_formula_anchors;
  absl::flat_hash_set<CellId> single_cell_array_formulas;

  absl::flat_hash_map<ColumnKey, ColumnSummary> column_summary_cache;
  absl::flat_hash_map<ColumnKey, RowBitSet> column_index_cache;
  absl::flat_hash_map<ColumnKey, std::uint64_t> column_versions;

  MirrorSheet* sheet(SheetId id) {
    auto it = slot_of.find(id);
    return it == slot_of.end() ? nullptr : slots[it->second].get();
  }
  const MirrorSheet* sheet(SheetId id) const {
    auto it = slot_of.find(id);
    return it == slot_of.end() ? nullptr : slots[it->second].get();
  }
  std::uint32_t slot_for(SheetId id);
  // The index entry of a cell id, or null.
  const CellEntry* indexed(CellId id) const {
    auto it = cells.find(id);
    return it == cells.end() || !it->second.indexed ? nullptr : &it->second;
  }
  // The sheet holding a cell id (through the cell index).
  const MirrorSheet* sheet_of(CellId id) const {
    const CellEntry* e = indexed(id);
    return e == nullptr ? nullptr : slots[e->slot].get();
  }
  MirrorSheet* sheet_of(CellId id) {
    const CellEntry* e = indexed(id);
    return e == nullptr ? nullptr : slots[e->slot].get();
  }
  // Files the id under the sheet in the index (its record, if any, follows).
  void set_cell_sheet(CellId id, SheetId sheet) {
    const std::uint32_t slot = slot_for(sheet);
    CellEntry& e = cells[id];
    if (e.stored && e.slot != slot) {
      --stored_counts[e.slot];
      ++stored_counts[slot];
    }
    e.slot = slot;
    e.indexed = true;
  }
  // Takes the id out of the index.
  void unindex(CellId id) {
    auto it = cells.find(id);
    if (it == cells.end() || !it->second.indexed) return;
    if (it->second.stored) {
      it->second.indexed = false;
    } else {
      cells.erase(it);
    }
  }
  // A sheet record's cells, attached to the shared table.
  void attach(MirrorSheet& s, std::uint32_t slot) { s.cells.attach(&cells, &stored_counts, slot); }

  void invalidate_column_caches(SheetId sheet, std::uint32_t col) {
    column_summary_cache.erase(ColumnKey{sheet, col});
    column_index_cache.erase(ColumnKey{sheet, col});
  }
  void bump_column_version(SheetId sheet, std::uint32_t col) { ++column_versions[ColumnKey{sheet, col}]; }
  // A computed value into the cell's record (when stored) and, at a placed
  // cell, its column; answers the position.
  std::optional<GridPosition> store_computed(MirrorSheet& s, MirrorCell* record, CellId id, CellValue value);
  // The same at a position already looked up.
  void store_computed_at(MirrorSheet& s, MirrorCell* record, std::optional<GridPosition> pos, CellValue value);
  // The bookkeeping after a change of a column's values.
  void column_changed(SheetId sheet, std::uint32_t col) {
    invalidate_column_caches(sheet, col);
    bump_column_version(sheet, col);
  }
  // The touched-column protocol of the projection and pivot writers.
  void columns_touched(SheetId sheet, std::span<const std::uint32_t> cols) {
    for (std::uint32_t c : cols) {
      bump_column_version(sheet, c);
      invalidate_column_caches(sheet, c);
    }
  }
};

// Slot i holds the id whose local index is i (slots no id names stay empty).
template <class Id>
std::vector<std::optional<Id>> dense_ids_by_offset(const absl::flat_hash_map<Id, std::uint32_t>& offsets) {
  std::uint64_t len = 0;
  for (const auto& [id, i] : offsets) len = std::max<std::uint64_t>(len, std::uint64_t{i} + 1);
  std::vector<std::optional<Id>> out(len);
  for (const auto& [id, i] : offsets) out[i] = id;
  return out;
}

inline std::uint64_t saturating_product(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) return std::numeric_limits<std::uint64_t>::max();
  return a * b;
}

// Removes the entries of a hash map or set that `pred` holds for.
template <class Container, class Pred>
void erase_where(Container& c, Pred pred) {
  for (auto it = c.begin(); it != c.end();) {
    if (pred(*it)) {
      c.erase(it++);
    } else {
      ++it;
    }
  }
}

// A sheet key's position in the sorted projection list.
void insert_projection_rect(std::vector<ProjectionRect>& list, const ProjectionRect& rect);

}  // namespace vek::engine

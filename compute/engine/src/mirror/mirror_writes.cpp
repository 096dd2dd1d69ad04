// The mirror's cell writes, removals and registries.
#include <algorithm>

#include "mirror_state.hpp"
#include "oneapi/tbb/parallel_for.h"
#include "oneapi/tbb/task_arena.h"
#include "vek/types/grid_bounds.hpp"
#include "vek/types/panic.hpp"
#include "vek/types/text.hpp"

namespace vek::engine {

namespace {

void raise(std::uint32_t& extent, std::uint32_t index) {
  if (index >= extent) extent = index == UINT32_MAX ? UINT32_MAX : index + 1;
}

}  // namespace

// ---- the per-sheet primitives ----

Column& MirrorSheet::column_at_least(std::uint32_t col, std::uint32_t length) {
  auto [it, inserted] = columns.try_emplace(col, length);
  if (!inserted) it->second.grow_to(length);
  return it->second;
}

CellValue MirrorSheet::replace_value(std::uint32_t row, std::uint32_t col, CellValue value) {
  const std::uint32_t needed = row == UINT32_MAX ? UINT32_MAX : row + 1;
  auto it = columns.find(col);
  if (it == columns.end()) it = columns.try_emplace(col, std::max(ext.row_extent, needed)).first;
  it->second.grow_to(needed);
  return it->second.replace(row, std::move(value));
}

void MirrorSheet::raise_content(std::uint32_t row, std::uint32_t col) {
  raise(ext.row_extent, row);
  raise(ext.col_extent, col);
}
void MirrorSheet::raise_used(std::uint32_t row, std::uint32_t col) {
  raise(ext.used_row_extent, row);
  raise(ext.used_col_extent, col);
}
void MirrorSheet::raise_entry(std::uint32_t row, std::uint32_t col) {
  raise(ext.entry_row_extent, row);
  raise(ext.entry_col_extent, col);
}

void insert_projection_rect(std::vector<ProjectionRect>& list, const ProjectionRect& rect) {
  auto at = std::upper_bound(list.begin(), list.end(), rect, [](const ProjectionRect& a, const ProjectionRect& b) {
    return std::pair(a.start_row, a.start_col) < std::pair(b.start_row, b.start_col);
  });
  list.insert(at, rect);
}

// ---- cell writes ----

void Mirror::write_cell(SheetId sheet, CellId id, std::uint32_t row, std::uint32_t col, MirrorCell cell) {
  if (MirrorSheet* s = s_->sheet(sheet)) {
    s->replace_value(row, col, cell.value);
    s->cells.insert_or_assign(id, std::move(cell));
    s->place(id, row, col);
    s->note_aligned(row, col);
    s_->set_cell_sheet(id, sheet);
    s->raise_content(row, col);
    s->raise_used(row, col);
    s->raise_entry(row, col);
  }
  s_->column_changed(sheet, col);
}

void Mirror::write_cell_with_formula(SheetId sheet, CellId id, std::uint32_t row, std::uint32_t col, CellValue value,
                                     std::optional<types::IdentityFormula> formula) {
  if (MirrorSheet* s = s_->sheet(sheet)) {
    MirrorCell record(value, std::move(formula));
    s->cells.insert_or_assign(id, std::move(record));
    s->place(id, row, col);
    s_->set_cell_sheet(id, sheet);
    s->replace_value(row, col, std::move(value));
    s->note_aligned(row, col);
    s->raise_content(row, col);
    s->raise_used(row, col);
    s->raise_entry(row, col);
    if (const ViewRect* rect = s->virtual_rects.empty() ? nullptr : s->virtual_rects.first_containing(row, col)) {
      auto r = s->row_id_at.find(row);
      auto c = s->col_id_at.find(col);
      auto view = s->range_views.find(RangeId{rect->anchor_key});
      if (r != s->row_id_at.end() && c != s->col_id_at.end() && view != s->range_views.end()) {
        view->second.explicit_cells.insert_or_assign(std::pair{r->second, c->second}, id);
        view->second.explicit_cell_count = static_cast<std::uint32_t>(view->second.explicit_cells.size());
      }
    }
  }
  s_->column_changed(sheet, col);
}

std::optional<GridPosition> Mirror::State::store_computed(MirrorSheet& s, MirrorCell* record, CellId id,
                                                          CellValue value) {
  std::optional<GridPosition> pos;
  if (auto p = s.id_to_pos.find(id); p != s.id_to_pos.end()) pos = p->second;
  store_computed_at(s, record, pos, std::move(value));
  return pos;
}

void Mirror::State::store_computed_at(MirrorSheet& s, MirrorCell* record, std::optional<GridPosition> pos,
                                      CellValue value) {
  if (record == nullptr) return;
  if (pos) {
    s.replace_value(pos->row, pos->col, value);
    s.note_aligned(pos->row, pos->col);
    s.raise_content(pos->row, pos->col);
    s.raise_used(pos->row, pos->col);
  }
  record->value = std::move(value);
  if (pos) column_changed(s.sheet_id, pos->col);
}

void Mirror::store_computed_value(CellId id, CellValue value) {
  MirrorSheet* sheet = s_->sheet_of(id);
  if (sheet == nullptr) return;
  s_->store_computed(*sheet, sheet->cells.find(id), id, std::move(value));
}

void Mirror::store_computed_values(std::span<const CellId> ids, std::span<CellValue> values) {
  struct Target {
    MirrorSheet* sheet = nullptr;
    MirrorCell* record = nullptr;
    std::optional<GridPosition> pos;
  };
  // The look-ups only read the tables, and the stores add no entry to them:
  // the targets found first stay valid while the values go in.
  std::vector<Target> targets(ids.size());
  auto find = [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      auto it = s_->cells.find(ids[i]);
      if (it == s_->cells.end() || !it->second.indexed) continue;
      MirrorSheet* sheet = s_->slots[it->second.slot].get();
      if (sheet == nullptr) continue;
      targets[i].sheet = sheet;
      targets[i].record = it->second.stored ? &it->second.cell : nullptr;
      if (auto p = sheet->id_to_pos.find(ids[i]); p != sheet->id_to_pos.end()) targets[i].pos = p->second;
    }
  };
  constexpr std::size_t kChunk = 16'384;
  if (ids.size() < 2 * kChunk) {
    find(0, ids.size());
  } else {
    const std::size_t chunks = (ids.size() + kChunk - 1) / kChunk;
    tbb::this_task_arena::isolate([&] {
      tbb::parallel_for(std::size_t{0}, chunks,
                        [&](std::size_t k) { find(k * kChunk, std::min(ids.size(), (k + 1) * kChunk)); });
    });
  }
  for (std::size_t i = 0; i < ids.size(); ++i)
    if (targets[i].sheet != nullptr)
      s_->store_computed_at(*targets[i].sheet, targets[i].record, targets[i].pos, std::move(values[i]));
}

std::optional<Mirror::ComputedExchange> Mirror::exchange_computed_value(CellId id, CellValue value) {
  auto it = s_->cells.find(id);
  if (it == s_->cells.end() || !it->second.indexed) return std::nullopt;
  CellEntry& e = it->second;
  ComputedExchange out{s_->slot_ids[e.slot], std::nullopt, CellValue()};
  MirrorSheet* sheet = s_->slots[e.slot].get();
  if (sheet == nullptr) return out;
  MirrorCell* record = e.stored ? &e.cell : nullptr;
  if (const CellValue* v = value_in_sheet(sheet, record, id)) out.before = *v;
  out.position = s_->store_computed(*sheet, record, id, std::move(value));
  return out;
}

void Mirror::set_record_value(CellId id, CellValue value) {
  MirrorSheet* s = s_->sheet_of(id);
  if (s == nullptr) return;
  MirrorCell* c = s->cells.find(id);
  if (c == nullptr) return;
  c->value = std::move(value);
  if (auto pos = s->id_to_pos.find(id); pos != s->id_to_pos.end()) s->column_differs.insert(pos->second);
}

void Mirror::set_cell_formula_record(CellId id, std::optional<types::IdentityFormula> formula) {
  MirrorSheet* s = s_->sheet_of(id);
  if (s == nullptr) return;
  MirrorCell* c = s->cells.find(id);
  if (c == nullptr) return;
  c->formula = formula ? std::make_unique<types::IdentityFormula>(std::move(*formula)) : nullptr;
  if (auto pos = s->id_to_pos.find(id); pos != s->id_to_pos.end()) s->column_differs.insert(pos->second);
}

void Mirror::ensure_cell_entry(SheetId sheet, std::uint32_t row, std::uint32_t col, CellId id) {
  MirrorSheet* s = s_->sheet(sheet);
  if (s == nullptr || s->cell_id_or_virtual_at(row, col)) return;
  s->cells.insert_or_assign(id, MirrorCell());
  s->place(id, row, col);
  s_->set_cell_sheet(id, sheet);
  s->raise_entry(row, col);
}

void Mirror::clear_cell_at(SheetId sheet, std::uint32_t row, std::uint32_t col) {
  MirrorSheet* s = s_->sheet(sheet);
  if (s == nullptr) return;
  auto column = s->columns.find(col);
  const bool had_id = s->pos_to_id.erase(GridPosition{row, col}) > 0;
  bool changed = had_id;
  if (column != s->columns.end() && row < column->second.length()) {
    if (had_id || !column->second.at(row).is_null()) {
      changed = true;
      column->second.replace(row, CellValue());
    }
  }
  s->rematerialize_column(col);
  if (changed) s_->column_changed(sheet, col);
}

void Mirror::remove_cell(CellId id) {
  auto entry = s_->cells.find(id);
  if (entry != s_->cells.end() && entry->second.stored && s_->slots[entry->second.slot] != nullptr) {
    MirrorSheet& s = *s_->slots[entry->second.slot];
    s.cells.erase(id);
    auto pos = s.id_to_pos.find(id);
    if (pos != s.id_to_pos.end()) {
      const GridPosition p = pos->second;
      s.id_to_pos.erase(pos);
      s.pos_to_id.erase(p);
      if (auto column = s.columns.find(p.col); column != s.columns.end() && p.row < column->second.length()) {
        column->second.replace(p.row, CellValue());
      }
      s.rematerialize_column(p.col);
      s_->unindex(id);
      s_->column_changed(s.sheet_id, p.col);
      return;
    }
  }
  s_->unindex(id);
}

// ---- ids at positions ----

CellId Mirror::get_or_create_cell_id(SheetId sheet, std::uint32_t row, std::uint32_t col,
                                     types::CellIdAllocator& allocator) {
  if (auto id = cell_id_or_virtual_at(sheet, row, col)) return *id;
  const CellId id = allocator.allocate();
  if (!find_projection_at(sheet, row, col)) {
    write_cell(sheet, id, row, col, MirrorCell());
    return id;
  }
  if (MirrorSheet* s = s_->sheet(sheet)) {
    s->cells.insert_or_assign(id, MirrorCell());
    s->place(id, row, col);
    s_->set_cell_sheet(id, sheet);
    s->raise_content(row, col);
  }
  return id;
}

std::expected<CellId, types::ComputeError> Mirror::get_or_allocate_cell_id(SheetId sheet, std::uint32_t row,
                                                                           std::uint32_t col,
                                                                           types::CellIdAllocator& allocator) {
  if (row > types::kMaxRowIndex || col > types::kMaxColIndex)
    return std::unexpected(types::cell_position_out_of_bounds(sheet, row, col));
  if (auto id = cell_id_or_virtual_at(sheet, row, col)) return *id;
  const CellId id = allocator.allocate();
  if (MirrorSheet* s = s_->sheet(sheet)) {
    s->cells.insert_or_assign(id, MirrorCell());
    s->place(id, row, col);
    s_->set_cell_sheet(id, sheet);
    s->raise_entry(row, col);
  }
  return id;
}

// ---- data-table regions ----

void Mirror::register_data_table_region(document::DataTableRegionDef region) {
  auto& list = s_->data_table_regions;
  auto same = std::find_if(list.begin(), list.end(), [&](const document::DataTableRegionDef& r) {
    return r.sheet == region.sheet && r.start_row == region.start_row && r.start_col == region.start_col &&
           r.end_row == region.end_row && r.end_col == region.end_col;
  });
  if (same != list.end()) {
    *same = std::move(region);
  } else {
    list.push_back(std::move(region));
  }
}

std::span<const document::DataTableRegionDef> Mirror::data_table_regions() const { return s_->data_table_regions; }

// ---- defined names ----

void Mirror::register_defined_name(const NameScope& scope, std::string_view name, DefinedNameEntry entry,
                                   NameNodeId node_id) {
  DefinedNames& n = s_->names;
  std::string key = defined_name_key(name);
  n.entries[scope].insert_or_assign(key, std::move(entry));
  auto [it, inserted] = n.node_ids.try_emplace(std::pair{scope, key}, node_id);
  if (!inserted && it->second != node_id) {
    n.names_of_nodes.erase(it->second);
    n.nodes.erase(it->second);
    it->second = node_id;
  }
  n.names_of_nodes.insert_or_assign(node_id, std::pair{scope, std::move(key)});
  n.nodes.insert(node_id);
}

std::optional<NameNodeId> Mirror::find_defined_name(const NameScope& scope, std::string_view name) const {
  auto it = s_->names.node_ids.find(std::pair{scope, defined_name_key(name)});
  if (it == s_->names.node_ids.end()) return std::nullopt;
  return it->second;
}

void Mirror::remove_defined_name(const NameScope& scope, std::string_view name) {
  DefinedNames& n = s_->names;
  const std::string key = defined_name_key(name);
  if (auto table = n.entries.find(scope); table != n.entries.end()) table->second.erase(key);
  auto id = n.node_ids.find(std::pair{scope, key});
  if (id == n.node_ids.end()) return;
  n.names_of_nodes.erase(id->second);
  n.nodes.erase(id->second);
  n.node_ids.erase(id);
}

const DefinedNameEntry* Mirror::resolve_defined_name(std::string_view name, std::span<const NameScope> scopes) const {
  const std::string key = defined_name_key(name);
  for (const NameScope& scope : scopes) {
    auto table = s_->names.entries.find(scope);
    if (table == s_->names.entries.end()) continue;
    if (auto it = table->second.find(key); it != table->second.end()) return &it->second;
  }
  return nullptr;
}

std::vector<Mirror::DefinedNameListing> Mirror::defined_names() const {
  std::vector<DefinedNameListing> out;
  for (const auto& [scope, names] : s_->names.entries)
    for (const auto& [key, entry] : names) out.push_back(DefinedNameListing{scope, key, entry.formula_text});
  return out;
}

std::vector<NameScope> Mirror::scopes_defining_name(std::string_view name) const {
  std::vector<NameScope> out;
  for (const auto& [scope, names] : s_->names.entries)
    if (names.contains(absl::string_view(name.data(), name.size()))) out.push_back(scope);
  return out;
}

// ---- tables ----

namespace {

constexpr std::string_view kTableTargetPrefix = "table:";

bool same_table_name(std::string_view a, std::string_view b) { return types::eq_ignore_ascii_case(a, b); }

}  // namespace

void Mirror::register_table(TableDef table) {
  TableRefEntry ref{table.sheet_id, table.name, {}, table.start_row, table.start_col,
                    table.end_row, table.end_col, table.has_header_row, table.has_totals_row};
  for (const TableColumn& c : table.columns) ref.column_names.push_back(c.name);
  const std::string name = table.name;
  s_->name_targets.insert_or_assign(defined_name_key(name), std::string(kTableTargetPrefix) + name);
  auto replace_or_append = [&](auto& list, auto record) {
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& r) { return same_table_name(r.name, name); });
    if (it != list.end()) {
      *it = std::move(record);
    } else {
      list.push_back(std::move(record));
    }
  };
  replace_or_append(s_->table_refs, std::move(ref));
  replace_or_append(s_->tables, std::move(table));
}

void Mirror::unregister_table(std::string_view name) {
  std::erase_if(s_->tables, [&](const TableDef& t) { return same_table_name(t.name, name); });
  std::erase_if(s_->table_refs, [&](const TableRefEntry& t) { return same_table_name(t.name, name); });
  s_->name_targets.erase(defined_name_key(name));
}

std::span<const TableDef> Mirror::tables() const { return s_->tables; }
std::span<const TableRefEntry> Mirror::table_refs() const { return s_->table_refs; }

std::optional<std::string_view> Mirror::name_target(std::string_view name) const {
  auto it = s_->name_targets.find(defined_name_key(name));
  if (it == s_->name_targets.end()) return std::nullopt;
  return std::string_view(it->second);
}

// ---- pivot registrations ----

std::uint32_t PivotRegistration::output_rows() const noexcept {
  if (row_count) return *row_count;
  return last_row < first_row ? 0 : last_row - first_row + 1;
}

std::uint32_t PivotRegistration::output_cols() const noexcept {
  if (col_count) return *col_count;
  return last_col < first_col ? 0 : last_col - first_col + 1;
}

namespace {

bool same_pivot(const PivotRegistration& r, std::string_view id, std::string_view name, std::string_view sheet) {
  if (r.sheet != sheet) return false;
  if (!id.empty() && !r.id.empty()) return r.id == id;
  return r.name == name;
}

}  // namespace

const PivotRegistration* find_pivot_registration(std::span<const PivotRegistration> list, std::string_view id,
                                                 std::string_view name, std::string_view sheet) {
  for (const PivotRegistration& r : list)
    if (same_pivot(r, id, name, sheet)) return &r;
  return nullptr;
}

void Mirror::upsert_pivot_registration(PivotRegistration registration) {
  auto& list = s_->pivots;
  auto it = std::find_if(list.begin(), list.end(), [&](const PivotRegistration& r) {
    return same_pivot(r, registration.id, registration.name, registration.sheet);
  });
  if (it != list.end()) {
    *it = std::move(registration);
  } else {
    list.push_back(std::move(registration));
  }
}

std::span<const PivotRegistration> Mirror::pivot_registrations() const { return s_->pivots; }

}  // namespace vek::engine

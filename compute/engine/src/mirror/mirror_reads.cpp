// The mirror's sheets, reads and lookups.
#include <algorithm>
#include <string>

#include "mirror_state.hpp"
#include "vek/engine/sheet_key.hpp"
#include "vek/types/text.hpp"
#include "vek/types/value_display.hpp"

namespace vek::engine {

namespace {

// The first element of an array value, when it has one.
const CellValue* first_element(const CellValue& v) {
  const types::CellArray& a = v.as_array();
  if (a.cols() == 0 || a.size() < a.cols()) return nullptr;
  return &a.data()[0];
}

bool empty_literal(const MirrorCell& c) { return c.value.is_null() && c.formula == nullptr; }

}  // namespace

MirrorCell::MirrorCell(CellValue v, std::optional<types::IdentityFormula> f) : value(std::move(v)) {
  if (f) formula = std::make_unique<types::IdentityFormula>(std::move(*f));
}

std::string defined_name_key(std::string_view name) {
  std::string key(name);
  for (char& c : key) c = types::ascii_lower(c);
  return key;
}

Mirror::Mirror() : s_(std::make_unique<State>()) {}
Mirror::~Mirror() = default;
Mirror::Mirror(Mirror&&) noexcept = default;
Mirror& Mirror::operator=(Mirror&&) noexcept = default;

std::uint32_t Mirror::State::slot_for(SheetId id) {
  auto [it, inserted] = slot_of.try_emplace(id, static_cast<std::uint32_t>(slots.size()));
  if (inserted) {
    slots.emplace_back();
    slot_ids.push_back(id);
    stored_counts.push_back(0);
  }
  return it->second;
}

// ---- sheets ----

bool Mirror::has_sheet(SheetId sheet) const { return s_->sheet(sheet) != nullptr; }
std::size_t Mirror::sheet_count() const noexcept { return s_->live_sheets; }

std::optional<std::string_view> Mirror::sheet_name(SheetId sheet) const {
  const MirrorSheet* s = s_->sheet(sheet);
  if (s == nullptr) return std::nullopt;
  return std::string_view(s->name);
}

std::optional<SheetId> Mirror::sheet_id_by_name(std::string_view name) const {
  auto it = s_->sheet_keys.find(SheetKey::from_name(name));
  if (it != s_->sheet_keys.end()) return it->second;
  if (name.find('&') == std::string_view::npos) return std::nullopt;
  it = s_->sheet_keys.find(SheetKey::from_name(unescape_xml_entities(name)));
  if (it != s_->sheet_keys.end()) return it->second;
  return std::nullopt;
}

void Mirror::remove_sheet(SheetId sheet) {
  auto slot = s_->slot_of.find(sheet);
  if (slot == s_->slot_of.end() || s_->slots[slot->second] == nullptr) return;
  std::unique_ptr<MirrorSheet> gone = std::move(s_->slots[slot->second]);
  --s_->live_sheets;
  s_->sheet_keys.erase(SheetKey::from_name(gone->name));
  const std::uint32_t at = slot->second;
  erase_where(s_->cells, [&](const auto& e) { return e.second.stored && e.second.slot == at; });
  s_->stored_counts[at] = 0;
}

void Mirror::rename_sheet(SheetId sheet, std::string_view name) {
  MirrorSheet* s = s_->sheet(sheet);
  if (s == nullptr) return;
  s_->sheet_keys.erase(SheetKey::from_name(s->name));
  s->name = std::string(name);
  s_->sheet_keys.insert_or_assign(SheetKey::from_name(name), sheet);
}

void Mirror::set_axis_ids(SheetId sheet, std::span<const RowId> rows, std::span<const ColId> cols) {
  MirrorSheet* s = s_->sheet(sheet);
  if (s == nullptr) return;
  const std::uint32_t slot = s_->slot_of.at(sheet);
  for (const auto& [id, row] : s->row_index_of) s_->row_sheets.erase(id);
  for (const auto& [id, col] : s->col_index_of) s_->col_sheets.erase(id);
  s->row_index_of.clear();
  s->row_id_at.clear();
  s->col_index_of.clear();
  s->col_id_at.clear();
  for (std::uint32_t i = 0; i < rows.size(); ++i) {
    s->row_id_at[i] = rows[i];
    s->row_index_of[rows[i]] = i;
    s_->row_sheets[rows[i]] = slot;
  }
  for (std::uint32_t i = 0; i < cols.size(); ++i) {
    s->col_id_at[i] = cols[i];
    s->col_index_of[cols[i]] = i;
    s_->col_sheets[cols[i]] = slot;
  }
}

std::optional<std::uint32_t> Mirror::row_index_of(SheetId sheet, RowId row) const {
  const MirrorSheet* s = s_->sheet(sheet);
  return s == nullptr ? std::nullopt : s->row_of(row);
}

std::optional<std::uint32_t> Mirror::col_index_of(SheetId sheet, ColId col) const {
  const MirrorSheet* s = s_->sheet(sheet);
  return s == nullptr ? std::nullopt : s->col_of(col);
}

std::optional<RowId> Mirror::row_id_at(SheetId sheet, std::uint32_t row) const {
  const MirrorSheet* s = s_->sheet(sheet);
  if (s == nullptr) return std::nullopt;
  auto it = s->row_id_at.find(row);
  if (it == s->row_id_at.end()) return std::nullopt;
  return it->second;
}

std::optional<ColId> Mirror::col_id_at(SheetId sheet, std::uint32_t col) const {
  const MirrorSheet* s = s_->sheet(sheet);
  if (s == nullptr) return std::nullopt;
  auto it = s->col_id_at.find(col);
  if (it == s->col_id_at.end()) return std::nullopt;
  return it->second;
}

std::optional<std::pair<SheetId, std::uint32_t>> Mirror::resolve_row_id(RowId row) const {
  auto it = s_->row_sheets.find(row);
  if (it == s_->row_sheets.end() || s_->slots[it->second] == nullptr) return std::nullopt;
  const MirrorSheet& s = *s_->slots[it->second];
  if (auto r = s.row_of(row)) return std::pair{s.sheet_id, *r};
  return std::nullopt;
}

std::optional<std::pair<SheetId, std::uint32_t>> Mirror::resolve_col_id(ColId col) const {
  auto it = s_->col_sheets.find(col);
  if (it == s_->col_sheets.end() || s_->slots[it->second] == nullptr) return std::nullopt;
  const MirrorSheet& s = *s_->slots[it->second];
  if (auto c = s.col_of(col)) return std::pair{s.sheet_id, *c};
  return std::nullopt;
}

std::optional<Mirror::Extents> Mirror::extents(SheetId sheet) const {
  const MirrorSheet* s = s_->sheet(sheet);
  if (s == nullptr) return std::nullopt;
  return s->ext;
}

// ---- reads ----

std::optional<CellId> MirrorSheet::cell_id_or_virtual_at(std::uint32_t row, std::uint32_t col) const {
  if (auto id = id_at(row, col)) return id;
  if (virtual_rects.empty() || virtual_rects.first_containing(row, col) == nullptr) return std::nullopt;
  auto r = row_id_at.find(row);
  auto c = col_id_at.find(col);
  if (r == row_id_at.end() || c == col_id_at.end()) return std::nullopt;
  return types::virtual_cell_id(sheet_id, r->second, c->second);
}

const CellValue* Mirror::get_value_at(SheetId sheet, std::uint32_t row, std::uint32_t col) const {
  const MirrorSheet* s = s_->sheet(sheet);
  if (s == nullptr) return nullptr;
  // A value in the column store is the cell's own value there (or the value
  // an empty cell shows), unless the position is known to differ.
  const CellValue* in_column = s->column_value(row, col);
  if (in_column != nullptr && !in_column->is_null() && !in_column->is_array() &&
      (s->column_differs.empty() || !s->column_differs.contains(GridPosition{row, col}))) {
    return in_column;
  }
  const MirrorCell* record = nullptr;
  if (auto id = s->id_at(row, col)) {
    if ((record = s->cells.find(*id)) != nullptr) {
      if (record->value.is_array()) return first_element(record->value);
      if (!empty_literal(*record)) return &record->value;
    }
  }
  if (in_column != nullptr && !in_column->is_null()) return in_column;
  return record == nullptr ? nullptr : &record->value;
}

const CellValue* value_in_sheet(const MirrorSheet* s, const MirrorCell* record, CellId id) {
  if (s == nullptr) return nullptr;
  auto column_at = [&]() -> const CellValue* {
    auto pos = s->id_to_pos.find(id);
    if (pos == s->id_to_pos.end()) return nullptr;
    const CellValue* v = s->column_value(pos->second.row, pos->second.col);
    return v != nullptr && !v->is_null() ? v : nullptr;
  };
  if (record != nullptr) {
    const MirrorCell& c = *record;
    if (c.value.is_array()) return first_element(c.value);
    if (types::is_virtual_cell_id(id) || !empty_literal(c)) return &c.value;
    if (const CellValue* v = column_at()) return v;
    return &c.value;
  }
  if (!types::is_virtual_cell_id(id)) return nullptr;
  return column_at();
}

const CellValue* Mirror::get_value_in_sheet(SheetId sheet, CellId id) const {
  const MirrorSheet* s = s_->sheet(sheet);
  return s == nullptr ? nullptr : value_in_sheet(s, s->cells.find(id), id);
}

std::vector<std::pair<SheetId, CellId>> Mirror::formula_cells() const {
  std::vector<std::pair<SheetId, CellId>> out;
  for (const auto& [id, e] : s_->cells)
    if (e.stored && e.cell.formula != nullptr && s_->slots[e.slot] != nullptr) out.emplace_back(s_->slot_ids[e.slot], id);
  return out;
}

const CellValue* Mirror::get_value_by_cell_id(CellId id) const {
  const CellEntry* e = s_->indexed(id);
  if (e == nullptr) return nullptr;
  return value_in_sheet(s_->slots[e->slot].get(), e->stored ? &e->cell : nullptr, id);
}

const CellValue* Mirror::raw_value_by_cell_id(CellId id) const {
  const MirrorSheet* s = s_->sheet_of(id);
  if (s == nullptr) return nullptr;
  if (const MirrorCell* c = s->cells.find(id)) return &c->value;
  if (!types::is_virtual_cell_id(id)) return nullptr;
  auto pos = s->id_to_pos.find(id);
  if (pos == s->id_to_pos.end()) return nullptr;
  const CellValue* v = s->column_value(pos->second.row, pos->second.col);
  return v != nullptr && !v->is_null() ? v : nullptr;
}

std::optional<GridPosition> Mirror::cell_position(CellId id) const {
  const MirrorSheet* s = s_->sheet_of(id);
  if (s == nullptr) return std::nullopt;
  auto it = s->id_to_pos.find(id);
  if (it == s->id_to_pos.end()) return std::nullopt;
  return it->second;
}

const types::IdentityFormula* Mirror::find_cell_record(CellId id) const {
  const MirrorSheet* s = s_->sheet_of(id);
  if (s == nullptr) return nullptr;
  const MirrorCell* c = s->cells.find(id);
  return c == nullptr ? nullptr : c->formula.get();
}

std::optional<CellId> Mirror::cell_id_or_virtual_at(SheetId sheet, std::uint32_t row, std::uint32_t col) const {
  const MirrorSheet* s = s_->sheet(sheet);
  if (s == nullptr) return std::nullopt;
  return s->cell_id_or_virtual_at(row, col);
}

std::optional<ArrayAnchor> Mirror::cell_at(SheetId sheet, std::uint32_t row, std::uint32_t col) const {
  auto hit = find_projection_at(sheet, row, col);
  if (!hit || !s_->array_formula_anchors.contains(hit->anchor)) return std::nullopt;
  auto pos = cell_position(hit->anchor);
  if (!pos) return std::nullopt;
  return ArrayAnchor{hit->anchor, *pos};
}

CellView Mirror::cell_view_at(SheetId sheet, std::uint32_t row, std::uint32_t col) const {
  const CellValue& empty = mirror_detail::empty_value();
  if (auto hit = find_projection_at(sheet, row, col)) {
    auto anchor_pos = cell_position(hit->anchor);
    if (!anchor_pos) return CellView{CellView::Nothing{}};
    const CellValue* raw = raw_value_by_cell_id(hit->anchor);
    const CellValue* value = &empty;
    if (raw != nullptr && raw->is_array()) {
      const types::CellArray& a = raw->as_array();
      const std::uint64_t c = a.cols(), n = a.size();
      const std::uint64_t dr = hit->row_offset, dc = hit->col_offset;
      if (c > 0 && dc < c && dr < n / c && dr * c + dc < n) value = &a.data()[dr * c + dc];
    } else if (raw != nullptr && hit->row_offset == 0 && hit->col_offset == 0) {
      value = raw;
    }
    return CellView{CellView::Projected{hit->anchor, value, *anchor_pos, s_->array_formula_anchors.contains(hit->anchor)}};
  }
  CellView::Cell cell;
  const std::string sheet_text = sheet.to_hex();
  for (const document::DataTableRegionDef& r : s_->data_table_regions) {
    if (r.sheet != sheet_text || row < r.start_row || row > r.end_row || col < r.start_col || col > r.end_col) continue;
    cell.area_row = r.start_row;
    cell.area_col = r.start_col;
    cell.area_rows = r.end_row - r.start_row + 1;
    cell.area_cols = r.end_col - r.start_col + 1;
    cell.region_flag = row == r.start_row && col == r.start_col ? CellView::kRegionTopLeft : CellView::kRegionInner;
    break;
  }
  const MirrorSheet* s = s_->sheet(sheet);
  if (s == nullptr) return CellView{CellView::Nothing{}};
  const CellValue* column_value = s->column_value(row, col);
  if (auto id = s->cell_id_or_virtual_at(row, col)) {
    cell.id = *id;
    if (const MirrorCell* found = s->cells.find(*id)) {
      const MirrorCell& c = *found;
      cell.value = &c.value;
      if (c.value.is_array()) {
        const CellValue* first = first_element(c.value);
        cell.value = first != nullptr ? first : &empty;
      } else if (empty_literal(c) && column_value != nullptr && !column_value->is_null()) {
        cell.value = column_value;
      }
      return CellView{cell};
    }
    if (column_value != nullptr && (!column_value->is_null() || types::is_virtual_cell_id(*id))) {
      cell.value = column_value;
      return CellView{cell};
    }
  }
  if (column_value != nullptr && !column_value->is_null()) return CellView{CellView::ValueOnly{column_value}};
  return CellView{CellView::Nothing{}};
}

// ---- MirrorLookup ----

std::uint64_t Mirror::column_version(SheetId sheet, std::uint32_t col) const {
  auto it = s_->column_versions.find(ColumnKey{sheet, col});
  return it == s_->column_versions.end() ? 0 : it->second;
}

std::optional<std::uint32_t> Mirror::row_extent(SheetId sheet) const {
  const MirrorSheet* s = s_->sheet(sheet);
  if (s == nullptr) return std::nullopt;
  return std::max(s->ext.row_extent, s->ext.used_row_extent);
}

std::optional<std::uint32_t> Mirror::col_extent(SheetId sheet) const {
  const MirrorSheet* s = s_->sheet(sheet);
  if (s == nullptr) return std::nullopt;
  return std::max(s->ext.col_extent, s->ext.used_col_extent);
}

bool Mirror::sheet_is_empty(SheetId sheet) const {
  const MirrorSheet* s = s_->sheet(sheet);
  return s == nullptr || s->columns.empty();
}

std::optional<std::span<const CellValue>> Mirror::column_values(SheetId sheet, std::uint32_t col) const {
  const MirrorSheet* s = s_->sheet(sheet);
  if (s == nullptr) return std::nullopt;
  auto it = s->columns.find(col);
  if (it == s->columns.end()) return std::nullopt;
  return it->second.dense_values();
}

std::optional<CellId> Mirror::cell_id_at(SheetId sheet, std::uint32_t row, std::uint32_t col) const {
  return cell_id_or_virtual_at(sheet, row, col);
}

std::optional<SheetId> Mirror::sheet_of_cell(CellId cell) const {
  const CellEntry* e = s_->indexed(cell);
  if (e == nullptr) return std::nullopt;
  return s_->slot_ids[e->slot];
}

const CellValue* Mirror::value_at(SheetId sheet, std::uint32_t row, std::uint32_t col) const {
  return get_value_at(sheet, row, col);
}

std::optional<GridPosition> Mirror::cell_position(SheetId sheet, CellId cell) const {
  const MirrorSheet* s = s_->sheet(sheet);
  if (s == nullptr) return std::nullopt;
  auto it = s->id_to_pos.find(cell);
  if (it == s->id_to_pos.end()) return std::nullopt;
  return it->second;
}

std::optional<CellId> Mirror::virtual_cell_id_at(SheetId sheet, std::uint32_t row, std::uint32_t col) const {
  auto id = cell_id_or_virtual_at(sheet, row, col);
  if (!id || !types::is_virtual_cell_id(*id)) return std::nullopt;
  return id;
}

// ---- column caches ----

void Mirror::invalidate_column_caches(SheetId sheet, std::uint32_t col) { s_->invalidate_column_caches(sheet, col); }
void Mirror::bump_column_version(SheetId sheet, std::uint32_t col) { s_->bump_column_version(sheet, col); }

void Mirror::set_column_summary(SheetId sheet, std::uint32_t col, ColumnSummary summary) {
  s_->column_summary_cache.insert_or_assign(ColumnKey{sheet, col}, std::move(summary));
}

void Mirror::set_column_row_bits(SheetId sheet, std::uint32_t col, RowBitSet bits) {
  s_->column_index_cache.insert_or_assign(ColumnKey{sheet, col}, std::move(bits));
}

const ColumnSummary* Mirror::column_summary(SheetId sheet, std::uint32_t col) const {
  auto it = s_->column_summary_cache.find(ColumnKey{sheet, col});
  return it == s_->column_summary_cache.end() ? nullptr : &it->second;
}

const RowBitSet* Mirror::column_row_bits(SheetId sheet, std::uint32_t col) const {
  auto it = s_->column_index_cache.find(ColumnKey{sheet, col});
  return it == s_->column_index_cache.end() ? nullptr : &it->second;
}

// ---- merged areas and per-axis marks ----

void Mirror::set_merged_areas(SheetId sheet, std::vector<MergedArea> areas) {
  if (MirrorSheet* s = s_->sheet(sheet)) s->merged_areas = std::move(areas);
}

std::span<const MergedArea> Mirror::merged_areas(SheetId sheet) const {
  const MirrorSheet* s = s_->sheet(sheet);
  if (s == nullptr) return {};
  return s->merged_areas;
}

void Mirror::set_row_size(SheetId sheet, std::uint32_t row, double size) {
  if (MirrorSheet* s = s_->sheet(sheet)) s->row_sizes[row] = size;
}
void Mirror::set_col_size(SheetId sheet, std::uint32_t col, double size) {
  if (MirrorSheet* s = s_->sheet(sheet)) s->col_sizes[col] = size;
}
void Mirror::set_hidden_rows(SheetId sheet, std::span<const std::uint32_t> rows) {
  MirrorSheet* s = s_->sheet(sheet);
  if (s == nullptr) return;
  s->hidden_rows = absl::flat_hash_set<std::uint32_t>(rows.begin(), rows.end());
}

bool Mirror::row_is_hidden(SheetId sheet, std::uint32_t row) const {
  const MirrorSheet* s = s_->sheet(sheet);
  return s != nullptr && s->hidden_rows.contains(row);
}

void Mirror::mark_row(SheetId sheet, std::uint32_t row) {
  if (MirrorSheet* s = s_->sheet(sheet)) s->row_set.insert(row);
}
void Mirror::mark_col(SheetId sheet, std::uint32_t col) {
  if (MirrorSheet* s = s_->sheet(sheet)) s->col_set.insert(col);
}
std::optional<double> Mirror::row_size(SheetId sheet, std::uint32_t row) const {
  const MirrorSheet* s = s_->sheet(sheet);
  if (s == nullptr) return std::nullopt;
  auto it = s->row_sizes.find(row);
  if (it == s->row_sizes.end()) return std::nullopt;
  return it->second;
}
std::optional<double> Mirror::col_size(SheetId sheet, std::uint32_t col) const {
  const MirrorSheet* s = s_->sheet(sheet);
  if (s == nullptr) return std::nullopt;
  auto it = s->col_sizes.find(col);
  if (it == s->col_sizes.end()) return std::nullopt;
  return it->second;
}
bool Mirror::row_marked(SheetId sheet, std::uint32_t row) const {
  const MirrorSheet* s = s_->sheet(sheet);
  return s != nullptr && s->row_set.contains(row);
}
bool Mirror::col_marked(SheetId sheet, std::uint32_t col) const {
  const MirrorSheet* s = s_->sheet(sheet);
  return s != nullptr && s->col_set.contains(col);
}

}  // namespace vek::engine

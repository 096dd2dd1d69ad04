// Following inserted, deleted and remapped rows and columns.
#include <algorithm>
#include <limits>
#include <string>

#include "mirror_state.hpp"
#include "vek/types/grid_bounds.hpp"
#include "vek/types/panic.hpp"

namespace vek::engine {

namespace {

using Change = StructureChange;

enum class Axis { Rows, Cols };

// Past this many candidate ids, the virtual cells of deleted rows are found
// by their positions alone.
constexpr std::uint64_t kVirtualCandidateLimit = std::uint64_t{1} << 22;

std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) {
  const std::uint64_t s = std::uint64_t{a} + b;
  return s > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(s);
}

std::uint32_t on_axis(const GridPosition& p, Axis axis) { return axis == Axis::Rows ? p.row : p.col; }
void set_on_axis(GridPosition& p, Axis axis, std::uint32_t v) { (axis == Axis::Rows ? p.row : p.col) = v; }

// The largest index the grid has on an axis.
std::uint32_t last_index(Axis axis) { return axis == Axis::Rows ? types::kMaxRowIndex : types::kMaxColIndex; }

// Moves every cell at `from` or beyond along the axis: collected first, then
// removed, then inserted again, so no moved cell overwrites one not yet moved.
void shift_positions(MirrorSheet& s, std::uint32_t from, std::uint32_t amount, Axis axis, bool up) {
  std::vector<std::pair<CellId, GridPosition>> moved;
  for (const auto& [id, pos] : s.id_to_pos)
    if (on_axis(pos, axis) >= from) moved.emplace_back(id, pos);
  std::vector<std::pair<GridPosition, CellId>> orphans;  // positions whose id has no entry of its own
  for (const auto& [pos, id] : s.pos_to_id)
    if (on_axis(pos, axis) >= from && !s.id_to_pos.contains(id)) orphans.emplace_back(pos, id);
  for (const auto& [id, pos] : moved) {
    s.id_to_pos.erase(id);
    s.pos_to_id.erase(pos);
  }
  for (const auto& [pos, id] : orphans) s.pos_to_id.erase(pos);
  auto move = [&](GridPosition p) {
    const std::uint32_t v = on_axis(p, axis);
    set_on_axis(p, axis, up ? v + amount : (v >= amount ? v - amount : 0));
    return p;
  };
  for (const auto& [id, pos] : moved) {
    const GridPosition to = move(pos);
    s.place(id, to.row, to.col);
  }
  for (const auto& [pos, id] : orphans) s.pos_to_id[move(pos)] = id;
}

std::uint32_t key_of(const std::pair<const std::uint32_t, double>& e) { return e.first; }
std::uint32_t key_of(std::uint32_t e) { return e; }
void rekey(absl::flat_hash_map<std::uint32_t, double>& m, const std::pair<const std::uint32_t, double>& e,
           std::uint32_t k) {
  m[k] = e.second;
}
void rekey(absl::flat_hash_set<std::uint32_t>& m, std::uint32_t, std::uint32_t k) { m.insert(k); }

// Keys at `from` or beyond move by `amount`; moving down stops at 0; keys
// moved past the grid's last index leave the map.
template <class Map>
void shift_keys(Map& map, std::uint32_t from, std::uint32_t amount, bool up, std::uint32_t last) {
  std::vector<typename Map::value_type> moved;
  for (const auto& e : map)
    if (key_of(e) >= from) moved.push_back(e);
  for (const auto& e : moved) map.erase(key_of(e));
  for (auto& e : moved) {
    const std::uint32_t k = key_of(e);
    const std::uint64_t to = up ? std::uint64_t{k} + amount : (k >= amount ? k - amount : 0);
    if (up && to > last && k <= last) continue;
    rekey(map, e, static_cast<std::uint32_t>(std::min<std::uint64_t>(to, UINT32_MAX)));
  }
}


// Moves the axis ids at `from` or beyond and keeps the inverse map in step;
// ids moved past the grid's last index leave both maps and `sheets`.
template <class Id>
void shift_axis_ids(absl::flat_hash_map<std::uint32_t, Id>& id_at, absl::flat_hash_map<Id, std::uint32_t>& index_of,
                    absl::flat_hash_map<Id, std::uint32_t>& sheets, std::uint32_t from, std::uint32_t amount, bool up,
                    std::uint32_t last) {
  std::vector<std::pair<std::uint32_t, Id>> moved;
  for (const auto& [i, id] : id_at)
    if (i >= from) moved.emplace_back(i, id);
  for (const auto& [i, id] : moved) {
    id_at.erase(i);
    index_of.erase(id);
  }
  for (const auto& [i, id] : moved) {
    const std::uint64_t to = up ? std::uint64_t{i} + amount : (i >= amount ? i - amount : 0);
    if (up && to > last && i <= last) {
      sheets.erase(id);
      continue;
    }
    const auto t = static_cast<std::uint32_t>(std::min<std::uint64_t>(to, UINT32_MAX));
    id_at[t] = id;
    index_of[id] = t;
  }
}

// Removes a cell from the sheet's record, both position maps and the index.
void drop_cell(MirrorSheet& s, CellId id) {
  s.cells.erase(id);
  auto pos = s.id_to_pos.find(id);
  if (pos == s.id_to_pos.end()) return;
  s.pos_to_id.erase(pos->second);
  s.id_to_pos.erase(pos);
}


std::optional<ViewRect> resolve(const MirrorSheet& s, const MirrorRangeView& v) {
  return document::resolve_range_rect_by(
      v.definition, v.anchor_key, v.kind, [&](RowId id) { return s.row_of(id); },
      [&](ColId id) { return s.col_of(id); });
}

}  // namespace

namespace {

// The range-view steps of a structural change (identity updates, dropped
// views, rectangles, the column store and the view-backed columns).
class ViewPass {
 public:
  ViewPass(Mirror::State& st, MirrorSheet& s) : st_(st), s_(s) {}

  // Deleted rows (columns): their ids leave every view; views that can no
  // longer be placed are dropped.
  template <class Id>
  void delete_ids(const absl::flat_hash_set<Id>& deleted) {
    constexpr bool rows = std::is_same_v<Id, RowId>;
    std::vector<RangeId> drop;
    for (auto& [key, view] : s_.range_views) {
      auto& offsets = offsets_of<Id>(view);
      if (auto* lists = std::get_if<document::range_anchor::Strict>(&view.definition)) {
        auto& list = list_of<Id>(*lists);
        std::erase_if(list, [&](const Id& id) { return deleted.contains(id); });
        for (const Id& id : deleted) offsets.erase(id);
      } else {
        auto& corners = std::get<document::range_anchor::Elastic>(view.definition);
        Id& first = first_corner<Id>(corners);
        Id& last = last_corner<Id>(corners);
        std::vector<Id> survivors;
        for (const auto& [id, offset] : offsets)
          if (!deleted.contains(id) && index_of(id)) survivors.push_back(id);
        for (const Id& corner : {first, last})
          if (!deleted.contains(corner) && index_of(corner) &&
              std::find(survivors.begin(), survivors.end(), corner) == survivors.end())
            survivors.push_back(corner);
        for (const Id& id : deleted) offsets.erase(id);
        if (survivors.empty()) {
          drop.push_back(key);
          continue;
        }
        std::sort(survivors.begin(), survivors.end(), [&](const Id& a, const Id& b) { return *index_of(a) < *index_of(b); });
        if (deleted.contains(first)) first = survivors.front();
        if (deleted.contains(last)) last = survivors.back();
      }
      if (!resolve(s_, view)) {
        drop.push_back(key);
        continue;
      }
      erase_where(view.explicit_cells, [&](const auto& e) {
        if constexpr (rows) return deleted.contains(e.first.first);
        else return deleted.contains(e.first.second);
      });
      view.explicit_cell_count = static_cast<std::uint32_t>(view.explicit_cells.size());
    }
    for (const RangeId& id : drop) drop_view(id);
  }

  // Inserted rows (columns) inside a small corner-defined view get its
  // virtual cells.
  template <class Id>
  void insert_ids(std::uint32_t at, std::span<const Id> new_ids) {
    constexpr bool rows = std::is_same_v<Id, RowId>;
    if (new_ids.empty()) return;
    const absl::flat_hash_set<Id> fresh(new_ids.begin(), new_ids.end());
    for (auto& [key, view] : s_.range_views) {
      const auto* corners = std::get_if<document::range_anchor::Elastic>(&view.definition);
      if (corners == nullptr || !resolve(s_, view)) continue;
      const std::uint64_t cells = std::uint64_t{view.row_offsets.size()} * view.col_offsets.size();
      if (cells < 1 || cells > 255) continue;
      auto p1 = index_of(first_corner<Id>(*corners));
      auto p2 = index_of(last_corner<Id>(*corners));
      if (!p1 || !p2) continue;
      const std::uint64_t lo = std::max<std::uint64_t>(*p1, at);
      const std::uint64_t hi = std::min<std::uint64_t>(*p2, std::uint64_t{at} + new_ids.size() - 1);
      const auto across = rows ? cross_offsets_rows(view) : cross_offsets_cols(view);
      for (std::uint64_t i = lo; i <= hi; ++i) {
        auto id = id_at<Id>(static_cast<std::uint32_t>(i));
        if (!id || !fresh.contains(*id)) continue;
        for (const auto& [other, offset] : across) {
          std::optional<std::uint32_t> o = rows ? s_.col_of(ColId{other}) : s_.row_of(RowId{other});
          if (!o) continue;
          const std::uint32_t r = rows ? static_cast<std::uint32_t>(i) : *o;
          const std::uint32_t c = rows ? *o : static_cast<std::uint32_t>(i);
          if (s_.id_at(r, c)) continue;
          const CellId v = rows ? types::virtual_cell_id(s_.sheet_id, RowId{id->value()}, ColId{other})
                                : types::virtual_cell_id(s_.sheet_id, RowId{other}, ColId{id->value()});
          s_.place(v, r, c);
          st_.set_cell_sheet(v, s_.sheet_id);
        }
      }
    }
  }

  // The rectangles, the column store rebuilt from the cells and the
  // view-backed columns filled again; answers the covered columns.
  std::vector<std::uint32_t> finish() {
    std::vector<ViewRect> rects;
    for (const auto& [key, view] : s_.range_views)
      if (auto r = resolve(s_, view)) rects.push_back(*r);
    s_.virtual_rects = types::IntervalTree<ViewRect>::build(rects);
    std::vector<std::uint32_t> covered = covered_columns();
    s_.rebuild_column_store();
    for (std::uint32_t c : covered_columns()) s_.rematerialize_column(c);
    return covered;
  }

  std::vector<RangeId> dropped;

 private:
  std::vector<std::uint32_t> covered_columns() const {
    absl::flat_hash_set<std::uint32_t> seen;
    std::vector<std::uint32_t> out;
    if (s_.col_index_of.empty()) return out;
    for (const auto& [key, view] : s_.range_views)
      for (const auto& [id, offset] : view.col_offsets)
        if (auto c = s_.col_of(id); c && seen.insert(*c).second) out.push_back(*c);
    return out;
  }

  void drop_view(const RangeId& id) {
    auto it = s_.range_views.find(id);
    if (it == s_.range_views.end()) vek::panic("range view vanished during a structure change");
    MirrorRangeView view = std::move(it->second);
    s_.range_views.erase(it);
    std::vector<CellId> placed;
    if (view.encoding != RangeEncoding::None) {
      const auto rows = dense_ids_by_offset(view.row_offsets);
      const auto cols = dense_ids_by_offset(view.col_offsets);
      if (!rows.empty() && !cols.empty()) {
        if (view.encoding == RangeEncoding::MixedCbor) {
          const std::uint64_t width = std::max<std::uint64_t>(view.col_count(), 1);
          const std::uint64_t limit = saturating_product(rows.size(), width);
          MixedCborReader reader(view.bytes());
          CellValue value;
          for (std::uint64_t k = 0; k < limit && reader.next(value); ++k) {
            const std::uint64_t lr = k / width, lc = k % width;
            if (lr < rows.size() && lc < cols.size() && rows[lr] && cols[lc]) place(*rows[lr], *cols[lc], std::move(value), placed);
          }
        } else {
          const std::uint64_t width = view.col_count(), entries = view.bytes().size() / 8;
          for (std::uint64_t lr = 0; lr < rows.size() && lr * width < entries; ++lr) {
            if (!rows[lr]) continue;
            for (std::uint64_t lc = 0; lc < cols.size() && lr * width + lc < entries; ++lc) {
              if (!cols[lc]) continue;
              place(*rows[lr], *cols[lc],
                    view.value_at(static_cast<std::uint32_t>(lr), static_cast<std::uint32_t>(lc)), placed);
            }
          }
        }
      }
    }
    for (const CellId& v : placed) st_.set_cell_sheet(v, s_.sheet_id);
    dropped.push_back(id);
  }

  // A dropped view's value as a stand-alone virtual cell.
  void place(RowId row, ColId col, CellValue value, std::vector<CellId>& placed) {
    const CellId v = types::virtual_cell_id(s_.sheet_id, row, col);
    if (s_.cells.contains(v) || value.is_null()) return;
    s_.cells.insert_or_assign(v, MirrorCell(std::move(value)));
    auto r = s_.row_of(row);
    auto c = s_.col_of(col);
    if (r && c && !s_.id_at(*r, *c)) s_.place(v, *r, *c);
    placed.push_back(v);
  }

  template <class Id>
  static auto& offsets_of(MirrorRangeView& v) {
    if constexpr (std::is_same_v<Id, RowId>) return v.row_offsets;
    else return v.col_offsets;
  }
  template <class Id>
  static auto& list_of(document::range_anchor::Strict& s) {
    if constexpr (std::is_same_v<Id, RowId>) return s.row_ids;
    else return s.col_ids;
  }
  template <class Id, class Corners>
  static auto& first_corner(Corners& c) {
    if constexpr (std::is_same_v<Id, RowId>) return c.start_row;
    else return c.start_col;
  }
  template <class Id, class Corners>
  static auto& last_corner(Corners& c) {
    if constexpr (std::is_same_v<Id, RowId>) return c.end_row;
    else return c.end_col;
  }
  // The other axis's offsets, keyed by raw id.
  static std::vector<std::pair<types::U128, std::uint32_t>> cross_offsets_rows(const MirrorRangeView& v) {
    std::vector<std::pair<types::U128, std::uint32_t>> out;
    for (const auto& [id, o] : v.col_offsets) out.emplace_back(id.value(), o);
    return out;
  }
  static std::vector<std::pair<types::U128, std::uint32_t>> cross_offsets_cols(const MirrorRangeView& v) {
    std::vector<std::pair<types::U128, std::uint32_t>> out;
    for (const auto& [id, o] : v.row_offsets) out.emplace_back(id.value(), o);
    return out;
  }
  std::optional<std::uint32_t> index_of(RowId id) const { return s_.row_of(id); }
  std::optional<std::uint32_t> index_of(ColId id) const { return s_.col_of(id); }
  template <class Id>
  std::optional<Id> id_at(std::uint32_t i) const {
    if constexpr (std::is_same_v<Id, RowId>) {
      auto it = s_.row_id_at.find(i);
      if (it == s_.row_id_at.end()) return std::nullopt;
      return it->second;
    } else {
      auto it = s_.col_id_at.find(i);
      if (it == s_.col_id_at.end()) return std::nullopt;
      return it->second;
    }
  }

  Mirror::State& st_;
  MirrorSheet& s_;
};

}  // namespace

std::expected<std::vector<RangeId>, types::ComputeError> Mirror::apply_structure_change(SheetId sheet,
                                                                                         const StructureChange& change) {
  MirrorSheet* s = s_->sheet(sheet);

  // An insertion never pushes a cell past the grid: refused before anything moves.
  if (s != nullptr) {
    auto refuse_insert = [&](std::uint32_t at, std::uint32_t count, Axis axis) -> std::optional<types::ComputeError> {
      std::uint32_t furthest = 0;
      bool any = false;
      for (const auto& [pos, id] : s->pos_to_id) {
        const std::uint32_t v = on_axis(pos, axis);
        if (v >= at && (!any || v > furthest)) {
          furthest = v;
          any = true;
        }
      }
      if (!any || std::uint64_t{furthest} + count <= last_index(axis)) return std::nullopt;
      const bool rows = axis == Axis::Rows;
      return types::ComputeError(types::ComputeError::InvalidInput{
          "Cannot insert " + std::to_string(count) + (rows ? " rows at row " : " columns at column ") +
          std::to_string(at) + ": cells would move beyond the last " + (rows ? "row (" : "column (") +
          std::to_string(last_index(axis)) + ")"});
    };
    if (const auto* ins = std::get_if<Change::InsertRows>(&change.change)) {
      if (auto e = refuse_insert(ins->at, ins->count, Axis::Rows)) return std::unexpected(std::move(*e));
    } else if (const auto* ins = std::get_if<Change::InsertCols>(&change.change)) {
      if (auto e = refuse_insert(ins->at, ins->count, Axis::Cols)) return std::unexpected(std::move(*e));
    }
  }

  s_->projections.clear();
  s_->projection_rects.clear();

  const auto* del_rows = std::get_if<Change::DeleteRows>(&change.change);
  const auto* del_cols = std::get_if<Change::DeleteCols>(&change.change);
  std::vector<CellId> band_cells;
  std::vector<std::pair<std::uint32_t, RowId>> band_rows;
  std::vector<std::pair<std::uint32_t, ColId>> band_cols;
  if ((del_rows != nullptr || del_cols != nullptr) && s != nullptr) {
    const Axis axis = del_rows != nullptr ? Axis::Rows : Axis::Cols;
    const std::uint32_t at = del_rows != nullptr ? del_rows->at : del_cols->at;
    const std::uint32_t end = saturating_add(at, del_rows != nullptr ? del_rows->count : del_cols->count);
    for (const auto& [id, pos] : s->id_to_pos) {
      const std::uint32_t v = on_axis(pos, axis);
      if (v >= at && v < end) band_cells.push_back(id);
    }
    if (axis == Axis::Rows) {
      for (const auto& [i, id] : s->row_id_at)
        if (i >= at && i < end) band_rows.emplace_back(i, id);
      std::sort(band_rows.begin(), band_rows.end());
    } else {
      for (const auto& [i, id] : s->col_id_at)
        if (i >= at && i < end) band_cols.emplace_back(i, id);
      std::sort(band_cols.begin(), band_cols.end());
    }
  }
  if (del_rows != nullptr || del_cols != nullptr) {
    for (const CellId& id : del_rows != nullptr ? del_rows->deleted_cell_ids : del_cols->deleted_cell_ids)
      s_->unindex(id);
    for (const CellId& id : band_cells) s_->unindex(id);
  }
  // The virtual cells of the views at the deleted rows or columns.
  if (s != nullptr && (!band_rows.empty() || !band_cols.empty()) && !s->range_views.empty()) {
    absl::flat_hash_set<RowId> view_rows;
    absl::flat_hash_set<ColId> view_cols;
    for (const auto& [key, view] : s->range_views) {
      for (const auto& [id, o] : view.row_offsets) view_rows.insert(id);
      for (const auto& [id, o] : view.col_offsets) view_cols.insert(id);
    }
    std::uint64_t deleted_in_views = 0;
    for (const auto& [i, id] : band_rows) deleted_in_views += view_rows.contains(id);
    for (const auto& [i, id] : band_cols) deleted_in_views += view_cols.contains(id);
    const std::uint64_t across = band_rows.empty() ? view_rows.size() : view_cols.size();
    auto drop_virtual = [&](CellId v) {
      s_->unindex(v);
      drop_cell(*s, v);
    };
    if (deleted_in_views * across <= kVirtualCandidateLimit) {
      for (const auto& [i, row] : band_rows)
        if (view_rows.contains(row))
          for (const ColId& col : view_cols) drop_virtual(types::virtual_cell_id(sheet, row, col));
      for (const auto& [i, col] : band_cols)
        if (view_cols.contains(col))
          for (const RowId& row : view_rows) drop_virtual(types::virtual_cell_id(sheet, row, col));
    } else {
      // Too many pairs to name: the virtual cells standing in the band.
      for (const CellId& id : band_cells)
        if (types::is_virtual_cell_id(id)) drop_virtual(id);
    }
  }

  if (s == nullptr) return std::vector<RangeId>{};
  const std::uint32_t slot = s_->slot_of.at(sheet);

  std::visit(
      [&](const auto& c) {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, Change::InsertRows> || std::is_same_v<T, Change::InsertCols>) {
          constexpr bool rows = std::is_same_v<T, Change::InsertRows>;
          const Axis axis = rows ? Axis::Rows : Axis::Cols;
          const std::uint32_t last = last_index(axis);
          shift_positions(*s, c.at, c.count, axis, true);
          shift_keys(rows ? s->row_sizes : s->col_sizes, c.at, c.count, true, last);
          shift_keys(rows ? s->row_set : s->col_set, c.at, c.count, true, last);
          if constexpr (rows) {
            shift_keys(s->hidden_rows, c.at, c.count, true, last);
            shift_axis_ids(s->row_id_at, s->row_index_of, s_->row_sheets, c.at, c.count, true, last);
            for (std::size_t i = 0; i < c.new_row_ids.size(); ++i) {
              const std::uint64_t at = std::uint64_t{c.at} + i;
              if (at > last) break;
              s->row_id_at[static_cast<std::uint32_t>(at)] = c.new_row_ids[i];
              s->row_index_of[c.new_row_ids[i]] = static_cast<std::uint32_t>(at);
              s_->row_sheets[c.new_row_ids[i]] = slot;
            }
            s->ext.row_extent = saturating_add(s->ext.row_extent, c.count);
            s->ext.used_row_extent = saturating_add(s->ext.used_row_extent, c.count);
            s->ext.entry_row_extent = saturating_add(s->ext.entry_row_extent, c.count);
          } else {
            shift_axis_ids(s->col_id_at, s->col_index_of, s_->col_sheets, c.at, c.count, true, last);
            for (std::size_t i = 0; i < c.new_col_ids.size(); ++i) {
              const std::uint64_t at = std::uint64_t{c.at} + i;
              if (at > last) break;
              s->col_id_at[static_cast<std::uint32_t>(at)] = c.new_col_ids[i];
              s->col_index_of[c.new_col_ids[i]] = static_cast<std::uint32_t>(at);
              s_->col_sheets[c.new_col_ids[i]] = slot;
            }
            s->ext.col_extent = saturating_add(s->ext.col_extent, c.count);
            s->ext.used_col_extent = saturating_add(s->ext.used_col_extent, c.count);
            s->ext.entry_col_extent = saturating_add(s->ext.entry_col_extent, c.count);
          }
        } else if constexpr (std::is_same_v<T, Change::DeleteRows> || std::is_same_v<T, Change::DeleteCols>) {
          constexpr bool rows = std::is_same_v<T, Change::DeleteRows>;
          const Axis axis = rows ? Axis::Rows : Axis::Cols;
          const std::uint32_t end = saturating_add(c.at, c.count);
          for (const CellId& id : c.deleted_cell_ids) drop_cell(*s, id);
          for (const CellId& id : band_cells) drop_cell(*s, id);
          shift_positions(*s, end, c.count, axis, false);
          auto& sizes = rows ? s->row_sizes : s->col_sizes;
          auto& marks = rows ? s->row_set : s->col_set;
          erase_where(sizes, [&](const auto& e) { return e.first >= c.at && e.first < end; });
          erase_where(marks, [&](std::uint32_t k) { return k >= c.at && k < end; });
          shift_keys(sizes, end, c.count, false, UINT32_MAX);
          shift_keys(marks, end, c.count, false, UINT32_MAX);
          if constexpr (rows) {
            // A hidden row of the band goes with it; those below move up.
            erase_where(s->hidden_rows, [&](std::uint32_t k) { return k >= c.at && k < end; });
            shift_keys(s->hidden_rows, end, c.count, false, UINT32_MAX);
            for (const auto& [i, id] : band_rows) {
              s->row_id_at.erase(i);
              s->row_index_of.erase(id);
              s_->row_sheets.erase(id);
            }
            shift_axis_ids(s->row_id_at, s->row_index_of, s_->row_sheets, end, c.count, false, UINT32_MAX);
            for (std::uint32_t* e : {&s->ext.row_extent, &s->ext.used_row_extent, &s->ext.entry_row_extent})
              *e = *e >= c.count ? *e - c.count : 0;
          } else {
            for (const auto& [i, id] : band_cols) {
              s->col_id_at.erase(i);
              s->col_index_of.erase(id);
              s_->col_sheets.erase(id);
            }
            shift_axis_ids(s->col_id_at, s->col_index_of, s_->col_sheets, end, c.count, false, UINT32_MAX);
            for (std::uint32_t* e : {&s->ext.col_extent, &s->ext.used_col_extent, &s->ext.entry_col_extent})
              *e = *e >= c.count ? *e - c.count : 0;
          }
        } else {
          if (c.updates.empty()) return;
          for (const Change::CellMove& m : c.updates) {
            auto pos = s->id_to_pos.find(m.cell);
            if (pos == s->id_to_pos.end()) continue;
            if (auto at = s->pos_to_id.find(pos->second); at != s->pos_to_id.end() && at->second == m.cell)
              s->pos_to_id.erase(at);
            s->id_to_pos.erase(pos);
          }
          for (const Change::CellMove& m : c.updates) {
            // A later entry for the same position wins; the id it displaces
            // loses its position too, so the two maps stay inverse.
            if (auto other = s->pos_to_id.find(GridPosition{m.row, m.col});
                other != s->pos_to_id.end() && other->second != m.cell)
              s->id_to_pos.erase(other->second);
            if (auto old = s->id_to_pos.find(m.cell); old != s->id_to_pos.end()) s->pos_to_id.erase(old->second);
            s->place(m.cell, m.row, m.col);
          }
        }
      },
      change.change);

  // Every column whose values may have moved is counted as written.
  absl::flat_hash_set<std::uint32_t> written;
  for (const auto& [col, column] : s->columns) written.insert(col);

  std::vector<RangeId> dropped;
  if (s->range_views.empty()) {
    s->rebuild_column_store();
  } else {
    ViewPass pass(*s_, *s);
    if (del_rows != nullptr) {
      absl::flat_hash_set<RowId> deleted;
      for (const auto& [i, id] : band_rows) deleted.insert(id);
      pass.delete_ids(deleted);
    } else if (del_cols != nullptr) {
      absl::flat_hash_set<ColId> deleted;
      for (const auto& [i, id] : band_cols) deleted.insert(id);
      pass.delete_ids(deleted);
    } else if (const auto* ins = std::get_if<Change::InsertRows>(&change.change)) {
      pass.insert_ids<RowId>(ins->at, ins->new_row_ids);
    } else if (const auto* ins = std::get_if<Change::InsertCols>(&change.change)) {
      pass.insert_ids<ColId>(ins->at, ins->new_col_ids);
    }
    for (std::uint32_t c : pass.finish()) written.insert(c);
    dropped = std::move(pass.dropped);
  }
  for (const auto& [col, column] : s->columns) written.insert(col);

  erase_where(s_->column_summary_cache, [&](const auto& e) { return e.first.sheet == sheet; });
  erase_where(s_->column_index_cache, [&](const auto& e) { return e.first.sheet == sheet; });
  for (std::uint32_t c : written) s_->bump_column_version(sheet, c);
  return dropped;
}

}  // namespace vek::engine

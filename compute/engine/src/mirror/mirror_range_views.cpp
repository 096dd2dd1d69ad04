// Range views: their rectangles, the virtual cells of small views, and the
// view-backed columns of the column store; the column store rebuilt from the
// cells.
#include <algorithm>
#include <limits>

#include "mirror_state.hpp"

namespace vek::engine {

namespace {

// Views of at most this many cells get their virtual cells registered.
constexpr std::uint64_t kSmallViewCells = 255;

std::uint32_t row_after(std::uint32_t r) { return r == UINT32_MAX ? r : r + 1; }


void put(Column& v, std::uint32_t row, CellValue value) {
  v.grow_to(row_after(row));
  v.replace(row, std::move(value));
}

// The stored cells of some columns, by column: (row, id) pairs.
absl::flat_hash_map<std::uint32_t, std::vector<std::pair<std::uint32_t, CellId>>> positions_by_column(
    const MirrorSheet& s, const absl::flat_hash_set<std::uint32_t>& cols) {
  absl::flat_hash_map<std::uint32_t, std::vector<std::pair<std::uint32_t, CellId>>> out;
  for (const auto& [pos, id] : s.pos_to_id)
    if (cols.contains(pos.col)) out[pos.col].emplace_back(pos.row, id);
  return out;
}

// The largest resolved row of a view, plus one (0 when none resolves).
std::uint32_t rows_spanned(const MirrorSheet& s, const MirrorRangeView& view) {
  std::uint32_t end = 0;
  for (const auto& [id, offset] : view.row_offsets)
    if (auto r = s.row_of(id)) end = std::max(end, row_after(*r));
  return end;
}

bool has_values(const MirrorRangeView& v) {
  return v.encoding != RangeEncoding::None && !v.col_offsets.empty() && v.col_count() > 0;
}

// Lets the cells at the given positions, then the views' explicit cells of
// the column, take precedence over view values in V.
void overlay(MirrorSheet& s, std::uint32_t col, ColId col_id, std::span<const std::pair<std::uint32_t, CellId>> positions,
             Column& v) {
  if (s.cells.empty()) return;
  for (const auto& [row, id] : positions) {
    const MirrorCell* found = s.cells.find(id);
    if (found == nullptr || row >= v.length()) continue;
    const MirrorCell& c = *found;
    if (types::is_virtual_cell_id(id) || !c.value.is_null() || c.formula != nullptr) v.replace(row, c.value);
  }
  for (const auto& [key, view] : s.range_views) {
    if (!view.col_offsets.contains(col_id)) continue;
    for (const auto& [rc, id] : view.explicit_cells) {
      if (rc.second != col_id) continue;
      const MirrorCell* c = s.cells.find(id);
      auto row = s.row_of(rc.first);
      if (c == nullptr || !row || *row >= v.length()) continue;
      v.replace(*row, c->value);
      if (s.id_at(*row, col) != id) s.note_column_write(*row, col);
    }
  }
}

}  // namespace

CellValue MirrorRangeView::value_at(std::uint32_t row_offset, std::uint32_t col_offset) const {
  const std::uint64_t index = std::uint64_t{row_offset} * col_count() + col_offset;
  return range_payload_value_at(encoding, bytes(), index);
}

void MirrorSheet::overlay_cells_on_column(std::uint32_t col, ColId col_id, Column& v) {
  std::vector<std::pair<std::uint32_t, CellId>> positions;
  if (v.length() < pos_to_id.size()) {
    for (std::uint32_t r = 0; r < v.length(); ++r)
      if (auto id = id_at(r, col)) positions.emplace_back(r, *id);
  } else {
    for (const auto& [pos, id] : pos_to_id)
      if (pos.col == col) positions.emplace_back(pos.row, id);
  }
  overlay(*this, col, col_id, positions, v);
}

void MirrorSheet::rematerialize_column(std::uint32_t col) {
  auto col_id = col_id_at.find(col);
  if (col_id == col_id_at.end()) {
    column_marks.erase(col);
    return;
  }
  std::uint32_t length = ext.row_extent;
  std::vector<const MirrorRangeView*> views;
  for (const auto& [key, view] : range_views) {
    if (!has_values(view) || !view.col_offsets.contains(col_id->second)) continue;
    views.push_back(&view);
    length = std::max(length, rows_spanned(*this, view));
  }
  if (views.empty()) {
    column_marks.erase(col);
    return;
  }
  // The cells of the column lie within its stored values, so the stored
  // length covers the rows the cells need.
  if (auto existing = columns.find(col); existing != columns.end()) length = std::max(length, existing->second.length());
  Column v(length);
  for (const MirrorRangeView* view : views) {
    const std::uint32_t k = view->col_offsets.at(col_id->second);
    if (view->encoding == RangeEncoding::MixedCbor) {
      const auto rows = dense_ids_by_offset(view->row_offsets);
      const std::uint64_t w = view->col_count();
      const std::uint64_t limit = saturating_product(rows.size(), w);
      if (limit == 0) continue;
      MixedCborReader reader(view->bytes());
      for (std::uint64_t i = 0; i < limit; ++i) {
        const std::uint64_t local_row = i / w;
        if (i % w != k || local_row >= rows.size() || !rows[local_row]) {
          if (!reader.skip()) break;
          continue;
        }
        CellValue value;
        if (!reader.next(value)) break;
        if (auto r = row_of(*rows[local_row]); r && *r < length) v.replace(*r, std::move(value));
      }
    } else {
      for (const auto& [row_id, u] : view->row_offsets) {
        auto r = row_of(row_id);
        if (r && *r < length) v.replace(*r, view->value_at(u, k));
      }
    }
  }
  overlay_cells_on_column(col, col_id->second, v);
  columns.insert_or_assign(col, std::move(v));
  column_marks[col] = 0;
}

void MirrorSheet::rebuild_column_store() {
  columns.clear();
  column_marks.clear();
  column_differs.clear();
  struct Shape {
    std::uint32_t length = 0;
    std::uint32_t count = 0;
  };
  absl::flat_hash_map<std::uint32_t, Shape> shapes;
  for (const auto& [id, pos] : id_to_pos) {
    const MirrorCell* c = cells.find(id);
    if (c == nullptr) continue;
    Shape& shape = shapes[pos.col];
    shape.length = std::max(shape.length, row_after(pos.row));
    if (!c->value.is_null()) ++shape.count;
  }
  for (const auto& [col, shape] : shapes) columns.try_emplace(col, std::max(shape.length, ext.row_extent), shape.count);
  for (const auto& [id, pos] : id_to_pos) {
    const MirrorCell* c = cells.find(id);
    if (c != nullptr && !c->value.is_null()) columns.at(pos.col).replace(pos.row, c->value);
  }
}

void Mirror::rebuild_range_views() {
  for (const auto& slot : s_->slots) {
    if (slot == nullptr || slot->range_views.empty()) continue;
    MirrorSheet& s = *slot;

    struct Virtual {
      std::uint32_t row, col;
      CellId id;
    };
    std::vector<Virtual> queued;
    std::vector<ViewRect> rects;
    absl::flat_hash_set<std::uint32_t> touched;
    for (const auto& [key, view] : s.range_views) {
      const std::uint64_t cells = std::uint64_t{view.row_offsets.size()} * view.col_offsets.size();
      std::vector<std::pair<RowId, std::uint32_t>> rows;
      std::vector<std::pair<ColId, std::uint32_t>> cols;
      for (const auto& [id, offset] : view.row_offsets)
        if (auto r = s.row_of(id)) rows.emplace_back(id, *r);
      for (const auto& [id, offset] : view.col_offsets)
        if (auto c = s.col_of(id)) cols.emplace_back(id, *c);
      if (cells >= 1 && cells <= kSmallViewCells) {
        for (const auto& [rid, r] : rows) {
          for (const auto& [cid, c] : cols) {
            if (!s.id_at(r, c)) queued.push_back(Virtual{r, c, types::virtual_cell_id(s.sheet_id, rid, cid)});
          }
        }
      }
      if (!rows.empty() && !cols.empty()) {
        auto [r0, r1] = std::minmax_element(rows.begin(), rows.end(),
                                            [](const auto& a, const auto& b) { return a.second < b.second; });
        auto [c0, c1] = std::minmax_element(cols.begin(), cols.end(),
                                            [](const auto& a, const auto& b) { return a.second < b.second; });
        rects.push_back(ViewRect{view.anchor_key, r0->second, r1->second, c0->second, c1->second, view.kind});
      }
      for (const auto& [cid, c] : cols) touched.insert(c);
    }
    for (const Virtual& v : queued) s.place(v.id, v.row, v.col);
    s.virtual_rects = types::IntervalTree<ViewRect>::build(rects);

    // Stage a vector for every touched column that has an id.
    absl::flat_hash_map<std::uint32_t, std::uint32_t> cell_rows;  // column -> rows its cells need
    for (const auto& [pos, id] : s.pos_to_id)
      if (touched.contains(pos.col)) cell_rows[pos.col] = std::max(cell_rows[pos.col], row_after(pos.row));
    absl::flat_hash_map<const MirrorRangeView*, std::uint32_t> spans;
    for (const auto& [key, view] : s.range_views)
      if (has_values(view)) spans[&view] = rows_spanned(s, view);
    absl::flat_hash_map<std::uint32_t, Column> staging;
    for (std::uint32_t c : touched) {
      auto col_id = s.col_id_at.find(c);
      if (col_id == s.col_id_at.end()) {
        s.column_marks.erase(c);
        continue;
      }
      std::uint32_t length = s.ext.row_extent;
      if (auto it = cell_rows.find(c); it != cell_rows.end()) length = std::max(length, it->second);
      for (const auto& [view, span] : spans)
        if (view->col_offsets.contains(col_id->second)) length = std::max(length, span);
      staging.insert_or_assign(c, Column(length));
    }

    // Lay the views' values into the staged columns.
    for (const auto& [key, view] : s.range_views) {
      if (!has_values(view) || view.row_offsets.empty()) continue;
      const auto rows = dense_ids_by_offset(view.row_offsets);
      const auto cols = dense_ids_by_offset(view.col_offsets);
      auto target = [&](std::uint64_t local_row, std::uint64_t local_col) -> std::optional<GridPosition> {
        if (local_row >= rows.size() || local_col >= cols.size() || !rows[local_row] || !cols[local_col])
          return std::nullopt;
        auto r = s.row_of(*rows[local_row]);
        auto c = s.col_of(*cols[local_col]);
        if (!r || !c) return std::nullopt;
        return GridPosition{*r, *c};
      };
      auto store = [&](GridPosition p, CellValue value) {
        auto [it, inserted] = staging.try_emplace(p.col);
        put(it->second, p.row, std::move(value));
      };
      if (view.encoding == RangeEncoding::MixedCbor) {
        const std::uint64_t width = view.col_count();
        const std::uint64_t limit = saturating_product(rows.size(), width);
        MixedCborReader reader(view.bytes());
        CellValue value;
        for (std::uint64_t i = 0; i < limit && reader.next(value); ++i) {
          if (auto p = target(i / width, i % width)) store(*p, std::move(value));
        }
      } else {
        // Only entries the payload holds are laid out: the rest read empty.
        const std::uint64_t width = view.col_count();
        const std::uint64_t entries = view.bytes().size() / 8;
        for (std::uint64_t i = 0; i < entries; ++i) {
          const std::uint64_t local_row = i / width;
          if (local_row >= rows.size()) break;
          if (auto p = target(local_row, i % width)) {
            store(*p, range_payload_value_at(view.encoding, view.bytes(), i));
          }
        }
      }
    }

    auto positions = positions_by_column(s, touched);
    for (auto& [c, v] : staging) {
      auto col_id = s.col_id_at.find(c);
      if (!touched.contains(c) || col_id == s.col_id_at.end()) continue;
      auto p = positions.find(c);
      overlay(s, c, col_id->second,
              p == positions.end() ? std::span<const std::pair<std::uint32_t, CellId>>()
                                   : std::span<const std::pair<std::uint32_t, CellId>>(p->second),
              v);
    }
    for (auto& [c, v] : staging) {
      s.columns.insert_or_assign(c, std::move(v));
      s.column_marks[c] = 0;
    }
    for (const Virtual& v : queued) s_->set_cell_sheet(v.id, s.sheet_id);
    for (std::uint32_t c : touched) s_->bump_column_version(s.sheet_id, c);
  }
}

std::vector<RangeId> Mirror::range_view_ids(SheetId sheet) const {
  std::vector<RangeId> out;
  if (const MirrorSheet* s = s_->sheet(sheet))
    for (const auto& [id, view] : s->range_views) out.push_back(id);
  return out;
}

std::optional<CellValue> Mirror::range_view_value_at(SheetId sheet, RangeId view, std::uint32_t row_offset,
                                                     std::uint32_t col_offset) const {
  const MirrorSheet* s = s_->sheet(sheet);
  if (s == nullptr) return std::nullopt;
  auto it = s->range_views.find(view);
  if (it == s->range_views.end()) return std::nullopt;
  return it->second.value_at(row_offset, col_offset);
}

std::optional<ViewRect> Mirror::resolve_range_view(SheetId sheet, RangeId view) const {
  const MirrorSheet* s = s_->sheet(sheet);
  if (s == nullptr) return std::nullopt;
  auto it = s->range_views.find(view);
  if (it == s->range_views.end()) return std::nullopt;
  return document::resolve_range_rect_by(
      it->second.definition, it->second.anchor_key, it->second.kind, [&](RowId id) { return s->row_of(id); },
      [&](ColId id) { return s->col_of(id); });
}

}  // namespace vek::engine

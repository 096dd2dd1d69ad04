// Loading a sheet snapshot into the mirror, and the projection index.
#include <algorithm>

#include <tbb/parallel_for.h>

#include "mirror_state.hpp"
#include "vek/document/ids.hpp"
#include "vek/engine/sheet_key.hpp"
#include "vek/parser/reference_text.hpp"
#include "vek/types/memory_failure.hpp"

namespace vek::engine {

namespace {

struct ColumnValue {
  std::uint32_t row;
  std::uint32_t col;
  CellValue value;
};

struct ArrayFormula {
  CellId anchor;
  std::uint32_t first_row, first_col, last_row, last_col;
};

// The array range of an anchor: a range of cells written with ':'.
std::optional<ArrayFormula> array_formula_of(CellId id, const std::optional<std::string>& array_ref) {
  if (!array_ref || array_ref->find(':') == std::string::npos) return std::nullopt;
  auto range = parser::parse_range_reference(*array_ref);
  if (!range || range->range_type != parser::RangeType::CellRange) return std::nullopt;
  const auto* a = range->start.as_positional();
  const auto* b = range->end.as_positional();
  if (a == nullptr || b == nullptr) return std::nullopt;
  return ArrayFormula{id, std::min(a->row, b->row), std::min(a->col, b->col), std::max(a->row, b->row),
                      std::max(a->col, b->col)};
}

bool has_content(const document::CellData& c) {
  return c.formula.has_value() || !c.value.is_null() || c.identity_formula.has_value();
}

}  // namespace

// A sheet built from its snapshot, not yet installed in a mirror.
struct Mirror::PreparedSheet {
  std::unique_ptr<MirrorSheet> sheet;
  std::vector<std::pair<CellId, MirrorCell>> records;
  std::vector<ArrayFormula> arrays;
};

std::expected<Mirror::PreparedSheet, types::ComputeError> Mirror::prepare_sheet(document::SheetSnapshot snapshot) {
  auto sheet_id = document::parse_hex_id(snapshot.id);
  if (!sheet_id) return std::unexpected(types::ComputeError(sheet_id.error()));
  const SheetId id{*sheet_id};

  // Every cell id is read before anything is built, so a refused snapshot
  // leaves no trace.
  std::vector<CellId> ids;
  ids.reserve(snapshot.cells.size());
  for (const document::CellData& c : snapshot.cells) {
    auto cell = document::parse_hex_id(c.cell_id);
    if (!cell) return std::unexpected(types::ComputeError(cell.error()));
    ids.emplace_back(*cell);
  }

  auto sheet = std::make_unique<MirrorSheet>();
  MirrorSheet& s = *sheet;
  s.sheet_id = id;
  s.loaded = true;
  std::vector<std::pair<CellId, MirrorCell>> records;
  records.reserve(ids.size());
  bool displaced_any = false;
  s.pos_to_id.reserve(ids.size());
  s.id_to_pos.reserve(ids.size());

  std::vector<ColumnValue> values;
  values.reserve(ids.size());
  std::vector<ArrayFormula> arrays;
  for (std::size_t i = 0; i < snapshot.cells.size(); ++i) {
    document::CellData& c = snapshot.cells[i];
    const CellId cell = ids[i];
    const GridPosition pos{c.row, c.col};
    auto [at_pos, new_pos] = s.pos_to_id.try_emplace(pos, cell);
    auto [of_id, new_id] = s.id_to_pos.try_emplace(cell, pos);
    if (!new_pos || !new_id) {
      // A later cell displaces an earlier one at its position or of its id.
      if (!new_pos && at_pos->second != cell) {
        s.id_to_pos.erase(at_pos->second);
        displaced_any = true;
      }
      if (!new_id && !(of_id->second == pos)) s.pos_to_id.erase(of_id->second);
      s.place(cell, c.row, c.col);
    }
    s.raise_entry(c.row, c.col);
    if (has_content(c)) {
      s.raise_content(c.row, c.col);
      values.push_back(ColumnValue{c.row, c.col, c.value});
      if (auto a = array_formula_of(cell, c.array_ref)) arrays.push_back(*a);
    }
    records.emplace_back(cell, MirrorCell(std::move(c.value), std::move(c.identity_formula)));
  }
  // A cell displaced from its position by a later one goes with it.
  if (displaced_any) std::erase_if(records, [&](const auto& r) { return !s.id_to_pos.contains(r.first); });

  if (snapshot.cells.empty()) {
    s.ext.entry_row_extent = snapshot.rows;
    s.ext.entry_col_extent = snapshot.cols;
  }
  s.ext.used_row_extent = std::max(snapshot.rows, s.ext.row_extent);
  s.ext.used_col_extent = std::max(snapshot.cols, s.ext.col_extent);

  if (!values.empty()) {
    struct Shape {
      std::uint32_t length = 0;
      std::uint32_t count = 0;
    };
    absl::flat_hash_map<std::uint32_t, Shape> shapes;
    for (const ColumnValue& v : values) {
      Shape& shape = shapes[v.col];
      shape.length = std::max(shape.length, v.row == UINT32_MAX ? v.row : v.row + 1);
      if (!v.value.is_null()) ++shape.count;
    }
    s.columns.reserve(shapes.size());
    for (const auto& [col, shape] : shapes) s.columns.try_emplace(col, shape.length, shape.count);
    for (ColumnValue& v : values) s.columns.find(v.col)->second.replace(v.row, std::move(v.value));
  }

  for (const document::RangeData& r : snapshot.ranges) {
    MirrorRangeView view;
    view.definition = r.anchor;
    view.payload = std::make_shared<const std::vector<std::uint8_t>>(r.payload);
    for (std::uint32_t i = 0; i < r.row_ids.size(); ++i) view.row_offsets.insert_or_assign(r.row_ids[i], i);
    for (std::uint32_t i = 0; i < r.col_ids.size(); ++i) view.col_offsets.insert_or_assign(r.col_ids[i], i);
    view.anchor_key = r.range_id.value();
    view.width = r.col_ids.size();
    view.encoding = r.encoding;
    view.kind = r.kind;
    s.range_views.insert_or_assign(r.range_id, std::move(view));
  }

  s.name = std::move(snapshot.name);
  return PreparedSheet{std::move(sheet), std::move(records), std::move(arrays)};
}

void Mirror::install_sheet(PreparedSheet& p) {
  MirrorSheet& s = *p.sheet;
  const SheetId id = s.sheet_id;
  const std::uint32_t slot = s_->slot_for(id);
  if (s_->slots[slot] != nullptr && s_->stored_counts[slot] != 0) {
    // The records of the sheet this one replaces go with it.
    erase_where(s_->cells, [&](auto& e) {
      if (!e.second.stored || e.second.slot != slot) return false;
      e.second.stored = false;
      e.second.cell = MirrorCell();
      return !e.second.indexed;
    });
    s_->stored_counts[slot] = 0;
  }
  s_->attach(s, slot);
  s_->cells.reserve(s_->cells.size() + p.records.size());
  for (auto& [cell, record] : p.records) {
    // The record and its index entry in one step.
    CellEntry& e = s_->cells[cell];
    if (e.stored && e.slot != slot) --s_->stored_counts[e.slot];
    if (!e.stored || e.slot != slot) ++s_->stored_counts[slot];
    e.cell = std::move(record);
    e.slot = slot;
    e.stored = true;
    e.indexed = true;
  }
  for (const ArrayFormula& a : p.arrays) {
    const std::uint32_t rows = a.last_row - a.first_row + 1;
    const std::uint32_t cols = a.last_col - a.first_col + 1;
    if (rows <= 1 && cols <= 1) {
      s_->single_cell_array_formulas.insert(a.anchor);
    } else {
      register_projection(id, ProjectionRect{a.anchor, a.first_row, a.first_col, rows, cols});
    }
    s_->array_formula_anchors.insert(a.anchor);
  }
  s_->sheet_keys.insert_or_assign(SheetKey::from_name(s.name), id);
  if (s_->slots[slot] == nullptr) ++s_->live_sheets;
  s_->slots[slot] = std::move(p.sheet);
}

std::expected<void, types::ComputeError> Mirror::load_sheet_snapshot(document::SheetSnapshot snapshot) {
  return types::on_memory_failure(
      [&]() -> std::expected<void, types::ComputeError> {
        auto prepared = prepare_sheet(std::move(snapshot));
        if (!prepared) return std::unexpected(std::move(prepared.error()));
        install_sheet(*prepared);
        return {};
      },
      types::compute_out_of_memory);
}

std::expected<void, types::ComputeError> Mirror::load_sheet_snapshots(std::vector<document::SheetSnapshot> snapshots) {
  return types::on_memory_failure(
      [&]() -> std::expected<void, types::ComputeError> {
        std::vector<std::optional<std::expected<PreparedSheet, types::ComputeError>>> prepared(snapshots.size());
        tbb::parallel_for(std::size_t{0}, snapshots.size(), [&](std::size_t i) {
          prepared[i] = types::on_memory_failure(
              [&]() -> std::expected<PreparedSheet, types::ComputeError> {
                return prepare_sheet(std::move(snapshots[i]));
              },
              types::compute_out_of_memory);
        });
        std::size_t cells = s_->cells.size();
        for (const auto& p : prepared)
          if (*p) cells += (**p).records.size();
        s_->cells.reserve(cells);
        for (auto& p : prepared) {
          if (!*p) return std::unexpected(std::move(p->error()));
          install_sheet(**p);
        }
        return {};
      },
      types::compute_out_of_memory);
}

// ---- projections ----

void Mirror::register_projection(SheetId sheet, const ProjectionRect& rect) {
  remove_projection(rect.anchor);
  s_->projections.insert_or_assign(rect.anchor, Projection{sheet, rect});
  insert_projection_rect(s_->projection_rects[sheet], rect);
}

void Mirror::remove_projection(CellId anchor) {
  auto it = s_->projections.find(anchor);
  if (it == s_->projections.end()) return;
  auto list = s_->projection_rects.find(it->second.sheet);
  if (list != s_->projection_rects.end()) {
    std::erase_if(list->second, [&](const ProjectionRect& r) { return r.anchor == anchor; });
  }
  s_->projections.erase(it);
}

std::optional<ProjectionRect> Mirror::projection_of(CellId anchor) const {
  auto it = s_->projections.find(anchor);
  if (it == s_->projections.end()) return std::nullopt;
  return it->second.rect;
}

std::optional<ProjectionHit> Mirror::find_projection_at(SheetId sheet, std::uint32_t row, std::uint32_t col) const {
  auto list = s_->projection_rects.find(sheet);
  if (list == s_->projection_rects.end()) return std::nullopt;
  const std::vector<ProjectionRect>& rects = list->second;
  auto end = std::upper_bound(rects.begin(), rects.end(), row,
                              [](std::uint32_t r, const ProjectionRect& p) { return r < p.start_row; });
  for (auto it = end; it != rects.begin();) {
    --it;
    const std::uint64_t row_end = std::uint64_t{it->start_row} + it->rows;
    const std::uint64_t col_end = std::uint64_t{it->start_col} + it->cols;
    if (row < row_end && col >= it->start_col && col < col_end) {
      return ProjectionHit{it->anchor, row - it->start_row, col - it->start_col};
    }
  }
  return std::nullopt;
}

std::vector<ProjectionRect> Mirror::projections_intersecting(SheetId sheet, std::uint32_t start_row,
                                                             std::uint32_t start_col, std::uint32_t end_row,
                                                             std::uint32_t end_col) const {
  std::vector<ProjectionRect> out;
  for (const auto& [anchor, p] : s_->projections) {
    if (p.sheet != sheet) continue;
    const ProjectionRect& r = p.rect;
    const std::uint64_t r_end = std::uint64_t{r.start_row} + r.rows, c_end = std::uint64_t{r.start_col} + r.cols;
    if (r.start_row < end_row && r_end > start_row && r.start_col < end_col && c_end > start_col) out.push_back(r);
  }
  return out;
}

std::optional<SpillAnchor> Mirror::spill_anchor_for_cell(SheetId sheet, std::uint32_t row, std::uint32_t col) const {
  auto hit = find_projection_at(sheet, row, col);
  if (!hit || s_->array_formula_anchors.contains(hit->anchor)) return std::nullopt;
  auto pos = cell_position(hit->anchor);
  if (!pos || (pos->row == row && pos->col == col)) return std::nullopt;
  return SpillAnchor{hit->anchor, pos->row, pos->col};
}

bool Mirror::is_array_formula_anchor(CellId id) const { return s_->array_formula_anchors.contains(id); }
bool Mirror::is_single_cell_array_formula(CellId id) const { return s_->single_cell_array_formulas.contains(id); }

void Mirror::release_array_anchor(CellId id) {
  s_->array_formula_anchors.erase(id);
  s_->single_cell_array_formulas.erase(id);
}

}  // namespace vek::engine

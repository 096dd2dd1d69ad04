// Values laid into the column store without cells of their own: array
// results spilled from their anchor and pivot outputs; and the invariant
// check of the mirror's maps.
#include <algorithm>
#include <string>

#include "mirror_state.hpp"
#include "vek/pivot/pivot_result.hpp"

namespace vek::engine {

namespace {

// A position as an offset from an anchor; none past the 32-bit range.
std::optional<std::uint32_t> offset(std::uint32_t base, std::uint64_t by) {
  const std::uint64_t v = base + by;
  if (v > UINT32_MAX) return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

std::uint32_t end_of(std::uint32_t base, std::uint32_t count) {
  const std::uint64_t v = std::uint64_t{base} + count;
  return v > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(v);
}

void raise_to(std::uint32_t& extent, std::uint32_t end) { extent = std::max(extent, end); }

}  // namespace

void Mirror::materialize_array_projection(SheetId sheet, std::uint32_t row, std::uint32_t col,
                                          const CellValue& value) {
  if (!value.is_array()) return;
  const types::CellArray& a = value.as_array();
  const std::size_t n = a.cols();
  const std::size_t m = n == 0 ? 0 : a.size() / n;
  MirrorSheet* s = s_->sheet(sheet);
  if (s == nullptr) return;
  const std::uint32_t height = std::max(s->ext.row_extent, end_of(row, static_cast<std::uint32_t>(std::min<std::size_t>(m, UINT32_MAX))));
  std::vector<std::uint32_t> touched;
  for (std::size_t i = 0; i < n; ++i) {
    auto c = offset(col, i);
    if (!c) break;
    Column& column = s->column_at_least(*c, height);
    for (std::size_t j = 0; j < m; ++j) {
      if (i == 0 && j == 0) continue;
      auto r = offset(row, j);
      if (!r || *r >= column.length()) break;
      column.replace(*r, a.data()[j * n + i]);
      s->note_column_write(*r, *c);
    }
    touched.push_back(*c);
  }
  const std::uint32_t end_row = end_of(row, static_cast<std::uint32_t>(std::min<std::size_t>(m, UINT32_MAX)));
  const std::uint32_t end_col = end_of(col, static_cast<std::uint32_t>(std::min<std::size_t>(n, UINT32_MAX)));
  if (end_row != 0 && end_col != 0 && m != 0 && n != 0) {
    for (std::uint32_t* e : {&s->ext.row_extent, &s->ext.used_row_extent, &s->ext.entry_row_extent}) raise_to(*e, end_row);
    for (std::uint32_t* e : {&s->ext.col_extent, &s->ext.used_col_extent, &s->ext.entry_col_extent}) raise_to(*e, end_col);
  }
  s_->columns_touched(sheet, touched);
}

void Mirror::clear_spill_area(SheetId sheet, std::uint32_t row, std::uint32_t col, std::uint32_t rows,
                              std::uint32_t cols) {
  MirrorSheet* s = s_->sheet(sheet);
  if (s == nullptr || cols == 0) return;
  std::vector<std::uint32_t> touched;
  for (std::uint32_t i = 0; i < cols; ++i) {
    auto c = offset(col, i);
    if (!c) break;
    if (auto it = s->columns.find(*c); it != s->columns.end()) {
      for (std::uint32_t j = 0; j < rows; ++j) {
        if (i == 0 && j == 0) continue;
        auto r = offset(row, j);
        if (!r || *r >= it->second.length()) break;
        it->second.replace(*r, CellValue());
      }
    }
    touched.push_back(*c);
  }
  s_->columns_touched(sheet, touched);
}

void Mirror::clear_pivot_area(SheetId sheet, std::uint32_t row, std::uint32_t col, std::uint32_t rows,
                              std::uint32_t cols) {
  MirrorSheet* s = s_->sheet(sheet);
  if (s == nullptr || s->columns.empty()) return;
  std::vector<std::uint32_t> touched;
  for (std::uint32_t i = 0; i < cols; ++i) {
    auto c = offset(col, i);
    if (!c) break;
    auto it = s->columns.find(*c);
    if (it == s->columns.end()) continue;
    for (std::uint32_t j = 0; j < rows; ++j) {
      auto r = offset(row, j);
      if (!r || *r >= it->second.length()) break;
      it->second.replace(*r, CellValue());
    }
    touched.push_back(*c);
  }
  s_->columns_touched(sheet, touched);
}

void Mirror::materialize_pivot_output(SheetId sheet, std::uint32_t row, std::uint32_t col,
                                      const pivot::PivotResult& result,
                                      std::span<const std::string> row_label_captions) {
  const pivot::RenderedBounds& b = result.rendered_bounds;
  if (b.total_rows == 0 || b.total_cols == 0) return;
  MirrorSheet* s = s_->sheet(sheet);
  if (s == nullptr) return;
  const std::uint32_t height = std::max(s->ext.row_extent, end_of(row, b.total_rows));
  std::vector<std::uint32_t> touched;
  for (std::uint32_t i = 0; i < b.total_cols; ++i) {
    auto c = offset(col, i);
    if (!c) break;
    s->column_at_least(*c, height);
    touched.push_back(*c);
  }
  // A value lands only where the column store has room for it.
  auto store = [&](std::uint64_t dr, std::uint64_t dc, const CellValue& v) {
    auto r = offset(row, dr);
    auto c = offset(col, dc);
    if (!r || !c) return;
    auto it = s->columns.find(*c);
    if (it == s->columns.end() || *r >= it->second.length()) return;
    it->second.replace(*r, v);
    s->note_column_write(*r, *c);
  };
  const std::uint32_t gw = pivot::grand_total_width(result);
  const std::uint64_t totals_col = b.total_cols >= gw ? b.total_cols - gw : 0;
  const auto& g = result.grand_totals;
  const CellValue caption = CellValue::from_text(g.row_label ? *g.row_label : std::string(pivot::kGrandTotalCaption));

  for (std::size_t k = 0; k < b.first_data_col && k < row_label_captions.size(); ++k)
    if (!row_label_captions[k].empty()) store(0, k, CellValue::from_text(row_label_captions[k]));
  for (std::size_t h = 0; h < result.column_headers.size(); ++h) {
    std::uint64_t o = 0;
    for (const pivot::PivotHeaderItem& item : result.column_headers[h].headers) {
      store(h, std::uint64_t{b.first_data_col} + o, item.value);
      o += item.span;
    }
  }
  if (g.column) store(0, totals_col, caption);
  for (std::size_t k = 0; k < result.rows.size(); ++k) {
    const pivot::PivotBodyRow& body = result.rows[k];
    const std::uint64_t r = std::uint64_t{b.first_data_row} + k;
    const std::size_t labels = std::min<std::size_t>(body.headers.size(), b.first_data_col);
    for (std::size_t i = 0; i < labels; ++i) store(r, i, body.headers[body.headers.size() - labels + i].value);
    for (std::size_t j = 0; j < body.values.size(); ++j) store(r, std::uint64_t{b.first_data_col} + j, body.values[j]);
  }
  if (g.column) {
    for (std::size_t k = 0; k < g.column->size(); ++k)
      for (std::size_t j = 0; j < (*g.column)[k].size(); ++j)
        store(std::uint64_t{b.first_data_row} + k, totals_col + j, (*g.column)[k][j]);
  }
  const std::uint64_t last_row = b.total_rows - 1;
  if (g.row) {
    store(last_row, 0, caption);
    for (std::size_t j = 0; j < g.row->size(); ++j) store(last_row, std::uint64_t{b.first_data_col} + j, (*g.row)[j]);
  }
  if (g.grand) {
    for (std::size_t j = 0; j < g.grand->size(); ++j) store(last_row, totals_col + j, (*g.grand)[j]);
  }
  const std::uint32_t end_row = end_of(row, b.total_rows), end_col = end_of(col, b.total_cols);
  for (std::uint32_t* e : {&s->ext.row_extent, &s->ext.used_row_extent, &s->ext.entry_row_extent}) raise_to(*e, end_row);
  for (std::uint32_t* e : {&s->ext.col_extent, &s->ext.used_col_extent, &s->ext.entry_col_extent}) raise_to(*e, end_col);
  s_->columns_touched(sheet, touched);
}

std::optional<std::string> Mirror::check_invariants() const {
  for (std::uint32_t slot = 0; slot < s_->slots.size(); ++slot) {
    const MirrorSheet* s = s_->slots[slot].get();
    if (s == nullptr) continue;
    const std::string where = "sheet " + s->name + ": ";
    for (const auto& [pos, id] : s->pos_to_id) {
      auto back = s->id_to_pos.find(id);
      if (back == s->id_to_pos.end() || !(back->second == pos))
        return where + "position (" + std::to_string(pos.row) + ", " + std::to_string(pos.col) + ") names an id placed elsewhere";
    }
    for (const auto& [id, pos] : s->id_to_pos) {
      // A cleared cell keeps its position while the position forgets it.
      auto back = s->pos_to_id.find(pos);
      if (back != s->pos_to_id.end() && back->second != id) return where + "an id's position holds another id";
      const CellEntry* indexed = s_->indexed(id);
      if (indexed == nullptr || indexed->slot != slot) return where + "a placed id is not indexed to its sheet";
      const MirrorCell* cell = s->cells.find(id);
      if (back == s->pos_to_id.end() || cell == nullptr || (cell->value.is_null() && cell->formula == nullptr))
        continue;
      const CellValue* stored = s->column_value(pos.row, pos.col);
      if (stored == nullptr || !(*stored == cell->value))
        return where + "the column store differs from the cell at (" + std::to_string(pos.row) + ", " +
               std::to_string(pos.col) + ")";
    }
    std::optional<std::string> unindexed;
    s->cells.for_each([&](CellId id, const MirrorCell&) {
      const CellEntry* indexed = s_->indexed(id);
      if (indexed == nullptr || indexed->slot != slot) unindexed = where + "a stored cell is not indexed to its sheet";
    });
    if (unindexed) return unindexed;
    for (const auto& [i, id] : s->row_id_at) {
      auto back = s->row_index_of.find(id);
      if (back == s->row_index_of.end() || back->second != i) return where + "row ids and row positions disagree";
    }
    for (const auto& [i, id] : s->col_id_at) {
      auto back = s->col_index_of.find(id);
      if (back == s->col_index_of.end() || back->second != i) return where + "column ids and column positions disagree";
    }
    if (s->row_id_at.size() != s->row_index_of.size() || s->col_id_at.size() != s->col_index_of.size())
      return where + "the axis maps differ in size";
  }
  return std::nullopt;
}

}  // namespace vek::engine

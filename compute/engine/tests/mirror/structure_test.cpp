// Structural changes in the mirror: random insertions, deletions and remaps
// against a plain model of positions, ids and values (with range views and
// projections present); the worked cases of the change and of range views
// under it; and an insertion refused because it would push cells off the grid.
#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <random>
#include <set>

#include "mirror_fixtures.hpp"

namespace vek::engine {
namespace {

using namespace mirror_testing;
using Change = StructureChange;

const SheetId kSheet{0, 0x5A};

std::vector<std::uint8_t> f64_payload(const std::vector<double>& xs) {
  std::vector<std::uint8_t> b;
  for (double x : xs) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  }
  return b;
}

// The model: the axis ids in position order, the cells by id, and views as
// values keyed by (row id, column id).
struct Model {
  std::vector<RowId> rows;
  std::vector<ColId> cols;
  struct Cell {
    std::uint32_t row, col;
    double value;
  };
  std::map<CellId, Cell> cells;
  struct View {
    std::uint64_t id;
    std::map<std::pair<RowId, ColId>, double> values;
    std::set<RowId> row_ids;
    std::set<ColId> col_ids;
  };
  std::vector<View> views;
  std::uint64_t next = 1;

  std::optional<std::uint32_t> row_of(RowId id) const {
    for (std::uint32_t i = 0; i < rows.size(); ++i)
      if (rows[i] == id) return i;
    return std::nullopt;
  }
  std::optional<std::uint32_t> col_of(ColId id) const {
    for (std::uint32_t i = 0; i < cols.size(); ++i)
      if (cols[i] == id) return i;
    return std::nullopt;
  }
  // The value expected at a position: a cell's, else a view's.
  std::optional<double> value_at(std::uint32_t r, std::uint32_t c) const {
    for (const auto& [id, cell] : cells)
      if (cell.row == r && cell.col == c) return cell.value;
    if (r >= rows.size() || c >= cols.size()) return std::nullopt;
    for (const View& v : views)
      if (auto it = v.values.find({rows[r], cols[c]}); it != v.values.end()) return it->second;
    return std::nullopt;
  }
};

TEST(StructureChanges, RandomSequencesAgreeWithAModel) {
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    std::mt19937_64 rng(seed);
    auto pick = [&](std::uint64_t n) { return static_cast<std::uint32_t>(rng() % n); };
    Model model;
    model.rows = row_ids(24, 0x100 + seed);
    model.cols = col_ids(10, 0x100 + seed);
    std::vector<CellData> cells;
    std::set<std::pair<std::uint32_t, std::uint32_t>> taken;
    // Two views that do not overlap: rows 2-5 x columns 1-3 (corners) and
    // rows 10-13 x columns 5-6 (lists).
    std::vector<RangeData> views;
    for (int k = 0; k < 2; ++k) {
      const std::uint32_t r0 = k == 0 ? 2 : 10, r1 = r0 + 3, c0 = k == 0 ? 1 : 5, c1 = k == 0 ? 3 : 6;
      RangeData r;
      r.range_id = document::RangeId{0x700 + static_cast<std::uint64_t>(k)};
      r.encoding = RangeEncoding::F64Le;
      Model::View mv{0x700 + static_cast<std::uint64_t>(k), {}, {}, {}};
      std::vector<double> payload;
      for (std::uint32_t rr = r0; rr <= r1; ++rr) {
        r.row_ids.push_back(model.rows[rr]);
        mv.row_ids.insert(model.rows[rr]);
      }
      for (std::uint32_t cc = c0; cc <= c1; ++cc) {
        r.col_ids.push_back(model.cols[cc]);
        mv.col_ids.insert(model.cols[cc]);
      }
      for (std::uint32_t rr = r0; rr <= r1; ++rr)
        for (std::uint32_t cc = c0; cc <= c1; ++cc) {
          const double v = 1000.0 * (k + 1) + rr * 10 + cc;
          payload.push_back(v);
          mv.values[{model.rows[rr], model.cols[cc]}] = v;
        }
      r.payload = f64_payload(payload);
      if (k == 0) {
        r.anchor = document::range_anchor::Elastic{model.rows[r0], model.rows[r1], model.cols[c0], model.cols[c1]};
      } else {
        r.anchor = document::range_anchor::Strict{r.row_ids, r.col_ids};
      }
      views.push_back(std::move(r));
      model.views.push_back(std::move(mv));
    }
    for (int i = 0; i < 30; ++i) {
      const std::uint32_t r = pick(24), c = pick(10);
      if (!taken.insert({r, c}).second) continue;
      const CellId id{seed, model.next++};
      const double v = static_cast<double>(pick(500)) + 1;
      cells.push_back(cell(id, r, c, num(v)));
      model.cells[id] = {r, c, v};
    }
    Mirror m;
    ASSERT_TRUE(m.load_sheet_snapshot(snapshot(kSheet, "S", cells, 24, 10, views)));
    m.set_axis_ids(kSheet, model.rows, model.cols);
    m.rebuild_range_views();

    for (int step = 0; step < 25; ++step) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
      // Sometimes a spilled array is present; every change clears it.
      if (rng() % 3 == 0 && !model.cells.empty()) {
        auto it = std::next(model.cells.begin(), pick(model.cells.size()));
        m.register_projection(kSheet, ProjectionRect{it->first, it->second.row, it->second.col, 2, 1});
      }
      std::map<std::uint32_t, std::uint64_t> versions;
      for (std::uint32_t c = 0; c < 12; ++c)
        if (m.column_values(kSheet, c)) versions[c] = m.column_version(kSheet, c);

      Change change{Change::RemapPositions{}};
      const std::uint32_t kind = pick(5);
      std::vector<document::RangeId> expect_dropped;
      if (kind == 0 || kind == 2) {  // insert rows or columns
        const bool rows = kind == 0;
        const std::uint32_t n = rows ? static_cast<std::uint32_t>(model.rows.size()) : static_cast<std::uint32_t>(model.cols.size());
        const std::uint32_t at = pick(n + 1), count = 1 + pick(3);
        if (rows) {
          std::vector<RowId> fresh;
          for (std::uint32_t i = 0; i < count; ++i) fresh.emplace_back(seed, 0x9000 + model.next++);
          model.rows.insert(model.rows.begin() + at, fresh.begin(), fresh.end());
          change.change = Change::InsertRows{at, count, fresh};
        } else {
          std::vector<ColId> fresh;
          for (std::uint32_t i = 0; i < count; ++i) fresh.emplace_back(seed, 0x9000 + model.next++);
          model.cols.insert(model.cols.begin() + at, fresh.begin(), fresh.end());
          change.change = Change::InsertCols{at, count, fresh};
        }
        for (auto& [id, c] : model.cells) (rows ? c.row : c.col) += (rows ? c.row : c.col) >= at ? count : 0;
      } else if (kind == 1 || kind == 3) {  // delete rows or columns
        const bool rows = kind == 1;
        const std::uint32_t n = rows ? static_cast<std::uint32_t>(model.rows.size()) : static_cast<std::uint32_t>(model.cols.size());
        if (n < 4) continue;
        const std::uint32_t at = pick(n - 1), count = 1 + pick(std::min<std::uint32_t>(3, n - at));
        std::vector<CellId> gone;
        for (auto it = model.cells.begin(); it != model.cells.end();) {
          std::uint32_t& p = rows ? it->second.row : it->second.col;
          if (p >= at && p < at + count) {
            gone.push_back(it->first);
            it = model.cells.erase(it);
            continue;
          }
          if (p >= at + count) p -= count;
          ++it;
        }
        for (auto v = model.views.begin(); v != model.views.end();) {
          for (std::uint32_t i = at; i < at + count; ++i) {
            if (rows) v->row_ids.erase(model.rows[i]);
            else v->col_ids.erase(model.cols[i]);
          }
          std::erase_if(v->values, [&](const auto& e) {
            return !v->row_ids.contains(e.first.first) || !v->col_ids.contains(e.first.second);
          });
          if (v->row_ids.empty() || v->col_ids.empty()) {
            expect_dropped.push_back(document::RangeId{v->id});
            v = model.views.erase(v);
          } else {
            ++v;
          }
        }
        if (rows) {
          model.rows.erase(model.rows.begin() + at, model.rows.begin() + at + count);
          change.change = Change::DeleteRows{at, count, gone};
        } else {
          model.cols.erase(model.cols.begin() + at, model.cols.begin() + at + count);
          change.change = Change::DeleteCols{at, count, gone};
        }
      } else {  // move a cell, or swap two
        if (model.cells.size() < 2) continue;
        auto a = std::next(model.cells.begin(), pick(model.cells.size()));
        auto b = std::next(model.cells.begin(), pick(model.cells.size()));
        Change::RemapPositions remap;
        if (a != b && rng() % 2 == 0) {
          remap.updates = {{a->first, b->second.row, b->second.col}, {b->first, a->second.row, a->second.col}};
          std::swap(a->second.row, b->second.row);
          std::swap(a->second.col, b->second.col);
        } else {
          const std::uint32_t r = pick(static_cast<std::uint32_t>(model.rows.size()));
          const std::uint32_t c = pick(static_cast<std::uint32_t>(model.cols.size()));
          if (model.value_at(r, c) && !(a->second.row == r && a->second.col == c)) continue;
          bool occupied = false;
          for (const auto& [id, cl] : model.cells) occupied |= cl.row == r && cl.col == c;
          if (occupied) continue;
          remap.updates = {{a->first, r, c}};
          a->second.row = r;
          a->second.col = c;
        }
        change.change = remap;
      }

      auto dropped = m.apply_structure_change(kSheet, change);
      ASSERT_TRUE(dropped);
      std::sort(dropped->begin(), dropped->end());
      std::sort(expect_dropped.begin(), expect_dropped.end());
      ASSERT_EQ(*dropped, expect_dropped);
      ASSERT_EQ(m.check_invariants(), std::nullopt);
      ASSERT_EQ(m.find_projection_at(kSheet, 0, 0), std::nullopt);
      for (const auto& [c, v] : versions) ASSERT_GT(m.column_version(kSheet, c), v) << "column " << c;

      for (std::uint32_t r = 0; r < model.rows.size(); ++r) {
        ASSERT_EQ(m.row_id_at(kSheet, r), model.rows[r]);
        for (std::uint32_t c = 0; c < model.cols.size(); ++c) {
          const std::optional<double> want = model.value_at(r, c);
          const CellValue* got = m.get_value_at(kSheet, r, c);
          if (want) {
            ASSERT_NE(got, nullptr) << r << "," << c;
            ASSERT_EQ(*got, num(*want)) << r << "," << c;
          } else {
            ASSERT_TRUE(got == nullptr || got->is_null()) << r << "," << c;
          }
        }
      }
      for (const auto& [id, c] : model.cells) {
        ASSERT_EQ(m.cell_position(id), (GridPosition{c.row, c.col}));
        ASSERT_EQ(m.cell_id_or_virtual_at(kSheet, c.row, c.col), id);
        ASSERT_EQ(m.sheet_of_cell(id), kSheet);
      }
      for (std::uint32_t c = 0; c < model.cols.size(); ++c) ASSERT_EQ(m.col_id_at(kSheet, c), model.cols[c]);
    }
  }
}

// A sheet of 20 rows and 20 columns with axis ids.
struct Grid {
  Mirror m;
  std::vector<RowId> rows = row_ids(20);
  std::vector<ColId> cols = col_ids(20);
  explicit Grid(std::vector<CellData> cells = {}, std::vector<RangeData> views = {}) {
    EXPECT_TRUE(m.load_sheet_snapshot(snapshot(kSheet, "G", std::move(cells), 20, 20, std::move(views))));
    m.set_axis_ids(kSheet, rows, cols);
    m.rebuild_range_views();
  }
  RangeData corners(std::uint64_t id, std::uint32_t r0, std::uint32_t r1, std::uint32_t c0, std::uint32_t c1) const {
    RangeData r;
    r.range_id = document::RangeId{id};
    r.anchor = document::range_anchor::Elastic{rows[r0], rows[r1], cols[c0], cols[c1]};
    for (std::uint32_t i = r0; i <= r1; ++i) r.row_ids.push_back(rows[i]);
    for (std::uint32_t i = c0; i <= c1; ++i) r.col_ids.push_back(cols[i]);
    return r;
  }
  std::optional<document::ViewRect> rect(std::uint64_t id) const {
    return m.resolve_range_view(kSheet, document::RangeId{id});
  }
  std::vector<document::RangeId> apply(Change c) {
    auto r = m.apply_structure_change(kSheet, c);
    EXPECT_TRUE(r);
    EXPECT_EQ(m.check_invariants(), std::nullopt);
    return r ? *r : std::vector<document::RangeId>{};
  }
};

TEST(StructureChanges, InsertAndDeleteRows) {
  const CellId above{0, 1}, at5{0, 2}, at8{0, 3}, in_band{0, 4};
  Grid g({cell(above, 4, 0, num(4)), cell(at5, 5, 0, num(5)), cell(in_band, 6, 1, num(6)), cell(at8, 8, 0, num(8))});
  g.m.set_row_size(kSheet, 5, 21.5);
  g.m.mark_row(kSheet, 9);
  g.apply(Change{Change::InsertRows{5, 2, {RowId{0, 0xA}, RowId{0, 0xB}}}});
  EXPECT_EQ(g.m.cell_position(above), (GridPosition{4, 0}));
  EXPECT_EQ(g.m.cell_position(at5), (GridPosition{7, 0}));
  EXPECT_EQ(g.m.row_id_at(kSheet, 5), (RowId{0, 0xA}));
  EXPECT_EQ(g.m.row_id_at(kSheet, 6), (RowId{0, 0xB}));
  EXPECT_EQ(g.m.row_index_of(kSheet, g.rows[5]), 7u);
  EXPECT_EQ(g.m.row_size(kSheet, 7), 21.5);
  EXPECT_EQ(g.m.row_size(kSheet, 5), std::nullopt);
  EXPECT_EQ(g.m.extents(kSheet)->used_row_extent, 22u);

  // Rows 7 to 9 (at5, in_band) go; the cell at row 10 moves to 7.
  g.apply(Change{Change::DeleteRows{7, 3, {at5}}});
  EXPECT_EQ(g.m.sheet_of_cell(at5), std::nullopt);
  EXPECT_EQ(g.m.sheet_of_cell(in_band), std::nullopt) << "a cell of the band the caller did not list goes too";
  EXPECT_EQ(g.m.cell_position(at8), (GridPosition{7, 0}));
  EXPECT_EQ(value_or_empty(g.m.get_value_at(kSheet, 7, 0)), num(8));
  EXPECT_EQ(g.m.row_size(kSheet, 7), std::nullopt) << "the band's keys go";
  EXPECT_TRUE(g.m.row_marked(kSheet, 8)) << "a mark at row 11 moves down by 3";
  EXPECT_EQ(g.m.row_index_of(kSheet, g.rows[5]), std::nullopt);
}

TEST(StructureChanges, HiddenRowsFollowInsertedAndDeletedRows) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> hidden;
    Change change;
    std::vector<std::uint32_t> hidden_after;
  };
  const Case cases[] = {
      {"two rows inserted above", {5}, Change{Change::InsertRows{3, 2, {}}}, {7}},
      {"rows inserted at the hidden row push it down", {5}, Change{Change::InsertRows{5, 1, {}}}, {6}},
      {"rows inserted below leave it", {5}, Change{Change::InsertRows{6, 4, {}}}, {5}},
      {"deleted with its band", {5, 6, 9}, Change{Change::DeleteRows{4, 3, {}}}, {6}},
      {"rows deleted above move it up", {0, 12}, Change{Change::DeleteRows{2, 2, {}}}, {0, 10}},
      {"rows deleted below leave it", {3}, Change{Change::DeleteRows{4, 5, {}}}, {3}},
      {"columns leave the rows alone", {5}, Change{Change::InsertCols{0, 2, {}}}, {5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Grid g;
    g.m.set_hidden_rows(kSheet, c.hidden);
    g.apply(c.change);
    std::vector<std::uint32_t> hidden;
    for (std::uint32_t row = 0; row < 24; ++row)
      if (g.m.row_is_hidden(kSheet, row)) hidden.push_back(row);
    EXPECT_EQ(hidden, c.hidden_after);
  }
}

TEST(StructureChanges, ExtentsSaturate) {
  Mirror m;
  ASSERT_TRUE(m.load_sheet_snapshot(snapshot(kSheet, "E", {cell(CellId{0, 1}, 1, 0, num(1))})));
  ASSERT_TRUE(m.apply_structure_change(kSheet, Change{Change::DeleteRows{5, 3, {}}}));
  EXPECT_EQ(m.extents(kSheet)->row_extent, 0u) << "an extent of 2 less 3 rows";
  m.write_cell(kSheet, CellId{0, 2}, 4294967289u, 0, MirrorCell(num(1)));
  ASSERT_TRUE(m.apply_structure_change(kSheet, Change{Change::InsertRows{4294967290u, 10, {}}}));
  EXPECT_EQ(m.extents(kSheet)->row_extent, 4294967295u);
}

TEST(StructureChanges, RemapUnknownSheetAndPlainColumns) {
  const CellId a{0, 1}, b{0, 2}, c{0, 3};
  Grid g({cell(a, 0, 0, num(1)), cell(b, 3, 2, num(2)), cell(c, 2, 5, num(3))});
  g.apply(Change{Change::RemapPositions{{{a, 3, 2}, {b, 0, 0}}}});
  EXPECT_EQ(g.m.cell_position(a), (GridPosition{3, 2}));
  EXPECT_EQ(g.m.cell_position(b), (GridPosition{0, 0}));
  EXPECT_EQ(value_or_empty(g.m.get_value_at(kSheet, 3, 2)), num(1));

  g.m.register_projection(kSheet, ProjectionRect{c, 2, 5, 2, 2});
  auto r = g.m.apply_structure_change(SheetId{0, 0x99}, Change{Change::DeleteRows{0, 1, {c}}});
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->empty());
  EXPECT_EQ(g.m.projection_of(c), std::nullopt) << "projections are emptied whichever sheet changes";
  EXPECT_EQ(g.m.sheet_of_cell(c), std::nullopt) << "the listed ids leave the cell index";

  // Without views every column holds exactly the cells' values, at least
  // row-extent long.
  for (std::uint32_t col : {0u, 2u, 5u}) {
    auto v = g.m.column_values(kSheet, col);
    ASSERT_TRUE(v);
    EXPECT_GE(v->size(), g.m.extents(kSheet)->row_extent);
  }
}

TEST(StructureChanges, RangeViewsFollow) {
  Grid g({cell(CellId{0, 1}, 9, 2, num(1))});
  RangeData lists = g.corners(2, 8, 10, 5, 5);
  lists.anchor = document::range_anchor::Strict{{g.rows[8], g.rows[9], g.rows[10]}, {g.cols[5]}};
  Grid v({cell(CellId{0, 1}, 5, 2, num(1))}, {g.corners(1, 3, 6, 1, 4), lists});

  // Inserting a row inside the corner view (4 x 4 cells) gives it virtual
  // cells on the new row, except where a cell stands.
  const RowId fresh{0, 0xF1};
  v.m.write_cell(kSheet, *v.m.cell_id_or_virtual_at(kSheet, 5, 3), 5, 3, MirrorCell(num(7)));
  v.apply(Change{Change::InsertRows{5, 1, {fresh}}});
  EXPECT_EQ(v.rect(1), (document::ViewRect{1, 3, 7, 1, 4, RangeKind::Data}));
  for (std::uint32_t c = 1; c <= 4; ++c) {
    const CellId want = types::virtual_cell_id(kSheet, fresh, v.cols[c]);
    EXPECT_EQ(v.m.cell_position(want), (GridPosition{5, c})) << c;
  }
  EXPECT_EQ(v.rect(2), (document::ViewRect{2, 9, 11, 5, 5, RangeKind::Data})) << "lists resolve again";

  // At the first row corner the new row is above the view: no virtual cells.
  const RowId above{0, 0xF2};
  v.apply(Change{Change::InsertRows{3, 1, {above}}});
  EXPECT_EQ(v.rect(1), (document::ViewRect{1, 4, 8, 1, 4, RangeKind::Data}));
  EXPECT_EQ(v.m.cell_position(types::virtual_cell_id(kSheet, above, v.cols[1])), std::nullopt);

  // Deleting the first row corner moves it to the next row; the row's virtual
  // cells go.
  const CellId first_row_virtual = types::virtual_cell_id(kSheet, v.rows[3], v.cols[2]);
  EXPECT_EQ(v.m.sheet_of_cell(first_row_virtual), kSheet);
  v.apply(Change{Change::DeleteRows{4, 1, {}}});
  EXPECT_EQ(v.rect(1), (document::ViewRect{1, 4, 7, 1, 4, RangeKind::Data}));
  EXPECT_EQ(v.m.sheet_of_cell(first_row_virtual), std::nullopt);

  // The middle of an explicit list.
  v.apply(Change{Change::DeleteRows{10, 1, {}}});
  EXPECT_EQ(v.rect(2), (document::ViewRect{2, 9, 10, 5, 5, RangeKind::Data}));

  // Deleting every row of the corner view drops it.
  auto dropped = v.apply(Change{Change::DeleteRows{4, 4, {}}});
  EXPECT_EQ(dropped, (std::vector<document::RangeId>{document::RangeId{1}}));
  EXPECT_EQ(v.rect(1), std::nullopt);
}

TEST(StructureChanges, LargeViewsGetNoVirtualCellsOnInsert) {
  Grid base;
  Grid g({}, {base.corners(1, 0, 15, 0, 15)});  // 16 x 16 cells
  const RowId fresh{0, 0xF1};
  g.apply(Change{Change::InsertRows{4, 1, {fresh}}});
  EXPECT_EQ(g.m.cell_position(types::virtual_cell_id(kSheet, fresh, g.cols[0])), std::nullopt);
  EXPECT_EQ(g.m.cell_id_or_virtual_at(kSheet, 4, 0), types::virtual_cell_id(kSheet, fresh, g.cols[0]))
      << "yet the position resolves through the rectangle";
  const RowId outside{0, 0xF3};
  Grid small({}, {base.corners(1, 2, 3, 0, 1)});
  small.apply(Change{Change::InsertRows{8, 1, {outside}}});
  EXPECT_EQ(small.m.cell_position(types::virtual_cell_id(kSheet, outside, small.cols[0])), std::nullopt);
}

TEST(StructureChanges, DroppedViewsLeaveTheirValuesAsVirtualCells) {
  Grid base;
  // The list names row 2 only, the offsets rows 2 and 3: deleting row 2
  // leaves the view unplaceable with values on row 3.
  RangeData r = base.corners(1, 2, 3, 0, 1);
  r.anchor = document::range_anchor::Strict{{base.rows[2]}, {base.cols[0], base.cols[1]}};
  r.encoding = RangeEncoding::F64Le;
  r.payload = f64_payload({1, 2, 3, 4});
  const CellId occupant{0, 5};
  Grid g({cell(occupant, 3, 1, num(40))}, {r});
  auto dropped = g.apply(Change{Change::DeleteRows{2, 1, {}}});
  EXPECT_EQ(dropped, (std::vector<document::RangeId>{document::RangeId{1}}));
  const CellId placed = types::virtual_cell_id(kSheet, g.rows[3], g.cols[0]);
  const CellId hidden = types::virtual_cell_id(kSheet, g.rows[3], g.cols[1]);
  EXPECT_EQ(g.m.cell_position(placed), (GridPosition{2, 0}));
  EXPECT_EQ(value_or_empty(g.m.get_value_at(kSheet, 2, 0)), num(3));
  EXPECT_EQ(*g.m.raw_value_by_cell_id(hidden), num(4)) << "kept under its virtual id";
  EXPECT_EQ(g.m.cell_position(hidden), std::nullopt) << "without displacing the cell there";
  EXPECT_EQ(value_or_empty(g.m.get_value_at(kSheet, 2, 1)), num(40));

  // A view whose every value sat in the deleted rows places nothing.
  RangeData gone = base.corners(2, 5, 5, 0, 1);
  gone.encoding = RangeEncoding::F64Le;
  gone.payload = f64_payload({7, 8});
  Grid h({}, {gone});
  EXPECT_EQ(h.apply(Change{Change::DeleteRows{5, 1, {}}}), (std::vector<document::RangeId>{document::RangeId{2}}));
  EXPECT_EQ(h.m.get_value_by_cell_id(types::virtual_cell_id(kSheet, h.rows[5], h.cols[0])), nullptr);
}

TEST(StructureChanges, ViewValuesKeepTheirPlacesWhenAViewColumnGoes) {
  Grid base;
  RangeData r = base.corners(1, 0, 1, 0, 2);
  r.encoding = RangeEncoding::F64Le;
  r.payload = f64_payload({1, 2, 3, 4, 5, 6});
  Grid g({}, {r});
  g.apply(Change{Change::DeleteCols{0, 1, {}}});
  const double want[2][2] = {{2, 3}, {5, 6}};
  for (std::uint32_t row = 0; row < 2; ++row)
    for (std::uint32_t col = 0; col < 2; ++col)
      EXPECT_EQ(value_or_empty(g.m.get_value_at(kSheet, row, col)), num(want[row][col])) << row << "," << col;
}

TEST(StructureChanges, InsertionPastTheLastRowOrColumnIsRefused) {
  const CellId low{0, 1}, high{0, 2};
  Mirror m;
  ASSERT_TRUE(m.load_sheet_snapshot(
      snapshot(kSheet, "R", {cell(low, 3, 0, num(1)), cell(high, 1048570, 16380, num(2))})));
  m.register_projection(kSheet, ProjectionRect{low, 3, 0, 2, 1});
  const std::uint64_t version = m.column_version(kSheet, 0);
  auto refused = m.apply_structure_change(kSheet, Change{Change::InsertRows{10, 6, {}}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(),
            "Invalid input: Cannot insert 6 rows at row 10: cells would move beyond the last row (1048575)");
  auto refused_cols = m.apply_structure_change(kSheet, Change{Change::InsertCols{0, 4, {}}});
  ASSERT_FALSE(refused_cols);
  auto huge = m.apply_structure_change(kSheet, Change{Change::InsertRows{0, 4294967295u, {}}});
  ASSERT_FALSE(huge) << "a count that would wrap is refused too";
  EXPECT_EQ(m.cell_position(high), (GridPosition{1048570, 16380})) << "nothing moved";
  EXPECT_EQ(m.cell_position(low), (GridPosition{3, 0}));
  EXPECT_TRUE(m.projection_of(low)) << "not even the projections";
  EXPECT_EQ(m.column_version(kSheet, 0), version);
  ASSERT_TRUE(m.apply_structure_change(kSheet, Change{Change::InsertRows{10, 5, {}}})) << "up to the last row";
  EXPECT_EQ(m.cell_position(high), (GridPosition{1048575, 16380}));
}

}  // namespace
}  // namespace vek::engine

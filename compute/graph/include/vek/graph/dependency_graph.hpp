#pragma once
// The dependency graph of the engine's formulas: for every formula cell (or
// defined name, under its node id) the list of what it reads, and in reverse
// the formulas that read a cell and those that read a range. The ranges of
// a sheet are found from a position through an interval tree per sheet.
//
// Owned by the engine thread; nothing here takes a lock.
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "absl/container/flat_hash_set.h"
#include "vek/graph/mirror_lookup.hpp"
#include "vek/types/ids.hpp"
#include "vek/types/interval_tree.hpp"

namespace vek::graph {

using types::CellId;
using types::SheetId;

// A position on a sheet, as a hash key.
struct SheetPosition {
  SheetId sheet;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  friend bool operator==(const SheetPosition&, const SheetPosition&) = default;
  template <class H>
  friend H AbslHashValue(H h, const SheetPosition& p) {
    return H::combine(std::move(h), p.sheet, p.row, p.col);
  }
};

// A rectangle on one sheet, both ends inclusive (start <= end on both axes
// as extraction makes them).
struct RangeKey {
  SheetId sheet;
  std::uint32_t start_row = 0;
  std::uint32_t start_col = 0;
  std::uint32_t end_row = 0;
  std::uint32_t end_col = 0;

  bool contains(std::uint32_t row, std::uint32_t col) const noexcept {
    return start_row <= row && row <= end_row && start_col <= col && col <= end_col;
  }
  friend bool operator==(const RangeKey&, const RangeKey&) = default;
  template <class H>
  friend H AbslHashValue(H h, const RangeKey& k) {
    return H::combine(std::move(h), k.sheet, k.start_row, k.start_col, k.end_row, k.end_col);
  }
};

// One entry of a formula's precedent list: a cell (or a defined name's node
// id) or a range; a range met as the table argument of a lookup carries the
// lookup flag.
struct Precedent {
  enum class Kind : std::uint8_t { Cell, Range };

  Kind kind = Kind::Cell;
  bool lookup = false;
  CellId cell;     // kind Cell
  RangeKey range;  // kind Range

  static Precedent of_cell(CellId id) {
    Precedent p;
    p.cell = id;
    return p;
  }
  static Precedent of_range(const RangeKey& key, bool lookup = false) {
    Precedent p;
    p.kind = Kind::Range;
    p.lookup = lookup;
    p.range = key;
    return p;
  }
  bool is_cell() const noexcept { return kind == Kind::Cell; }
  bool is_range() const noexcept { return kind == Kind::Range; }

  friend bool operator==(const Precedent& a, const Precedent& b) {
    if (a.kind != b.kind || a.lookup != b.lookup) return false;
    return a.kind == Kind::Cell ? a.cell == b.cell : a.range == b.range;
  }
  template <class H>
  friend H AbslHashValue(H h, const Precedent& p) {
    if (p.kind == Kind::Cell) return H::combine(std::move(h), 0, p.cell);
    return H::combine(std::move(h), 1, p.lookup, p.range);
  }
};

using CellSet = absl::flat_hash_set<CellId>;
using RangeTree = types::IntervalTree<RangeKey>;

// A located cell of one sheet; lists of them sorted by row, then column,
// answer which cells lie in a band of rows.
struct PositionRecord {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  CellId cell;
};
using PositionsBySheet = absl::flat_hash_map<SheetId, std::vector<PositionRecord>>;

// Sorts by row, then column.
void sort_positions(std::vector<PositionRecord>& list);
// The records of the range's sheet whose rows lie within the range's rows
// (callers filter the columns).
std::span<const PositionRecord> positions_in_rows(const PositionsBySheet& positions, const RangeKey& range);

class DependencyGraph {
 public:
  DependencyGraph() = default;
  // Tables sized for the expected number of formulas and of cells.
  static DependencyGraph with_capacity(std::size_t formula_cells, std::size_t cells);

  // Registers the list (duplicates dropped, first kept) for a cell that has
  // none; with `maintain_index` the sheets' range lists and trees follow.
  void set_precedents(CellId cell, std::vector<Precedent> list, bool maintain_index);
  // Drops the cell's list and every reverse entry it made; the cell keeps
  // its place in registered_cells and lookup_ranges.
  void remove_precedents(CellId cell, bool maintain_index);
  // Drops the cell as a formula and as a precedent of other formulas (their
  // lists lose the cell; their ranges stay).
  void remove_cell(CellId cell);
  // Rebuilds every sheet's range list, count and tree from range_dependents.
  void rebuild_range_index();
  void rebuild_sheet_tree(SheetId sheet);
  // Empties every table, keeping their storage.
  void clear();

  void add_volatile(CellId cell) { volatile_cells_.insert(cell); }
  void remove_volatile(CellId cell) { volatile_cells_.erase(cell); }

  // Every cell the graph mentions.
  CellSet all_cells() const;
  // The cell and everything that reads it, directly or through ranges whose
  // sheet has a tree.
  CellSet transitive_dependents(CellId cell, const MirrorLookup& mirror) const;
  // The readers of every range of the sheet's tree that contains the point;
  // calls fn(reader) once per (range, reader).
  template <class Fn>
  void for_each_range_reader_at(SheetId sheet, std::uint32_t row, std::uint32_t col, Fn&& fn) const {
    if (!sheets_with_ranges_.contains(sheet)) return;
    auto tree = sheet_range_trees_.find(sheet);
    if (tree == sheet_range_trees_.end()) return;
    for (const RangeKey* key : tree->second.query_point(row, col)) {
      auto readers = range_dependents_.find(*key);
      if (readers == range_dependents_.end()) continue;
      for (CellId reader : readers->second) fn(*key, reader);
    }
  }

  const std::vector<Precedent>* precedents_of(CellId cell) const {
    auto it = precedents_.find(cell);
    return it == precedents_.end() ? nullptr : &it->second;
  }
  const CellSet* cell_dependents_of(CellId cell) const {
    auto it = cell_dependents_.find(cell);
    return it == cell_dependents_.end() ? nullptr : &it->second;
  }
  const CellSet* range_dependents_of(const RangeKey& key) const {
    auto it = range_dependents_.find(key);
    return it == range_dependents_.end() ? nullptr : &it->second;
  }
  const RangeTree* sheet_range_tree(SheetId sheet) const {
    auto it = sheet_range_trees_.find(sheet);
    return it == sheet_range_trees_.end() ? nullptr : &it->second;
  }

  const absl::flat_hash_map<CellId, std::vector<Precedent>>& precedents() const { return precedents_; }
  const absl::flat_hash_map<CellId, CellSet>& cell_dependents() const { return cell_dependents_; }
  const absl::flat_hash_map<RangeKey, CellSet>& range_dependents() const { return range_dependents_; }
  const absl::flat_hash_set<SheetId>& sheets_with_ranges() const { return sheets_with_ranges_; }
  const absl::flat_hash_map<SheetId, std::uint64_t>& sheet_range_counts() const { return sheet_range_counts_; }
  const absl::flat_hash_map<SheetId, std::vector<RangeKey>>& sheet_ranges() const { return sheet_ranges_; }
  const CellSet& volatile_cells() const { return volatile_cells_; }
  const CellSet& registered_cells() const { return registered_cells_; }
  const absl::flat_hash_map<CellId, std::vector<RangeKey>>& lookup_ranges() const { return lookup_ranges_; }
  std::uint64_t total_edges() const noexcept { return total_edges_; }
  std::uint64_t max_precedents() const noexcept { return max_precedents_; }

 private:
  friend class GraphBuilder;

  absl::flat_hash_map<CellId, std::vector<Precedent>> precedents_;
  absl::flat_hash_map<CellId, CellSet> cell_dependents_;
  absl::flat_hash_map<RangeKey, CellSet> range_dependents_;
  absl::flat_hash_map<SheetId, RangeTree> sheet_range_trees_;
  absl::flat_hash_set<SheetId> sheets_with_ranges_;
  absl::flat_hash_map<SheetId, std::uint64_t> sheet_range_counts_;
  absl::flat_hash_map<SheetId, std::vector<RangeKey>> sheet_ranges_;
  CellSet volatile_cells_;
  CellSet registered_cells_;
  absl::flat_hash_map<CellId, std::vector<RangeKey>> lookup_ranges_;
  std::uint64_t total_edges_ = 0;
  std::uint64_t max_precedents_ = 0;
};

// Builds a whole graph from many precedent lists at once: every reverse set
// is sized from the number of its readers before it is filled, and the range
// index is built once at the end.
class GraphBuilder {
 public:
  // `lists`: (cell, deduplicated precedents), one per cell.
  static DependencyGraph build(std::vector<std::pair<CellId, std::vector<Precedent>>> lists, CellSet volatile_cells);
};

}  // namespace vek::graph

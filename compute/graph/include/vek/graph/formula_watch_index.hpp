#pragma once
// Which formulas display another cell's formula text (FORMULATEXT). A change
// of formula text is not a change of value, so these are not edges of the
// dependency graph; the cell-edit path asks this index for the watchers of
// an edited cell and of its place.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "absl/container/flat_hash_set.h"
#include "vek/types/ids.hpp"

namespace vek::graph {

struct WatchKey {
  struct Cell {
    types::CellId cell;
    friend bool operator==(const Cell&, const Cell&) = default;
  };
  struct Position {
    types::SheetId sheet;
    std::uint32_t row = 0;
    std::uint32_t col = 0;
    friend bool operator==(const Position&, const Position&) = default;
  };
  // A defined name, ASCII lower case; no scope means the workbook's.
  struct Name {
    std::optional<types::SheetId> scope;
    std::string name;
    friend bool operator==(const Name&, const Name&) = default;
  };
  std::variant<Cell, Position, Name> value;

  friend bool operator==(const WatchKey&, const WatchKey&) = default;
  template <class H>
  friend H AbslHashValue(H h, const WatchKey& k) {
    if (const auto* c = std::get_if<Cell>(&k.value)) return H::combine(std::move(h), 0, c->cell);
    if (const auto* p = std::get_if<Position>(&k.value)) return H::combine(std::move(h), 1, p->sheet, p->row, p->col);
    const auto& n = std::get<Name>(k.value);
    return H::combine(std::move(h), 2, n.scope.has_value(), n.scope.value_or(types::SheetId{}), n.name);
  }
};

class FormulaWatchIndex {
 public:
  // Replaces the cell's keys (duplicates dropped, first kept).
  void set_keys(types::CellId cell, std::vector<WatchKey> keys);
  void remove_cell(types::CellId cell);
  // Adds the cells that watch the key.
  void watchers_of(const WatchKey& key, absl::flat_hash_set<types::CellId>& into) const;
  void clear();

  const std::vector<WatchKey>* keys_of(types::CellId cell) const {
    auto it = keys_by_cell_.find(cell);
    return it == keys_by_cell_.end() ? nullptr : &it->second;
  }
  std::size_t watched_key_count() const noexcept { return watchers_.size(); }

 private:
  absl::flat_hash_map<types::CellId, std::vector<WatchKey>> keys_by_cell_;
  absl::flat_hash_map<WatchKey, absl::flat_hash_set<types::CellId>> watchers_;
};

}  // namespace vek::graph

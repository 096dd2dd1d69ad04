#pragma once
// The dependency graph of the engine's formulas: for each precedent, the
// cells whose formulas refer to it directly.
#include <cstdint>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "vek/types/ids.hpp"

namespace vek::graph {

using types::CellId;
using types::SheetId;

// A cell named by its id.
struct CellPrecedent {
  CellId cell;
  friend bool operator==(const CellPrecedent&, const CellPrecedent&) = default;
  template <class H>
  friend H AbslHashValue(H h, const CellPrecedent& p) {
    return H::combine(std::move(h), p.cell);
  }
};

// A cell named by its position on a sheet.
struct PositionPrecedent {
  SheetId sheet;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  friend bool operator==(const PositionPrecedent&, const PositionPrecedent&) = default;
  template <class H>
  friend H AbslHashValue(H h, const PositionPrecedent& p) {
    return H::combine(std::move(h), p.sheet, p.row, p.col);
  }
};

// What a formula refers to.
struct Precedent {
  std::variant<CellPrecedent, PositionPrecedent> value;

  Precedent(CellPrecedent p) : value(p) {}       // NOLINT: a cell precedent is a precedent
  Precedent(PositionPrecedent p) : value(p) {}   // NOLINT
  friend bool operator==(const Precedent&, const Precedent&) = default;
  template <class H>
  friend H AbslHashValue(H h, const Precedent& p) {
    if (const auto* c = std::get_if<CellPrecedent>(&p.value)) return H::combine(std::move(h), 0, *c);
    return H::combine(std::move(h), 1, std::get<PositionPrecedent>(p.value));
  }
};

class DependencyGraph {
 public:
  DependencyGraph();
  ~DependencyGraph();
  DependencyGraph(DependencyGraph&&) noexcept;
  DependencyGraph& operator=(DependencyGraph&&) noexcept;

  // Records that the formula of `dependent` refers directly to `precedent`.
  void add_dependent(const Precedent& precedent, CellId dependent);
  // Appends the cells whose formulas refer directly to the precedent, each
  // once, in no defined order.
  void append_dependents(const Precedent& precedent, std::vector<CellId>& out) const;

 private:
  struct Maps;
  std::unique_ptr<Maps> maps_;
};

}  // namespace vek::graph

#pragma once
// After a structure change: every stored formula tree is rewritten for the
// change, the formula texts printed again, the whole graph registered anew
// in one batch, and everything recalculated.
#include <optional>

#include "vek/engine/recalc_records.hpp"
#include "vek/engine/storage_engine.hpp"
#include "vek/engine/structure_change.hpp"
#include "vek/parser/ast.hpp"

namespace vek::engine {

// Prints the canonical text of every formula cell from its identity form
// again, and the source text of those whose canonical text changed (keeping
// the sheet names the old text wrote).
void refresh_formula_texts(StorageEngine& engine);

// A copy of the tree with every reference to `sheet` moved by the inserted
// or deleted band (a reference into a deleted band becomes #REF!).
parser::Ast shift_references(const parser::Ast& tree, const StructureChange& change, SheetId sheet);

class BatchMutations {
 public:
  static RecalcResult apply(StorageEngine& engine, const std::optional<StructureChange>& change, SheetId sheet);
};

}  // namespace vek::engine

#pragma once
// The engine's record of one formula cell in its map of parsed formulas. The
// evaluation contexts read only the parsed tree.
#include <memory>

#include "absl/container/flat_hash_map.h"
#include "vek/parser/ast.hpp"
#include "vek/types/ids.hpp"

namespace vek::engine {

struct FormulaRecord {
  std::shared_ptr<const parser::Ast> tree;  // the cell's parsed formula, shared with running evaluations
  bool array_result = false;                // whether it can yield an array that spills
};

// cell id -> formula record: every formula cell of the workbook.
using FormulaMap = absl::flat_hash_map<types::CellId, FormulaRecord>;

}  // namespace vek::engine

#pragma once
// What a formula reads, decided from its tree: the precedent list (cells,
// one-cell positions and ranges, lookup tables flagged), the formula-text
// watch keys and the volatile flag; beside it the areas a formula reads and
// whether it can yield an array. Only reads the mirror, so many formulas can
// be analysed at once.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "vek/engine/mirror.hpp"
#include "vek/graph/dependency_graph.hpp"
#include "vek/graph/formula_watch_index.hpp"
#include "vek/parser/ast.hpp"
#include "vek/parser/parse.hpp"

namespace vek::engine {

struct ExtractionResult {
  std::vector<graph::Precedent> precedents;  // first occurrence kept, walk order
  std::vector<graph::WatchKey> watch_keys;
  bool is_volatile = false;
};

ExtractionResult extract_references(const parser::ASTNode& tree, SheetId sheet, const Mirror& mirror,
                                    std::span<const SheetId> sheet_order, std::optional<std::uint32_t> row);

// The rectangles the formula reads, clipped to the sheets' used extents;
// each once.
std::vector<graph::RangeKey> area_walk(const parser::ASTNode& tree, std::optional<SheetId> sheet,
                                       const Mirror& mirror);

bool array_result_walk(const parser::ASTNode& tree);
// The array-result flag of a registered formula: a bare range (through sheet
// prefixes and parentheses), else the walk.
bool formula_array_flag(const parser::ASTNode& root);

// The id under which a defined name takes part in the graph when the mirror
// stores none: a hash of the scope and the lower-cased name above a fixed
// low word.
types::CellId name_node_id(const NameScope& scope, std::string_view name);
// The node id and entry of a name seen from a sheet: the sheet's scope
// first, then the workbook's.
struct ResolvedName {
  types::CellId node;
  NameScope scope;
  const DefinedNameEntry* entry = nullptr;
};
std::optional<ResolvedName> resolve_name_node(const Mirror& mirror, std::string_view name,
                                              std::optional<SheetId> current_sheet);

// The parser's resolver for formulas under analysis: a corner is bound to
// the cell standing there (a virtual id counts as none), else kept as a
// position.
class GraphReferenceResolver final : public parser::ReferenceResolver {
 public:
  GraphReferenceResolver(const Mirror& mirror, std::optional<SheetId> sheet) : mirror_(mirror), sheet_(sheet) {}
  parser::CellRef resolve_cell(SheetId sheet, std::uint32_t row, std::uint32_t col) const override;
  std::optional<SheetId> resolve_sheet(std::string_view name) const override;
  std::optional<SheetId> current_sheet() const override { return sheet_; }

 private:
  const Mirror& mirror_;
  std::optional<SheetId> sheet_;
};

}  // namespace vek::engine

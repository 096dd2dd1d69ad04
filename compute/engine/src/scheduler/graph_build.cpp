#include "vek/engine/graph_build.hpp"

#include "oneapi/tbb/parallel_for.h"
#include "oneapi/tbb/task_arena.h"
#include "vek/engine/mirror_resolvers.hpp"
#include "vek/engine/reference_extraction.hpp"
#include "vek/parser/identity_transform.hpp"
#include "vek/parser/parse.hpp"

namespace vek::engine {
namespace {

struct FormulaAnalysis {
  CellId cell;
  SheetId sheet;
  std::optional<parser::Ast> tree;  // none: the text does not parse
  std::vector<graph::Precedent> precedents;
  std::vector<graph::WatchKey> watch_keys;
  bool is_volatile = false;
  bool array_result = false;
  std::string source_text;
  std::optional<types::IdentityFormula> identity;
  std::vector<graph::RangeKey> areas;
  std::string canonical;
};

FormulaAnalysis analyse(const Mirror& mirror, std::span<const SheetId> order, PendingFormula& pending,
                        MirrorDependencyResolver& ids) {
  FormulaAnalysis a;
  a.cell = pending.cell;
  a.sheet = pending.sheet;
  a.source_text = std::move(pending.text);
  GraphReferenceResolver resolver(mirror, pending.sheet);
  auto parsed = parser::parse_formula(a.source_text, &resolver);
  if (!parsed) return a;
  const parser::ASTNode& root = parsed->ast.root();
  const std::optional<GridPosition> pos = mirror.cell_position(a.cell);
  ExtractionResult refs = extract_references(root, a.sheet, mirror, order,
                                             pos ? std::optional<std::uint32_t>(pos->row) : std::nullopt);
  a.precedents = std::move(refs.precedents);
  a.watch_keys = std::move(refs.watch_keys);
  a.is_volatile = refs.is_volatile;
  MirrorIdentityLayout layout(mirror, a.sheet,
                              [&](SheetId s, std::uint32_t r, std::uint32_t c) { return ids.cell_id_at(s, r, c); });
  if (auto identity = parser::ast_to_identity_formula(root, layout, false, a.sheet)) a.identity = std::move(*identity);
  a.array_result = formula_array_flag(root);
  a.areas = area_walk(root, mirror.sheet_of_cell(a.cell), mirror);
  a.tree = std::move(parsed->ast);
  return a;
}

}  // namespace

void build_dependency_graph_parallel(StorageEngine& engine, std::vector<PendingFormula> pending) {
  Mirror& mirror = engine.mirror();
  FormulaState& fs = engine.formulas();
  const std::vector<SheetId> order(engine.sheet_ids().begin(), engine.sheet_ids().end());
  fs.watch_index.clear();
  // Ids for referenced positions without one: exactly one id per position,
  // whichever worker reaches it first.
  MirrorDependencyResolver ids(mirror, engine.allocator(), pending.size() / 16);
  std::vector<FormulaAnalysis> results(pending.size());
  {
    const Mirror& reading = mirror;
    tbb::this_task_arena::isolate([&] {
      tbb::parallel_for(std::size_t{0}, pending.size(),
                        [&](std::size_t i) { results[i] = analyse(reading, order, pending[i], ids); });
    });
  }
  pending.clear();
  pending.shrink_to_fit();

  ids.drain_allocated([&](const graph::SheetPosition& key, CellId id) {
    if (mirror.cell_id_or_virtual_at(key.sheet, key.row, key.col)) return;
    if (mirror.find_projection_at(key.sheet, key.row, key.col)) {
      mirror.ensure_cell_entry(key.sheet, key.row, key.col, id);
      return;
    }
    mirror.write_cell(key.sheet, id, key.row, key.col, MirrorCell());
  });

  // The texts printed from the identity forms, once every allocated cell
  // stands in the mirror (only read here).
  {
    const Mirror& reading = mirror;
    tbb::this_task_arena::isolate([&] {
      tbb::parallel_for(std::size_t{0}, results.size(), [&](std::size_t i) {
        FormulaAnalysis& a = results[i];
        if (a.tree) a.canonical = a.identity ? identity_text(reading, a.sheet, *a.identity) : a.source_text;
      });
    });
  }

  std::vector<std::pair<CellId, std::vector<graph::Precedent>>> lists;
  lists.reserve(results.size());
  graph::CellSet volatile_cells;
  for (FormulaAnalysis& a : results) {
    if (!a.tree) {
      mirror.store_computed_value(a.cell, CellValue::error(CellErrorKind::Name));
      fs.canonical_texts.insert_or_assign(a.cell, a.source_text);
      fs.source_texts.insert_or_assign(a.cell, std::move(a.source_text));
      continue;
    }
    std::string canonical = std::move(a.canonical);
    mirror.set_cell_formula_record(a.cell, std::move(a.identity));
    lists.emplace_back(a.cell, std::move(a.precedents));
    fs.watch_index.set_keys(a.cell, std::move(a.watch_keys));
    if (a.is_volatile) volatile_cells.insert(a.cell);
    fs.parsed_formulas.insert_or_assign(
        a.cell, FormulaRecord{std::make_shared<const parser::Ast>(std::move(*a.tree)), a.array_result});
    fs.canonical_texts.insert_or_assign(a.cell, std::move(canonical));
    fs.source_texts.insert_or_assign(a.cell, std::move(a.source_text));
    if (a.areas.empty()) {
      fs.read_ranges.erase(a.cell);
    } else {
      fs.read_ranges.insert_or_assign(a.cell, std::move(a.areas));
    }
  }
  // The same cell twice: the later entry wins.
  {
    graph::CellSet seen;
    std::vector<std::pair<CellId, std::vector<graph::Precedent>>> kept;
    for (auto it = lists.rbegin(); it != lists.rend(); ++it)
      if (seen.insert(it->first).second) kept.push_back(std::move(*it));
    std::reverse(kept.begin(), kept.end());
    lists = std::move(kept);
  }
  fs.graph = graph::GraphBuilder::build(std::move(lists), std::move(volatile_cells));
  fs.graph_built = true;
}

void analyze_defined_name(StorageEngine& engine, const NameScope& scope, std::string_view name,
                          std::optional<std::string_view> text) {
  Mirror& mirror = engine.mirror();
  if (!mirror.find_defined_name(scope, name) || !text || text->empty()) return;
  std::string formula = text->starts_with('=') ? std::string(*text) : "=" + std::string(*text);
  std::optional<SheetId> sheet;
  if (const auto* s = std::get_if<NameScope::Sheet>(&scope.value)) sheet = s->sheet;
  GraphReferenceResolver resolver(mirror, sheet);
  auto parsed = parser::parse_formula(formula, &resolver);
  if (!parsed) return;
  ExtractionResult refs =
      extract_references(parsed->ast.root(), sheet.value_or(SheetId{}), mirror, engine.sheet_ids(), std::nullopt);
  const std::optional<NameNodeId> id = mirror.find_defined_name(scope, name);
  const CellId node(id->high(), id->low());
  FormulaState& fs = engine.formulas();
  fs.graph.remove_precedents(node, true);
  fs.graph.set_precedents(node, std::move(refs.precedents), true);
  if (refs.is_volatile) {
    fs.graph.add_volatile(node);
  } else {
    fs.graph.remove_volatile(node);
  }
  fs.parsed_formulas.insert_or_assign(node,
                                      FormulaRecord{std::make_shared<const parser::Ast>(std::move(parsed->ast)), false});
  fs.canonical_texts.insert_or_assign(node, std::move(formula));
}

void analyze_formulas(StorageEngine& engine) {
  for (const Mirror::DefinedNameListing& n : engine.mirror().defined_names()) {
    analyze_defined_name(engine, n.scope, n.name,
                         n.formula_text ? std::optional<std::string_view>(*n.formula_text) : std::nullopt);
  }
}

void rebuild_dependency_graph(StorageEngine& engine, std::vector<PendingFormula> pending) {
  FormulaState& fs = engine.formulas();
  fs.graph = graph::DependencyGraph::with_capacity(pending.size(), engine.mirror().sheet_count());
  fs.parsed_formulas.clear();
  fs.canonical_texts.clear();
  fs.source_texts.clear();
  fs.read_ranges.clear();
  for (const PendingFormula& p : pending) fs.source_texts.insert_or_assign(p.cell, p.text);
  build_dependency_graph_parallel(engine, std::move(pending));
  analyze_formulas(engine);
}

}  // namespace vek::engine

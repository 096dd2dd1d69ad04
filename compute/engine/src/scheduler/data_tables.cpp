// Data-table regions computed from their template formula: for every body
// cell the header values are written into the input cells, the formulas
// that depend on the inputs are evaluated again in order, and the template's
// value is the body cell's value. Every disturbed value is put back.
#include "data_tables.hpp"

#include <algorithm>

#include "vek/engine/evaluator.hpp"
#include "vek/engine/recalc_passes.hpp"
#include "vek/functions/criteria_caches.hpp"
#include "vek/graph/affected_cells.hpp"
#include "vek/graph/barrier_graph.hpp"
#include "vek/document/ids.hpp"
#include "vek/types/text.hpp"

namespace vek::engine {
namespace {

using document::DataTableRegionDef;

bool is_table_call(const FormulaRecord& record) {
  const auto* f = record.tree->root().get_if<parser::ASTNode::Function>();
  return f != nullptr && f->name.text().size() == 5 && types::eq_ignore_ascii_case(f->name.text(), "table");
}

struct Job {
  std::shared_ptr<const parser::Ast> tree;
  CellId cell;
  SheetId sheet;
};

CellValue evaluate_tree(const StorageEngine& engine, const parser::Ast& tree, CellId cell, SheetId sheet) {
  const MirrorContext ctx = recalc_context(engine, cell, sheet, nullptr);
  auto r = sync_block_on(tree.root(), ctx);
  return r ? std::move(*r) : CellValue::error(CellErrorKind::Calc);
}

std::optional<CellId> input_cell(const Mirror& mirror, SheetId sheet, const std::optional<document::CellRef>& ref) {
  if (!ref) return std::nullopt;
  std::optional<GridPosition> pos;
  const std::variant<types::CellId, document::cell_ref::Positional>& which = *ref;
  if (const auto* id = std::get_if<CellId>(&which)) {
    if (auto at = graph::locate_cell(mirror, *id)) pos = GridPosition{at->row, at->col};
  } else {
    const auto& p = std::get<document::cell_ref::Positional>(which);
    pos = GridPosition{p.row, p.col};
  }
  if (!pos) return std::nullopt;
  return mirror.cell_id_or_virtual_at(sheet, pos->row, pos->col);
}

class RegionEvaluation {
 public:
  RegionEvaluation(StorageEngine& engine, const DataTableRegionDef& region, SheetId sheet)
      : engine_(engine), mirror_(engine.mirror()), region_(region), sheet_(sheet) {}

  void run(std::vector<std::pair<CellId, CellValue>>& results) {
    if (region_.start_row == 0 || region_.start_col == 0) return fallback(results);
    const FormulaMap& formulas = engine_.formulas().parsed_formulas;
    std::optional<std::pair<CellId, std::shared_ptr<const parser::Ast>>> templ;
    const GridPosition corners[] = {{region_.start_row - 1, region_.start_col - 1},
                                    {region_.start_row - 1, region_.start_col},
                                    {region_.start_row, region_.start_col - 1}};
    for (const GridPosition& p : corners) {
      const std::optional<CellId> id = mirror_.cell_id_or_virtual_at(sheet_, p.row, p.col);
      if (!id) continue;
      auto it = formulas.find(*id);
      if (it == formulas.end() || is_table_call(it->second)) continue;
      templ.emplace(*id, it->second.tree);
      break;
    }
    if (!templ) return fallback(results);
    const std::optional<CellId> row_input = input_cell(mirror_, sheet_, region_.row_input_ref);
    const std::optional<CellId> col_input = input_cell(mirror_, sheet_, region_.col_input_ref);
    if (!row_input && !col_input) return fallback(results);

    std::vector<CellValue> column_headers;  // one per body row
    std::vector<CellValue> row_headers;     // one per body column
    if (row_input)
      for (std::uint32_t r = region_.start_row; r <= region_.end_row; ++r)
        column_headers.push_back(value_at(r, region_.start_col - 1));
    if (col_input)
      for (std::uint32_t c = region_.start_col; c <= region_.end_col; ++c)
        row_headers.push_back(value_at(region_.start_row - 1, c));

    std::vector<std::vector<std::optional<CellId>>> body;
    for (std::uint32_t r = region_.start_row; r <= region_.end_row; ++r) {
      std::vector<std::optional<CellId>> row;
      for (std::uint32_t c = region_.start_col; c <= region_.end_col; ++c) {
        auto id = mirror_.get_or_allocate_cell_id(sheet_, r, c, engine_.allocator());
        row.push_back(id ? std::optional<CellId>(*id) : std::nullopt);
      }
      body.push_back(std::move(row));
    }

    std::vector<CellId> inputs;
    if (row_input) inputs.push_back(*row_input);
    if (col_input) inputs.push_back(*col_input);
    schedule(inputs, templ->first);

    std::vector<std::vector<CellValue>> matrix;
    if (row_input && col_input) {
      for (const CellValue& u : column_headers) {
        std::vector<CellValue> row;
        for (const CellValue& v : row_headers) row.push_back(evaluate({{*row_input, u}, {*col_input, v}}, *templ));
        matrix.push_back(std::move(row));
      }
    } else if (col_input) {
      std::vector<CellValue> row;
      for (const CellValue& v : row_headers) row.push_back(evaluate({{*col_input, v}}, *templ));
      matrix.push_back(std::move(row));
    } else {
      for (const CellValue& u : column_headers) matrix.push_back({evaluate({{*row_input, u}}, *templ)});
    }
    for (const auto& [cell, value] : snapshot_) mirror_.store_computed_value(cell, value);
    clear_thread_evaluation_caches();
    for (std::size_t i = 0; i < matrix.size() && i < body.size(); ++i)
      for (std::size_t j = 0; j < matrix[i].size() && j < body[i].size(); ++j)
        if (body[i][j]) results.emplace_back(*body[i][j], std::move(matrix[i][j]));
  }

 private:
  CellValue value_at(std::uint32_t row, std::uint32_t col) const {
    const CellValue* v = mirror_.get_value_at(sheet_, row, col);
    return v == nullptr ? CellValue() : *v;
  }

  void fallback(std::vector<std::pair<CellId, CellValue>>& results) {
    for (std::uint32_t r = region_.start_row; r <= region_.end_row; ++r) {
      for (std::uint32_t c = region_.start_col; c <= region_.end_col; ++c) {
        const auto id = mirror_.get_or_allocate_cell_id(sheet_, r, c, engine_.allocator());
        if (!id) continue;  // beyond the grid: no cell to report
        const CellValue* v = mirror_.get_value_by_cell_id(*id);
        if (v == nullptr) v = mirror_.get_value_at(sheet_, r, c);
        results.emplace_back(*id, v == nullptr ? CellValue() : *v);
      }
    }
  }

  // The formulas that depend on the inputs, in order, and the values they
  // hold now.
  void schedule(const std::vector<CellId>& inputs, CellId template_cell) {
    const graph::DependencyGraph& g = engine_.formulas().graph;
    bool unlocated = false;
    const graph::AffectedSet set = graph::affected_cells(g, inputs, mirror_, unlocated);
    graph::BarrierSchedule s = graph::BarrierGraph::build(g, set.cells, mirror_, unlocated);
    std::vector<std::vector<CellId>> levels = std::move(s.levels);
    for (auto& l : s.blocked_levels) levels.push_back(std::move(l));
    if (!s.cycles.empty()) {
      std::vector<CellId> circle;
      for (const auto& c : s.cycles) circle.insert(circle.end(), c.begin(), c.end());
      sort_by_position(mirror_, circle);
      levels.push_back(std::move(circle));
    }
    const FormulaMap& formulas = engine_.formulas().parsed_formulas;
    const absl::flat_hash_set<CellId> input_set(inputs.begin(), inputs.end());
    absl::flat_hash_set<CellId> recompute;
    for (const std::vector<CellId>& level : levels) {
      std::vector<Job> jobs;
      for (CellId c : level) {
        if (input_set.contains(c)) continue;
        auto it = formulas.find(c);
        if (it == formulas.end() || is_table_call(it->second)) continue;
        snapshot_.emplace_back(c, computed_value(mirror_, c));
        recompute.insert(c);
        if (auto at = graph::locate_cell(mirror_, c)) jobs.push_back(Job{it->second.tree, c, at->sheet});
      }
      if (!jobs.empty()) jobs_.push_back(std::move(jobs));
    }
    for (CellId c : inputs) snapshot_.emplace_back(c, computed_value(mirror_, c));
    if (!recompute.contains(template_cell)) snapshot_.emplace_back(template_cell, computed_value(mirror_, template_cell));
  }

  CellValue evaluate(const std::vector<std::pair<CellId, CellValue>>& overrides,
                     const std::pair<CellId, std::shared_ptr<const parser::Ast>>& templ) {
    for (const auto& [cell, value] : overrides) mirror_.store_computed_value(cell, value);
    clear_thread_evaluation_caches();
    for (const std::vector<Job>& level : jobs_) {
      for (const Job& job : level) {
        mirror_.store_computed_value(job.cell, evaluate_tree(engine_, *job.tree, job.cell, job.sheet));
        clear_thread_evaluation_caches();
      }
    }
    return evaluate_tree(engine_, *templ.second, templ.first, sheet_);
  }

  StorageEngine& engine_;
  Mirror& mirror_;
  const DataTableRegionDef& region_;
  SheetId sheet_;
  std::vector<std::vector<Job>> jobs_;
  std::vector<std::pair<CellId, CellValue>> snapshot_;
};

}  // namespace

std::vector<std::pair<CellId, CellValue>> evaluate_data_tables(StorageEngine& engine,
                                                              const absl::flat_hash_set<CellId>& cells) {
  FormulaState& fs = engine.formulas();
  std::vector<std::pair<CellId, CellValue>> results;
  const Mirror& mirror = engine.mirror();
  if (fs.in_data_table_evaluation || cells.empty() || fs.parsed_formulas.empty() ||
      mirror.data_table_regions().empty())
    return results;
  std::vector<DataTableRegionDef> regions;
  for (CellId c : cells) {
    auto it = fs.parsed_formulas.find(c);
    if (it == fs.parsed_formulas.end() || !is_table_call(it->second)) continue;
    const std::optional<graph::CellPlace> at = graph::locate_cell(mirror, c);
    if (!at) continue;
    const std::string sheet = at->sheet.to_hex();
    for (const DataTableRegionDef& region : mirror.data_table_regions()) {
      if (region.sheet != sheet || at->row < region.start_row || at->row > region.end_row ||
          at->col < region.start_col || at->col > region.end_col)
        continue;
      const bool known = std::any_of(regions.begin(), regions.end(), [&](const DataTableRegionDef& r) {
        return r.sheet == region.sheet && r.start_row == region.start_row && r.start_col == region.start_col &&
               r.end_row == region.end_row && r.end_col == region.end_col;
      });
      if (!known) regions.push_back(region);
      break;
    }
  }
  if (regions.empty()) return results;
  std::stable_sort(regions.begin(), regions.end(), [](const DataTableRegionDef& a, const DataTableRegionDef& b) {
    if (a.sheet != b.sheet) return a.sheet < b.sheet;
    return a.start_row != b.start_row ? a.start_row < b.start_row : a.start_col < b.start_col;
  });
  stamp_epoch(engine);
  const bool was = fs.in_data_table_evaluation;
  fs.in_data_table_evaluation = true;
  for (const DataTableRegionDef& region : regions) {
    const auto sheet = document::parse_hex_id(region.sheet);
    if (!sheet) continue;
    RegionEvaluation(engine, region, SheetId(*sheet)).run(results);
  }
  fs.in_data_table_evaluation = was;
  return results;
}

}  // namespace vek::engine

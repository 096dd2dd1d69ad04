#pragma once
// The aggregate shortcut of the passes: runs of at least eight like
// criteria aggregates (SUMIFS and its kin) in consecutive rows of one column
// are computed at once from one scan of their criteria columns. Anything
// outside the shortcut's assumptions declines, and the cells are then
// evaluated one by one.
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "absl/container/flat_hash_set.h"
#include "vek/engine/recalc_records.hpp"
#include "vek/engine/storage_engine.hpp"
#include "vek/functions/aggregate_pattern.hpp"

namespace vek::engine {

using functions::AggregateCall;
using functions::AggregatePattern;
using CellSet = absl::flat_hash_set<CellId>;

std::optional<AggregateCall> recognize_aggregate_call(const parser::ASTNode& node, const Mirror& mirror);
std::optional<AggregatePattern> match_aggregate_pattern(const parser::ASTNode& tree, const Mirror& mirror);

struct PatternGroup {
  AggregatePattern pattern;
  SheetId sheet;
  std::vector<CellId> cells;  // row order
  std::uint32_t column = 0;
  std::uint32_t first_row = 0;
  std::uint32_t end_row = 0;
};

// Runs of eight or more, in (sheet, column, row) order.
std::vector<PatternGroup> detect_pattern_groups(const StorageEngine& engine, const absl::flat_hash_set<CellId>& cells);
// The same over formula cells whose records the caller holds (a cell
// listed twice counts once).
using FormulaEntry = std::pair<CellId, const FormulaRecord*>;
std::vector<PatternGroup> detect_pattern_groups(const StorageEngine& engine, std::span<const FormulaEntry> cells);
// The formula cells the groups read, directly or further back, in discovery
// order; expansion stops once 10,000 cells are collected.
std::vector<CellId> collect_group_precedents(const StorageEngine& engine, const absl::flat_hash_set<CellId>& group_cells,
                                             const absl::flat_hash_set<CellId>& excluded);
CellValue apply_arithmetic_tail(const CellValue& value, const AggregatePattern& pattern, const Mirror& mirror);
// The values of every formula of the group, or none when the group declines.
std::optional<std::vector<std::pair<CellId, CellValue>>> evaluate_pattern_group(const StorageEngine& engine,
                                                                               const PatternGroup& group,
                                                                               const absl::flat_hash_set<CellId>& fresh);
// The SUMIF and SUMIFS calls of a formula (at its top, under IF, IFERROR,
// IFNA and arithmetic), each as the pattern its group map is kept under;
// calls over ranges already in `seen` are dropped.
void collect_sumifs_calls(const parser::ASTNode& node, const Mirror& mirror,
                          absl::flat_hash_set<AggregatePattern>& seen, std::vector<AggregatePattern>& calls);

struct PrepassOutput {
  std::vector<std::pair<CellId, CellValue>> results;  // group order, row order within a group
  std::optional<SumifsResultSet> sumifs;              // none when nothing was pre-built
};
// The values of every group among `pending` that does not decline, and the
// SUMIFS group maps of the other formulas' calls, pre-built for the pass.
// `detect_groups` false: the caller knows there are no groups (only the
// SUMIFS maps are built).
PrepassOutput prepass_group_values(const StorageEngine& engine, const absl::flat_hash_set<CellId>& pending,
                                   const absl::flat_hash_set<CellId>& fresh, bool detect_groups = true);

}  // namespace vek::engine

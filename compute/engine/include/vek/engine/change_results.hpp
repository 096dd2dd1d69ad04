#pragma once
// The end of every edit: the change record completed (display texts,
// refreshed conditional formats, validation annotations) with a copy left
// pending, and the viewport delta batch made from that copy.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "vek/engine/column_schemas.hpp"
#include "vek/engine/recalc_records.hpp"
#include "vek/engine/storage_engine.hpp"

namespace vek::engine {

// The text a cell shows for `value` at (row, col): the value under the
// number format of the position's effective format ("General" when it has
// none). Conditional formats play no part.
std::string format_cell_for_display(const StorageEngine& engine, const CellValue& value, SheetId sheet,
                                    std::uint32_t row, std::uint32_t col);

// Per sheet, the positions whose conditional-format outcome changed.
using CfChangedCells = absl::flat_hash_map<SheetId, std::vector<GridPosition>>;

// Refreshes the conditional-format outcome of every sheet the record touches
// that has one, and answers the positions whose outcome changed, the
// record's own changed cells left out. Order is not defined.
CfChangedCells gather_cf_changed_cells(StorageEngine& engine, const RecalcResult& record);

// The column-schema annotations of the given cells (those the mirror knows
// and whose value is not empty), then those of every other non-empty cell of
// a column whose schema has a formula constraint on a sheet among theirs.
std::vector<ValidationAnnotation> annotate_schema_violations(const Mirror& mirror, std::span<const CellId> cells,
                                                             const ColumnSchemaMap& schemas);

// Completes the record: marks the engine dirty, refreshes the touched
// sheets' conditional formats, gives positioned cells their display texts,
// annotates schema and data-validation checks, and leaves a copy pending.
void build_change_result(StorageEngine& engine, RecalcResult& record);

// Takes the pending change set and answers the delta batch of every
// registered viewport of its sheets; 00 00 when nothing is pending or no
// viewport is registered.
std::vector<std::uint8_t> build_viewport_change_result(StorageEngine& engine);

}  // namespace vek::engine

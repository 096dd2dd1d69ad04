#pragma once
// A fresh mirror from a workbook snapshot: the tables derived from the
// snapshot's table entries, its data-table regions, and every sheet loaded.
#include <expected>

#include "vek/document/snapshot.hpp"
#include "vek/engine/mirror.hpp"
#include "vek/types/compute_error.hpp"

namespace vek::engine {

// The table a snapshot's table entry describes (`name`, `columns`, `sheet`,
// `start_row`, `start_col`, `end_row`, `end_col`, `has_headers`,
// `has_totals`): its corners ordered, columns numbered from "1", the
// default style and flags. None for an entry that is no object or whose
// sheet id does not read.
std::optional<TableDef> table_from_snapshot_entry(const json::Value& entry);

// The mirror, or the error of the first sheet that does not load (then no
// mirror at all).
std::expected<Mirror, types::ComputeError> build_mirror_sheets(document::WorkbookSnapshot snapshot);

}  // namespace vek::engine

#pragma once
// What a created what-if data table leaves behind: its region, stored in the
// document's `dataTableRegions` and listed by the mirror, and the summary
// the creation answers with.
#include <cstdint>
#include <optional>
#include <string>

#include "vek/document/snapshot.hpp"
#include "vek/engine/mutation_result.hpp"
#include "vek/engine/storage_engine.hpp"
#include "vek/json/value.hpp"

namespace vek::engine {

// Stores the region under its sheet and bounds (replacing a region of the
// same key) in a transaction without origin.
void write_data_table_region(const document::WorkbookDoc& wb, const document::DataTableRegionDef& region);

// The region in the document and in the mirror's list (a region of the same
// sheet and bounds replaced).
void record_data_table_region(StorageEngine& engine, const document::DataTableRegionDef& region);

struct DataTableSummary {
  std::string regionId;
  std::string tableRange;
  std::string bodyRange;
  std::optional<std::string> rowInputCell;
  std::optional<std::string> colInputCell;
  std::uint32_t rowsComputed = 0;
  std::uint32_t colsComputed = 0;
  std::uint32_t cellCount = 0;
};

// Members in field order; an absent input cell is null.
json::Value to_json_value(const DataTableSummary& summary);

// The result with the summary as its `data` payload.
MutationResult attach_data_table_summary(MutationResult result, const DataTableSummary& summary);

}  // namespace vek::engine

#include "vek/engine/data_table_regions.hpp"

#include <span>
#include <utility>

#include "vek/document/snapshot_build.hpp"

namespace vek::engine {

void write_data_table_region(const document::WorkbookDoc& wb, const document::DataTableRegionDef& region) {
  auto txn = wb.doc->write();
  document::write_data_table_regions(txn, wb.workbook, std::span(&region, 1));
  txn.commit();
}

void record_data_table_region(StorageEngine& engine, const document::DataTableRegionDef& region) {
  write_data_table_region(engine.doc(), region);
  engine.mirror().upsert_data_table_region(region);
}

json::Value to_json_value(const DataTableSummary& s) {
  json::Object o;
  o.insert("regionId", s.regionId);
  o.insert("tableRange", s.tableRange);
  o.insert("bodyRange", s.bodyRange);
  o.insert("rowInputCell", s.rowInputCell ? json::Value(*s.rowInputCell) : json::Value());
  o.insert("colInputCell", s.colInputCell ? json::Value(*s.colInputCell) : json::Value());
  o.insert("rowsComputed", s.rowsComputed);
  o.insert("colsComputed", s.colsComputed);
  o.insert("cellCount", s.cellCount);
  return o;
}

MutationResult attach_data_table_summary(MutationResult result, const DataTableSummary& summary) {
  return attach_payload(std::move(result), to_json_value(summary));
}

}  // namespace vek::engine

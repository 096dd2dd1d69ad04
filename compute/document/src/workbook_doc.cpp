#include "vek/document/workbook_doc.hpp"

#include <algorithm>

#include "vek/document/ids.hpp"
#include "vek/document/keys.hpp"

namespace vek::document {

using collab::ValueKind;

namespace {

WorkbookDoc with_roots(std::shared_ptr<collab::Doc> doc) {
  WorkbookDoc wb;
  wb.workbook = doc->root_map(key::kWorkbook);
  wb.sheets = doc->root_map(key::kSheets);
  doc->root_map(key::kSecurity);
  wb.doc = std::move(doc);
  return wb;
}

}  // namespace

WorkbookDoc new_workbook_doc() { return with_roots(std::make_shared<collab::Doc>()); }

WorkbookDoc new_workbook_doc(collab::ClientId client_id) {
  return with_roots(std::make_shared<collab::Doc>(client_id));
}

WorkbookDoc workbook_doc_of(std::shared_ptr<collab::Doc> doc) { return with_roots(std::move(doc)); }

std::vector<SheetId> read_sheet_order_in(const WorkbookDoc& wb, const collab::Txn& txn) {
  std::vector<SheetId> out;
  auto entry = wb.workbook.get(txn, key::kSheetOrder);
  if (!entry || entry->kind() != ValueKind::Array) return out;
  entry->as_array().for_each(txn, [&](std::uint32_t, const collab::Value& v) {
    if (v.kind() != ValueKind::String) return;
    if (auto id = parse_hex_key(v.as_string())) out.emplace_back(*id);
  });
  return out;
}

std::vector<SheetId> read_sheet_order(const WorkbookDoc& wb) {
  auto txn = wb.doc->read();
  return read_sheet_order_in(wb, txn);
}

collab::ArrayRef get_or_create_sheet_order(collab::MapRef workbook, collab::WriteTxn& txn) {
  return doc_get_or_create_array(txn, workbook, key::kSheetOrder);
}

std::optional<collab::MapRef> get_map(const collab::Txn& txn, const collab::MapRef& map, std::string_view k) {
  auto v = map.get(txn, k);
  if (!v || v->kind() != ValueKind::Map) return std::nullopt;
  return v->as_map();
}

std::optional<collab::MapRef> get_nested_map(const collab::Txn& txn, const collab::MapRef& map,
                                             std::string_view first, std::string_view second) {
  auto outer = get_map(txn, map, first);
  if (!outer) return std::nullopt;
  return get_map(txn, *outer, second);
}

collab::MapRef doc_get_or_create_map(collab::WriteTxn& txn, collab::MapRef map, std::string_view k) {
  if (auto existing = get_map(txn, map, k)) return *existing;
  return map.insert_map(txn, k);
}

collab::ArrayRef doc_get_or_create_array(collab::WriteTxn& txn, collab::MapRef map, std::string_view k) {
  auto v = map.get(txn, k);
  if (v && v->kind() == ValueKind::Array) return v->as_array();
  return map.insert_array(txn, k);
}

std::optional<std::string> doc_map_get_text(const collab::Txn& txn, const collab::MapRef& map, std::string_view k) {
  auto v = map.get(txn, k);
  if (!v || v->kind() != ValueKind::String) return std::nullopt;
  return std::string(v->as_string());
}

std::optional<collab::MapRef> get_sheet_map(const collab::Txn& txn, const collab::MapRef& sheets, SheetId sheet) {
  return get_map(txn, sheets, SmallHex::of(sheet));
}

std::optional<collab::MapRef> get_sheet_submap(const collab::Txn& txn, const collab::MapRef& sheets, SheetId sheet,
                                               std::string_view child) {
  return get_nested_map(txn, sheets, SmallHex::of(sheet), child);
}

std::optional<collab::MapRef> get_sheet_cells_map(const collab::Txn& txn, const collab::MapRef& sheets,
                                                  std::string_view sheet_key) {
  return get_nested_map(txn, sheets, sheet_key, key::kCells);
}

}  // namespace vek::document

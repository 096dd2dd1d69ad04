#pragma once
// The engine's handle on the shared document of a workbook, and the small
// operations every reader and writer of the document uses: the sheet order,
// the sheets' child maps and the id-range rectangle.
//
// A rule for the whole library: an operation that returns std::expected
// reports every failure in its error value, bad input and failed allocations
// alike ("out of memory"); no exception leaves it. (vek::Panic, a broken
// invariant, is not a failure of this kind.)
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "vek/collab/doc.hpp"
#include "vek/types/ids.hpp"

namespace vek::document {

using types::CellId;
using types::ColId;
using types::RowId;
using types::SheetId;

struct WorkbookDoc {
  std::shared_ptr<collab::Doc> doc;  // shared: copies of the handle share the document
  collab::MapRef workbook;
  collab::MapRef sheets;
};

// A new document with the root maps `workbook`, `sheets` and `security`
// created in that order; the client id is random (non-zero, 32 bits).
WorkbookDoc new_workbook_doc();
WorkbookDoc new_workbook_doc(collab::ClientId client_id);
// The handle of a document that already has (or now gets) its root maps.
WorkbookDoc workbook_doc_of(std::shared_ptr<collab::Doc> doc);

// The sheet ids of `sheetOrder` in tab order; unreadable elements skipped.
std::vector<SheetId> read_sheet_order(const WorkbookDoc& wb);
std::vector<SheetId> read_sheet_order_in(const WorkbookDoc& wb, const collab::Txn& txn);
// `sheetOrder`, replaced by a new empty array when missing or of another kind.
collab::ArrayRef get_or_create_sheet_order(collab::MapRef workbook, collab::WriteTxn& txn);

// The map under `key` of `map`, or none when it is missing or not a map.
std::optional<collab::MapRef> get_map(const collab::Txn& txn, const collab::MapRef& map, std::string_view key);
// The map under `second` of the map under `first` of `map`.
std::optional<collab::MapRef> get_nested_map(const collab::Txn& txn, const collab::MapRef& map,
                                             std::string_view first, std::string_view second);
// The map under `key`, a new empty map being inserted there when it is
// missing or of another kind.
collab::MapRef doc_get_or_create_map(collab::WriteTxn& txn, collab::MapRef map, std::string_view key);
// The array under `key`, replaced by a new empty array when it is missing
// or of another kind.
collab::ArrayRef doc_get_or_create_array(collab::WriteTxn& txn, collab::MapRef map, std::string_view key);
// The text under `key`, or none when missing or of another kind.
std::optional<std::string> doc_map_get_text(const collab::Txn& txn, const collab::MapRef& map, std::string_view key);

std::optional<collab::MapRef> get_sheet_map(const collab::Txn& txn, const collab::MapRef& sheets, SheetId sheet);
std::optional<collab::MapRef> get_sheet_submap(const collab::Txn& txn, const collab::MapRef& sheets, SheetId sheet,
                                               std::string_view child);
std::optional<collab::MapRef> get_sheet_cells_map(const collab::Txn& txn, const collab::MapRef& sheets,
                                                  std::string_view sheet_key);

}  // namespace vek::document

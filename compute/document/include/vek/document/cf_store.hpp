#pragma once
// A sheet's conditional formats in its `conditionalFormat` map: one entry
// map per format (identity, ranges and an array of rule maps), written whole
// and read back leniently; the listing of a sheet's formats in their fixed
// order; and giving a format new ranges.
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "vek/collab/doc.hpp"
#include "vek/document/cf_records.hpp"
#include "vek/document/doc_value.hpp"
#include "vek/document/workbook_doc.hpp"

namespace vek::document {

std::optional<collab::MapRef> get_sheet_cf_map(const collab::Txn& txn, const collab::MapRef& sheets,
                                               std::string_view sheet_key);

// "id", "sheetId", "ranges", then "pivot" and "rangeIdentities" when set.
std::vector<DocEntry> cf_entry_to_doc_entries(const ConditionalFormat& format);
// "type", "id", "priority", "stopIfTrue" and the kind's own keys.
std::vector<DocEntry> cf_rule_to_doc_entries(const CFRule& rule);
// null, booleans, numbers and strings as themselves; arrays and objects as
// their compact JSON text.
DocValue json_value_to_doc_value(const json::Value& v);

// None when `id` or `sheetId` is missing; malformed parts default, malformed
// rules are dropped.
std::optional<ConditionalFormat> read_conditional_format(const collab::Txn& txn, const collab::MapRef& entry);
// Replaces the entry under the format's id, rules included.
void write_conditional_format(collab::WriteTxn& txn, collab::MapRef cf_map, const ConditionalFormat& format);

// The order of the listing over (entry key, format) pairs: parse ordinal of
// "cf-parse-N" keys, first rule's priority, the key's "cf-N-" stamp, key bytes.
bool cf_listing_order(std::string_view key_a, const ConditionalFormat& a, std::string_view key_b,
                      const ConditionalFormat& b);

// Every readable format of the sheet, in listing order.
std::vector<ConditionalFormat> read_sheet_conditional_formats(const WorkbookDoc& wb, SheetId sheet);

// New ranges for a format (an empty list deletes it), in a write transaction
// with the origin "user"; false when the entry is missing or unreadable.
bool set_conditional_format_ranges(const WorkbookDoc& wb, std::string_view id, SheetId sheet,
                                   std::span<const SheetRangeRaw> ranges);

}  // namespace vek::document

#pragma once
// Ranges tied to rows and columns by their ids, as a sheet's `ranges` map
// stores them (JSON text under the range id) with their payload bytes in
// `rangePayloads`: the record, its JSON form, the store's writes, removals
// and reader, and the resolution of a range to its current rectangle.
#include <algorithm>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vek/collab/doc.hpp"
#include "vek/json/identity_records.hpp"
#include "vek/json/record.hpp"
#include "vek/types/ids.hpp"

namespace vek::document {

struct RangeIdTag {
  static constexpr std::string_view kName = "RangeId";
};
using RangeId = types::Id128<RangeIdTag>;

// An id of either axis, as axis references and anchors hold them.
struct AxisIdTag {
  static constexpr std::string_view kName = "AxisId";
};
using AxisId = types::Id128<AxisIdTag>;

enum class RangeKind : std::uint8_t { Data, Format, NamedRange, CondFormat, Validation, Protection, PrintArea, Table };
enum class RangeEncoding : std::uint8_t { None, F64Le, I64Le, MixedCbor };

namespace range_anchor {
struct Elastic {
  types::RowId start_row;
  types::RowId end_row;
  types::ColId start_col;
  types::ColId end_col;
  friend bool operator==(const Elastic&, const Elastic&) = default;
};
struct Strict {
  std::vector<types::RowId> row_ids;
  std::vector<types::ColId> col_ids;
  friend bool operator==(const Strict&, const Strict&) = default;
};
}  // namespace range_anchor

struct RangeAnchor : std::variant<range_anchor::Elastic, range_anchor::Strict> {
  using variant::variant;
};

struct AxisIdentityRunRef {
  std::uint64_t run_id = 0;
  std::uint32_t start_offset = 0;
  std::uint32_t len = 0;
  friend bool operator==(const AxisIdentityRunRef&, const AxisIdentityRunRef&) = default;
};

// StoreRun, Runs or Explicit ids.
struct AxisIdentityRef : std::variant<AxisIdentityRunRef, std::vector<AxisIdentityRunRef>, std::vector<AxisId>> {
  using variant::variant;
};

struct RangeMetadata {
  RangeId range_id;
  RangeKind kind = RangeKind::Data;
  RangeAnchor anchor;
  RangeEncoding encoding = RangeEncoding::None;
  std::optional<AxisIdentityRef> row_axis;
  std::optional<AxisIdentityRef> col_axis;
  std::vector<types::RowId> row_ids;
  std::vector<types::ColId> col_ids;
  friend bool operator==(const RangeMetadata&, const RangeMetadata&) = default;
};

VEK_JSON_DECLARE(RangeKind);
VEK_JSON_DECLARE(RangeEncoding);
VEK_JSON_DECLARE(range_anchor::Elastic);
VEK_JSON_DECLARE(range_anchor::Strict);
VEK_JSON_DECLARE(RangeAnchor);
VEK_JSON_DECLARE(AxisIdentityRunRef);
VEK_JSON_DECLARE(AxisIdentityRef);
VEK_JSON_DECLARE(RangeMetadata);

// The stored JSON text (compact, `rowAxis`/`colAxis` left out when absent).
std::string range_metadata_to_json(const RangeMetadata& range);
std::expected<RangeMetadata, json::JsonError> read_range_metadata(std::string_view text);

// A range record with its payload bytes, as snapshots carry it and the
// store's reader returns it.
struct RangeData {
  RangeId range_id;
  RangeKind kind = RangeKind::Data;
  RangeAnchor anchor;
  RangeEncoding encoding = RangeEncoding::None;
  std::vector<std::uint8_t> payload;
  std::optional<AxisIdentityRef> row_axis;
  std::optional<AxisIdentityRef> col_axis;
  std::vector<types::RowId> row_ids;
  std::vector<types::ColId> col_ids;

  // The stored metadata record of the range.
  RangeMetadata metadata() const;
};

// ---- the store: a sheet's `ranges` and `rangePayloads` maps ----

// Stores the record's JSON text in `ranges` and the payload bytes (an empty
// payload as empty bytes) in `rangePayloads`, both under the range id's key,
// replacing what was there.
void write_range_metadata(collab::WriteTxn& txn, collab::MapRef ranges, collab::MapRef range_payloads,
                          const RangeMetadata& range, std::span<const std::uint8_t> payload);
// Removes the range's key from `ranges`, then from `rangePayloads`; a missing
// key is no error.
void remove_range_metadata(collab::WriteTxn& txn, collab::MapRef ranges, collab::MapRef range_payloads,
                           types::U128 range_id);
// Removes an id's key from one map (a range's `rangeBindings` entry, say).
void remove_id_keyed_entry(collab::WriteTxn& txn, collab::MapRef map, types::U128 id);

// Every text entry of `ranges` read as a record, in map order, with the bytes
// under the same key of `rangePayloads` as its payload (empty when missing or
// not bytes). Entries of another kind are skipped; a text that does not read
// as a record is skipped and, when `problems` is given, named there ("invalid
// RangeMetadata for range key <key>: <reason>").
std::vector<RangeData> read_ranges_map(const collab::Txn& txn, const collab::MapRef& ranges,
                                       const collab::MapRef& range_payloads,
                                       std::vector<std::string>* problems = nullptr);

// ---- where a range lies now ----

// A range's rectangle in the current orders (inclusive bounds, rows and
// columns as found), with its id and kind.
struct ViewRect {
  types::U128 anchor_key{};
  std::uint32_t start_row = 0;
  std::uint32_t end_row = 0;
  std::uint32_t start_col = 0;
  std::uint32_t end_col = 0;
  RangeKind kind = RangeKind::Data;
  friend bool operator==(const ViewRect&, const ViewRect&) = default;
};

// Corners: the position of each corner id, as found (not reordered); none
// when one is missing. Lists: the smallest and largest positions of the
// listed ids that have one; none when no row id or no column id has one.
// `row_pos` and `col_pos` map an id to its optional position.
template <class RowPos, class ColPos>
std::optional<ViewRect> resolve_range_rect_by(const RangeAnchor& anchor, types::U128 anchor_key, RangeKind kind,
                                              RowPos&& row_pos, ColPos&& col_pos) {
  ViewRect out{anchor_key, 0, 0, 0, 0, kind};
  if (const auto* lists = std::get_if<range_anchor::Strict>(&anchor)) {
    auto span_of = [](const auto& ids, auto& pos_of, std::uint32_t& lo, std::uint32_t& hi) {
      bool found = false;
      for (const auto& id : ids) {
        const std::optional<std::uint32_t> p = pos_of(id);
        if (!p) continue;
        lo = found ? std::min(lo, *p) : *p;
        hi = found ? std::max(hi, *p) : *p;
        found = true;
      }
      return found;
    };
    if (!span_of(lists->row_ids, row_pos, out.start_row, out.end_row)) return std::nullopt;
    if (!span_of(lists->col_ids, col_pos, out.start_col, out.end_col)) return std::nullopt;
    return out;
  }
  const auto& b = std::get<range_anchor::Elastic>(anchor);
  const std::optional<std::uint32_t> sr = row_pos(b.start_row), er = row_pos(b.end_row);
  const std::optional<std::uint32_t> sc = col_pos(b.start_col), ec = col_pos(b.end_col);
  if (!sr || !er || !sc || !ec) return std::nullopt;
  out.start_row = *sr;
  out.end_row = *er;
  out.start_col = *sc;
  out.end_col = *ec;
  return out;
}

// The same with positions in the given orders (the first occurrence of an id).
std::optional<ViewRect> resolve_range_rect(const RangeAnchor& anchor, types::U128 anchor_key, RangeKind kind,
                                           std::span<const types::RowId> row_order,
                                           std::span<const types::ColId> col_order);

}  // namespace vek::document

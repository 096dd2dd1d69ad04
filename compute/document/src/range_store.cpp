// The range store of a sheet (`ranges`, `rangePayloads`) and the resolution
// of a range to its rectangle in the current axis orders.
#include <string>

#include "absl/container/flat_hash_map.h"
#include "vek/document/ids.hpp"
#include "vek/document/range_metadata.hpp"

namespace vek::document {

using collab::InValue;
using collab::ValueKind;

RangeMetadata RangeData::metadata() const {
  return RangeMetadata{range_id, kind, anchor, encoding, row_axis, col_axis, row_ids, col_ids};
}

void write_range_metadata(collab::WriteTxn& txn, collab::MapRef ranges, collab::MapRef range_payloads,
                          const RangeMetadata& range, std::span<const std::uint8_t> payload) {
  const SmallHex k = SmallHex::of(range.range_id);
  const std::string text = range_metadata_to_json(range);
  ranges.insert(txn, k, InValue::text(text));
  range_payloads.insert(txn, k, InValue::bytes(payload));
}

void remove_range_metadata(collab::WriteTxn& txn, collab::MapRef ranges, collab::MapRef range_payloads,
                           types::U128 range_id) {
  const SmallHex k = SmallHex::from_u128(range_id);
  ranges.remove(txn, k);
  range_payloads.remove(txn, k);
}

void remove_id_keyed_entry(collab::WriteTxn& txn, collab::MapRef map, types::U128 id) {
  map.remove(txn, SmallHex::from_u128(id));
}

std::vector<RangeData> read_ranges_map(const collab::Txn& txn, const collab::MapRef& ranges,
                                       const collab::MapRef& range_payloads, std::vector<std::string>* problems) {
  std::vector<RangeData> out;
  ranges.for_each(txn, [&](std::string_view key, const collab::Value& value) {
    if (value.kind() != ValueKind::String) return;
    auto record = read_range_metadata(value.as_string());
    if (!record) {
      if (problems != nullptr) {
        problems->push_back("invalid RangeMetadata for range key " + std::string(key) + ": " +
                            record.error().message());
      }
      return;
    }
    RangeData r;
    r.range_id = record->range_id;
    r.kind = record->kind;
    r.anchor = std::move(record->anchor);
    r.encoding = record->encoding;
    r.row_axis = std::move(record->row_axis);
    r.col_axis = std::move(record->col_axis);
    r.row_ids = std::move(record->row_ids);
    r.col_ids = std::move(record->col_ids);
    if (auto bytes = range_payloads.get(txn, key); bytes && bytes->kind() == ValueKind::Bytes) {
      const auto b = bytes->as_bytes();
      r.payload.assign(b.begin(), b.end());
    }
    out.push_back(std::move(r));
  });
  return out;
}

namespace {

// Positions in an order: a linear search for a few ids, an index of the
// order's first occurrences for many.
template <class Id>
class OrderPositions {
 public:
  OrderPositions(std::span<const Id> order, std::size_t lookups) : order_(order), indexed_(lookups > 8) {
    if (!indexed_) return;
    index_.reserve(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) index_.try_emplace(order[i], static_cast<std::uint32_t>(i));
  }
  std::optional<std::uint32_t> operator()(Id id) const {
    if (indexed_) {
      auto it = index_.find(id);
      if (it == index_.end()) return std::nullopt;
      return it->second;
    }
    for (std::size_t i = 0; i < order_.size(); ++i) {
      if (order_[i] == id) return static_cast<std::uint32_t>(i);
    }
    return std::nullopt;
  }

 private:
  std::span<const Id> order_;
  bool indexed_;
  absl::flat_hash_map<Id, std::uint32_t> index_;
};

}  // namespace

std::optional<ViewRect> resolve_range_rect(const RangeAnchor& anchor, types::U128 anchor_key, RangeKind kind,
                                           std::span<const types::RowId> row_order,
                                           std::span<const types::ColId> col_order) {
  std::size_t row_lookups = 2, col_lookups = 2;
  if (const auto* lists = std::get_if<range_anchor::Strict>(&anchor)) {
    row_lookups = lists->row_ids.size();
    col_lookups = lists->col_ids.size();
  }
  OrderPositions<types::RowId> rows(row_order, row_lookups);
  OrderPositions<types::ColId> cols(col_order, col_lookups);
  return resolve_range_rect_by(anchor, anchor_key, kind, rows, cols);
}

}  // namespace vek::document

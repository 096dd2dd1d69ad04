#pragma once
// Ranges tied to rows and columns by their ids, as a sheet's `ranges` map
// stores them (JSON text under the range id) with their payload bytes in
// `rangePayloads`.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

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
enum class RangePayloadEncoding : std::uint8_t { None, F64Le, I64Le, MixedCbor };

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
  RangePayloadEncoding encoding = RangePayloadEncoding::None;
  std::optional<AxisIdentityRef> row_axis;
  std::optional<AxisIdentityRef> col_axis;
  std::vector<types::RowId> row_ids;
  std::vector<types::ColId> col_ids;
  friend bool operator==(const RangeMetadata&, const RangeMetadata&) = default;
};

VEK_JSON_DECLARE(RangeKind);
VEK_JSON_DECLARE(RangePayloadEncoding);
VEK_JSON_DECLARE(range_anchor::Elastic);
VEK_JSON_DECLARE(range_anchor::Strict);
VEK_JSON_DECLARE(RangeAnchor);
VEK_JSON_DECLARE(AxisIdentityRunRef);
VEK_JSON_DECLARE(AxisIdentityRef);
VEK_JSON_DECLARE(RangeMetadata);

// The stored JSON text (compact, `rowAxis`/`colAxis` left out when absent).
std::string range_metadata_to_json(const RangeMetadata& range);
std::expected<RangeMetadata, json::JsonError> read_range_metadata(std::string_view text);

}  // namespace vek::document

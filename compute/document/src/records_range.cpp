// JSON form of range metadata.
#include "vek/document/range_metadata.hpp"
#include "vek/json/schema.hpp"

namespace vek::document {

using namespace json::schema;

constexpr auto json_schema(json::Tag<RangeKind>) {
  return unit_enum<RangeKind>("RangeKind", "Data", "Format", "NamedRange", "CondFormat", "Validation", "Protection",
                              "PrintArea", "Table");
}
constexpr auto json_schema(json::Tag<RangeEncoding>) {
  return unit_enum<RangeEncoding>("RangeEncoding", "None", "F64Le", "I64Le", "MixedCbor");
}

namespace range_anchor {
constexpr auto json_schema(json::Tag<Elastic>) {
  return record<Elastic>("Elastic", field("startRow", &Elastic::start_row), field("endRow", &Elastic::end_row),
                         field("startCol", &Elastic::start_col), field("endCol", &Elastic::end_col));
}
constexpr auto json_schema(json::Tag<Strict>) {
  return record<Strict>("Strict", field("rowIds", &Strict::row_ids), field("colIds", &Strict::col_ids));
}
VEK_JSON_DEFINE(Elastic)
VEK_JSON_DEFINE(Strict)
}  // namespace range_anchor

constexpr auto json_schema(json::Tag<RangeAnchor>) {
  return external_enum<RangeAnchor>("RangeAnchor", fields("Elastic"), fields("Strict"));
}

constexpr auto json_schema(json::Tag<AxisIdentityRunRef>) {
  using R = AxisIdentityRunRef;
  return record<R>("AxisIdentityRunRef", field("runId", &R::run_id), field("startOffset", &R::start_offset),
                   field("len", &R::len));
}

constexpr auto json_schema(json::Tag<AxisIdentityRef>) {
  return external_enum<AxisIdentityRef>("AxisIdentityRef", fields("StoreRun"), newtype("Runs"), newtype("Explicit"));
}

constexpr auto json_schema(json::Tag<RangeMetadata>) {
  using R = RangeMetadata;
  return record<R>("RangeMetadata", field("rangeId", &R::range_id), field("kind", &R::kind),
                   field("anchor", &R::anchor), field("encoding", &R::encoding),
                   field("rowAxis", &R::row_axis, optional, omit_if_none),
                   field("colAxis", &R::col_axis, optional, omit_if_none), field("rowIds", &R::row_ids),
                   field("colIds", &R::col_ids));
}

VEK_JSON_DEFINE(RangeKind)
VEK_JSON_DEFINE(RangeEncoding)
VEK_JSON_DEFINE(RangeAnchor)
VEK_JSON_DEFINE(AxisIdentityRunRef)
VEK_JSON_DEFINE(AxisIdentityRef)
VEK_JSON_DEFINE(RangeMetadata)

std::string range_metadata_to_json(const RangeMetadata& range) { return json::to_json(range); }
std::expected<RangeMetadata, json::JsonError> read_range_metadata(std::string_view text) {
  return json::read_json<RangeMetadata>(text);
}

}  // namespace vek::document

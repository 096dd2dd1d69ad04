#pragma once
// JSON forms of stable ids, identity formulas and compact axis stores.
//
// Ids travel as 32 lower-case hex digits and are read from 32 hex digits of
// either case or any UUID text form. An identity reference is an object with
// one member named after its kind; an external sheet key is tagged by "kind".
// A compact axis store is {"segments": [...], "reverse_index": [...]}, each
// segment {"positionStart": p, "run": [runId, seed, startOffset, len]}; a
// store read back is checked against its size limits and its reverse index
// rebuilt from its segments.
#include <expected>
#include <string>
#include <string_view>

#include "vek/json/codecs.hpp"
#include "vek/json/record.hpp"
#include "vek/types/axis_identity.hpp"
#include "vek/types/identity_formula.hpp"
#include "vek/types/ids.hpp"

namespace vek::types {

// ---- ids ----
namespace id_json {
U128 read(json::Reader& r);
U128 read(const json::Value& v);
std::string hex(U128 id);
}  // namespace id_json

template <class Tag>
void json_read(json::Reader& r, Id128<Tag>& out) {
  out = Id128<Tag>(id_json::read(r));
}
template <class Tag>
void json_read(const json::Value& v, json::ValueMode, Id128<Tag>& out) {
  out = Id128<Tag>(id_json::read(v));
}
template <json::Sink O, class Tag>
void json_write(O& o, const Id128<Tag>& id) {
  o.string(id_json::hex(id.value()));
}

// ---- identity formulas ----
VEK_JSON_DECLARE(IdentityCellRef);
VEK_JSON_DECLARE(IdentityRangeRef);
VEK_JSON_DECLARE(IdentityRectRangeRef);
VEK_JSON_DECLARE(IdentityFullRowRef);
VEK_JSON_DECLARE(IdentityRowRangeRef);
VEK_JSON_DECLARE(IdentityFullColRef);
VEK_JSON_DECLARE(IdentityColRangeRef);
VEK_JSON_DECLARE(ExternalA1Cell);
VEK_JSON_DECLARE(ExternalAbsFlags);
VEK_JSON_DECLARE(ExternalA1Range);
VEK_JSON_DECLARE(ExternalRangeAbsFlags);
VEK_JSON_DECLARE(ExternalSheetIdHint);
VEK_JSON_DECLARE(ExternalSheetName);
VEK_JSON_DECLARE(ExternalSheetIndex);
VEK_JSON_DECLARE(ExternalSheetHint);
VEK_JSON_DECLARE(ExternalSheetKey);
VEK_JSON_DECLARE(ExternalCellRef);
VEK_JSON_DECLARE(ExternalRangeRef);
VEK_JSON_DECLARE(ExternalNameRef);
VEK_JSON_DECLARE(IdentityRef);
VEK_JSON_DECLARE(IdentityFormula);

// ---- compact axis stores ----
VEK_JSON_DECLARE(AxisIdentityRun);
VEK_JSON_DECLARE(AxisIdentitySegment);
VEK_JSON_DECLARE(CompactAxisIdentityStore);

}  // namespace vek::types

namespace vek::json {

// The compact JSON text of an identity formula, and its reader.
std::string identity_formula_to_json(const types::IdentityFormula& formula);
std::expected<types::IdentityFormula, JsonError> identity_formula_from_json(std::string_view text);

std::string compact_axis_store_to_json(const types::CompactAxisIdentityStore& store);
std::expected<types::CompactAxisIdentityStore, JsonError> compact_axis_store_from_json(std::string_view text);

}  // namespace vek::json

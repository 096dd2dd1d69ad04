#include "vek/json/identity_records.hpp"

#include "vek/json/schema.hpp"
#include "vek/types/id_field.hpp"

namespace vek::types {

using namespace json::schema;
using json::Tag;

// ---- ids ----

namespace id_json {

U128 read(json::Reader& r) {
  const std::string_view text = r.read_string();
  auto id = parse_id128_str(text);
  if (!id) r.fail(id.error().message);
  return *id;
}

U128 read(const json::Value& v) {
  if (!v.is_string()) json::fail_tree(json::msg::invalid_type(json::describe(v), json::msg::kExpectString));
  auto id = parse_id128_str(v.as_string());
  if (!id) json::fail_tree(id.error().message);
  return *id;
}

std::string hex(U128 id) { return encode_hex_id(id); }

}  // namespace id_json

// ---- identity formulas ----

constexpr auto json_schema(Tag<IdentityCellRef>) {
  return record<IdentityCellRef>("IdentityCellRef", field("id", &IdentityCellRef::id),
                                 field("row_absolute", &IdentityCellRef::row_absolute),
                                 field("col_absolute", &IdentityCellRef::col_absolute));
}

constexpr auto json_schema(Tag<IdentityRangeRef>) {
  using R = IdentityRangeRef;
  return record<R>("IdentityRangeRef", field("start_id", &R::start_id), field("end_id", &R::end_id),
                   field("start_row_absolute", &R::start_row_absolute),
                   field("start_col_absolute", &R::start_col_absolute),
                   field("end_row_absolute", &R::end_row_absolute), field("end_col_absolute", &R::end_col_absolute));
}

constexpr auto json_schema(Tag<IdentityRectRangeRef>) {
  using R = IdentityRectRangeRef;
  return record<R>("IdentityRectRangeRef", field("sheet_id", &R::sheet_id), field("start_row_id", &R::start_row_id),
                   field("start_col_id", &R::start_col_id), field("end_row_id", &R::end_row_id),
                   field("end_col_id", &R::end_col_id), field("start_row_absolute", &R::start_row_absolute),
                   field("start_col_absolute", &R::start_col_absolute),
                   field("end_row_absolute", &R::end_row_absolute), field("end_col_absolute", &R::end_col_absolute));
}

constexpr auto json_schema(Tag<IdentityFullRowRef>) {
  return record<IdentityFullRowRef>("IdentityFullRowRef", field("row_id", &IdentityFullRowRef::row_id),
                                    field("absolute", &IdentityFullRowRef::absolute));
}

constexpr auto json_schema(Tag<IdentityRowRangeRef>) {
  using R = IdentityRowRangeRef;
  return record<R>("IdentityRowRangeRef", field("start_row_id", &R::start_row_id),
                   field("end_row_id", &R::end_row_id), field("start_absolute", &R::start_absolute),
                   field("end_absolute", &R::end_absolute));
}

constexpr auto json_schema(Tag<IdentityFullColRef>) {
  return record<IdentityFullColRef>("IdentityFullColRef", field("col_id", &IdentityFullColRef::col_id),
                                    field("absolute", &IdentityFullColRef::absolute));
}

constexpr auto json_schema(Tag<IdentityColRangeRef>) {
  using R = IdentityColRangeRef;
  return record<R>("IdentityColRangeRef", field("start_col_id", &R::start_col_id),
                   field("end_col_id", &R::end_col_id), field("start_absolute", &R::start_absolute),
                   field("end_absolute", &R::end_absolute));
}

constexpr auto json_schema(Tag<ExternalA1Cell>) {
  return record<ExternalA1Cell>("ExternalA1Cell", field("row", &ExternalA1Cell::row),
                                field("col", &ExternalA1Cell::col));
}

constexpr auto json_schema(Tag<ExternalAbsFlags>) {
  return record<ExternalAbsFlags>("ExternalAbsFlags", field("rowAbs", &ExternalAbsFlags::row_abs),
                                  field("colAbs", &ExternalAbsFlags::col_abs));
}

constexpr auto json_schema(Tag<ExternalA1Range>) {
  return record<ExternalA1Range>("ExternalA1Range", field("start", &ExternalA1Range::start),
                                 field("end", &ExternalA1Range::end));
}

constexpr auto json_schema(Tag<ExternalRangeAbsFlags>) {
  return record<ExternalRangeAbsFlags>("ExternalRangeAbsFlags", field("start", &ExternalRangeAbsFlags::start),
                                       field("end", &ExternalRangeAbsFlags::end));
}

constexpr auto json_schema(Tag<ExternalSheetIdHint>) {
  return record<ExternalSheetIdHint>("ExternalSheetIdHint", field("id", &ExternalSheetIdHint::id));
}

constexpr auto json_schema(Tag<ExternalSheetName>) {
  return record<ExternalSheetName>("ExternalSheetName", field("name", &ExternalSheetName::name));
}

constexpr auto json_schema(Tag<ExternalSheetIndex>) {
  return record<ExternalSheetIndex>(
      "ExternalSheetIndex", field("index", &ExternalSheetIndex::index),
      field("fallback_name", &ExternalSheetIndex::fallback_name, optional, omit_if_none));
}

constexpr auto json_schema(Tag<ExternalSheetHint>) {
  return record<ExternalSheetHint>("ExternalSheetHint", field("sheet_id_hint", &ExternalSheetHint::sheet_id_hint),
                                   field("fallback_name", &ExternalSheetHint::fallback_name));
}

constexpr auto json_schema(Tag<ExternalSheetKey>) {
  return internal_enum<ExternalSheetKey>("ExternalSheetKey", "kind", fields("name"), fields("excelSheetIndex"),
                                         fields("vekSheetHint"));
}

constexpr auto json_schema(Tag<ExternalCellRef>) {
  return record<ExternalCellRef>("ExternalCellRef", field("linkId", &ExternalCellRef::link_id),
                                 field("sheet", &ExternalCellRef::sheet), field("address", &ExternalCellRef::address),
                                 field("abs", &ExternalCellRef::abs));
}

constexpr auto json_schema(Tag<ExternalRangeRef>) {
  return record<ExternalRangeRef>("ExternalRangeRef", field("linkId", &ExternalRangeRef::link_id),
                                  field("sheet", &ExternalRangeRef::sheet),
                                  field("address", &ExternalRangeRef::address), field("abs", &ExternalRangeRef::abs));
}

constexpr auto json_schema(Tag<ExternalNameRef>) {
  return record<ExternalNameRef>("ExternalNameRef", field("linkId", &ExternalNameRef::link_id),
                                 field("sheet", &ExternalNameRef::sheet, optional, omit_if_none),
                                 field("name", &ExternalNameRef::name));
}

constexpr auto json_schema(Tag<IdentityRef>) {
  return external_enum<IdentityRef>("IdentityRef", newtype(kIdentityRefKindNames[0]), newtype(kIdentityRefKindNames[1]),
                                    newtype(kIdentityRefKindNames[2]), newtype(kIdentityRefKindNames[3]),
                                    newtype(kIdentityRefKindNames[4]), newtype(kIdentityRefKindNames[5]),
                                    newtype(kIdentityRefKindNames[6]), newtype(kIdentityRefKindNames[7]),
                                    newtype(kIdentityRefKindNames[8]), newtype(kIdentityRefKindNames[9]));
}

constexpr auto json_schema(Tag<IdentityFormula>) {
  return record<IdentityFormula>("IdentityFormula", field("template", &IdentityFormula::template_text),
                                 field("refs", &IdentityFormula::refs),
                                 field("is_dynamic_array", &IdentityFormula::is_dynamic_array),
                                 field("is_volatile", &IdentityFormula::is_volatile),
                                 field("is_aggregate", &IdentityFormula::is_aggregate, defaulted));
}

VEK_JSON_DEFINE(IdentityCellRef)
VEK_JSON_DEFINE(IdentityRangeRef)
VEK_JSON_DEFINE(IdentityRectRangeRef)
VEK_JSON_DEFINE(IdentityFullRowRef)
VEK_JSON_DEFINE(IdentityRowRangeRef)
VEK_JSON_DEFINE(IdentityFullColRef)
VEK_JSON_DEFINE(IdentityColRangeRef)
VEK_JSON_DEFINE(ExternalA1Cell)
VEK_JSON_DEFINE(ExternalAbsFlags)
VEK_JSON_DEFINE(ExternalA1Range)
VEK_JSON_DEFINE(ExternalRangeAbsFlags)
VEK_JSON_DEFINE(ExternalSheetIdHint)
VEK_JSON_DEFINE(ExternalSheetName)
VEK_JSON_DEFINE(ExternalSheetIndex)
VEK_JSON_DEFINE(ExternalSheetHint)
VEK_JSON_DEFINE(ExternalSheetKey)
VEK_JSON_DEFINE(ExternalCellRef)
VEK_JSON_DEFINE(ExternalRangeRef)
VEK_JSON_DEFINE(ExternalNameRef)
VEK_JSON_DEFINE(IdentityRef)
VEK_JSON_DEFINE(IdentityFormula)

// ---- compact axis stores ----

constexpr auto json_schema(Tag<AxisIdentityRun>) {
  return record<AxisIdentityRun>("AxisIdentityRun", field("runId", &AxisIdentityRun::run_id),
                                 field("seed", &AxisIdentityRun::seed),
                                 field("startOffset", &AxisIdentityRun::start_offset),
                                 field("len", &AxisIdentityRun::len));
}

constexpr auto json_schema(Tag<AxisIdentitySegment>) {
  return record<AxisIdentitySegment>("AxisIdentitySegment",
                                     field("positionStart", &AxisIdentitySegment::position_start),
                                     field("run", &AxisIdentitySegment::run));
}

constexpr auto json_schema(Tag<CompactAxisIdentityStore>) {
  return record<CompactAxisIdentityStore>("CompactAxisIdentityStore",
                                          field("segments", &CompactAxisIdentityStore::segments),
                                          field("reverse_index", &CompactAxisIdentityStore::reverse_index));
}

VEK_JSON_DEFINE(AxisIdentitySegment)

// A run is written in its list form; both forms are read.
void json_read(json::Reader& r, AxisIdentityRun& out) { json::detail::schema_read(r, out); }
void json_read(const json::Value& v, json::ValueMode m, AxisIdentityRun& out) {
  json::detail::schema_read(v, m, out);
}
template <json::Sink O>
void write_run(O& o, const AxisIdentityRun& run) {
  o.begin_array(4);
  o.u64(run.run_id);
  o.u64(run.seed);
  o.u64(run.start_offset);
  o.u64(run.len);
  o.end_array();
}
void json_write(json::Writer& w, const AxisIdentityRun& x) { write_run(w, x); }
void json_write(json::ValueBuilder& w, const AxisIdentityRun& x) { write_run(w, x); }

// A store read from elsewhere must keep its size limits; its reverse index is
// rebuilt from the segments rather than trusted.
void json_read(json::Reader& r, CompactAxisIdentityStore& out) {
  json::detail::schema_read(r, out);
  if (auto broken = check_compact_store(out)) r.fail(std::string(*broken));
  out.rebuild_reverse_index();
}
void json_read(const json::Value& v, json::ValueMode m, CompactAxisIdentityStore& out) {
  json::detail::schema_read(v, m, out);
  if (auto broken = check_compact_store(out)) json::fail_tree(std::string(*broken));
  out.rebuild_reverse_index();
}
void json_write(json::Writer& w, const CompactAxisIdentityStore& x) { json::detail::schema_write(w, x); }
void json_write(json::ValueBuilder& w, const CompactAxisIdentityStore& x) { json::detail::schema_write(w, x); }

}  // namespace vek::types

namespace vek::json {

std::string identity_formula_to_json(const types::IdentityFormula& formula) { return to_json(formula); }

std::expected<types::IdentityFormula, JsonError> identity_formula_from_json(std::string_view text) {
  return read_json<types::IdentityFormula>(text);
}

std::string compact_axis_store_to_json(const types::CompactAxisIdentityStore& store) { return to_json(store); }

std::expected<types::CompactAxisIdentityStore, JsonError> compact_axis_store_from_json(std::string_view text) {
  return read_json<types::CompactAxisIdentityStore>(text);
}

}  // namespace vek::json

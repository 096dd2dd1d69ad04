// JSON forms of the stored cell properties and formula-cache provenance.
#include "vek/document/cell_properties.hpp"
#include "vek/json/schema.hpp"

namespace vek::document {

using namespace json::schema;

constexpr auto json_schema(json::Tag<FormulaCacheState>) {
  return unit_enum<FormulaCacheState>("FormulaCacheState", "importedCurrent", "vekComputedCurrent", "staleImported",
                                      "absentOrUnknown");
}
constexpr auto json_schema(json::Tag<CachedValuePresence>) {
  return unit_enum<CachedValuePresence>("CachedValuePresence", "absent", "explicitEmpty", "nonEmpty");
}

constexpr auto json_schema(json::Tag<FormulaCacheProvenance>) {
  using P = FormulaCacheProvenance;
  return record<P>("FormulaCacheProvenance", field("state", &P::state, defaulted, omit_if_default),
                   field("forceRecalc", &P::force_recalc, defaulted, omit_if_false),
                   field("advancedCalc", &P::advanced_calc, defaulted, omit_if_false),
                   field("formulaPreserveSpace", &P::formula_preserve_space, defaulted, omit_if_false),
                   field("valuePreserveSpace", &P::value_preserve_space, defaulted, omit_if_false),
                   field("cachedValueKind", &P::cached_value_kind, defaulted, omit_if_none),
                   field("cachedValuePresence", &P::cached_value_presence, defaulted, omit_if_default),
                   field("cachedValueLexeme", &P::cached_value_lexeme, defaulted, omit_if_none),
                   field("formulaIdentityFingerprint", &P::formula_identity_fingerprint, defaulted, omit_if_none),
                   field("formulaMetadataFingerprint", &P::formula_metadata_fingerprint, defaulted, omit_if_none),
                   field("cachedSemanticValueFingerprint", &P::cached_semantic_value_fingerprint, defaulted,
                         omit_if_none),
                   field("ownerGeneration", &P::owner_generation, defaulted, omit_if_none),
                   field("workbookGeneration", &P::workbook_generation, defaulted, omit_if_none));
}

constexpr auto json_schema(json::Tag<CellProperties>) {
  using C = CellProperties;
  return record<C>("CellProperties", field("format", &C::format, optional, omit_if_none),
                   field("provenance", &C::provenance, optional, omit_if_none),
                   field("validation", &C::validation, optional, omit_if_none),
                   field("connection_id", &C::connection_id, optional, omit_if_none),
                   field("s", &C::s, optional, omit_if_none), field("cm", &C::cm, optional, omit_if_none),
                   field("vm", &C::vm, optional, omit_if_none),
                   field("phonetic", &C::phonetic, defaulted, omit_if_false),
                   field("dateLexicalValue", &C::date_lexical_value, optional, omit_if_none),
                   field("formulaResultType", &C::formula_result_type, optional, omit_if_none),
                   field("hasEmptyCachedValue", &C::has_empty_cached_value, defaulted, omit_if_false),
                   field("formulaCacheProvenance", &C::formula_cache_provenance, defaulted, omit_if_default),
                   field("sstIndex", &C::sst_index, optional, omit_if_none),
                   field("originalValue", &C::original_value, optional, omit_if_none),
                   field("isArrayFormula", &C::is_array_formula, defaulted, omit_if_false),
                   field("isCseAnchor", &C::is_cse_anchor, defaulted, omit_if_false));
}

VEK_JSON_DEFINE(FormulaCacheState)
VEK_JSON_DEFINE(CachedValuePresence)
VEK_JSON_DEFINE(FormulaCacheProvenance)
VEK_JSON_DEFINE(CellProperties)

std::string formula_cache_provenance_to_json(const FormulaCacheProvenance& p) { return json::to_json(p); }
std::expected<FormulaCacheProvenance, json::JsonError> formula_cache_provenance_from_json(std::string_view text) {
  return json::read_json<FormulaCacheProvenance>(text);
}

std::string cell_properties_to_json(const CellProperties& p) {
  // The hydration form leaves out the verbatim texts and the array flags.
  CellProperties written = p;
  written.provenance.reset();
  written.validation.reset();
  written.connection_id.reset();
  written.is_array_formula = false;
  written.is_cse_anchor = false;
  return json::to_json(written);
}

std::expected<CellProperties, json::JsonError> cell_properties_from_json(std::string_view text) {
  return json::read_json<CellProperties>(text);
}

}  // namespace vek::document

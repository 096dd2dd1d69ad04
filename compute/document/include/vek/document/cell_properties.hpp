#pragma once
// One cell's stored properties beyond its value and formula: its format
// layer, style-palette index, import-fidelity data and formula-cache
// provenance. Stored in the sheet's `cellProperties` map as JSON text or as
// a map with short keys.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "vek/document/cell_format.hpp"
#include "vek/json/record.hpp"

namespace vek::document {

enum class FormulaCacheState : std::uint8_t { ImportedCurrent, VekComputedCurrent, StaleImported, AbsentOrUnknown };
enum class CachedValuePresence : std::uint8_t { Absent, ExplicitEmpty, NonEmpty };

struct FormulaCacheProvenance {
  FormulaCacheState state = FormulaCacheState::AbsentOrUnknown;
  bool force_recalc = false;
  bool advanced_calc = false;
  bool formula_preserve_space = false;
  bool value_preserve_space = false;
  std::optional<std::uint8_t> cached_value_kind;
  CachedValuePresence cached_value_presence = CachedValuePresence::Absent;
  std::optional<std::string> cached_value_lexeme;
  std::optional<std::string> formula_identity_fingerprint;
  std::optional<std::string> formula_metadata_fingerprint;
  std::optional<std::string> cached_semantic_value_fingerprint;
  std::optional<std::uint64_t> owner_generation;
  std::optional<std::uint64_t> workbook_generation;

  // Every field holds its default.
  bool empty() const { return *this == FormulaCacheProvenance{}; }
  friend bool operator==(const FormulaCacheProvenance&, const FormulaCacheProvenance&) = default;
};

struct CellProperties {
  std::optional<CellFormat> format;
  std::optional<std::string> provenance;
  std::optional<std::string> validation;
  std::optional<std::string> connection_id;
  std::optional<std::uint32_t> s;  // style-palette index
  std::optional<std::uint32_t> cm;
  std::optional<std::uint32_t> vm;
  bool phonetic = false;
  std::optional<std::string> date_lexical_value;
  std::optional<std::uint8_t> formula_result_type;
  bool has_empty_cached_value = false;
  FormulaCacheProvenance formula_cache_provenance;
  std::optional<std::uint32_t> sst_index;
  std::optional<std::string> original_value;
  bool is_array_formula = false;
  bool is_cse_anchor = false;

  // No field present, flags false, empty provenance.
  bool empty() const { return *this == CellProperties{}; }
  friend bool operator==(const CellProperties&, const CellProperties&) = default;
};

VEK_JSON_DECLARE(FormulaCacheState);
VEK_JSON_DECLARE(CachedValuePresence);
VEK_JSON_DECLARE(FormulaCacheProvenance);
VEK_JSON_DECLARE(CellProperties);

// The compact JSON text of the provenance (defaults left out).
std::string formula_cache_provenance_to_json(const FormulaCacheProvenance& p);
std::expected<FormulaCacheProvenance, json::JsonError> formula_cache_provenance_from_json(std::string_view text);

// The hydration writer's JSON text of the properties.
std::string cell_properties_to_json(const CellProperties& p);
std::expected<CellProperties, json::JsonError> cell_properties_from_json(std::string_view text);

}  // namespace vek::document

#pragma once
// One cell's stored properties beyond its value and formula: its format
// layer, style-palette index, import-fidelity data and formula-cache
// provenance. Stored in the sheet's `cellProperties` map as JSON text or as
// a map with short keys.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <span>
#include <string_view>
#include <vector>

#include "vek/collab/doc.hpp"
#include "vek/document/cell_format.hpp"
#include "vek/document/doc_value.hpp"
#include "vek/document/workbook_doc.hpp"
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

// ---- the short-key map form (`cellProperties`, `colFormats`, `rowFormats`,
// `rangeFormats` entries) ----

// The entries of a format's present fields, in the stored key order.
std::vector<DocEntry> cell_format_to_doc_entries(const CellFormat& format);
// The format held by a map's short format keys; none when no key reads.
std::optional<CellFormat> cell_format_from_doc_map(const collab::Txn& txn, const collab::MapRef& map);

// The format's entries, then `pv`, `vl`, `ci`, `si`, `cm`, `vm`, `ph`, `dlv`,
// `frt`, `ecv`, `fcp`, `sst`, `ov` as far as present.
std::vector<DocEntry> cell_properties_to_doc_entries(const CellProperties& p);
// None when nothing is present.
std::optional<CellProperties> cell_properties_from_doc_map(const collab::Txn& txn, const collab::MapRef& map);

// Inserts `entries` as a new map under `key` of `map`, replacing the entry.
collab::MapRef insert_entries_map(collab::WriteTxn& txn, collab::MapRef map, std::string_view key,
                                  std::span<const DocEntry> entries);

// ---- one cell's properties in its sheet's `cellProperties` map ----

// JSON text (with the style-palette indirection) or a short-key map; none
// when missing, of another kind, unreadable or empty.
std::optional<CellProperties> read_cell_properties(const WorkbookDoc& wb, SheetId sheet, std::string_view cell_key);
std::optional<CellProperties> read_cell_properties_in(const collab::Txn& txn, const WorkbookDoc& wb, SheetId sheet,
                                                      std::string_view cell_key);
std::optional<CellProperties> parse_cell_properties_text(const collab::Txn& txn, std::string_view text,
                                                         const collab::MapRef& workbook);
std::optional<CellFormat> read_cell_format(const WorkbookDoc& wb, SheetId sheet, std::string_view cell_key);

// Each in its own write transaction with the origin "user"; nothing when the
// sheet has no `cellProperties` map.
void write_cell_properties(const WorkbookDoc& wb, SheetId sheet, std::string_view cell_key, const CellProperties& p);
void remove_cell_properties(const WorkbookDoc& wb, SheetId sheet, std::string_view cell_key);
void merge_cell_format_into_properties(const WorkbookDoc& wb, SheetId sheet, std::string_view cell_key,
                                       const CellFormat& format);
void replace_cell_format(const WorkbookDoc& wb, SheetId sheet, std::string_view cell_key, const CellFormat& format);

// The keys of entries that carry a format (or, in JSON text, a style index).
std::vector<std::string> formatted_cell_keys(const WorkbookDoc& wb, SheetId sheet);

}  // namespace vek::document

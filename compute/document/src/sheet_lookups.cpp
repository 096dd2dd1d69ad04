#include "vek/document/sheet_lookups.hpp"

#include <string>

#include "vek/document/cell_properties.hpp"
#include "vek/document/ids.hpp"
#include "vek/document/keys.hpp"

namespace vek::document {

std::optional<SchemaConstraints> schema_constraints_from_doc_map(const collab::Txn& txn, const collab::MapRef& map) {
  SchemaConstraints s;
  s.id = doc_map_get_text(txn, map, "id");
  s.name = doc_map_get_text(txn, map, "name");
  s.type = doc_map_get_text(txn, map, "type");
  if (!s.id && !s.name && !s.type) return std::nullopt;
  return s;
}

std::optional<SchemaConstraints> read_col_keyed_value(const WorkbookDoc& wb, SheetId sheet, std::uint32_t col,
                                                      const types::GridIndex* axes) {
  if (axes == nullptr) return std::nullopt;
  const std::optional<types::U128> id = axes->cols.id_at(true, axes->sheet_id, col);
  if (!id) return std::nullopt;
  auto txn = wb.doc->read();
  auto schemas = get_sheet_submap(txn, wb.sheets, sheet, key::kSchemas);
  if (!schemas) return std::nullopt;
  auto entry = get_map(txn, *schemas, SmallHex::from_u128(*id));
  if (!entry) return std::nullopt;
  return schema_constraints_from_doc_map(txn, *entry);
}

void clear_formula_cache_provenance(const WorkbookDoc& wb, SheetId sheet, std::string_view cell_key) {
  std::optional<CellProperties> p = read_cell_properties(wb, sheet, cell_key);
  if (!p) return;
  if (p->formula_cache_provenance.empty() && !p->formula_result_type && !p->has_empty_cached_value) return;
  p->formula_cache_provenance = FormulaCacheProvenance{};
  p->formula_result_type.reset();
  p->has_empty_cached_value = false;
  if (p->empty()) {
    remove_cell_properties(wb, sheet, cell_key);
  } else {
    write_cell_properties(wb, sheet, cell_key, *p);
  }
}

std::vector<std::string> commented_cell_refs(const WorkbookDoc& wb, SheetId sheet) {
  std::vector<std::string> out;
  const auto txn = wb.doc->read();
  const auto comments = get_sheet_submap(txn, wb.sheets, sheet, key::kComments);
  if (!comments) return out;
  comments->for_each(txn, [&](std::string_view, const collab::Value& v) {
    if (v.kind() != collab::ValueKind::Map) return;
    if (auto ref = doc_map_get_text(txn, v.as_map(), key::kCommentCellRef)) out.push_back(std::move(*ref));
  });
  return out;
}

bool has_sparkline_at(const WorkbookDoc& wb, SheetId sheet, std::uint32_t row, std::uint32_t col) {
  const auto txn = wb.doc->read();
  const auto sparklines = get_sheet_submap(txn, wb.sheets, sheet, key::kSparklines);
  if (!sparklines) return false;
  std::string k(key::kSparklineCellPrefix);
  k += std::to_string(row);
  k += ',';
  k += std::to_string(col);
  return sparklines->contains(txn, k);
}

}  // namespace vek::document

// The change record of an edit completed, and its copy left pending.
#include "vek/engine/change_results.hpp"

#include <utility>

#include "absl/container/flat_hash_set.h"
#include "answer_formats.hpp"
#include "vek/document/ids.hpp"
#include "vek/engine/data_validation.hpp"

namespace vek::engine {

namespace {

constexpr std::string_view kAnyType = "any";

using PositionKey = std::tuple<SheetId, std::uint32_t, std::uint32_t>;

ValidationAnnotation schema_annotation(const Mirror& mirror, CellId cell, SheetId sheet, GridPosition pos,
                                       const CellValue& value, const ColumnSchema& schema) {
  SchemaCheckResult check = validate_value_with_schema(mirror, value, schema, cell, sheet);
  ValidationAnnotation a;
  a.cellId = cell.to_hex();
  a.sheetId = sheet.to_hex();
  a.row = pos.row;
  a.column = pos.col;
  a.errors = std::move(check.issues);
  a.expectedType = schema.type;
  a.actualType = check.detected_type ? std::move(*check.detected_type) : std::string(recognise_value_type(value));
  return a;
}

}  // namespace

void fill_display_texts(StorageEngine& engine, RecalcResult& record, ResolvedFormats& formats) {
  const formats::LocaleInfo& locale = engine.format_locale();
  SheetIdReader sheets;
  for (ChangedCell& c : record.changedCells) {
    if (!c.position) continue;
    const auto sheet = sheets.read(c.sheetId);
    if (!sheet) continue;
    c.displayText = display_text_under(formats.at(engine, *sheet, c.position->row, c.position->col), c.value, locale);
  }
}

CfChangedCells gather_cf_changed_cells(StorageEngine& engine, const RecalcResult& record) {
  CfChangedCells out;
  CfResultCache& cache = engine.cf_results();
  if (cache.empty()) return out;
  SheetIdReader sheets;
  absl::flat_hash_set<SheetId> touched;
  for (const ChangedCell& c : record.changedCells) {
    if (auto s = sheets.read(c.sheetId); s && cache.has_sheet(*s)) touched.insert(*s);
  }
  for (const ProjectionChange& p : record.projectionChanges) {
    if (auto s = sheets.read(p.sheetId); s && cache.has_sheet(*s)) touched.insert(*s);
  }
  if (touched.empty()) return out;
  absl::flat_hash_set<PositionKey> excluded;
  for (const ChangedCell& c : record.changedCells) {
    if (!c.position) continue;
    if (auto s = sheets.read(c.sheetId)) excluded.insert({*s, c.position->row, c.position->col});
  }
  for (const SheetId sheet : touched) {
    const std::vector<cf::CfCellResult> before = cache.sheet_results(sheet);
    evaluate_sheet_conditional_formats(engine, engine.mirror(), sheet);
    const std::vector<cf::CfCellResult> after = cache.sheet_results(sheet);
    absl::flat_hash_map<GridPosition, const cf::CfCellResult*> old_at;
    old_at.reserve(before.size());
    for (const cf::CfCellResult& r : before) old_at.emplace(GridPosition{r.row, r.col}, &r);
    absl::flat_hash_map<GridPosition, const cf::CfCellResult*> new_at;
    new_at.reserve(after.size());
    for (const cf::CfCellResult& r : after) new_at.emplace(GridPosition{r.row, r.col}, &r);
    std::vector<GridPosition> changed;
    for (const cf::CfCellResult& r : before) {
      if (excluded.contains(PositionKey{sheet, r.row, r.col})) continue;
      const auto now = new_at.find(GridPosition{r.row, r.col});
      if (now == new_at.end() || !(*now->second == r)) changed.push_back({r.row, r.col});
    }
    for (const cf::CfCellResult& r : after) {
      if (excluded.contains(PositionKey{sheet, r.row, r.col})) continue;
      if (!old_at.contains(GridPosition{r.row, r.col})) changed.push_back({r.row, r.col});
    }
    if (!changed.empty()) out.insert_or_assign(sheet, std::move(changed));
  }
  return out;
}

std::vector<ValidationAnnotation> annotate_schema_violations(const Mirror& mirror, std::span<const CellId> cells,
                                                             const ColumnSchemaMap& schemas) {
  std::vector<ValidationAnnotation> out;
  const absl::flat_hash_set<CellId> given(cells.begin(), cells.end());
  absl::flat_hash_set<SheetId> touched;
  for (const CellId cell : cells) {
    const auto sheet = mirror.sheet_of_cell(cell);
    if (!sheet) continue;
    const auto pos = mirror.cell_position(*sheet, cell);
    if (!pos) continue;
    touched.insert(*sheet);
    const ColumnSchema* schema = schemas.find(*sheet, pos->col);
    if (schema == nullptr) continue;
    const CellValue* value = mirror.get_value_in_sheet(*sheet, cell);
    if (value == nullptr || value->is_null()) continue;
    out.push_back(schema_annotation(mirror, cell, *sheet, *pos, *value, *schema));
  }
  // A formula constraint may read other cells: a change anywhere on the
  // sheet checks the whole column again.
  for (const ColumnSchemaMap::Entry& e : schemas.entries()) {
    const SchemaConstraints* constraints = e.schema->constraints ? &*e.schema->constraints : nullptr;
    if (constraints == nullptr || !constraints->formula || constraints->formula->empty()) continue;
    if (!touched.contains(e.sheet)) continue;
    const std::uint32_t rows = mirror.row_extent(e.sheet).value_or(0);
    for (std::uint32_t row = 0; row < rows; ++row) {
      const auto cell = mirror.cell_id_at(e.sheet, row, e.col);
      if (!cell || given.contains(*cell)) continue;
      const CellValue* value = mirror.get_value_in_sheet(e.sheet, *cell);
      if (value == nullptr || value->is_null()) continue;
      out.push_back(schema_annotation(mirror, *cell, e.sheet, GridPosition{row, e.col}, *value, *e.schema));
    }
  }
  return out;
}

void build_change_result(StorageEngine& engine, RecalcResult& record) {
  engine.set_recalc_dirty(true);
  // What is found here serves the viewport step of this answer too.
  PendingAnswer& answer = engine.pending_answer();
  answer.clear();
  answer.cf_changed = gather_cf_changed_cells(engine, record);
  fill_display_texts(engine, record, answer.formats);

  if (const ColumnSchemaMap* schemas = engine.column_schemas()) {
    std::vector<CellId> ids;
    ids.reserve(record.changedCells.size());
    for (const ChangedCell& c : record.changedCells) {
      if (auto id = read_cell_id_text(c.cellId)) ids.push_back(*id);
    }
    record.validationAnnotations = annotate_schema_violations(engine.mirror(), ids, *schemas);
  }

  SheetIdReader sheets;
  // Each sheet's rules are read once for the record.
  absl::flat_hash_map<SheetId, SheetValidations> validations;
  absl::flat_hash_set<std::string> annotated;
  for (const ValidationAnnotation& a : record.validationAnnotations) annotated.insert(a.cellId);
  for (const ChangedCell& c : record.changedCells) {
    if (!c.position) continue;
    const auto sheet = sheets.read(c.sheetId);
    const auto cell = read_cell_id_text(c.cellId);
    if (!sheet || !cell) continue;
    auto rules = validations.find(*sheet);
    if (rules == validations.end()) rules = validations.emplace(*sheet, SheetValidations::read(engine, *sheet)).first;
    std::optional<std::vector<ValidationIssue>> issues =
        rules->second.check(engine, *sheet, c.position->row, c.position->col, c.value);
    if (!issues || !annotated.insert(c.cellId).second) continue;
    ValidationAnnotation a;
    a.cellId = cell->to_hex();
    a.sheetId = sheet->to_hex();
    a.row = c.position->row;
    a.column = c.position->col;
    a.errors = std::move(*issues);
    a.expectedType = kAnyType;
    a.actualType = kAnyType;
    annotated.insert(a.cellId);
    record.validationAnnotations.push_back(std::move(a));
  }

  engine.set_pending_changes(record);
}

}  // namespace vek::engine

#include "vek/engine/storage_engine.hpp"

#include "absl/container/flat_hash_map.h"
#include "vek/document/ids.hpp"
#include "vek/document/merges.hpp"
#include "vek/engine/column_schemas.hpp"
#include "vek/engine/recalc_records.hpp"
#include "vek/formats/locale.hpp"
#include "vek/types/panic.hpp"
#include "answer_formats.hpp"
#include "style_palettes.hpp"

namespace vek::engine {

struct StorageEngine::State {
  document::WorkbookDoc doc;
  std::shared_ptr<types::CellIdAllocator> allocator;
  Mirror mirror;
  document::GridIndexMap grids;
  std::vector<SheetId> sheet_ids;
  absl::flat_hash_map<SheetId, std::vector<MergeIndexEntry>> merges;
  FormulaState formulas;
  CfResultCache cf_results;
  ViewportRegistry viewports;
  // the answer of an edit
  bool recalc_dirty = false;
  std::optional<RecalcResult> pending_changes;
  std::optional<ColumnSchemaMap> column_schemas;
  StylePaletteMap style_palettes;
  formats::LocaleInfo format_locale = formats::LocaleInfo::en_us();
  PendingAnswer pending_answer;
  // the state of the edits
  std::optional<std::vector<PendingFormula>> pending_formulas;
  bool deferred_hydration = false;
  document::CalcMode calc_mode = document::CalcMode::Auto;
  absl::flat_hash_set<CellId> pending_recalc_cells;
};

StorageEngine::StorageEngine(document::WorkbookDoc doc, std::shared_ptr<types::CellIdAllocator> allocator)
    : s_(std::make_unique<State>()) {
  s_->doc = std::move(doc);
  s_->allocator = std::move(allocator);
}
StorageEngine::~StorageEngine() = default;
StorageEngine::StorageEngine(StorageEngine&&) noexcept = default;
StorageEngine& StorageEngine::operator=(StorageEngine&&) noexcept = default;

const document::WorkbookDoc& StorageEngine::doc() const noexcept { return s_->doc; }
types::CellIdAllocator& StorageEngine::allocator() noexcept { return *s_->allocator; }
const std::shared_ptr<types::CellIdAllocator>& StorageEngine::shared_allocator() const noexcept {
  return s_->allocator;
}
Mirror& StorageEngine::mirror() noexcept { return s_->mirror; }
FormulaState& StorageEngine::formulas() noexcept { return s_->formulas; }
const FormulaState& StorageEngine::formulas() const noexcept { return s_->formulas; }
CfResultCache& StorageEngine::cf_results() noexcept { return s_->cf_results; }
const CfResultCache& StorageEngine::cf_results() const noexcept { return s_->cf_results; }
ViewportRegistry& StorageEngine::viewports() noexcept { return s_->viewports; }
const ViewportRegistry& StorageEngine::viewports() const noexcept { return s_->viewports; }
std::optional<std::vector<PendingFormula>>& StorageEngine::pending_formulas() noexcept { return s_->pending_formulas; }
bool StorageEngine::deferred_hydration() const noexcept { return s_->deferred_hydration; }
void StorageEngine::set_deferred_hydration(bool deferred) noexcept { s_->deferred_hydration = deferred; }
document::CalcMode StorageEngine::calc_mode() const noexcept { return s_->calc_mode; }
void StorageEngine::set_calc_mode(document::CalcMode mode) noexcept { s_->calc_mode = mode; }
absl::flat_hash_set<CellId>& StorageEngine::pending_recalc_cells() noexcept { return s_->pending_recalc_cells; }
const absl::flat_hash_set<CellId>& StorageEngine::pending_recalc_cells() const noexcept {
  return s_->pending_recalc_cells;
}
const Mirror& StorageEngine::mirror() const noexcept { return s_->mirror; }

bool StorageEngine::recalc_dirty() const noexcept { return s_->recalc_dirty; }
void StorageEngine::set_recalc_dirty(bool dirty) noexcept { s_->recalc_dirty = dirty; }
const RecalcResult* StorageEngine::pending_changes() const noexcept {
  return s_->pending_changes ? &*s_->pending_changes : nullptr;
}
void StorageEngine::set_pending_changes(RecalcResult record) { s_->pending_changes = std::move(record); }
std::optional<RecalcResult> StorageEngine::take_pending_changes() {
  std::optional<RecalcResult> out = std::move(s_->pending_changes);
  s_->pending_changes.reset();
  return out;
}
const ColumnSchemaMap* StorageEngine::column_schemas() const noexcept {
  return s_->column_schemas ? &*s_->column_schemas : nullptr;
}
ColumnSchemaMap& StorageEngine::ensure_column_schemas() {
  if (!s_->column_schemas) s_->column_schemas.emplace();
  return *s_->column_schemas;
}
StylePaletteMap& StorageEngine::style_palettes() noexcept { return s_->style_palettes; }
const formats::LocaleInfo& StorageEngine::format_locale() const noexcept { return s_->format_locale; }
PendingAnswer& StorageEngine::pending_answer() noexcept { return s_->pending_answer; }

StylePaletteMap::Borrow StylePaletteMap::borrow() {
  if (borrowed_) vek::panic("style palettes already borrowed");
  borrowed_ = true;
  return Borrow(*this);
}
document::GridIndexMap& StorageEngine::grid_indexes() noexcept { return s_->grids; }

const types::GridIndex* StorageEngine::grid_index(SheetId sheet) const {
  auto it = s_->grids.find(sheet);
  return it == s_->grids.end() ? nullptr : &it->second;
}

std::span<const SheetId> StorageEngine::sheet_ids() const noexcept { return s_->sheet_ids; }
void StorageEngine::set_sheet_ids(std::vector<SheetId> ids) { s_->sheet_ids = std::move(ids); }

std::span<const MergeIndexEntry> StorageEngine::merges(SheetId sheet) const {
  auto it = s_->merges.find(sheet);
  if (it == s_->merges.end()) return {};
  return it->second;
}

void StorageEngine::set_merges(SheetId sheet, std::vector<MergeIndexEntry> merges) {
  s_->merges.insert_or_assign(sheet, std::move(merges));
}

void StorageEngine::set_formula_text(CellId cell, std::string text) {
  s_->formulas.source_texts.insert_or_assign(cell, std::move(text));
}
void StorageEngine::set_identity_formula_text(CellId cell, std::string text) {
  s_->formulas.canonical_texts.insert_or_assign(cell, std::move(text));
}
void StorageEngine::erase_formula_texts(CellId cell) {
  s_->formulas.source_texts.erase(cell);
  s_->formulas.canonical_texts.erase(cell);
}

std::optional<std::string_view> StorageEngine::formula_text_for_cell(CellId cell) const {
  if (auto it = s_->formulas.source_texts.find(cell); it != s_->formulas.source_texts.end()) return std::string_view(it->second);
  if (auto it = s_->formulas.canonical_texts.find(cell); it != s_->formulas.canonical_texts.end())
    return std::string_view(it->second);
  return std::nullopt;
}

void load_sheet_merges(StorageEngine& engine, SheetId sheet) {
  std::vector<MergeIndexEntry> entries;
  if (engine.grid_index(sheet) != nullptr) {
    for (document::MergedRange& m : document::read_sheet_merges(engine.doc(), sheet)) {
      const MergedArea rect{m.start_row, m.start_col, m.end_row, m.end_col};
      entries.push_back(MergeIndexEntry{std::move(m.top_left_id), rect, rect});
    }
  }
  engine.set_merges(sheet, std::move(entries));
}

std::string cell_key_at(const StorageEngine& engine, SheetId sheet, std::uint32_t row, std::uint32_t col) {
  if (const types::GridIndex* grid = engine.grid_index(sheet)) {
    if (auto id = grid->cell_at(row, col)) return document::SmallHex::of(*id).to_string();
  }
  if (auto id = engine.mirror().cell_id_or_virtual_at(sheet, row, col)) return document::SmallHex::of(*id).to_string();
  return {};
}

}  // namespace vek::engine

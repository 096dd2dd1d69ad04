#pragma once
// The engine's state on its thread: the shared document, the id allocator,
// the computed-value mirror, each sheet's grid index, the merge index, the
// formula texts of cells and the engine's own list of sheets. Later
// operations add their members here.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "absl/container/flat_hash_set.h"
#include "vek/document/axis_identity_doc.hpp"
#include "vek/document/workbook_settings.hpp"
#include "vek/document/workbook_doc.hpp"
#include "vek/engine/cf_results.hpp"
#include "vek/engine/formula_state.hpp"
#include "vek/engine/mirror.hpp"
#include "vek/engine/viewport_registry.hpp"
#include "vek/types/cell_id_allocator.hpp"
#include "vek/types/grid_index.hpp"

namespace vek::formats {
struct LocaleInfo;
}

namespace vek::engine {

struct RecalcResult;
class ColumnSchemaMap;
class StylePaletteMap;
class PendingAnswer;

// A merged area as the merge index keeps it: its top-left cell's id text and
// its rectangle (twice: as stored and as last laid out; equal when loaded).
struct MergeIndexEntry {
  std::string top_left_id;
  MergedArea stored;
  MergedArea current;
  friend bool operator==(const MergeIndexEntry&, const MergeIndexEntry&) = default;
};

class StorageEngine {
 public:
  StorageEngine(document::WorkbookDoc doc, std::shared_ptr<types::CellIdAllocator> allocator);
  ~StorageEngine();
  StorageEngine(StorageEngine&&) noexcept;
  StorageEngine& operator=(StorageEngine&&) noexcept;

  const document::WorkbookDoc& doc() const noexcept;
  types::CellIdAllocator& allocator() noexcept;
  const std::shared_ptr<types::CellIdAllocator>& shared_allocator() const noexcept;
  Mirror& mirror() noexcept;
  const Mirror& mirror() const noexcept;
  // The formula map, the formula texts, the dependency graph and the state
  // recalculation keeps.
  FormulaState& formulas() noexcept;
  const FormulaState& formulas() const noexcept;

  // Each sheet's grid index.
  document::GridIndexMap& grid_indexes() noexcept;
  const types::GridIndex* grid_index(SheetId sheet) const;

  // The engine's own list of sheets, in order.
  std::span<const SheetId> sheet_ids() const noexcept;
  void set_sheet_ids(std::vector<SheetId> ids);

  // The merged areas of a sheet, as last loaded.
  std::span<const MergeIndexEntry> merges(SheetId sheet) const;
  void set_merges(SheetId sheet, std::vector<MergeIndexEntry> merges);

  // The formula texts of cells: the source text, and the canonical text
  // rendered from the identity form (consulted second).
  void set_formula_text(CellId cell, std::string text);
  void set_identity_formula_text(CellId cell, std::string text);
  void erase_formula_texts(CellId cell);
  std::optional<std::string_view> formula_text_for_cell(CellId cell) const;

  // Each sheet's conditional-format outcome of its last refresh.
  CfResultCache& cf_results() noexcept;
  const CfResultCache& cf_results() const noexcept;

  // The viewports the host shows.
  ViewportRegistry& viewports() noexcept;
  const ViewportRegistry& viewports() const noexcept;

  // ---- the answer of an edit ----
  // Edits happened since the last full recalculation.
  bool recalc_dirty() const noexcept;
  void set_recalc_dirty(bool dirty) noexcept;
  // The change set of the last completed change record, until the viewport
  // step takes it.
  const RecalcResult* pending_changes() const noexcept;
  void set_pending_changes(RecalcResult record);
  std::optional<RecalcResult> take_pending_changes();
  // The column schemas; none until schemas are set.
  const ColumnSchemaMap* column_schemas() const noexcept;
  ColumnSchemaMap& ensure_column_schemas();
  // Each sheet's style palette (behind its borrow flag).
  StylePaletteMap& style_palettes() noexcept;
  // The locale numbers and dates are displayed with.
  const formats::LocaleInfo& format_locale() const noexcept;
  // What completing the pending change set found that its viewport step
  // uses again (resolved formats, conditional-format changes); dropped when
  // the viewport step takes the set.
  PendingAnswer& pending_answer() noexcept;

  // ---- the state of the edits ----
  // The formulas a load left for the first graph build (none once taken),
  // and whether an import's second half is still deferred.
  std::optional<std::vector<PendingFormula>>& pending_formulas() noexcept;
  bool deferred_hydration() const noexcept;
  void set_deferred_hydration(bool deferred) noexcept;
  // The workbook's calculation mode, and the cells manual mode left for a
  // later recalculation.
  document::CalcMode calc_mode() const noexcept;
  void set_calc_mode(document::CalcMode mode) noexcept;
  absl::flat_hash_set<CellId>& pending_recalc_cells() noexcept;
  const absl::flat_hash_set<CellId>& pending_recalc_cells() const noexcept;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// Replaces the sheet's entries of the merge index with its stored merges
// (none without a grid index for the sheet).
void load_sheet_merges(StorageEngine& engine, SheetId sheet);

// The cell key of a position: the grid index's id there, else the mirror's
// (virtual) id, as 32 hexadecimal digits; empty when neither knows it.
std::string cell_key_at(const StorageEngine& engine, SheetId sheet, std::uint32_t row, std::uint32_t col);

}  // namespace vek::engine

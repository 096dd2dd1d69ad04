#pragma once
// The computed-value mirror: every sheet's computed state in memory. Per
// sheet: each cell's value and identity formula by id, the maps between ids
// and positions, a columnar copy of the values (so a column range is a
// slice), the stable row and column ids, the range views that give values to
// positions without a stored cell, and the rectangles they cover. Beside the
// sheets: the sheet-name keys, the spill projections and array-formula
// anchors, the registries of tables, defined names, pivot outputs and
// data-table regions, the column caches and the column write counters.
//
// One mirror per engine, owned by the engine thread; parallel passes read it
// (through MirrorLookup and the reads below) while nobody writes it. Reads
// never fail: what the mirror does not hold answers none. Writes never fail:
// a write aimed at an unknown sheet or cell drops its value.
//
// Invariants every writer keeps: a placed cell id names its sheet in the
// cell-to-sheet index; the two position maps are inverse; the column store
// at a placed cell's position equals the cell's value (set_record_value
// changes the record alone); every change of a column's values drops the
// column's cache entries and advances its write counter.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vek/document/axis_identity_doc.hpp"
#include "vek/document/range_metadata.hpp"
#include "vek/document/sheet_maps.hpp"
#include "vek/document/snapshot.hpp"
#include "vek/engine/structure_change.hpp"
#include "vek/graph/mirror_lookup.hpp"
#include "vek/types/cell_id_allocator.hpp"
#include "vek/types/cell_value.hpp"
#include "vek/types/compute_error.hpp"
#include "vek/types/grid_position.hpp"
#include "vek/types/identity_formula.hpp"
#include "vek/types/ids.hpp"
#include "vek/types/table_def.hpp"

namespace vek::pivot {
struct PivotResult;
}

namespace vek::engine {

using document::RangeEncoding;
using document::RangeKind;
using types::CellErrorKind;
using types::CellId;
using types::CellValue;
using types::ColId;
using types::GridPosition;
using types::RowId;
using types::SheetId;

// The record stored per cell: its value (an array result whole, at its
// anchor) and, for a formula cell, the formula in identity form.
struct MirrorCell {
  CellValue value;
  std::unique_ptr<types::IdentityFormula> formula;

  MirrorCell() = default;
  explicit MirrorCell(CellValue v, std::optional<types::IdentityFormula> f = std::nullopt);
};

// What a viewport or a query sees at a position.
struct CellView {
  // Inside a spill or array-formula rectangle: the anchor's element there.
  struct Projected {
    CellId anchor;
    const CellValue* value = nullptr;
    GridPosition anchor_position;
    bool is_array_formula = false;
  };
  // A cell id (stored or virtual), with the data-table region around it.
  struct Cell {
    CellId id;
    const CellValue* value = nullptr;
    std::uint32_t area_row = 0;
    std::uint32_t area_col = 0;
    std::uint32_t area_rows = 0;
    std::uint32_t area_cols = 0;
    std::uint8_t region_flag = 2;  // kRegionInner, kRegionTopLeft or kNoRegion
  };
  struct ValueOnly {
    const CellValue* value = nullptr;
  };
  struct Nothing {};

  static constexpr std::uint8_t kRegionInner = 0;
  static constexpr std::uint8_t kRegionTopLeft = 1;
  static constexpr std::uint8_t kNoRegion = 2;

  std::variant<Projected, Cell, ValueOnly, Nothing> view;
};

// An array formula's anchor and where it stands.
struct ArrayAnchor {
  CellId anchor;
  GridPosition position;
  friend bool operator==(const ArrayAnchor&, const ArrayAnchor&) = default;
};

// The projection covering a position: its anchor and the offsets inside it.
struct ProjectionHit {
  CellId anchor;
  std::uint32_t row_offset = 0;
  std::uint32_t col_offset = 0;
  friend bool operator==(const ProjectionHit&, const ProjectionHit&) = default;
};

// A spilled or array-formula rectangle: start, size, and the anchor it
// belongs to.
struct ProjectionRect {
  CellId anchor;
  std::uint32_t start_row = 0;
  std::uint32_t start_col = 0;
  std::uint32_t rows = 0;
  std::uint32_t cols = 0;
  friend bool operator==(const ProjectionRect&, const ProjectionRect&) = default;
};

// The anchor of a spill that covers a position other than the anchor's own.
struct SpillAnchor {
  CellId anchor;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  friend bool operator==(const SpillAnchor&, const SpillAnchor&) = default;
};

// Where a defined name is visible.
struct NameScope {
  struct Sheet {
    SheetId sheet;
    friend bool operator==(const Sheet&, const Sheet&) = default;
  };
  struct Workbook {
    friend bool operator==(const Workbook&, const Workbook&) = default;
  };
  std::variant<Sheet, Workbook> value;

  static NameScope sheet(SheetId id) { return NameScope{Sheet{id}}; }
  static NameScope workbook() { return NameScope{Workbook{}}; }
  friend bool operator==(const NameScope&, const NameScope&) = default;
  template <class H>
  friend H AbslHashValue(H h, const NameScope& s) {
    if (const auto* sh = std::get_if<Sheet>(&s.value)) return H::combine(std::move(h), 0, sh->sheet);
    return H::combine(std::move(h), 1);
  }
};
using DefinedNameScope = NameScope;

// A defined name as name resolution reads it: its references bound to ids
// and its definition text.
struct DefinedNameEntry {
  std::vector<types::IdentityRef> identity_refs;
  std::optional<std::string> formula_text;
};

// The id under which a defined name's formula is registered (the dependency
// graph and the formula caches key the name by it).
struct NameNodeIdTag {
  static constexpr std::string_view kName = "NameNodeId";
};
using NameNodeId = types::Id128<NameNodeIdTag>;

// The key of a defined name: its ASCII letters lower-cased.
std::string defined_name_key(std::string_view name);

// A table as the mirror registers it (its name compared ignoring ASCII case).
using types::TableColumn;
using types::TableDef;

// The compact record structured references read of a registered table.
struct TableRefEntry {
  SheetId sheet;
  std::string name;
  std::vector<std::string> column_names;
  std::uint32_t start_row = 0;
  std::uint32_t start_col = 0;
  std::uint32_t end_row = 0;
  std::uint32_t end_col = 0;
  bool has_header_row = true;
  bool has_totals_row = false;
  friend bool operator==(const TableRefEntry&, const TableRefEntry&) = default;
};

// The last output of a pivot table.
struct PivotRegistration {
  std::string id;     // may be empty
  std::string name;
  std::string sheet;  // the output sheet's id, 32 lower-case hex digits
  std::optional<std::uint32_t> row_count;
  std::optional<std::uint32_t> col_count;
  std::uint32_t first_row = 0;
  std::uint32_t first_col = 0;
  std::uint32_t last_row = 0;
  std::uint32_t last_col = 0;

  // row_count, else the rectangle's height (0 when reversed); likewise columns.
  std::uint32_t output_rows() const noexcept;
  std::uint32_t output_cols() const noexcept;
};

// The first registration on `sheet` matching by identity: with an id, a
// registration with the same id, or one without an id and the same name;
// without an id, one with the same name.
const PivotRegistration* find_pivot_registration(std::span<const PivotRegistration> list, std::string_view id,
                                                 std::string_view name, std::string_view sheet);

// A column's numbers from its base row on (NaN where a row holds no number)
// and the rows that hold an error, for aggregates over one column.
struct ColumnSummary {
  std::uint32_t base_row = 0;
  std::vector<double> values;
  std::vector<std::pair<std::uint32_t, CellErrorKind>> errors;  // (row offset, kind), ascending
};

// Rows of a column's summary that aggregates leave out (bit per row offset).
struct RowBitSet {
  std::vector<std::uint64_t> words;
  std::uint32_t bit_len = 0;
  bool test(std::uint32_t i) const noexcept { return i < bit_len && ((words[i / 64] >> (i % 64)) & 1) != 0; }
};

// A merged area of a sheet (inclusive bounds).
using MergedArea = document::SheetRect;

class Mirror final : public graph::MirrorLookup, public document::VirtualCellSource {
 public:
  Mirror();
  ~Mirror() override;
  Mirror(Mirror&&) noexcept;
  Mirror& operator=(Mirror&&) noexcept;

  // ---- sheets ----

  // Builds the sheet from its snapshot and installs it (replacing a sheet of
  // that id wholesale): cells, positions, the column store, the extents, the
  // range views (derived state comes with rebuild_range_views), the name key
  // and the declared array formulas. Fails, with nothing changed, on an id
  // text that does not parse ("UUID parse error: ...").
  std::expected<void, types::ComputeError> load_sheet_snapshot(document::SheetSnapshot snapshot);
  // Loads the snapshots in order, building the sheets in parallel; stops at
  // the first that fails and answers its error (the sheets before it stay).
  std::expected<void, types::ComputeError> load_sheet_snapshots(std::vector<document::SheetSnapshot> snapshots);
  // Drops the sheet, its name key and its cells' entries of the cell index.
  void remove_sheet(SheetId sheet);
  // Moves the sheet's name key to the new name.
  void rename_sheet(SheetId sheet, std::string_view name);
  // Records the stable ids of the sheet's rows and columns, position by
  // position (replacing what was recorded).
  void set_axis_ids(SheetId sheet, std::span<const RowId> rows, std::span<const ColId> cols);

  bool has_sheet(SheetId sheet) const;
  std::size_t sheet_count() const noexcept;
  std::optional<std::string_view> sheet_name(SheetId sheet) const;
  // The sheet a name reads as (its key; then the key with XML escapes decoded).
  std::optional<SheetId> sheet_id_by_name(std::string_view name) const override;
  std::optional<std::uint32_t> row_index_of(SheetId sheet, RowId row) const;
  std::optional<std::uint32_t> col_index_of(SheetId sheet, ColId col) const;
  std::optional<RowId> row_id_at(SheetId sheet, std::uint32_t row) const;
  std::optional<ColId> col_id_at(SheetId sheet, std::uint32_t col) const;
  // A stable row (column) id's sheet and current position.
  std::optional<std::pair<SheetId, std::uint32_t>> resolve_row_id(RowId row) const;
  std::optional<std::pair<SheetId, std::uint32_t>> resolve_col_id(ColId col) const;

  struct Extents {
    std::uint32_t row_extent = 0, col_extent = 0;              // content
    std::uint32_t used_row_extent = 0, used_col_extent = 0;    // used
    std::uint32_t entry_row_extent = 0, entry_col_extent = 0;  // entries
    friend bool operator==(const Extents&, const Extents&) = default;
  };
  std::optional<Extents> extents(SheetId sheet) const;

  // ---- reads ----

  // The value at a position: the cell's (an array's first element), else the
  // column store's, else a stored empty cell's Empty; none without either.
  const CellValue* get_value_at(SheetId sheet, std::uint32_t row, std::uint32_t col) const;
  const CellValue* get_value_by_cell_id(CellId id) const;
  const CellValue* get_value_in_sheet(SheetId sheet, CellId id) const;
  // The record's value as stored (an array whole), or a virtual id's column value.
  const CellValue* raw_value_by_cell_id(CellId id) const;
  std::optional<GridPosition> cell_position(CellId id) const;
  // The cell's formula in identity form; none for a literal or unknown cell.
  const types::IdentityFormula* find_cell_record(CellId id) const;
  // Every cell whose record keeps a formula in identity form, with its sheet.
  std::vector<std::pair<SheetId, CellId>> formula_cells() const;
  // The stored id at a position, else the virtual id of a position inside a
  // range view; nothing is allocated.
  std::optional<CellId> cell_id_or_virtual_at(SheetId sheet, std::uint32_t row, std::uint32_t col) const;
  // The array formula whose rectangle covers the position.
  std::optional<ArrayAnchor> cell_at(SheetId sheet, std::uint32_t row, std::uint32_t col) const;
  CellView cell_view_at(SheetId sheet, std::uint32_t row, std::uint32_t col) const;

  // ---- MirrorLookup ----

  std::uint64_t column_version(SheetId sheet, std::uint32_t col) const override;
  std::optional<std::uint32_t> row_extent(SheetId sheet) const override;
  std::optional<std::uint32_t> col_extent(SheetId sheet) const override;
  bool sheet_is_empty(SheetId sheet) const override;
  std::optional<std::span<const CellValue>> column_values(SheetId sheet, std::uint32_t col) const override;
  std::optional<CellId> cell_id_at(SheetId sheet, std::uint32_t row, std::uint32_t col) const override;
  std::optional<SheetId> sheet_of_cell(CellId cell) const override;
  const CellValue* value_at(SheetId sheet, std::uint32_t row, std::uint32_t col) const override;
  std::optional<GridPosition> cell_position(SheetId sheet, CellId cell) const override;

  // ---- VirtualCellSource: the virtual id of a position inside a range view ----

  std::optional<CellId> virtual_cell_id_at(SheetId sheet, std::uint32_t row, std::uint32_t col) const override;

  // ---- writes ----

  // Places the cell with its value and formula (overwriting its mappings in
  // one direction only: callers that move a cell remove it first). The
  // column's caches and counter change even when the sheet is unknown.
  void write_cell(SheetId sheet, CellId id, std::uint32_t row, std::uint32_t col, MirrorCell cell);
  // The same, also recording the cell in the first range view covering it.
  void write_cell_with_formula(SheetId sheet, CellId id, std::uint32_t row, std::uint32_t col, CellValue value,
                               std::optional<types::IdentityFormula> formula);
  // A computed value of an existing cell, into its record and column.
  void store_computed_value(CellId id, CellValue value);
  // What a cell held before a computed value replaced it, and where it is.
  struct ComputedExchange {
    SheetId sheet;                          // as sheet_of_cell
    std::optional<GridPosition> position;   // as cell_position
    CellValue before;                       // as get_value_by_cell_id, Empty for none
  };
  // store_computed_value, answering from the same lookups what the reads
  // above would have answered just before it; none for a cell the index
  // does not hold (nothing is stored then).
  std::optional<ComputedExchange> exchange_computed_value(CellId id, CellValue value);
  // store_computed_value for every (ids[i], values[i]) in order (the values
  // are moved from); large batches look their cells up on the pool first.
  void store_computed_values(std::span<const CellId> ids, std::span<CellValue> values);
  // Replaces an existing cell's record value alone.
  void set_record_value(CellId id, CellValue value);
  void set_cell_formula_record(CellId id, std::optional<types::IdentityFormula> formula);
  // An empty record where no id (stored or virtual) is.
  void ensure_cell_entry(SheetId sheet, std::uint32_t row, std::uint32_t col, CellId id);
  // Empties a position, keeping its cell's record and id.
  void clear_cell_at(SheetId sheet, std::uint32_t row, std::uint32_t col);
  void remove_cell(CellId id);
  void invalidate_column_caches(SheetId sheet, std::uint32_t col);
  void bump_column_version(SheetId sheet, std::uint32_t col);
  // The column caches (nothing in the mirror fills them; their writers do).
  void set_column_summary(SheetId sheet, std::uint32_t col, ColumnSummary summary);
  void set_column_row_bits(SheetId sheet, std::uint32_t col, RowBitSet bits);
  const ColumnSummary* column_summary(SheetId sheet, std::uint32_t col) const;
  const RowBitSet* column_row_bits(SheetId sheet, std::uint32_t col) const;

  // ---- ids at positions ----

  // The id at the position, else a fresh one from `allocator`, registered as
  // an empty cell (also inside a spill, which it leaves as it is).
  CellId get_or_create_cell_id(SheetId sheet, std::uint32_t row, std::uint32_t col,
                               types::CellIdAllocator& allocator);
  // The id at the position, else a fresh one registered as an empty record
  // that raises only the entry extent (pivot outputs). A position beyond the
  // sheet's grid is refused with the cell position error; nothing is allocated.
  std::expected<CellId, types::ComputeError> get_or_allocate_cell_id(SheetId sheet, std::uint32_t row,
                                                                     std::uint32_t col,
                                                                     types::CellIdAllocator& allocator);

  // ---- range views ----

  // Derives every sheet's view rectangles, the virtual cells of small views
  // and the view-backed columns.
  void rebuild_range_views();
  // The ids of a sheet's range views, in no particular order.
  std::vector<document::RangeId> range_view_ids(SheetId sheet) const;
  // The value of a view at a local row and column.
  std::optional<CellValue> range_view_value_at(SheetId sheet, document::RangeId view, std::uint32_t row_offset,
                                               std::uint32_t col_offset) const;
  // A view's rectangle in the sheet's current axis positions.
  std::optional<document::ViewRect> resolve_range_view(SheetId sheet, document::RangeId view) const;

  // ---- projections and array formulas ----

  // Registers (replacing) the anchor's projection rectangle.
  void register_projection(SheetId sheet, const ProjectionRect& rect);
  void remove_projection(CellId anchor);
  std::optional<ProjectionRect> projection_of(CellId anchor) const;
  std::optional<ProjectionHit> find_projection_at(SheetId sheet, std::uint32_t row, std::uint32_t col) const;
  // The projections of a sheet meeting the half-open rectangle.
  std::vector<ProjectionRect> projections_intersecting(SheetId sheet, std::uint32_t start_row,
                                                       std::uint32_t start_col, std::uint32_t end_row,
                                                       std::uint32_t end_col) const;
  std::optional<SpillAnchor> spill_anchor_for_cell(SheetId sheet, std::uint32_t row, std::uint32_t col) const;
  bool is_array_formula_anchor(CellId id) const;
  bool is_single_cell_array_formula(CellId id) const;
  // Takes an overwritten anchor out of both array-formula sets.
  void release_array_anchor(CellId id);
  // Lays an array value's elements, all but the anchor's, into the columns.
  void materialize_array_projection(SheetId sheet, std::uint32_t row, std::uint32_t col, const CellValue& value);
  // Empties a spilled rectangle, all but its anchor.
  void clear_spill_area(SheetId sheet, std::uint32_t row, std::uint32_t col, std::uint32_t rows,
                        std::uint32_t cols);

  // ---- tables ----

  // Registers the table, replacing the first one of the same name (ASCII
  // case ignored), and files its name as a name target ("table:" + name).
  void register_table(TableDef table);
  // Removes every registration of the name.
  void unregister_table(std::string_view name);
  std::span<const TableDef> tables() const;
  std::span<const TableRefEntry> table_refs() const;
  // The target of a name that resolves to a table, by the name with its
  // ASCII letters lower-cased.
  std::optional<std::string_view> name_target(std::string_view name) const;

  // ---- pivot outputs ----

  // Lays a pivot's output into the column store at the anchor.
  void materialize_pivot_output(SheetId sheet, std::uint32_t row, std::uint32_t col, const pivot::PivotResult& result,
                                std::span<const std::string> row_label_captions);
  // Empties the rectangle of an earlier output (its top-left cell included).
  void clear_pivot_area(SheetId sheet, std::uint32_t row, std::uint32_t col, std::uint32_t rows,
                        std::uint32_t cols);
  void upsert_pivot_registration(PivotRegistration registration);
  std::span<const PivotRegistration> pivot_registrations() const;

  // ---- data-table regions ----

  // Replaces the region of the same sheet text and body rectangle, else appends.
  void register_data_table_region(document::DataTableRegionDef region);
  void upsert_data_table_region(document::DataTableRegionDef region) { register_data_table_region(std::move(region)); }
  std::span<const document::DataTableRegionDef> data_table_regions() const;

  // ---- defined names ----

  // Files a name's entry and node id under its scope (replacing the name's
  // earlier entry and id there).
  void register_defined_name(const NameScope& scope, std::string_view name, DefinedNameEntry entry,
                             NameNodeId node_id);
  // The node id of a name in exactly that scope.
  std::optional<NameNodeId> find_defined_name(const NameScope& scope, std::string_view name) const;
  void remove_defined_name(const NameScope& scope, std::string_view name);
  // The entry under the name in the first scope that has it.
  const DefinedNameEntry* resolve_defined_name(std::string_view name, std::span<const NameScope> scopes) const;
  // Every defined name: its scope, its key and its definition text.
  struct DefinedNameListing {
    NameScope scope;
    std::string name;
    std::optional<std::string> formula_text;
  };
  std::vector<DefinedNameListing> defined_names() const;
  // The scopes whose names include `name` (already lower-cased).
  std::vector<NameScope> scopes_defining_name(std::string_view name) const;

  // ---- hidden rows ----

  // Replaces the set of rows the sheet hides (an unknown sheet keeps none).
  // Inserted and deleted rows move the set as they move the cells.
  void set_hidden_rows(SheetId sheet, std::span<const std::uint32_t> rows);
  bool row_is_hidden(SheetId sheet, std::uint32_t row) const;

  // ---- merged areas ----

  void set_merged_areas(SheetId sheet, std::vector<MergedArea> areas);
  std::span<const MergedArea> merged_areas(SheetId sheet) const;

  // ---- per-row and per-column marks kept in step with structure ----

  void set_row_size(SheetId sheet, std::uint32_t row, double size);
  void set_col_size(SheetId sheet, std::uint32_t col, double size);
  void mark_row(SheetId sheet, std::uint32_t row);
  void mark_col(SheetId sheet, std::uint32_t col);
  std::optional<double> row_size(SheetId sheet, std::uint32_t row) const;
  std::optional<double> col_size(SheetId sheet, std::uint32_t col) const;
  bool row_marked(SheetId sheet, std::uint32_t row) const;
  bool col_marked(SheetId sheet, std::uint32_t col) const;

  // ---- structure ----

  // Follows an inserted, deleted or remapped band of a sheet: positions,
  // axis ids, sizes and marks, extents, the column store, range views (the
  // ids of views a deletion dropped are the answer) and the mirror-wide
  // projections and column caches. An insertion that would push a cell past
  // the grid's last row or column is refused with nothing moved.
  std::expected<std::vector<document::RangeId>, types::ComputeError> apply_structure_change(
      SheetId sheet, const StructureChange& change);

  // ---- checks ----

  // The first broken invariant of the mirror's maps, described; none when
  // they hold: every position names an id placed there, an id placed at a
  // position is not displaced by another there (a cleared cell keeps its
  // position while the position forgets it), placed and stored ids name
  // their sheet, the column store holds each placed cell's value, and the
  // axis maps are inverse.
  std::optional<std::string> check_invariants() const;

  struct State;

 private:
  struct PreparedSheet;
  static std::expected<PreparedSheet, types::ComputeError> prepare_sheet(document::SheetSnapshot snapshot);
  void install_sheet(PreparedSheet& prepared);

  std::unique_ptr<State> s_;
};

}  // namespace vek::engine

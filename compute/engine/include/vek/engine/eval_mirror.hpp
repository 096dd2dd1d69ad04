#pragma once
// The parts of the computed-value mirror that formula evaluation reads:
// sheets by name key, cells by id and position, the defined-name table,
// formula records, row and column id maps, stored column values with their
// write counters, and the per-column dense caches that aggregates read.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "vek/types/cell_value.hpp"
#include "vek/types/ids.hpp"

namespace vek::engine {

using types::CellErrorKind;
using types::CellId;
using types::CellValue;
using types::ColId;
using types::RowId;
using types::SheetId;

struct GridPos {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  friend bool operator==(const GridPos&, const GridPos&) = default;
  template <class H>
  friend H AbslHashValue(H h, const GridPos& p) {
    return H::combine(std::move(h), p.row, p.col);
  }
};

// A reference bound to stable ids, as a defined name keeps its target.
struct IdentityRef {
  struct Cell {
    CellId cell;
  };
  struct Range {
    CellId start;
    CellId end;
  };
  struct RectRange {
    SheetId sheet;
    RowId start_row;
    ColId start_col;
    RowId end_row;
    ColId end_col;
  };
  struct FullRow {
    RowId row;
  };
  struct RowRange {
    RowId start;
    RowId end;
  };
  struct FullCol {
    ColId col;
  };
  struct ColRange {
    ColId start;
    ColId end;
  };
  struct ExternalCell {};
  struct ExternalRange {};
  struct ExternalName {};
  std::variant<Cell, Range, RectRange, FullRow, RowRange, FullCol, ColRange, ExternalCell, ExternalRange,
               ExternalName>
      value;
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

struct DefinedNameEntry {
  std::vector<IdentityRef> identity_refs;
  std::optional<std::string> formula_text;
};

// The name key of a defined name: ASCII letters lower-cased.
std::string defined_name_key(std::string_view name);

// The key under which sheets are filed: Unicode-normalised and case-folded.
struct SheetKey {
  static std::string from_name(std::string_view name);
};

// The formula record of a cell (present exactly for formula cells).
struct CellRecord {
  std::string formula_a1;  // the formula printed as A1 text with its "="
};

// Float image of one column's numbers (NaN where a row holds no number).
struct DenseColumnEntry {
  std::uint32_t base_row = 0;
  std::vector<double> values;
  std::vector<std::pair<std::uint32_t, CellErrorKind>> errors;  // (row offset, kind), ascending
};

// Rows whose float is not NaN but which are not numbers (bit per row offset).
struct ColumnBitsetEntry {
  std::vector<std::uint64_t> words;
  std::uint32_t bit_len = 0;
  bool test(std::uint32_t i) const noexcept { return i < bit_len && ((words[i / 64] >> (i % 64)) & 1) != 0; }
};

struct MirrorSheet {
  std::string name;
  absl::flat_hash_map<CellId, GridPos> cell_positions;
  absl::flat_hash_map<GridPos, CellId> position_cells;
  std::uint32_t row_extent = 0;
  std::uint32_t col_extent = 0;
  // Stored computed values by column, each indexed by row from row 0.
  absl::flat_hash_map<std::uint32_t, std::vector<CellValue>> columns;
  // Spilled array rectangles: (top-left, bottom-right) inclusive.
  std::vector<std::pair<GridPos, GridPos>> spills;
};

struct ColumnKey {
  SheetId sheet;
  std::uint32_t col = 0;
  friend bool operator==(const ColumnKey&, const ColumnKey&) = default;
  template <class H>
  friend H AbslHashValue(H h, const ColumnKey& k) {
    return H::combine(std::move(h), k.sheet, k.col);
  }
};

class Mirror {
 public:
  // Sheets in workbook order.
  std::vector<SheetId> sheet_order;
  absl::flat_hash_map<std::string, SheetId> sheet_keys;
  absl::flat_hash_map<CellId, SheetId> cell_sheets;
  absl::flat_hash_map<SheetId, MirrorSheet> sheets;
  absl::flat_hash_map<NameScope, absl::flat_hash_map<std::string, DefinedNameEntry>> defined_names;
  absl::flat_hash_map<CellId, CellRecord> cell_records;
  absl::flat_hash_map<RowId, std::pair<SheetId, std::uint32_t>> row_ids;
  absl::flat_hash_map<ColId, std::pair<SheetId, std::uint32_t>> col_ids;
  absl::flat_hash_map<ColumnKey, std::uint64_t> column_versions;
  absl::flat_hash_map<ColumnKey, DenseColumnEntry> dense_column_cache;
  absl::flat_hash_map<ColumnKey, ColumnBitsetEntry> column_bitset_cache;

  // Adds a sheet under its name key, at the end of the sheet order.
  MirrorSheet& add_sheet(SheetId id, std::string_view name);
  // Records a cell's id at a position of a sheet.
  void place_cell(SheetId sheet, CellId cell, GridPos pos);
  // Stores a computed value, raising the column's write counter.
  void store_value(SheetId sheet, GridPos pos, CellValue value);
  void bump_column_version(SheetId sheet, std::uint32_t col);

  std::size_t sheet_count() const noexcept { return sheets.size(); }
  const std::vector<CellValue>* column_values(SheetId sheet, std::uint32_t col) const;
  std::uint64_t column_version(SheetId sheet, std::uint32_t col) const;
  const CellRecord* find_cell_record(CellId cell) const;
  std::optional<CellId> cell_id_or_virtual_at(SheetId sheet, std::uint32_t row, std::uint32_t col) const;
  std::optional<std::pair<SheetId, std::uint32_t>> resolve_row_id(RowId row) const;
  std::optional<std::pair<SheetId, std::uint32_t>> resolve_col_id(ColId col) const;
  const DenseColumnEntry* dense_column(SheetId sheet, std::uint32_t col) const;
  const ColumnBitsetEntry* column_bitset(SheetId sheet, std::uint32_t col) const;
  const MirrorSheet* sheet(SheetId id) const;
};

}  // namespace vek::engine

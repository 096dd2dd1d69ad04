#pragma once
// Formulas whose references are bound to stable ids instead of positions, and
// the writers that turn each bound reference back into A1 or R1C1 text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vek/types/ids.hpp"

namespace vek::types {

struct IdentityCellRef {
  CellId id;
  bool row_absolute = false;
  bool col_absolute = false;
  friend bool operator==(const IdentityCellRef&, const IdentityCellRef&) = default;
};

struct IdentityRangeRef {
  CellId start_id;
  CellId end_id;
  bool start_row_absolute = false;
  bool start_col_absolute = false;
  bool end_row_absolute = false;
  bool end_col_absolute = false;
  friend bool operator==(const IdentityRangeRef&, const IdentityRangeRef&) = default;
};

struct IdentityRectRangeRef {
  SheetId sheet_id;
  RowId start_row_id;
  ColId start_col_id;
  RowId end_row_id;
  ColId end_col_id;
  bool start_row_absolute = false;
  bool start_col_absolute = false;
  bool end_row_absolute = false;
  bool end_col_absolute = false;
  friend bool operator==(const IdentityRectRangeRef&, const IdentityRectRangeRef&) = default;
};

struct IdentityFullRowRef {
  RowId row_id;
  bool absolute = false;
  friend bool operator==(const IdentityFullRowRef&, const IdentityFullRowRef&) = default;
};

struct IdentityRowRangeRef {
  RowId start_row_id;
  RowId end_row_id;
  bool start_absolute = false;
  bool end_absolute = false;
  friend bool operator==(const IdentityRowRangeRef&, const IdentityRowRangeRef&) = default;
};

struct IdentityFullColRef {
  ColId col_id;
  bool absolute = false;
  friend bool operator==(const IdentityFullColRef&, const IdentityFullColRef&) = default;
};

struct IdentityColRangeRef {
  ColId start_col_id;
  ColId end_col_id;
  bool start_absolute = false;
  bool end_absolute = false;
  friend bool operator==(const IdentityColRangeRef&, const IdentityColRangeRef&) = default;
};

// ---- references into other workbooks ----

struct ExternalLinkIdTag {
  static constexpr std::string_view kName = "ExternalLinkId";
};
// The 128-bit id of an external link record.
using ExternalLinkId = Id128<ExternalLinkIdTag>;

struct ExternalA1Cell {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  friend bool operator==(const ExternalA1Cell&, const ExternalA1Cell&) = default;
};

struct ExternalAbsFlags {
  bool row_abs = false;
  bool col_abs = false;
  friend bool operator==(const ExternalAbsFlags&, const ExternalAbsFlags&) = default;
};

struct ExternalA1Range {
  ExternalA1Cell start;
  ExternalA1Cell end;
  friend bool operator==(const ExternalA1Range&, const ExternalA1Range&) = default;
};

struct ExternalRangeAbsFlags {
  ExternalAbsFlags start;
  ExternalAbsFlags end;
  friend bool operator==(const ExternalRangeAbsFlags&, const ExternalRangeAbsFlags&) = default;
};

struct ExternalSheetIdHint {
  std::string id;
  friend bool operator==(const ExternalSheetIdHint&, const ExternalSheetIdHint&) = default;
};

// The three ways a sheet of another workbook is named (kinds "name",
// "excelSheetIndex" and "vekSheetHint").
struct ExternalSheetName {
  std::string name;
  friend bool operator==(const ExternalSheetName&, const ExternalSheetName&) = default;
};

struct ExternalSheetIndex {
  std::uint32_t index = 0;
  std::optional<std::string> fallback_name;
  friend bool operator==(const ExternalSheetIndex&, const ExternalSheetIndex&) = default;
};

struct ExternalSheetHint {
  ExternalSheetIdHint sheet_id_hint;
  std::string fallback_name;
  friend bool operator==(const ExternalSheetHint&, const ExternalSheetHint&) = default;
};

using ExternalSheetKey = std::variant<ExternalSheetName, ExternalSheetIndex, ExternalSheetHint>;

struct ExternalCellRef {
  ExternalLinkId link_id;
  ExternalSheetKey sheet;
  ExternalA1Cell address;
  ExternalAbsFlags abs;
  friend bool operator==(const ExternalCellRef&, const ExternalCellRef&) = default;
};

struct ExternalRangeRef {
  ExternalLinkId link_id;
  ExternalSheetKey sheet;
  ExternalA1Range address;
  ExternalRangeAbsFlags abs;
  friend bool operator==(const ExternalRangeRef&, const ExternalRangeRef&) = default;
};

struct ExternalNameRef {
  ExternalLinkId link_id;
  std::optional<ExternalSheetKey> sheet;
  std::string name;
  friend bool operator==(const ExternalNameRef&, const ExternalNameRef&) = default;
};

// The ten reference kinds, in this order (the variant index is the kind):
// Cell, Range, RectRange, FullRow, RowRange, FullCol, ColRange, ExternalCell,
// ExternalRange, ExternalName.
using IdentityRef =
    std::variant<IdentityCellRef, IdentityRangeRef, IdentityRectRangeRef, IdentityFullRowRef, IdentityRowRangeRef,
                 IdentityFullColRef, IdentityColRangeRef, ExternalCellRef, ExternalRangeRef, ExternalNameRef>;

// The names of the kinds as they appear in the JSON form, by variant index.
inline constexpr std::string_view kIdentityRefKindNames[] = {
    "Cell", "Range", "RectRange", "FullRow", "RowRange", "FullCol", "ColRange",
    "ExternalCell", "ExternalRange", "ExternalName"};

struct IdentityFormula {
  // The formula without its "=", each bound reference replaced by "{N}".
  std::string template_text;
  std::vector<IdentityRef> refs;
  bool is_dynamic_array = false;
  bool is_volatile = false;
  bool is_aggregate = false;
  friend bool operator==(const IdentityFormula&, const IdentityFormula&) = default;
};

// ---- turning ids back into positions ----

struct CellTarget {
  SheetId sheet;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  friend bool operator==(const CellTarget&, const CellTarget&) = default;
};

struct AxisTarget {
  SheetId sheet;
  std::uint32_t index = 0;
  friend bool operator==(const AxisTarget&, const AxisTarget&) = default;
};

class IdentityTargetResolver {
 public:
  virtual ~IdentityTargetResolver() = default;
  virtual std::optional<CellTarget> resolve_cell(CellId id) const = 0;
  virtual std::optional<AxisTarget> resolve_row(RowId id) const = 0;
  virtual std::optional<AxisTarget> resolve_col(ColId id) const = 0;
  virtual std::optional<std::string> sheet_name(SheetId sheet) const = 0;
  virtual SheetId current_sheet() const = 0;
};

struct IdentityDisplayOptions {
  bool r1c1 = false;
  // Position of the cell holding the formula, for relative R1C1 parts.
  std::uint32_t base_row = 0;
  std::uint32_t base_col = 0;
};

// Each writer appends the reference (no sheet prefix) or "#REF!" when an id no
// longer resolves.
void write_cell_target(const IdentityCellRef& ref, const IdentityTargetResolver& resolver,
                       const IdentityDisplayOptions& options, std::string& out);
void write_range_target(const IdentityRangeRef& ref, const IdentityTargetResolver& resolver,
                        const IdentityDisplayOptions& options, std::string& out);
void write_rect_range_target(const IdentityRectRangeRef& ref, const IdentityTargetResolver& resolver,
                             const IdentityDisplayOptions& options, std::string& out);
void write_full_row_target(const IdentityFullRowRef& ref, const IdentityTargetResolver& resolver,
                           const IdentityDisplayOptions& options, std::string& out);
void write_row_range_target(const IdentityRowRangeRef& ref, const IdentityTargetResolver& resolver,
                            const IdentityDisplayOptions& options, std::string& out);
void write_full_col_target(const IdentityFullColRef& ref, const IdentityTargetResolver& resolver,
                           const IdentityDisplayOptions& options, std::string& out);
void write_col_range_target(const IdentityColRangeRef& ref, const IdentityTargetResolver& resolver,
                            const IdentityDisplayOptions& options, std::string& out);
// The sheet on which all four axis ids of the rectangle resolve, if it is the
// rectangle's own sheet.
std::optional<SheetId> rect_range_sheet(const IdentityRectRangeRef& ref, const IdentityTargetResolver& resolver);
void write_ref_error(std::string& out);

}  // namespace vek::types

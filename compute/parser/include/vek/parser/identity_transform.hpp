#pragma once
// Binding formulas to stable ids and back: formula text becomes an
// IdentityFormula (a template with {N} placeholders and id-bound references),
// and an identity formula becomes text again for a given sheet, its
// references written where their cells, rows and columns are now.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vek/parser/ast.hpp"
#include "vek/parser/parse.hpp"
#include "vek/types/identity_formula.hpp"

namespace vek::parser {

// Positions to ids, for building identity formulas. Rows and columns are
// 0-based.
class IdentityLayout {
 public:
  virtual ~IdentityLayout() = default;
  // Always answers: a position without a cell id gets a new one, registered.
  virtual CellId cell_id_at(SheetId sheet, std::uint32_t row, std::uint32_t col) = 0;
  virtual std::optional<types::RowId> row_id_at(SheetId sheet, std::uint32_t row) = 0;
  virtual std::optional<types::ColId> col_id_at(SheetId sheet, std::uint32_t col) = 0;
  virtual std::optional<SheetId> sheet_id_by_name(std::string_view name) = 0;
  // The sheet that holds the formula.
  virtual SheetId current_sheet() = 0;
};

// Parses `text` (without a resolver) and binds its references. With
// `prefer_axis_ids`, a cell range on one sheet is bound to that sheet's row
// and column ids when they exist, else to its two corner cells.
std::expected<types::IdentityFormula, FormulaParseError> formula_to_identity(std::string_view text,
                                                                             IdentityLayout& layout,
                                                                             bool prefer_axis_ids);

// The identity form of a tree parsed elsewhere, with its function flags.
std::expected<types::IdentityFormula, FormulaParseError> ast_to_identity_formula(const ASTNode& root,
                                                                                 IdentityLayout& layout,
                                                                                 bool prefer_axis_ids,
                                                                                 SheetId context_sheet);

// The walk under formula_to_identity, for a tree parsed elsewhere: appends
// the template text and the bound references. On failure both are left as
// they were.
std::expected<void, FormulaParseError> identity_walk(const ASTNode& node, IdentityLayout& layout,
                                                     bool prefer_axis_ids, SheetId context_sheet,
                                                     std::vector<types::IdentityRef>& refs,
                                                     std::string& template_text);

// The formula's text ("=" first) for the resolver's current sheet. A
// reference gets a sheet prefix when `always_qualify`, when its entry of
// `sheet_qualified` is set (missing entries count as false) or when it lies
// on another sheet. Whatever no longer resolves is written "#REF!".
std::string to_a1_text(const types::IdentityFormula& formula, const types::IdentityTargetResolver& resolver,
                       const types::IdentityDisplayOptions& options, bool always_qualify,
                       const std::vector<bool>& sheet_qualified);

}  // namespace vek::parser

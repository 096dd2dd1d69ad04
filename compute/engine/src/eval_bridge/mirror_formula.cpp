#include "vek/engine/mirror_formula.hpp"

#include <utility>

#include "vek/engine/evaluator.hpp"
#include "vek/parser/parse.hpp"

namespace vek::engine {

namespace {

// Corners stay positions (so that they can move); sheet names are the
// mirror's.
class PositionalResolver final : public parser::ReferenceResolver {
 public:
  PositionalResolver(const Mirror& mirror, SheetId sheet) : mirror_(mirror), sheet_(sheet) {}
  parser::CellRef resolve_cell(SheetId sheet, std::uint32_t row, std::uint32_t col) const override {
    return parser::CellRef{parser::CellRef::Positional{sheet, row, col}};
  }
  std::optional<SheetId> resolve_sheet(std::string_view name) const override { return mirror_.sheet_id_by_name(name); }
  std::optional<SheetId> current_sheet() const override { return sheet_; }

 private:
  const Mirror& mirror_;
  SheetId sheet_;
};

}  // namespace

std::optional<MirrorFormula> MirrorFormula::parse(const Mirror& mirror, SheetId sheet, std::string_view text) {
  PositionalResolver resolver(mirror, sheet);
  auto parsed = parser::parse_formula(text, &resolver);
  if (!parsed) return std::nullopt;
  return MirrorFormula(std::move(parsed->ast));
}

std::expected<CellValue, types::ComputeError> MirrorFormula::evaluate(const Mirror& mirror, SheetId sheet, CellId cell,
                                                               std::int64_t row_offset, std::int64_t col_offset,
                                                               std::optional<CellSubstitution> substitution) const {
  MirrorContext::Options o;
  o.own_cell = cell;
  o.current_sheet = sheet;
  o.substitution = std::move(substitution);
  const MirrorContext ctx(mirror, std::move(o));
  if (row_offset == 0 && col_offset == 0) return sync_block_on(ast_.root(), ctx);
  parser::AstArena arena;
  const parser::ASTNode shifted =
      parser::shift_formula_references(parser::ReferenceShift{sheet, row_offset, col_offset}, ast_.root(), arena);
  return sync_block_on(shifted, ctx);
}

bool formula_result_is_true(const CellValue& value) {
  switch (value.kind()) {
    case CellValue::Kind::Number:
      return value.as_number() != 0;
    case CellValue::Kind::Text:
      return !value.text().empty();
    case CellValue::Kind::Boolean:
      return value.as_boolean();
    case CellValue::Kind::Array:
    case CellValue::Kind::Control:
    case CellValue::Kind::Image:
      return true;
    case CellValue::Kind::Error:
    case CellValue::Kind::Null:
      return false;
  }
  return false;
}

}  // namespace vek::engine

#include "vek/functions/eval_access.hpp"

namespace vek::functions {

ComputeError EvalFailure::to_compute_error() const {
  switch (kind_) {
    case Kind::OperationLimit:
      return ComputeError::OperationLimit{};
    case Kind::DepthLimit:
      return ComputeError::DepthLimit{};
    case Kind::DeadlineExceeded:
      return ComputeError::DeadlineExceeded{};
    case Kind::Eval:
      break;
  }
  return ComputeError::Eval{std::string(text())};
}

CellValue EvalDataAccess::name_value(const NameTarget& target) const {
  if (const auto* v = std::get_if<NameTarget::Value>(&target.value)) return v->value;
  if (const auto* e = std::get_if<NameTarget::Error>(&target.value)) return CellValue::error(e->kind);
  if (const auto* c = std::get_if<NameTarget::Cell>(&target.value))
    return cell_value(CellRef::positional(c->sheet, c->row, c->col));
  if (const auto* r = std::get_if<NameTarget::Range>(&target.value)) {
    auto v = range_values(CellRef::positional(r->sheet, r->start_row, r->start_col),
                          CellRef::positional(r->sheet, r->end_row, r->end_col), RangeType::CellRange);
    if (!v) return CellValue::error(v.error());
    return std::move(*v);
  }
  return CellValue::error(CellErrorKind::Name);
}

std::expected<SortedNumbers, CellErrorKind> EvalDataAccess::sorted_numbers_of_arg(
    const ASTNode&, std::span<const CellValue> values) const {
  return sorted_numbers_cached(values);
}

IndexAnswer EvalDataAccess::lookup_column(SheetId, std::uint32_t, const CellValue&, std::int32_t) const {
  return IndexAnswer::unavailable();
}

IndexAnswer EvalDataAccess::lookup_column_wildcard(SheetId, std::uint32_t, std::string_view) const {
  return IndexAnswer::unavailable();
}

IndexAnswer EvalDataAccess::lookup_header_row(SheetId, std::uint32_t, std::uint32_t, std::uint32_t, const CellValue&,
                                              bool) const {
  return IndexAnswer::unavailable();
}

std::optional<SheetId> EvalDataAccess::sheet_by_name(std::string_view) const { return std::nullopt; }

std::optional<std::pair<std::uint32_t, std::uint32_t>> EvalDataAccess::used_extent(SheetId) const {
  return std::nullopt;
}

bool EvalDataAccess::row_is_hidden(SheetId, std::uint32_t) const { return false; }

bool EvalDataAccess::formula_calls_subtotal(const CellLocation&) const { return false; }

std::optional<std::span<const CellValue>> EvalDataAccess::direct_column_values(SheetId, std::uint32_t) const {
  return std::nullopt;
}

std::uint64_t EvalDataAccess::column_version(SheetId, std::uint32_t) const { return 0; }

EvalResult<std::vector<CellValue>> collect_argument_values(Evaluation& evaluation, NodeList args) {
  std::vector<CellValue> out;
  for (const ASTNode& a : args) {
    auto v = evaluation.value(a);
    if (!v) return std::unexpected(v.error());
    if (v->is_array()) {
      std::span<const CellValue> data = v->as_array().data();
      out.insert(out.end(), data.begin(), data.end());
    } else {
      out.push_back(std::move(*v));
    }
  }
  return out;
}

std::optional<CellLocation> EvalDataAccess::resolve_cell_ref(const CellRef& ref) const {
  if (const auto* p = ref.as_positional()) return CellLocation{p->sheet, p->row, p->col};
  return locate_cell(ref.as_resolved()->cell);
}

}  // namespace vek::functions

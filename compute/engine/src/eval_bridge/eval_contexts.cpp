// The computed-value and the override evaluation contexts.
#include "vek/engine/eval_contexts.hpp"

#include <algorithm>

#include "vek/engine/evaluator.hpp"
#include "vek/engine/lookup_index.hpp"
#include "vek/engine/range_store.hpp"

namespace vek::engine {

namespace {

constexpr std::uint32_t kGridEnd = 4294967295u;

CellValue empty_array() { return CellValue::from_array(types::CellArray()); }

}  // namespace

std::vector<SheetId> sheet_span_in(std::span<const SheetId> order, SheetId first, SheetId last) {
  auto i = std::find(order.begin(), order.end(), first);
  auto j = std::find(order.begin(), order.end(), last);
  if (i == order.end() || j == order.end()) return {first};
  if (j < i) std::swap(i, j);
  return std::vector<SheetId>(i, j + 1);
}

std::expected<std::optional<ClampedRect>, CellErrorKind> clamp_range(const EvalContext& ctx, const CellRef& start,
                                                                     const CellRef& end, RangeType type) {
  auto a = ctx.resolve_cell_ref(start);
  auto b = ctx.resolve_cell_ref(end);
  if (!a || !b || a->sheet != b->sheet) return std::unexpected(CellErrorKind::Ref);
  ClampedRect r{a->sheet, std::min(a->row, b->row), std::min(a->col, b->col), std::max(a->row, b->row),
                std::max(a->col, b->col)};
  if (type == RangeType::ColumnRange) {
    r.top = 0;
    r.bottom = kGridEnd;
  } else if (type == RangeType::RowRange) {
    r.left = 0;
    r.right = kGridEnd;
  }
  const std::optional<graph::RangeKey> cut =
      cut_to_used_part(ctx.mirror(), graph::RangeKey{r.sheet, r.top, r.left, r.bottom, r.right});
  if (!cut) return std::optional<ClampedRect>();
  return std::optional<ClampedRect>(ClampedRect{cut->sheet, cut->start_row, cut->start_col, cut->end_row, cut->end_col});
}

// ---------------------------------------------------------------------------
// MirrorContext

MirrorContext::MirrorContext(const Mirror& mirror, Options options) : mirror_(mirror), o_(std::move(options)) {}

CellValue MirrorContext::cell_value(const CellRef& ref) const {
  if (o_.substitution) {
    if (auto at = resolve_cell_ref(ref); at && at->sheet == o_.substitution->sheet &&
                                         at->row == o_.substitution->row && at->col == o_.substitution->col)
      return o_.substitution->value;
  }
  if (const auto* r = ref.as_resolved()) {
    if (const CellValue* v = mirror_.get_value_by_cell_id(r->cell)) return *v;
    return mirror_.sheet_of_cell(r->cell) ? CellValue() : CellValue::error(CellErrorKind::Ref);
  }
  const auto* p = ref.as_positional();
  if (!mirror_.has_sheet(p->sheet)) return CellValue::error(CellErrorKind::Ref);
  const CellValue* v = mirror_.get_value_at(p->sheet, p->row, p->col);
  return v != nullptr ? *v : CellValue();
}

CellValue MirrorContext::cell_value_by_id(CellId id) const {
  const CellValue* v = mirror_.get_value_by_cell_id(id);
  return v != nullptr ? *v : CellValue();
}

std::optional<CellValue> MirrorContext::spilled_array_value(CellId anchor) const {
  if (!mirror_.projection_of(anchor)) return std::nullopt;
  const CellValue* v = mirror_.raw_value_by_cell_id(anchor);
  if (v == nullptr || v->is_null()) return std::nullopt;
  return *v;
}

std::expected<CellValue, CellErrorKind> MirrorContext::range_values(const CellRef& start, const CellRef& end,
                                                                    RangeType type) const {
  auto rect = clamp_range(*this, start, end, type);
  if (!rect) return std::unexpected(rect.error());
  if (!*rect) return empty_array();
  const ClampedRect& r = **rect;
  const graph::RangeKey key{r.sheet, r.top, r.left, r.bottom, r.right};
  if (o_.range_store != nullptr) return o_.range_store->get_or_build(mirror_, key);
  return build_range_values(mirror_, key);
}

std::vector<SheetId> MirrorContext::sheet_span(SheetId first, SheetId last) const {
  return sheet_span_in(o_.sheet_order, first, last);
}

std::vector<std::vector<CellValue>> MirrorContext::table_area_values(const Area& area) const {
  std::vector<std::vector<CellValue>> rows;
  for (std::uint64_t r = area.start_row; r <= area.end_row; ++r) {
    std::vector<CellValue> row;
    row.reserve(std::size_t{area.end_col} - area.start_col + 1);
    for (std::uint64_t c = area.start_col; c <= area.end_col; ++c)
      row.push_back(cell_value(
          CellRef::positional(area.sheet, static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(c))));
    rows.push_back(std::move(row));
  }
  return rows;
}

std::span<const types::TableDef> MirrorContext::tables() const { return mirror_.tables(); }

std::optional<std::span<const CellValue>> MirrorContext::direct_column_values(SheetId sheet,
                                                                              std::uint32_t col) const {
  if (o_.range_store == nullptr) return std::nullopt;
  return mirror_.column_values(sheet, col);
}

std::uint64_t MirrorContext::column_version(SheetId sheet, std::uint32_t col) const {
  return mirror_.column_version(sheet, col);
}

LookupIndexCache* MirrorContext::lookup_indexes() const {
  return o_.range_store != nullptr ? &o_.range_store->lookup_indexes() : nullptr;
}

IndexAnswer MirrorContext::lookup_column(SheetId sheet, std::uint32_t col, const CellValue& value,
                                        std::int32_t mode) const {
  return lookup_column_index(mirror_, lookup_indexes(), sheet, col, value, mode);
}

IndexAnswer MirrorContext::lookup_column_wildcard(SheetId sheet, std::uint32_t col, std::string_view pattern) const {
  return lookup_column_index_wildcard(mirror_, lookup_indexes(), sheet, col, pattern);
}

IndexAnswer MirrorContext::lookup_header_row(SheetId sheet, std::uint32_t row, std::uint32_t first_col,
                                             std::uint32_t last_col, const CellValue& value, bool exact) const {
  std::vector<std::pair<std::uint32_t, CellValue>> entries;
  for (std::uint64_t c = first_col; c <= last_col; ++c) {
    auto values = mirror_.column_values(sheet, static_cast<std::uint32_t>(c));
    if (!values) return IndexAnswer::unavailable();
    if (row < values->size() && !(*values)[row].is_null())
      entries.emplace_back(static_cast<std::uint32_t>(c), (*values)[row]);
  }
  if (entries.empty()) return IndexAnswer::unavailable();
  const HorizontalIndex index = HorizontalIndex::build(entries);
  std::optional<std::uint32_t> col;
  if (value.is_number()) {
    col = exact ? index.find_number(value.as_number()) : index.find_number_at_most(value.as_number());
  } else if (value.is_text()) {
    col = exact ? index.find_text(value.text()) : index.find_text_at_most(value.text());
  } else {
    return IndexAnswer::unavailable();
  }
  return col ? IndexAnswer::found(*col) : IndexAnswer::not_found();
}

// ---------------------------------------------------------------------------
// OverrideContext

OverrideContext::OverrideContext(const Mirror& mirror, CellId own_cell, SheetId current_sheet,
                                 const absl::flat_hash_map<CellId, CellValue>& overrides, const FormulaMap& formulas,
                                 OverrideState& state)
    : mirror_(mirror),
      own_cell_(own_cell),
      current_sheet_(current_sheet),
      overrides_(overrides),
      formulas_(formulas),
      state_(state) {}

CellValue OverrideContext::cell_value_by_id(CellId id) const {
  if (auto it = overrides_.find(id); it != overrides_.end()) return it->second;
  if (auto it = state_.memo.find(id); it != state_.memo.end()) return it->second;
  if (auto it = formulas_.find(id); it != formulas_.end() && it->second.tree != nullptr) {
    if (state_.in_progress.contains(id)) return CellValue::error(CellErrorKind::Calc);
    state_.in_progress.insert(id);
    // Keep the tree alive across the nested evaluation, which may read cells
    // of any formula.
    const std::shared_ptr<const parser::Ast> tree = it->second.tree;
    auto result = sync_block_on(tree->root(), *this);
    CellValue value = result ? std::move(*result) : CellValue::error(CellErrorKind::Calc);
    state_.in_progress.erase(id);
    state_.memo.insert_or_assign(id, value);
    return value;
  }
  const CellValue* v = mirror_.get_value_by_cell_id(id);
  return v != nullptr ? *v : CellValue();
}

CellValue OverrideContext::value_at(SheetId sheet, std::uint32_t row, std::uint32_t col) const {
  auto id = mirror_.cell_id_or_virtual_at(sheet, row, col);
  return id ? cell_value_by_id(*id) : CellValue();
}

CellValue OverrideContext::cell_value(const CellRef& ref) const {
  if (const auto* r = ref.as_resolved()) return cell_value_by_id(r->cell);
  const auto* p = ref.as_positional();
  return value_at(p->sheet, p->row, p->col);
}

std::expected<CellValue, CellErrorKind> OverrideContext::range_values(const CellRef& start, const CellRef& end,
                                                                      RangeType type) const {
  auto rect = clamp_range(*this, start, end, type);
  if (!rect) return std::unexpected(rect.error());
  if (!*rect) return empty_array();
  const ClampedRect& r = **rect;
  const std::size_t cols = std::size_t{r.right} - r.left + 1;
  std::vector<CellValue> data;
  data.reserve((std::size_t{r.bottom} - r.top + 1) * cols);
  for (std::uint64_t row = r.top; row <= r.bottom; ++row)
    for (std::uint64_t col = r.left; col <= r.right; ++col)
      data.push_back(value_at(r.sheet, static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(col)));
  return CellValue::new_array(std::move(data), cols);
}

std::vector<SheetId> OverrideContext::sheet_span(SheetId first, SheetId last) const {
  return sheet_span_in({}, first, last);
}

std::vector<std::vector<CellValue>> OverrideContext::table_area_values(const Area& area) const {
  std::vector<std::vector<CellValue>> rows;
  for (std::uint64_t r = area.start_row; r <= area.end_row; ++r) {
    std::vector<CellValue> row;
    for (std::uint64_t c = area.start_col; c <= area.end_col; ++c)
      row.push_back(value_at(area.sheet, static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(c)));
    rows.push_back(std::move(row));
  }
  return rows;
}

std::span<const types::TableDef> OverrideContext::tables() const { return mirror_.tables(); }

}  // namespace vek::engine

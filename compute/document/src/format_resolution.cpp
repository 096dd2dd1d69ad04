#include "vek/document/format_resolution.hpp"

#include <algorithm>

#include "vek/document/cell_properties.hpp"
#include "vek/document/ids.hpp"
#include "vek/document/keys.hpp"
#include "vek/types/number_conversion.hpp"

namespace vek::document {

namespace {

constexpr std::string_view kFirstRow = "_sr";
constexpr std::string_view kFirstCol = "_sc";
constexpr std::string_view kLastRow = "_er";
constexpr std::string_view kLastCol = "_ec";
constexpr std::string_view kStyleIndex = "xi";

}  // namespace

RangeFormatIndex read_range_format_index(const WorkbookDoc& wb, SheetId sheet) {
  RangeFormatIndex index;
  const auto txn = wb.doc->read();
  const auto map = get_sheet_submap(txn, wb.sheets, sheet, key::kRangeFormats);
  if (!map) return index;
  map->for_each(txn, [&](std::string_view k, const collab::Value& value) {
    const auto id = parse_hex_key_as<RangeFormatId>(k);
    if (!id || value.kind() != collab::ValueKind::Map) return;
    const collab::MapRef entry = value.as_map();
    std::uint32_t bounds[4];
    const std::string_view bound_keys[4] = {kFirstRow, kFirstCol, kLastRow, kLastCol};
    for (int i = 0; i < 4; ++i) {
      const auto v = entry.get(txn, bound_keys[i]);
      if (!v || v->kind() != collab::ValueKind::Double) return;
      bounds[i] = types::trunc_to_u32(v->as_double());
    }
    auto format = cell_format_from_doc_map(txn, entry);
    if (!format) {
      if (!entry.get(txn, kStyleIndex)) return;
      format.emplace();
    }
    index.entries.push_back({*id, bounds[0], bounds[1], bounds[2], bounds[3]});
    index.formats.insert_or_assign(*id, std::move(*format));
  });
  return index;
}

const CellFormat& default_cell_format() {
  static const auto& format = *[] {
    auto* f = new CellFormat();
    f->font_family = "Calibri";
    f->font_size = FontSize{11000};
    f->font_color = "#000000";
    f->bold = false;
    f->italic = false;
    f->strikethrough = false;
    f->underline_type = UnderlineType::None;
    f->wrap_text = false;
    f->locked = true;
    f->hidden = false;
    f->horizontal_align = HorizontalAlign::General;
    f->vertical_align = VerticalAlign::Bottom;
    return f;
  }();
  return format;
}

std::vector<std::pair<RangeFormatId, const CellFormat*>> range_formats_covering(const RangeFormatIndex& index,
                                                                                std::uint32_t row, std::uint32_t col) {
  std::vector<std::pair<RangeFormatId, const CellFormat*>> out;
  if (index.entries.empty() || index.formats.empty()) return out;
  for (const auto& e : index.entries) {
    if (row < e.first_row || row > e.last_row || col < e.first_col || col > e.last_col) continue;
    auto it = index.formats.find(e.id);
    if (it == index.formats.end()) continue;
    out.emplace_back(e.id, &it->second);
  }
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return out;
}

CellFormat apply_range_formats(const CellFormat& base, std::uint32_t row, std::uint32_t col,
                               const RangeFormatIndex* index) {
  if (index == nullptr) return base;
  const auto covering = range_formats_covering(*index, row, col);
  if (covering.empty()) return base;
  CellFormat combined;
  for (const auto& [id, format] : covering) combined = merge_cell_format(combined, *format);
  return merge_cell_format(base, combined);
}

namespace {

std::optional<CellFormat> axis_format(const collab::Txn& txn, const WorkbookDoc& wb, SheetId sheet,
                                      std::string_view child, std::optional<types::U128> id) {
  if (!id) return std::nullopt;
  auto map = get_sheet_submap(txn, wb.sheets, sheet, child);
  if (!map) return std::nullopt;
  auto entry = get_map(txn, *map, SmallHex::from_u128(*id));
  if (!entry) return std::nullopt;
  return cell_format_from_doc_map(txn, *entry);
}

std::optional<CellFormat> col_format(const collab::Txn& txn, const WorkbookDoc& wb, SheetId sheet, std::uint32_t col,
                                     const types::GridIndex* axes) {
  if (axes == nullptr) return std::nullopt;
  return axis_format(txn, wb, sheet, key::kColFormats, axes->cols.id_at(true, axes->sheet_id, col));
}

std::optional<CellFormat> row_format(const collab::Txn& txn, const WorkbookDoc& wb, SheetId sheet, std::uint32_t row,
                                     const types::GridIndex* axes) {
  if (axes == nullptr) return std::nullopt;
  return axis_format(txn, wb, sheet, key::kRowFormats, axes->rows.id_at(false, axes->sheet_id, row));
}

CellFormat position_layers(const collab::Txn& txn, const WorkbookDoc& wb, SheetId sheet, std::uint32_t row,
                           std::uint32_t col, const types::GridIndex* axes, const RangeFormatIndex* range_formats) {
  CellFormat f = default_cell_format();
  if (auto c = col_format(txn, wb, sheet, col, axes)) f = merge_cell_format(f, *c);
  if (auto r = row_format(txn, wb, sheet, row, axes)) f = merge_cell_format(f, *r);
  return apply_range_formats(f, row, col, range_formats);
}

}  // namespace

std::optional<CellFormat> read_col_format_at(const WorkbookDoc& wb, SheetId sheet, std::uint32_t col,
                                             const types::GridIndex* axes) {
  auto txn = wb.doc->read();
  return col_format(txn, wb, sheet, col, axes);
}

std::optional<CellFormat> read_row_format_at(const WorkbookDoc& wb, SheetId sheet, std::uint32_t row,
                                             const types::GridIndex* axes) {
  auto txn = wb.doc->read();
  return row_format(txn, wb, sheet, row, axes);
}

CellFormat resolve_cell_format(const WorkbookDoc& wb, SheetId sheet, std::string_view cell_key, std::uint32_t row,
                               std::uint32_t col, const CellFormat* caller_layer, const types::GridIndex* axes,
                               const RangeFormatIndex* range_formats) {
  auto txn = wb.doc->read();
  CellFormat f = position_layers(txn, wb, sheet, row, col, axes, range_formats);
  if (caller_layer != nullptr) f = merge_cell_format(f, *caller_layer);
  if (auto p = read_cell_properties_in(txn, wb, sheet, cell_key); p && p->format) {
    f = merge_cell_format(f, *p->format);
  }
  return f;
}

CellFormat resolve_cell_format_with_layers(const WorkbookDoc& wb, SheetId sheet, std::uint32_t row, std::uint32_t col,
                                           const CellFormat* caller_layer, const CellFormat* cell_format,
                                           const types::GridIndex* axes, const RangeFormatIndex* range_formats) {
  auto txn = wb.doc->read();
  CellFormat f = position_layers(txn, wb, sheet, row, col, axes, range_formats);
  if (caller_layer != nullptr) f = merge_cell_format(f, *caller_layer);
  if (cell_format != nullptr) f = merge_cell_format(f, *cell_format);
  return f;
}

CellFormat resolve_position_format(const WorkbookDoc& wb, SheetId sheet, std::uint32_t row, std::uint32_t col,
                                   const types::GridIndex* axes, const RangeFormatIndex* range_formats) {
  auto txn = wb.doc->read();
  return position_layers(txn, wb, sheet, row, col, axes, range_formats);
}

}  // namespace vek::document

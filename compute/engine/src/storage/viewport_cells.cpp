#include "vek/engine/viewport_cells.hpp"

#include <algorithm>
#include <bit>
#include <utility>

#include "absl/container/flat_hash_map.h"
#include "absl/container/flat_hash_set.h"
#include "vek/document/format_resolution.hpp"
#include "vek/document/ids.hpp"
#include "vek/document/keys.hpp"
#include "vek/document/merges.hpp"
#include "vek/document/sheet_lookups.hpp"
#include "vek/document/table_style.hpp"
#include "vek/document/workbook_doc.hpp"
#include "vek/engine/storage_engine.hpp"
#include "vek/formats/render_number.hpp"
#include "vek/formats/value_format.hpp"
#include "vek/parser/parse.hpp"
#include "vek/table/table_styles.hpp"
#include "vek/types/text.hpp"
#include "vek/wire/viewport_cell.hpp"

namespace vek::engine {

namespace {

constexpr std::string_view kGeneral = "General";
constexpr std::string_view kHyperlinkFunction = "HYPERLINK";
// Room made ahead for the entries; a larger rectangle grows as it is read.
constexpr std::size_t kReserveLimit = 1 << 16;

std::uint64_t position_key(std::uint32_t row, std::uint32_t col) { return (std::uint64_t{row} << 32) | col; }

std::string argb_text(std::uint32_t argb) { return cf::color_text(cf::rgba_of(argb)); }

}  // namespace

document::CellFormat apply_cf_result(document::CellFormat format, const cf::CfCellResult& result) {
  const cf::CfRenderStyle* style = result.style ? &*result.style : nullptr;
  if (result.color_scale) {
    format.background_color = argb_text(*result.color_scale);
  } else if (style && style->background_color) {
    format.background_color = cf::color_text(*style->background_color);
  }
  if (!style) return format;
  if (style->font_color) format.font_color = cf::color_text(*style->font_color);
  if (style->bold) format.bold = style->bold;
  if (style->italic) format.italic = style->italic;
  if (style->underline_type) format.underline_type = style->underline_type;
  if (style->strikethrough) format.strikethrough = style->strikethrough;
  return format;
}

std::optional<std::string> cell_hyperlink_at(const StorageEngine& engine, SheetId sheet, std::uint32_t row,
                                             std::uint32_t col) {
  const types::GridIndex* grid = engine.grid_index(sheet);
  if (!grid) return std::nullopt;
  const auto id = grid->cell_at(row, col);
  if (!id) return std::nullopt;
  const document::WorkbookDoc& wb = engine.doc();
  const auto txn = wb.doc->read();
  const auto cells = document::get_sheet_cells_map(txn, wb.sheets, sheet.to_hex());
  if (!cells) return std::nullopt;
  const auto entry = cells->get(txn, id->to_hex());
  if (!entry || entry->kind() != collab::ValueKind::Map) return std::nullopt;
  const collab::MapRef cell = entry->as_map();
  if (auto h = document::doc_map_get_text(txn, cell, document::key::kHyperlink)) return h;
  const auto formula = document::doc_map_get_text(txn, cell, document::key::kFormula);
  if (!formula) return std::nullopt;
  const auto parsed = parser::parse_formula(types::trim_white_space(*formula));
  if (!parsed) return std::nullopt;
  const auto* call = parsed->ast.root().get_if<parser::ASTNode::Function>();
  if (!call || !types::eq_ignore_ascii_case(call->name.text(), kHyperlinkFunction) || call->args.empty()) {
    return std::nullopt;
  }
  const auto* link = call->args[0].get_if<parser::ASTNode::Text>();
  if (!link) return std::nullopt;
  return std::string(link->value);
}

std::vector<ViewportCellEntry> gather_viewport_cells(const StorageEngine& engine, const Mirror& mirror,
                                                     const formats::LocaleInfo& locale,
                                                     const CfResultCache* cf_results, SheetId sheet,
                                                     std::uint32_t first_row, std::uint32_t end_row,
                                                     std::uint32_t first_col, std::uint32_t end_col,
                                                     bool show_formulas, std::span<const types::TableDef> tables) {
  std::vector<ViewportCellEntry> out;
  if (end_row <= first_row || end_col <= first_col) return out;
  out.reserve(std::min<std::size_t>(std::size_t{end_row - first_row} * (end_col - first_col), kReserveLimit));
  const document::WorkbookDoc& wb = engine.doc();
  const double no_number = wire::no_number();

  absl::flat_hash_set<CellId> commented;
  for (const std::string& ref : document::commented_cell_refs(wb, sheet)) {
    if (auto id = document::parse_hex_key(ref)) commented.insert(CellId(*id));
  }

  const types::GridIndex* grid = engine.grid_index(sheet);
  if (!grid) {
    for (std::uint32_t r = first_row; r < end_row; ++r) {
      for (std::uint32_t c = first_col; c < end_col; ++c) {
        ViewportCellEntry e;
        e.value_bits = std::bit_cast<std::uint64_t>(no_number);
        e.row = r;
        e.col = c;
        out.push_back(std::move(e));
      }
    }
    return out;
  }

  // Positions of the rectangle inside a merge show its top-left corner; a
  // later merge wins where merges overlap.
  absl::flat_hash_map<std::uint64_t, std::pair<std::uint32_t, std::uint32_t>> corner_of;
  for (const document::MergedRange& m : document::read_sheet_merges(wb, sheet)) {
    if (m.end_col < m.start_col) continue;
    const std::uint32_t r1 = std::max(m.start_row, first_row);
    const std::uint32_t r2 = std::min<std::uint64_t>(m.end_row, std::uint64_t{end_row} - 1);
    const std::uint32_t c1 = std::max(m.start_col, first_col);
    const std::uint32_t c2 = std::min<std::uint64_t>(m.end_col, std::uint64_t{end_col} - 1);
    for (std::uint64_t r = r1; r <= r2; ++r) {
      for (std::uint64_t c = c1; c <= c2; ++c) {
        if (r == m.start_row && c == m.start_col) continue;
        corner_of.insert_or_assign(position_key(static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(c)),
                                   std::pair{m.start_row, m.start_col});
      }
    }
  }

  const document::RangeFormatIndex range_formats = document::read_range_format_index(wb, sheet);

  for (std::uint32_t row = first_row; row < end_row; ++row) {
    for (std::uint32_t col = first_col; col < end_col; ++col) {
      ViewportCellEntry e;
      e.row = row;
      e.col = col;
      std::uint32_t src_row = row;
      std::uint32_t src_col = col;
      const auto corner = corner_of.find(position_key(row, col));
      const bool shown_elsewhere = corner != corner_of.end();
      if (shown_elsewhere) std::tie(src_row, src_col) = corner->second;

      const CellView view = mirror.cell_view_at(sheet, src_row, src_col);
      std::uint16_t place_flags = 0;
      if (document::has_sparkline_at(wb, sheet, row, col)) place_flags |= wire::cell_flag::kSparkline;
      if (cell_hyperlink_at(engine, sheet, row, col)) place_flags |= wire::cell_flag::kHyperlink;

      const CellValue* value = nullptr;
      std::optional<CellId> id;
      bool has_cell = false;
      std::uint16_t cell_flags = 0;
      if (const auto* p = std::get_if<CellView::Projected>(&view.view)) {
        id = p->anchor;
        value = p->value;
        has_cell = true;
        cell_flags |= wire::cell_flag::kFormula;
        if (shown_elsewhere || p->anchor_position != GridPosition{src_row, src_col}) {
          cell_flags |= wire::cell_flag::kProjected;
        }
      } else if (const auto* c = std::get_if<CellView::Cell>(&view.view)) {
        id = c->id;
        value = c->value;
        has_cell = true;
        if (shown_elsewhere) {
          cell_flags |= wire::cell_flag::kProjected;
        } else {
          cell_flags |= wire::cell_flag::kFormula;
        }
      } else if (const auto* v = std::get_if<CellView::ValueOnly>(&view.view)) {
        value = v->value;
      } else {
        id = grid->cell_at(src_row, src_col);
      }
      if (id && has_cell && !shown_elsewhere && commented.contains(*id)) cell_flags |= wire::cell_flag::kComment;

      const auto table_layer = document::table_style_format_at(tables, sheet, row, col, &table::table_style_cell_format);
      const document::CellFormat* layer = table_layer ? &*table_layer : nullptr;
      if (id) {
        e.format = document::resolve_cell_format(wb, sheet, id->to_hex(), row, col, layer, grid, &range_formats);
      } else {
        e.format = document::resolve_cell_format_with_layers(wb, sheet, row, col, layer, nullptr, grid, &range_formats);
      }
      const cf::CfCellResult* outcome = cf_results ? cf_results->at(sheet, row, col) : nullptr;
      if (outcome) e.format = apply_cf_result(std::move(e.format), *outcome);

      const bool has_value = has_cell || value != nullptr;
      const CellValue shown = value ? *value : CellValue::null();
      if (has_value) {
        std::optional<std::string_view> formula;
        if (show_formulas && id) formula = engine.formula_text_for_cell(*id);
        if (formula) {
          e.display_text = std::string(*formula);
        } else {
          const std::string_view code = e.format.number_format ? std::string_view(*e.format.number_format) : kGeneral;
          formats::FormattedValue fv = formats::format_cell_value(shown, code, locale);
          const bool cf_font = outcome && outcome->style && outcome->style->font_color;
          if (fv.color && !cf_font) e.format.font_color = std::string(formats::format_color_hex(*fv.color));
          e.display_text = std::move(fv.text);
        }
        e.second_text = wire::viewport_side_text(shown);
        e.value_bits = std::bit_cast<std::uint64_t>(wire::viewport_value(shown));
        e.flags = wire::viewport_kind_flags(shown) | place_flags | (has_cell ? cell_flags : 0);
      } else {
        e.value_bits = std::bit_cast<std::uint64_t>(no_number);
        e.flags = place_flags;
      }
      out.push_back(std::move(e));
    }
  }
  return out;
}

}  // namespace vek::engine

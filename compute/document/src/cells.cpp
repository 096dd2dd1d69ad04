#include "vek/document/cells.hpp"

#include <array>
#include <cmath>

#include "vek/document/ids.hpp"
#include "vek/document/keys.hpp"
#include "vek/json/identity_records.hpp"
#include "vek/types/value_display.hpp"

namespace vek::document {

using collab::ValueKind;
using types::CellValue;

std::string identity_refs_to_json(std::span<const types::IdentityRef> refs) {
  std::string out;
  out.reserve(2 + refs.size() * 160);
  json::Writer w(out);
  w.begin_array(refs.size());
  for (const types::IdentityRef& r : refs) json_write(w, r);
  w.end_array();
  return out;
}

std::optional<std::vector<types::IdentityRef>> identity_refs_from_json(std::string_view text) {
  auto refs = json::read_json<std::vector<types::IdentityRef>>(text);
  if (!refs) return std::nullopt;
  return std::move(*refs);
}

DocValue cell_value_to_doc_value(const CellValue& value) {
  switch (value.kind()) {
    case CellValue::Kind::Number:
      return DocValue::number(value.as_number());
    case CellValue::Kind::Text:
      return DocValue::text(std::string(value.text()));
    case CellValue::Kind::Boolean:
      return DocValue::boolean(value.as_boolean());
    case CellValue::Kind::Error:
      return DocValue::text(std::string(types::error_display_text(value.error_kind())));
    case CellValue::Kind::Null:
      return DocValue::null();
    case CellValue::Kind::Array:
      return DocValue::text(types::display_text(value));
    case CellValue::Kind::Control:
      return DocValue::boolean(value.as_control().value);
    case CellValue::Kind::Image: {
      const types::CellImage& image = value.as_image();
      return DocValue::text(std::string(image.alt_text ? image.alt_text->view() : image.source.view()));
    }
  }
  return DocValue::null();
}

CellEntry write_cell_entry(const CellValue& value, std::optional<std::string_view> formula) {
  CellEntry entry{cell_value_to_doc_value(value), std::nullopt};
  if (formula) entry.formula = std::string(*formula);
  return entry;
}

collab::MapRef insert_cell_entry(collab::WriteTxn& txn, collab::MapRef cells, std::string_view cell_key,
                                 const CellEntry& entry) {
  std::array<collab::InEntry, 2> entries{collab::InEntry{key::kValue, entry.value.in()}, collab::InEntry{}};
  std::size_t n = 1;
  if (entry.formula) entries[n++] = collab::InEntry{key::kFormula, collab::InValue::text(*entry.formula)};
  cells.insert(txn, cell_key, collab::InValue::map(std::span(entries.data(), n)));
  return *get_map(txn, cells, cell_key);
}

void write_cell_ar_entry(collab::MapRef cell, collab::WriteTxn& txn, std::string_view array_ref) {
  cell.insert(txn, key::kArrayRef, collab::InValue::text(array_ref));
}

CellValue read_cell_value_field(const collab::Txn& txn, const collab::MapRef& cell) {
  auto v = cell.get(txn, key::kValue);
  if (!v) return CellValue::null();
  switch (v->kind()) {
    case ValueKind::Bool:
      return CellValue::boolean(v->as_bool());
    case ValueKind::Double: {
      const double d = v->as_double();
      if (!std::isfinite(d)) return CellValue::error(types::CellErrorKind::Num);
      return CellValue::number(d == 0 ? 0.0 : d);
    }
    case ValueKind::String: {
      const std::string_view s = v->as_string();
      if (auto kind = types::error_kind_from_literal(s)) return CellValue::error(*kind);
      return CellValue::from_text(s);
    }
    default:
      return CellValue::null();
  }
}

std::optional<StoredCell> read_cell_in(const collab::Txn& txn, const collab::MapRef& cells_map, CellId cell) {
  auto cell_map = get_map(txn, cells_map, SmallHex::of(cell));
  if (!cell_map) return std::nullopt;
  StoredCell out;
  out.value = read_cell_value_field(txn, *cell_map);
  if (auto f = doc_map_get_text(txn, *cell_map, key::kFormula)) {
    if (!f->empty() && f->front() == '=') {
      out.formula = std::move(*f);
    } else {
      out.formula = "=" + *f;
    }
  }
  auto ft = doc_map_get_text(txn, *cell_map, key::kFormulaTemplate);
  auto fr = doc_map_get_text(txn, *cell_map, key::kFormulaRefs);
  if (ft && fr) {
    if (auto refs = identity_refs_from_json(*fr)) {
      types::IdentityFormula identity;
      identity.template_text = std::move(*ft);
      identity.refs = std::move(*refs);
      auto flag = [&](std::string_view k) {
        auto v = cell_map->get(txn, k);
        return v && v->kind() == ValueKind::Bool && v->as_bool();
      };
      identity.is_dynamic_array = flag(key::kFormulaDynamicArray);
      identity.is_volatile = flag(key::kFormulaVolatile);
      identity.is_aggregate = flag(key::kFormulaAggregate);
      out.identity = std::move(identity);
    }
  }
  out.array_ref = doc_map_get_text(txn, *cell_map, key::kArrayRef);
  return out;
}

std::optional<StoredCell> read_cell(const WorkbookDoc& wb, SheetId sheet, CellId cell) {
  auto txn = wb.doc->read();
  auto cells = get_sheet_cells_map(txn, wb.sheets, SmallHex::of(sheet));
  if (!cells) return std::nullopt;
  return read_cell_in(txn, *cells, cell);
}

std::optional<CellId> cell_id_at_position(const WorkbookDoc& wb, SheetId sheet, std::uint32_t row, std::uint32_t col) {
  auto txn = wb.doc->read();
  auto sheet_map = get_sheet_map(txn, wb.sheets, sheet);
  if (!sheet_map) return std::nullopt;
  auto row_order = sheet_map->get(txn, key::kRowOrder);
  auto col_order = sheet_map->get(txn, key::kColOrder);
  if (!row_order || row_order->kind() != ValueKind::Array || !col_order || col_order->kind() != ValueKind::Array)
    return std::nullopt;
  auto row_id = row_order->as_array().get(txn, row);
  auto col_id = col_order->as_array().get(txn, col);
  if (!row_id || row_id->kind() != ValueKind::String || !col_id || col_id->kind() != ValueKind::String)
    return std::nullopt;
  std::string pos_key;
  pos_key.reserve(65);
  pos_key.append(row_id->as_string());
  pos_key.push_back(':');
  pos_key.append(col_id->as_string());
  auto pos_to_id = get_nested_map(txn, *sheet_map, key::kGridIndex, key::kPosToId);
  if (!pos_to_id) return std::nullopt;
  auto id_text = doc_map_get_text(txn, *pos_to_id, pos_key);
  if (!id_text) return std::nullopt;
  return parse_hex_key_as<CellId>(*id_text);
}

}  // namespace vek::document

// The workbook settings record: read from the document, and its JSON form.
#include "vek/document/workbook_settings.hpp"

#include <cmath>
#include <utility>

#include "doc_map_reader.hpp"
#include "vek/document/keys.hpp"
#include "vek/document/workbook_doc.hpp"
#include "vek/json/reader.hpp"
#include "vek/json/codecs.hpp"
#include "vek/json/record.hpp"

namespace vek::document {

namespace {

using collab::ValueKind;

// A stored value as JSON: plain values as themselves (a whole number as an
// integer), nested maps and arrays member by member; none for other kinds.
std::optional<json::Value> doc_to_json(const collab::Txn& txn, const collab::Value& v) {
  switch (v.kind()) {
    case ValueKind::Null: return json::Value();
    case ValueKind::Bool: return json::Value(v.as_bool());
    case ValueKind::Double: {
      const double d = v.as_double();
      if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9007199254740992.0) {
        return json::Value(static_cast<std::int64_t>(d));
      }
      return json::Value(d);
    }
    case ValueKind::Int64: return json::Value(v.as_int64());
    case ValueKind::String: return json::Value(v.as_string());
    case ValueKind::List: {
      json::Array out;
      for (std::size_t i = 0; i < v.size(); ++i) {
        auto e = doc_to_json(txn, v.at(i));
        if (!e) return std::nullopt;
        out.push_back(std::move(*e));
      }
      return json::Value(std::move(out));
    }
    case ValueKind::Object: {
      json::Object out;
      for (std::size_t i = 0; i < v.size(); ++i) {
        auto e = doc_to_json(txn, v.at(i));
        if (!e) return std::nullopt;
        out.insert(v.key_at(i), std::move(*e));
      }
      return json::Value(std::move(out));
    }
    case ValueKind::Map: {
      json::Object out;
      bool ok = true;
      v.as_map().for_each(txn, [&](std::string_view k, const collab::Value& e) {
        auto j = ok ? doc_to_json(txn, e) : std::nullopt;
        if (!j) {
          ok = false;
          return;
        }
        out.insert(k, std::move(*j));
      });
      if (!ok) return std::nullopt;
      return json::Value(std::move(out));
    }
    case ValueKind::Array: {
      json::Array out;
      bool ok = true;
      v.as_array().for_each(txn, [&](std::uint32_t, const collab::Value& e) {
        auto j = ok ? doc_to_json(txn, e) : std::nullopt;
        if (!j) {
          ok = false;
          return;
        }
        out.push_back(std::move(*j));
      });
      if (!ok) return std::nullopt;
      return json::Value(std::move(out));
    }
    default: return std::nullopt;
  }
}

// A record stored as a nested map (or a plain map value) of its JSON members.
template <class T>
std::optional<T> read_record_entry(const collab::Txn& txn, const collab::MapRef& map, std::string_view k) {
  const auto v = map.get(txn, k);
  if (!v || (v->kind() != ValueKind::Map && v->kind() != ValueKind::Object)) return std::nullopt;
  const auto j = doc_to_json(txn, *v);
  if (!j) return std::nullopt;
  auto r = json::from_json_value<T>(*j);
  if (!r) return std::nullopt;
  return std::move(*r);
}

std::optional<EnterKeyDirection> direction_named(std::string_view name) {
  return types::from_name<EnterKeyDirection>(name);
}

EnterKeyDirection read_enter_key_direction(const collab::Txn& txn, const collab::MapRef& map) {
  const auto v = map.get(txn, key::kEnterKeyDirection);
  if (!v) return EnterKeyDirection::Down;
  if (v->kind() == ValueKind::String) {
    std::string_view name = v->as_string();
    // The name may be stored as JSON text, inside double quotes.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    return direction_named(name).value_or(EnterKeyDirection::Down);
  }
  if (v->kind() == ValueKind::Map || v->kind() == ValueKind::Object) {
    const auto j = doc_to_json(txn, *v);
    if (!j || !j->is_object() || j->as_object().size() != 1) return EnterKeyDirection::Down;
    const auto& [name, payload] = j->as_object()[0];
    if (!payload.is_null()) return EnterKeyDirection::Down;
    return direction_named(name).value_or(EnterKeyDirection::Down);
  }
  return EnterKeyDirection::Down;
}

std::optional<std::vector<std::string>> read_selected_sheets(const collab::Txn& txn, const collab::MapRef& map) {
  const auto v = map.get(txn, key::kSelectedSheetIds);
  if (!v) return std::nullopt;
  if (v->kind() == ValueKind::String) {
    auto r = json::read_json<std::vector<std::string>>(v->as_string());
    if (!r) return std::nullopt;
    return std::move(*r);
  }
  if (v->kind() != ValueKind::Array && v->kind() != ValueKind::List) return std::nullopt;
  const auto j = doc_to_json(txn, *v);
  if (!j) return std::nullopt;
  std::vector<std::string> out;
  for (const json::Value& e : j->as_array()) {
    if (!e.is_string()) return std::nullopt;
    out.push_back(e.as_string());
  }
  return out;
}

std::optional<json::Object> read_custom_settings(const collab::Txn& txn, const collab::MapRef& map) {
  const auto v = map.get(txn, key::kCustomSettings);
  if (!v || v->kind() != ValueKind::Map) return std::nullopt;
  json::Object out;
  v->as_map().for_each(txn, [&](std::string_view k, const collab::Value& e) {
    if (e.kind() == ValueKind::String) out.insert(k, json::Value(e.as_string()));
  });
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace

WorkbookSettings read_workbook_settings(const WorkbookDoc& wb) {
  WorkbookSettings s;
  const auto txn = wb.doc->read();
  const auto entry = wb.workbook.get(txn, key::kWorkbookSettings);
  if (!entry || entry->kind() != ValueKind::Map) {
    s.allow_drag_fill = false;
    return s;
  }
  const collab::MapRef map = entry->as_map();
  const detail::DocMapReader r{txn, map};
  auto flag = [&](std::string_view k, bool& out) {
    if (auto b = r.flag(k)) out = *b;
  };
  flag(key::kShowHorizontalScrollbar, s.show_horizontal_scrollbar);
  flag(key::kShowVerticalScrollbar, s.show_vertical_scrollbar);
  flag(key::kAutoHideScrollBars, s.auto_hide_scroll_bars);
  flag(key::kShowTabStrip, s.show_tab_strip);
  flag(key::kShowFormulaBar, s.show_formula_bar);
  flag(key::kAllowSheetReorder, s.allow_sheet_reorder);
  flag(key::kAutoFitOnDoubleClick, s.auto_fit_on_double_click);
  flag(key::kShowCutCopyIndicator, s.show_cut_copy_indicator);
  flag(key::kAllowDragFill, s.allow_drag_fill);
  s.enter_key_direction = read_enter_key_direction(txn, map);
  flag(key::kAllowCellDragDrop, s.allow_cell_drag_drop);
  if (auto t = r.text(key::kThemeId)) s.theme_id = std::move(*t);
  s.theme_fonts_id = r.text(key::kThemeFontsId);
  if (auto t = r.text(key::kCulture)) s.culture = std::move(*t);
  s.selected_sheet_ids = read_selected_sheets(txn, map);
  if (auto p = r.get(key::kProtection, ValueKind::Map)) {
    const detail::DocMapReader protection{txn, p->as_map()};
    s.is_workbook_protected = protection.flag(key::kIsProtected).value_or(false);
    s.workbook_protection_password_hash = protection.text(key::kWorkbookHashValue);
    if (auto lock = protection.flag(key::kLockStructure)) s.workbook_protection_options = WorkbookProtectionOptions{*lock};
  }
  s.calculation_settings = read_record_entry<CalculationSettings>(txn, map, key::kCalculationSettings);
  flag(key::kDate1904, s.date1904);
  s.default_table_style_id = r.text(key::kDefaultTableStyleId);
  s.custom_settings = read_custom_settings(txn, map);
  if (auto p = read_record_entry<AutomaticConversionPolicy>(txn, map, key::kAutomaticConversionPolicy)) {
    s.automatic_conversion_policy = *p;
  }
  return s;
}

json::Value WorkbookSettings::serialize() const {
  json::Object o;
  o.reserve(23);
  o.insert(key::kShowHorizontalScrollbar, show_horizontal_scrollbar);
  o.insert(key::kShowVerticalScrollbar, show_vertical_scrollbar);
  o.insert(key::kAutoHideScrollBars, auto_hide_scroll_bars);
  o.insert(key::kShowTabStrip, show_tab_strip);
  o.insert(key::kShowFormulaBar, show_formula_bar);
  o.insert(key::kAllowSheetReorder, allow_sheet_reorder);
  o.insert(key::kAutoFitOnDoubleClick, auto_fit_on_double_click);
  o.insert(key::kShowCutCopyIndicator, show_cut_copy_indicator);
  o.insert(key::kAllowDragFill, allow_drag_fill);
  o.insert(key::kEnterKeyDirection, enter_key_direction_to_json(enter_key_direction));
  o.insert(key::kAllowCellDragDrop, allow_cell_drag_drop);
  o.insert(key::kThemeId, theme_id);
  if (theme_fonts_id) o.insert(key::kThemeFontsId, *theme_fonts_id);
  o.insert(key::kCulture, culture);
  if (selected_sheet_ids) o.insert(key::kSelectedSheetIds, json::to_json_value(*selected_sheet_ids));
  o.insert(key::kIsWorkbookProtected, is_workbook_protected);
  if (workbook_protection_options) {
    o.insert(key::kWorkbookProtectionOptions, protection_options_to_json(*workbook_protection_options));
  }
  if (calculation_settings) o.insert(key::kCalculationSettings, calculation_settings_to_json(*calculation_settings));
  o.insert(key::kDate1904, date1904);
  if (default_table_style_id) o.insert(key::kDefaultTableStyleId, *default_table_style_id);
  if (custom_settings) o.insert(key::kCustomSettings, *custom_settings);
  o.insert(key::kAutomaticConversionPolicy, conversion_policy_to_json(automatic_conversion_policy));
  return json::Value(std::move(o));
}

std::vector<std::string> json_object_keys(const json::Value& object) {
  std::vector<std::string> out;
  if (!object.is_object()) return out;
  out.reserve(object.as_object().size());
  for (const auto& [k, v] : object.as_object()) out.push_back(k);
  return out;
}

}  // namespace vek::document

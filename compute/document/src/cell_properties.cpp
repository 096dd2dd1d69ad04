#include "vek/document/cell_properties.hpp"

#include "doc_map_reader.hpp"
#include "vek/document/ids.hpp"
#include "vek/document/keys.hpp"

namespace vek::document {

using collab::ValueKind;

namespace {

// Short keys of the format fields, in stored order.
namespace fk {
constexpr std::string_view kFontFamily = "ff";
constexpr std::string_view kFontSize = "fs";
constexpr std::string_view kFontColor = "fc";
constexpr std::string_view kFontColorTint = "fct";
constexpr std::string_view kBold = "bo";
constexpr std::string_view kItalic = "it";
constexpr std::string_view kUnderline = "ul";
constexpr std::string_view kStrikethrough = "st";
constexpr std::string_view kHorizontalAlign = "ha";
constexpr std::string_view kVerticalAlign = "va";
constexpr std::string_view kWrapText = "wt";
constexpr std::string_view kNumberFormat = "nf";
constexpr std::string_view kBackgroundColor = "bg";
constexpr std::string_view kBackgroundColorTint = "bct";
constexpr std::string_view kLocked = "lk";
constexpr std::string_view kHidden = "hd";
constexpr std::string_view kIndent = "in";
constexpr std::string_view kTextRotation = "ro";
constexpr std::string_view kSuperscript = "ss";
constexpr std::string_view kSubscript = "sb";
constexpr std::string_view kFontOutline = "fo";
constexpr std::string_view kFontShadow = "fw";
constexpr std::string_view kFontTheme = "ft";
constexpr std::string_view kFontCharset = "cs";
constexpr std::string_view kFontFamilyType = "fy";
constexpr std::string_view kShrinkToFit = "sf";
constexpr std::string_view kReadingOrder = "rd";
constexpr std::string_view kAutoIndent = "ai";
constexpr std::string_view kPatternType = "pt";
constexpr std::string_view kPatternForegroundColor = "pf";
constexpr std::string_view kPatternForegroundColorTint = "pfct";
constexpr std::string_view kQuotePrefix = "qp";
constexpr std::string_view kBorders = "bd";
constexpr std::string_view kGradientFill = "gf";
}  // namespace fk

// Short keys of the other property fields.
namespace pk {
constexpr std::string_view kProvenance = "pv";
constexpr std::string_view kValidation = "vl";
constexpr std::string_view kConnectionId = "ci";
constexpr std::string_view kStyleIndex = "si";
constexpr std::string_view kCellMetadata = "cm";
constexpr std::string_view kValueMetadata = "vm";
constexpr std::string_view kPhonetic = "ph";
constexpr std::string_view kDateLexicalValue = "dlv";
constexpr std::string_view kFormulaResultType = "frt";
constexpr std::string_view kEmptyCachedValue = "ecv";
constexpr std::string_view kFormulaCacheProvenance = "fcp";
constexpr std::string_view kSstIndex = "sst";
constexpr std::string_view kOriginalValue = "ov";
}  // namespace pk

// ---- writing ----

struct EntryWriter {
  std::vector<DocEntry>& out;
  void text(std::string_view k, const std::optional<std::string>& v) {
    if (v) out.push_back({k, DocValue::text(*v)});
  }
  void flag(std::string_view k, const std::optional<bool>& v) {
    if (v) out.push_back({k, DocValue::boolean(*v)});
  }
  void number(std::string_view k, std::optional<double> v) {
    if (v) out.push_back({k, DocValue::number(*v)});
  }
  template <class E>
  void name(std::string_view k, const std::optional<E>& v) {
    if (v) out.push_back({k, DocValue::text(std::string(types::name_of(*v)))});
  }
};

template <class T>
std::optional<double> as_number(const std::optional<T>& v) {
  if (!v) return std::nullopt;
  return static_cast<double>(*v);
}

// ---- reading ----

struct EntryReader : detail::DocMapReader {
  template <class E>
  std::optional<E> named(std::string_view k) const {
    auto t = get(k, ValueKind::String);
    if (!t) return std::nullopt;
    return types::from_name<E>(t->as_string());
  }
  template <class R>
  std::optional<R> json_text(std::string_view k) const {
    auto t = get(k, ValueKind::String);
    if (!t) return std::nullopt;
    auto r = json::read_json<R>(t->as_string());
    if (!r) return std::nullopt;
    return std::move(*r);
  }
};

std::optional<collab::MapRef> cell_properties_map(const collab::Txn& txn, const WorkbookDoc& wb, SheetId sheet) {
  return get_sheet_submap(txn, wb.sheets, sheet, key::kCellProperties);
}

void write_in(collab::WriteTxn& txn, const WorkbookDoc& wb, SheetId sheet, std::string_view cell_key,
              CellProperties p) {
  auto map = cell_properties_map(txn, wb, sheet);
  if (!map) return;
  map->remove(txn, cell_key);
  if (p.format) make_wrap_shrink_exclusive(*p.format);
  const std::vector<DocEntry> entries = cell_properties_to_doc_entries(p);
  insert_entries_map(txn, *map, cell_key, entries);
}

void set_format(const WorkbookDoc& wb, SheetId sheet, std::string_view cell_key, const CellFormat& format,
                bool merge) {
  auto txn = wb.doc->write(kOriginUser);
  CellProperties p = read_cell_properties_in(txn, wb, sheet, cell_key).value_or(CellProperties{});
  if (merge && p.format) {
    p.format = merge_cell_format(*p.format, format);
  } else {
    p.format = format;
    make_wrap_shrink_exclusive(*p.format);
  }
  p.s.reset();
  write_in(txn, wb, sheet, cell_key, std::move(p));
}

}  // namespace

std::vector<DocEntry> cell_format_to_doc_entries(const CellFormat& f) {
  std::vector<DocEntry> out;
  EntryWriter w{out};
  w.text(fk::kFontFamily, f.font_family);
  if (f.font_size) out.push_back({fk::kFontSize, DocValue::number(f.font_size->thousandths)});
  w.text(fk::kFontColor, f.font_color);
  w.number(fk::kFontColorTint, f.font_color_tint);
  w.flag(fk::kBold, f.bold);
  w.flag(fk::kItalic, f.italic);
  w.name(fk::kUnderline, f.underline_type);
  w.flag(fk::kStrikethrough, f.strikethrough);
  w.name(fk::kHorizontalAlign, f.horizontal_align);
  w.name(fk::kVerticalAlign, f.vertical_align);
  w.flag(fk::kWrapText, f.wrap_text);
  w.text(fk::kNumberFormat, f.number_format);
  w.text(fk::kBackgroundColor, f.background_color);
  w.number(fk::kBackgroundColorTint, f.background_color_tint);
  w.flag(fk::kLocked, f.locked);
  w.flag(fk::kHidden, f.hidden);
  w.number(fk::kIndent, as_number(f.indent));
  w.number(fk::kTextRotation, as_number(f.text_rotation));
  w.flag(fk::kSuperscript, f.superscript);
  w.flag(fk::kSubscript, f.subscript);
  w.flag(fk::kFontOutline, f.font_outline);
  w.flag(fk::kFontShadow, f.font_shadow);
  w.text(fk::kFontTheme, f.font_theme);
  w.number(fk::kFontCharset, as_number(f.font_charset));
  w.number(fk::kFontFamilyType, as_number(f.font_family_type));
  w.flag(fk::kShrinkToFit, f.shrink_to_fit);
  w.text(fk::kReadingOrder, f.reading_order);
  w.flag(fk::kAutoIndent, f.auto_indent);
  w.name(fk::kPatternType, f.pattern_type);
  w.text(fk::kPatternForegroundColor, f.pattern_foreground_color);
  w.number(fk::kPatternForegroundColorTint, f.pattern_foreground_color_tint);
  w.flag(fk::kQuotePrefix, f.quote_prefix);
  if (f.borders) out.push_back({fk::kBorders, DocValue::text(json::to_json(*f.borders))});
  if (f.gradient_fill) out.push_back({fk::kGradientFill, DocValue::text(json::to_json(*f.gradient_fill))});
  return out;
}

std::optional<CellFormat> cell_format_from_doc_map(const collab::Txn& txn, const collab::MapRef& map) {
  const EntryReader r{{txn, map}};
  CellFormat f;
  f.font_family = r.text(fk::kFontFamily);
  if (auto fs = r.u32(fk::kFontSize)) f.font_size = FontSize{*fs};
  f.font_color = r.text(fk::kFontColor);
  f.font_color_tint = r.number(fk::kFontColorTint);
  f.bold = r.flag(fk::kBold);
  f.italic = r.flag(fk::kItalic);
  f.underline_type = r.named<UnderlineType>(fk::kUnderline);
  f.strikethrough = r.flag(fk::kStrikethrough);
  f.horizontal_align = r.named<HorizontalAlign>(fk::kHorizontalAlign);
  f.vertical_align = r.named<VerticalAlign>(fk::kVerticalAlign);
  f.wrap_text = r.flag(fk::kWrapText);
  f.number_format = r.text(fk::kNumberFormat);
  f.background_color = r.text(fk::kBackgroundColor);
  f.background_color_tint = r.number(fk::kBackgroundColorTint);
  f.locked = r.flag(fk::kLocked);
  f.hidden = r.flag(fk::kHidden);
  f.indent = r.u32(fk::kIndent);
  f.text_rotation = r.i32(fk::kTextRotation);
  f.superscript = r.flag(fk::kSuperscript);
  f.subscript = r.flag(fk::kSubscript);
  f.font_outline = r.flag(fk::kFontOutline);
  f.font_shadow = r.flag(fk::kFontShadow);
  f.font_theme = r.text(fk::kFontTheme);
  f.font_charset = r.u32(fk::kFontCharset);
  f.font_family_type = r.u32(fk::kFontFamilyType);
  f.shrink_to_fit = r.flag(fk::kShrinkToFit);
  f.reading_order = r.text(fk::kReadingOrder);
  f.auto_indent = r.flag(fk::kAutoIndent);
  f.pattern_type = r.named<PatternType>(fk::kPatternType);
  f.pattern_foreground_color = r.text(fk::kPatternForegroundColor);
  f.pattern_foreground_color_tint = r.number(fk::kPatternForegroundColorTint);
  f.quote_prefix = r.flag(fk::kQuotePrefix);
  f.borders = r.json_text<CellBorders>(fk::kBorders);
  f.gradient_fill = r.json_text<GradientFillFormat>(fk::kGradientFill);
  if (f.empty()) return std::nullopt;
  return f;
}

std::vector<DocEntry> cell_properties_to_doc_entries(const CellProperties& p) {
  std::vector<DocEntry> out;
  if (p.format) out = cell_format_to_doc_entries(*p.format);
  EntryWriter w{out};
  w.text(pk::kProvenance, p.provenance);
  w.text(pk::kValidation, p.validation);
  w.text(pk::kConnectionId, p.connection_id);
  w.number(pk::kStyleIndex, as_number(p.s));
  w.number(pk::kCellMetadata, as_number(p.cm));
  w.number(pk::kValueMetadata, as_number(p.vm));
  if (p.phonetic) out.push_back({pk::kPhonetic, DocValue::boolean(true)});
  w.text(pk::kDateLexicalValue, p.date_lexical_value);
  w.number(pk::kFormulaResultType, as_number(p.formula_result_type));
  if (p.has_empty_cached_value) out.push_back({pk::kEmptyCachedValue, DocValue::boolean(true)});
  if (!p.formula_cache_provenance.empty()) {
    out.push_back({pk::kFormulaCacheProvenance, DocValue::text(formula_cache_provenance_to_json(p.formula_cache_provenance))});
  }
  w.number(pk::kSstIndex, as_number(p.sst_index));
  w.text(pk::kOriginalValue, p.original_value);
  return out;
}

std::optional<CellProperties> cell_properties_from_doc_map(const collab::Txn& txn, const collab::MapRef& map) {
  const EntryReader r{{txn, map}};
  CellProperties p;
  p.format = cell_format_from_doc_map(txn, map);
  p.provenance = r.text(pk::kProvenance);
  p.validation = r.text(pk::kValidation);
  p.connection_id = r.text(pk::kConnectionId);
  p.s = r.u32(pk::kStyleIndex);
  p.cm = r.u32(pk::kCellMetadata);
  if (!p.cm && r.flag(pk::kCellMetadata) == true) p.cm = 1;
  p.vm = r.u32(pk::kValueMetadata);
  p.phonetic = r.flag(pk::kPhonetic) == true;
  p.date_lexical_value = r.text(pk::kDateLexicalValue);
  if (auto frt = r.u32(pk::kFormulaResultType)) p.formula_result_type = static_cast<std::uint8_t>(*frt & 0xFF);
  p.has_empty_cached_value = r.flag(pk::kEmptyCachedValue) == true;
  p.formula_cache_provenance = r.json_text<FormulaCacheProvenance>(pk::kFormulaCacheProvenance).value_or(
      FormulaCacheProvenance{});
  p.sst_index = r.u32(pk::kSstIndex);
  p.original_value = r.text(pk::kOriginalValue);
  if (p.empty()) return std::nullopt;
  return p;
}

collab::MapRef insert_entries_map(collab::WriteTxn& txn, collab::MapRef map, std::string_view k,
                                  std::span<const DocEntry> entries) {
  std::vector<collab::InEntry> in;
  in.reserve(entries.size());
  for (const DocEntry& e : entries) in.push_back(collab::InEntry{e.key, e.value.in()});
  map.insert(txn, k, collab::InValue::map(in));
  return *get_map(txn, map, k);
}

std::optional<CellProperties> parse_cell_properties_text(const collab::Txn& txn, std::string_view text,
                                                         const collab::MapRef& workbook) {
  auto parsed = cell_properties_from_json(text);
  if (!parsed) return std::nullopt;
  CellProperties p = std::move(*parsed);
  if (p.s) {
    if (auto palette = get_map(txn, workbook, key::kStylePalette)) {
      if (auto entry = doc_map_get_text(txn, *palette, std::to_string(*p.s))) {
        auto format = cell_format_from_json(*entry);
        p.format = format ? std::optional<CellFormat>(std::move(*format)) : std::nullopt;
      }
    }
  }
  if (p.empty()) return std::nullopt;
  return p;
}

std::optional<CellProperties> read_cell_properties_in(const collab::Txn& txn, const WorkbookDoc& wb, SheetId sheet,
                                                      std::string_view cell_key) {
  auto map = cell_properties_map(txn, wb, sheet);
  if (!map) return std::nullopt;
  auto v = map->get(txn, cell_key);
  if (!v) return std::nullopt;
  if (v->kind() == ValueKind::Map) return cell_properties_from_doc_map(txn, v->as_map());
  if (v->kind() == ValueKind::String) return parse_cell_properties_text(txn, v->as_string(), wb.workbook);
  return std::nullopt;
}

std::optional<CellProperties> read_cell_properties(const WorkbookDoc& wb, SheetId sheet, std::string_view cell_key) {
  auto txn = wb.doc->read();
  return read_cell_properties_in(txn, wb, sheet, cell_key);
}

std::optional<CellFormat> read_cell_format(const WorkbookDoc& wb, SheetId sheet, std::string_view cell_key) {
  auto p = read_cell_properties(wb, sheet, cell_key);
  if (!p) return std::nullopt;
  return std::move(p->format);
}

void write_cell_properties(const WorkbookDoc& wb, SheetId sheet, std::string_view cell_key, const CellProperties& p) {
  auto txn = wb.doc->write(kOriginUser);
  write_in(txn, wb, sheet, cell_key, p);
}

void remove_cell_properties(const WorkbookDoc& wb, SheetId sheet, std::string_view cell_key) {
  auto txn = wb.doc->write(kOriginUser);
  if (auto map = cell_properties_map(txn, wb, sheet)) map->remove(txn, cell_key);
}

void merge_cell_format_into_properties(const WorkbookDoc& wb, SheetId sheet, std::string_view cell_key,
                                       const CellFormat& format) {
  set_format(wb, sheet, cell_key, format, true);
}

void replace_cell_format(const WorkbookDoc& wb, SheetId sheet, std::string_view cell_key, const CellFormat& format) {
  set_format(wb, sheet, cell_key, format, false);
}

std::vector<std::string> formatted_cell_keys(const WorkbookDoc& wb, SheetId sheet) {
  std::vector<std::string> out;
  auto txn = wb.doc->read();
  auto map = cell_properties_map(txn, wb, sheet);
  if (!map) return out;
  map->for_each(txn, [&](std::string_view k, const collab::Value& v) {
    if (v.kind() == ValueKind::Map) {
      if (cell_format_from_doc_map(txn, v.as_map())) out.emplace_back(k);
    } else if (v.kind() == ValueKind::String) {
      auto p = cell_properties_from_json(v.as_string());
      if (p && (p->format || p->s)) out.emplace_back(k);
    }
  });
  return out;
}

}  // namespace vek::document

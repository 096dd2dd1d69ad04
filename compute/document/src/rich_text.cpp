#include "vek/document/rich_text.hpp"

#include <cmath>

#include "vek/document/keys.hpp"
#include "vek/json/writer.hpp"

namespace vek::document {
namespace {

void optional_text(json::Writer& w, std::string_view k, const std::optional<std::string>& v) {
  w.key(k);
  if (v) {
    w.string(*v);
  } else {
    w.null();
  }
}

void optional_u32(json::Writer& w, std::string_view k, const std::optional<std::uint32_t>& v) {
  w.key(k);
  if (v) {
    w.u64(*v);
  } else {
    w.null();
  }
}

void flag_when_set(json::Writer& w, std::string_view k, const std::optional<bool>& v) {
  if (!v) return;
  w.key(k);
  w.boolean(*v);
}

void write_run(json::Writer& w, const RichTextRun& r) {
  w.begin_object();
  w.key("text");
  w.string(r.text);
  optional_text(w, "fontName", r.font_name);
  w.key("fontSize");
  if (r.font_size && std::isfinite(*r.font_size)) {
    w.f64(*r.font_size);
  } else {
    w.null();
  }
  w.key("bold");
  w.boolean(r.bold);
  w.key("italic");
  w.boolean(r.italic);
  if (r.underline_style) {
    w.key("underlineStyle");
    w.string(name_of(*r.underline_style));
  }
  w.key("underline");
  w.boolean(r.underline);
  w.key("strikethrough");
  w.boolean(r.strikethrough);
  flag_when_set(w, "outline", r.outline);
  flag_when_set(w, "shadow", r.shadow);
  flag_when_set(w, "condense", r.condense);
  flag_when_set(w, "extend", r.extend);
  optional_text(w, "color", r.color);
  if (r.color_indexed) {
    w.key("colorIndexed");
    w.u64(*r.color_indexed);
  }
  if (r.color_theme) {
    w.key("colorTheme");
    w.u64(*r.color_theme);
  }
  if (r.color_tint) {
    w.key("colorTint");
    w.f64(*r.color_tint);  // null when not finite
  }
  optional_u32(w, "charset", r.charset);
  optional_u32(w, "family", r.family);
  optional_text(w, "scheme", r.scheme);
  if (r.vert_align) {
    w.key("vertAlign");
    w.string(*r.vert_align);
  }
  if (r.preserve_space) {
    w.key("preserveSpace");
    w.boolean(true);
  }
  w.end_object();
}

}  // namespace

std::string rich_shared_string_to_json(const RichSharedString& s) {
  std::string out;
  json::Writer w(out);
  w.begin_object();
  w.key("plainText");
  w.string(s.plain_text);
  if (!s.runs.empty()) {
    w.key("runs");
    w.begin_array();
    for (const RichTextRun& r : s.runs) write_run(w, r);
    w.end_array();
  }
  if (!s.phonetic_runs.empty()) {
    w.key("phoneticRuns");
    w.begin_array();
    for (const PhoneticRun& p : s.phonetic_runs) {
      w.begin_object();
      w.key("text");
      w.string(p.text);
      w.key("startIndex");
      w.u64(p.start_index);
      w.key("endIndex");
      w.u64(p.end_index);
      w.end_object();
    }
    w.end_array();
  }
  if (const auto& props = s.phonetic_properties) {
    w.key("phoneticProperties");
    w.begin_object();
    if (props->font_id) {
      w.key("fontId");
      w.u64(*props->font_id);
    }
    if (props->phonetic_type) {
      w.key("phoneticType");
      w.string(*props->phonetic_type);
    }
    if (props->alignment) {
      w.key("alignment");
      w.string(*props->alignment);
    }
    w.end_object();
  }
  if (s.phonetic_xml) {
    w.key("phoneticXml");
    w.begin_array();
    for (std::uint8_t b : *s.phonetic_xml) w.u64(b);
    w.end_array();
  }
  w.end_object();
  return out;
}

void write_rich_text_cell(collab::MapRef cell, collab::WriteTxn& txn, const RichSharedString& s) {
  const std::string text = rich_shared_string_to_json(s);
  cell.insert(txn, key::kRichText, collab::InValue::text(text));
}

}  // namespace vek::document

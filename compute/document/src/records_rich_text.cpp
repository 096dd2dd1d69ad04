// JSON form of the rich text of a shared string.
#include "vek/document/rich_text.hpp"
#include "vek/json/schema.hpp"

namespace vek::document {

using namespace json::schema;

constexpr auto json_schema(json::Tag<RichTextRun>) {
  using R = RichTextRun;
  return record<R>("RichTextRun", field("text", &R::text), field("fontName", &R::font_name, optional),
                   field("fontSize", &R::font_size, optional), field("bold", &R::bold),
                   field("italic", &R::italic),
                   field("underlineStyle", &R::underline_style, defaulted, omit_if_none),
                   field("underline", &R::underline), field("strikethrough", &R::strikethrough),
                   field("outline", &R::outline, defaulted, omit_if_none),
                   field("shadow", &R::shadow, defaulted, omit_if_none),
                   field("condense", &R::condense, defaulted, omit_if_none),
                   field("extend", &R::extend, defaulted, omit_if_none), field("color", &R::color, optional),
                   field("colorIndexed", &R::color_indexed, defaulted, omit_if_none),
                   field("colorTheme", &R::color_theme, defaulted, omit_if_none),
                   field("colorTint", &R::color_tint, defaulted, omit_if_none),
                   field("charset", &R::charset, optional), field("family", &R::family, optional),
                   field("scheme", &R::scheme, optional),
                   field("vertAlign", &R::vert_align, defaulted, omit_if_none),
                   field("preserveSpace", &R::preserve_space, defaulted, omit_if_false));
}

constexpr auto json_schema(json::Tag<PhoneticRun>) {
  using P = PhoneticRun;
  return record<P>("PhoneticRun", field("text", &P::text), field("startIndex", &P::start_index),
                   field("endIndex", &P::end_index));
}

constexpr auto json_schema(json::Tag<PhoneticProperties>) {
  using P = PhoneticProperties;
  return record<P>("PhoneticProperties", field("fontId", &P::font_id, defaulted, omit_if_none),
                   field("phoneticType", &P::phonetic_type, defaulted, omit_if_none),
                   field("alignment", &P::alignment, defaulted, omit_if_none));
}

constexpr auto json_schema(json::Tag<RichSharedString>) {
  using S = RichSharedString;
  return record<S>("RichSharedString", field("plainText", &S::plain_text),
                   field("runs", &S::runs, defaulted, omit_if_empty),
                   field("phoneticRuns", &S::phonetic_runs, defaulted, omit_if_empty),
                   field("phoneticProperties", &S::phonetic_properties, defaulted, omit_if_none),
                   field("phoneticXml", &S::phonetic_xml, defaulted, omit_if_none));
}

VEK_JSON_DEFINE(RichTextRun)
VEK_JSON_DEFINE(PhoneticRun)
VEK_JSON_DEFINE(PhoneticProperties)
VEK_JSON_DEFINE(RichSharedString)

std::string rich_shared_string_to_json(const RichSharedString& s) { return json::to_json(s); }

}  // namespace vek::document

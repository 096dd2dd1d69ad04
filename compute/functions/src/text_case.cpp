// TRIM, CLEAN, LOWER, UPPER and PROPER: one-argument functions that map an
// array argument themselves, element by element (errors stay in their
// places), and convert any other value as text.
#include <string>
#include <vector>

#include "family_bodies.hpp"
#include "vek/functions/text_args.hpp"
#include "vek/types/text.hpp"

namespace vek::functions {

namespace {

using types::CellErrorKind;
using types::CellValue;

using Transform = void (*)(std::string& out, std::string_view text);

// Leading blanks dropped, inner runs of blanks made one, a trailing blank
// dropped; only U+0020 counts as a blank.
void trim_blanks(std::string& out, std::string_view text) {
  bool after_blank = true;
  for (const char c : text) {
    if (c == ' ' && after_blank) continue;
    out += c;
    after_blank = c == ' ';
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
}

// The characters below U+0020 removed (in UTF-8 they are single bytes).
void remove_controls(std::string& out, std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x20) out += c;
}

void to_lower(std::string& out, std::string_view text) { types::append_lowercase_text(out, text); }

void to_upper(std::string& out, std::string_view text) { out += types::unicode_uppercase(text); }

void append_chars(std::string& out, const char32_t* chars, int count) {
  for (int k = 0; k < count; ++k) types::append_utf8(out, chars[k]);
}

// A letter (Alphabetic) that starts a word takes its full upper-case form,
// every other letter its full lower-case form; any other character is kept
// and starts a new word.
void to_proper(std::string& out, std::string_view text) {
  bool word_start = true;
  char32_t mapped[3];
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t from = i;
    const char32_t c = types::next_char(text, i);
    if (!types::is_alphabetic(c)) {
      out.append(text.substr(from, i - from));
      word_start = true;
      continue;
    }
    append_chars(out, mapped, word_start ? types::upper_full(c, mapped) : types::lower_full(c, mapped));
    word_start = false;
  }
}

CellValue convert(const CellValue& value, Transform transform) {
  if (value.is_error()) return value;
  auto text = read_text_arg(value);
  if (!text) return text.error();
  std::string out;
  out.reserve(text->view().size());
  transform(out, text->view());
  return CellValue::from_text(out);
}

template <Transform F>
CellValue map_body(std::span<const CellValue> args) {
  const CellValue& value = args[0];
  if (!value.is_array()) return convert(value, F);
  const types::CellArray& array = value.as_array();
  std::vector<CellValue> out;
  out.reserve(array.size());
  for (const CellValue& element : array.data()) out.push_back(convert(element, F));
  return CellValue::new_array(std::move(out), array.cols());
}

constexpr detail::BodyRow kBodies[] = {
    detail::over_values("TRIM", map_body<trim_blanks>),   detail::over_values("CLEAN", map_body<remove_controls>),
    detail::over_values("LOWER", map_body<to_lower>),     detail::over_values("UPPER", map_body<to_upper>),
    detail::over_values("PROPER", map_body<to_proper>),
};

}  // namespace

namespace detail {
std::span<const BodyRow> text_case_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions

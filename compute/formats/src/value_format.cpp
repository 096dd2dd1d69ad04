#include "vek/formats/value_format.hpp"

#include "format_code.hpp"
#include "vek/types/cell_error_kind.hpp"
#include "vek/types/text.hpp"

namespace vek::formats {
namespace {

constexpr std::string_view kTrue = "TRUE";
constexpr std::string_view kFalse = "FALSE";
constexpr std::string_view kArray = "{...}";

template <typename Token>
void append_filled(std::string& out, std::span<const Token> tokens, std::string_view text) {
  for (const Token& t : tokens) {
    if (t.kind == FormatTokenKind::Literal) {
      if constexpr (std::is_same_v<Token, detail::Token>) {
        detail::append_literal(out, t);
      } else {
        out += t.text;
      }
    } else if (t.kind == FormatTokenKind::TextPlaceholder) {
      out += text;
    }
  }
}

}  // namespace

std::string fill_text_placeholders(std::span<const FormatToken> tokens, std::string_view text) {
  std::string out;
  append_filled(out, tokens, text);
  return out;
}

std::string format_text_with_code(std::string_view text, std::string_view code) {
  // One section without "@" leaves the text as it is; no need to parse.
  if (code.find_first_of(";@") == std::string_view::npos) return std::string(text);
  detail::ParsedCode parsed;
  detail::parse_code(code, parsed);
  const std::size_t n = parsed.sections.size();
  const detail::Section* section = nullptr;
  if (n >= 4) {
    section = &parsed.sections[3];
  } else if (n == 1) {
    for (const detail::Token& t : parsed.tokens_of(parsed.sections[0])) {
      if (t.kind == FormatTokenKind::TextPlaceholder) section = &parsed.sections[0];
    }
  }
  if (section == nullptr) return std::string(text);
  std::string out;
  append_filled(out, parsed.tokens_of(*section), text);
  return out;
}

std::string group_integer_digits(std::string_view digits) {
  // Characters, not bytes.
  std::size_t count = 0;
  for (std::size_t i = 0; i < digits.size(); ++count) types::next_char(digits, i);
  std::string out;
  out.reserve(digits.size() + count / 3);
  std::size_t seen = 0;
  for (std::size_t i = 0; i < digits.size();) {
    const std::size_t start = i;
    types::next_char(digits, i);
    if (seen > 0 && (count - seen) % 3 == 0) out += ',';
    ++seen;
    out.append(digits.substr(start, i - start));
  }
  return out;
}

FormattedValue format_cell_value(const types::CellValue& value, std::string_view code, const LocaleInfo& locale) {
  using K = types::CellValue::Kind;
  FormattedValue out;
  switch (value.kind()) {
    case K::Number: return render_number(code, locale, value.as_number());
    case K::Text: out.text = format_text_with_code(value.text(), code); break;
    case K::Boolean: out.text = value.as_boolean() ? kTrue : kFalse; break;
    case K::Error:
      out.text = types::error_display_text(value.error_kind());
      out.is_error = true;
      break;
    case K::Null: break;
    case K::Array: out.text = kArray; break;
    case K::Control: out.text = value.as_control().value ? kTrue : kFalse; break;
    case K::Image: {
      const types::CellImage& image = value.as_image();
      out.text = image.alt_text ? image.alt_text->view() : image.source.view();
      break;
    }
  }
  return out;
}

}  // namespace vek::formats

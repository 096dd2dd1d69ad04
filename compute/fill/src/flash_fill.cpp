#include "vek/fill/flash_fill.hpp"

#include <fmt/format.h>

#include <charconv>

#include "vek/types/cell_value.hpp"

#include "vek/types/text.hpp"

namespace vek::fill {

namespace {

constexpr std::string_view kDescribeCopy = "copy token #";
constexpr std::string_view kDescribeSubstring = "substring of token #";
constexpr std::string_view kDescribeInsert = "insert ";
constexpr std::string_view kDescribeUppercase = "uppercase token #";
constexpr std::string_view kDescribeLowercase = "lowercase token #";
constexpr std::string_view kDescribeTitlecase = "titlecase token #";

bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }

FlashFillTokenKind kind_of(char32_t c) {
  if (is_ascii_digit(c)) return FlashFillTokenKind::Digits;
  if (types::is_white_space(c)) return FlashFillTokenKind::Space;
  // Letters are the ASCII letters and, from U+00AA up, the Alphabetic ones.
  if (c < 0x80) {
    return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') ? FlashFillTokenKind::Letters : FlashFillTokenKind::Other;
  }
  if (c >= 0xAA && types::is_alphabetic(c)) return FlashFillTokenKind::Letters;
  return FlashFillTokenKind::Other;
}

std::string title_case(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  bool first = true;
  while (i < s.size()) {
    const char32_t c = types::next_char(s, i);
    types::append_utf8(out, first ? types::upper_first(c) : types::lower_first(c));
    first = false;
  }
  return out;
}

// Byte offsets of the character positions start and end of s, or none when
// the text has fewer than end characters.
std::optional<std::pair<std::size_t, std::size_t>> char_span(std::string_view s, std::size_t start,
                                                              std::size_t end) {
  std::size_t i = 0;
  std::size_t n = 0;
  std::size_t from = 0;
  while (n < end && i < s.size()) {
    if (n == start) from = i;
    types::next_char(s, i);
    ++n;
  }
  if (n < end) return std::nullopt;
  return std::make_pair(from, i);
}

}  // namespace

std::optional<std::string> flash_fill_value_text(const CellValue& value) {
  switch (value.kind()) {
    case CellValue::Kind::Number: {
      // Shortest round-trip digits in positional notation (1e21 is written out).
      char buf[400];
      const auto res = std::to_chars(buf, buf + sizeof buf, value.as_number(), std::chars_format::fixed);
      return std::string(buf, res.ptr);
    }
    case CellValue::Kind::Text:
      return std::string(value.text());
    case CellValue::Kind::Boolean:
      return std::string(value.as_boolean() ? "TRUE" : "FALSE");
    default:
      return std::nullopt;
  }
}

std::vector<FlashFillToken> tokenize_flash_fill(std::string_view text) {
  std::vector<FlashFillToken> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    const FlashFillTokenKind kind = kind_of(types::next_char(text, i));
    if (kind != FlashFillTokenKind::Other) {
      while (i < text.size()) {
        std::size_t j = i;
        if (kind_of(types::next_char(text, j)) != kind) break;
        i = j;
      }
    }
    tokens.push_back({kind, std::string(text.substr(start, i - start))});
  }
  return tokens;
}

std::string flash_fill_token_text(const FlashFillToken& token) { return token.text; }

std::string flash_fill_step_description(const FlashFillStep& step) {
  switch (step.kind) {
    case FlashFillStepKind::Copy:
      return fmt::format("{}{}", kDescribeCopy, step.token);
    case FlashFillStepKind::Substring:
      return fmt::format("{}{} [{}..{}]", kDescribeSubstring, step.token, step.start, step.end);
    case FlashFillStepKind::Insert:
      return fmt::format("{}{}", kDescribeInsert, step.text);
    case FlashFillStepKind::Uppercase:
      return fmt::format("{}{}", kDescribeUppercase, step.token);
    case FlashFillStepKind::Lowercase:
      return fmt::format("{}{}", kDescribeLowercase, step.token);
    case FlashFillStepKind::Titlecase:
      return fmt::format("{}{}", kDescribeTitlecase, step.token);
  }
  return {};
}

std::optional<std::string> run_flash_fill_program(std::span<const FlashFillStep> steps,
                                                  std::span<const FlashFillToken> tokens) {
  std::string out;
  for (const FlashFillStep& step : steps) {
    if (step.kind == FlashFillStepKind::Insert) {
      out += step.text;
      continue;
    }
    if (step.token >= tokens.size()) return std::nullopt;
    const std::string& text = tokens[step.token].text;
    switch (step.kind) {
      case FlashFillStepKind::Copy:
        out += text;
        break;
      case FlashFillStepKind::Substring: {
        if (step.start >= step.end) return std::nullopt;
        const auto span = char_span(text, step.start, step.end);
        if (!span) return std::nullopt;
        out.append(text, span->first, span->second - span->first);
        break;
      }
      case FlashFillStepKind::Uppercase:
        out += types::unicode_uppercase(text);
        break;
      case FlashFillStepKind::Lowercase:
        out += types::unicode_lowercase(text);
        break;
      case FlashFillStepKind::Titlecase:
        out += title_case(text);
        break;
      case FlashFillStepKind::Insert:
        break;
    }
  }
  return out;
}

std::optional<FlashFillStep> find_source_token(const FlashFillToken& target,
                                               std::span<const FlashFillToken> sources) {
  if (target.kind != FlashFillTokenKind::Letters) {
    for (std::size_t k = 0; k < sources.size(); ++k) {
      if (sources[k].kind == target.kind && sources[k].text == target.text) return FlashFillStep::copy(k);
    }
    return std::nullopt;
  }
  for (std::size_t k = 0; k < sources.size(); ++k) {
    const FlashFillToken& source = sources[k];
    if (source.kind != FlashFillTokenKind::Letters) continue;
    if (source.text == target.text) return FlashFillStep::copy(k);
    if (types::unicode_uppercase(source.text) == target.text) return FlashFillStep::uppercase(k);
    if (types::unicode_lowercase(source.text) == target.text) return FlashFillStep::lowercase(k);
    if (title_case(source.text) == target.text) return FlashFillStep::titlecase(k);
  }
  return std::nullopt;
}

std::optional<FlashFillStep> find_substring_source(const FlashFillToken& target,
                                                   std::span<const FlashFillToken> sources) {
  if (target.text.empty()) return std::nullopt;
  for (std::size_t k = 0; k < sources.size(); ++k) {
    const std::string& text = sources[k].text;
    const std::size_t at = text.find(target.text);
    if (at == std::string::npos) continue;
    // Both texts are whole characters, so a byte match starting on a
    // character boundary is a character match.
    const std::size_t start = types::char_count(std::string_view(text).substr(0, at));
    return FlashFillStep::substring(k, start, start + types::char_count(target.text));
  }
  return std::nullopt;
}

bool program_matches_examples(std::span<const FlashFillStep> steps, std::span<const FlashFillExample> examples) {
  if (examples.empty()) return false;
  for (const FlashFillExample& example : examples) {
    const std::vector<FlashFillToken> tokens = tokenize_flash_fill(example.input);
    const std::optional<std::string> out = run_flash_fill_program(steps, tokens);
    if (!out || *out != example.output) return false;
  }
  return true;
}

}  // namespace vek::fill

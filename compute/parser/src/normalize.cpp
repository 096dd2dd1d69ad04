#include "vek/parser/normalize.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "vek/parser/formula_flags.hpp"
#include "vek/parser/lexer.hpp"
#include "vek/types/text.hpp"

namespace vek::parser {

namespace {

constexpr std::string_view kPrefixXlfnXlws = "_xlfn._xlws.";
constexpr std::string_view kPrefixXlfn = "_xlfn.";
constexpr std::string_view kPrefixXlpm = "_xlpm.";

bool is_word_char(char c) noexcept { return is_ascii_alnum(c) || c == '_'; }

// Finds a byte a machine word at a time.
bool contains_byte(std::string_view text, char byte) noexcept {
  return std::memchr(text.data(), byte, text.size()) != nullptr;
}

std::size_t quote_run(std::string_view t, std::size_t i) noexcept {
  std::size_t j = i;
  while (j < t.size() && t[j] == '"') ++j;
  return j - i;
}

// The end of the string literal starting with the double quote at `n`, by
// the normalisers' rule.
std::size_t literal_end(std::string_view t, std::size_t n) noexcept {
  std::size_t k = quote_run(t, n);
  if (k == 1) {
    std::size_t i = n + 1;
    for (;;) {
      std::size_t q = t.find('"', i);
      if (q == std::string_view::npos) return t.size();
      std::size_t r = quote_run(t, q);
      if (r % 2 == 1) return q + r;
      i = q + r;
    }
  }
  if (k == 2) {
    std::size_t after = n + 2;
    if (after == t.size()) return after;
    constexpr std::string_view kOperators = "&)*+,-/;<=>^";
    if (kOperators.find(t[after]) != std::string_view::npos) return after;
  }
  std::size_t q = t.find('"', n + k);
  if (q == std::string_view::npos) return t.size();
  return q + quote_run(t, q);
}

// The end of the quoted name starting with the apostrophe at `n`: after an
// apostrophe that is not followed by a second one; the end of the text when
// unterminated.
std::size_t quoted_name_end(std::string_view t, std::size_t n) noexcept {
  std::size_t i = n + 1;
  while (i < t.size()) {
    if (t[i] == '\'') {
      if (i + 1 < t.size() && t[i + 1] == '\'') {
        i += 2;
        continue;
      }
      return i + 1;
    }
    ++i;
  }
  return t.size();
}

// Step A's own literal rule: up to a double quote not followed by another.
std::size_t simple_literal_end(std::string_view t, std::size_t n) noexcept {
  std::size_t i = n + 1;
  while (i < t.size()) {
    if (t[i] == '"') {
      if (i + 1 < t.size() && t[i + 1] == '"') {
        i += 2;
        continue;
      }
      return i + 1;
    }
    ++i;
  }
  return t.size();
}

void append_doubled_apostrophes(std::string_view s, std::string& out) {
  for (char c : s) {
    out.push_back(c);
    if (c == '\'') out.push_back(c);
  }
}

std::optional<std::uint32_t> parse_code(std::string_view digits, int base) noexcept {
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : digits) {
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    if (d >= base) return std::nullopt;
    v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
    if (v > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

// The replacement of the entity name between '&' and ';', if recognised.
std::optional<char32_t> entity_value(std::string_view name) noexcept {
  if (name == "lt") return U'<';
  if (name == "gt") return U'>';
  if (name == "amp") return U'&';
  if (name == "quot") return U'"';
  if (name == "apos") return U'\'';
  if (name.size() < 2 || name.front() != '#') return std::nullopt;
  std::optional<std::uint32_t> code;
  if (name[1] == 'x' || name[1] == 'X') {
    code = parse_code(name.substr(2), 16);
  } else {
    code = parse_code(name.substr(1), 10);
  }
  if (!code || *code > 0x10FFFF || (*code >= 0xD800 && *code <= 0xDFFF)) return std::nullopt;
  return static_cast<char32_t>(*code);
}

// The length of the prefix at `i` (0 when none).
std::size_t prefix_at(std::string_view t, std::size_t i) noexcept {
  std::string_view rest = t.substr(i);
  if (types::starts_with_ignore_ascii_case(rest, kPrefixXlfnXlws)) return kPrefixXlfnXlws.size();
  if (types::starts_with_ignore_ascii_case(rest, kPrefixXlfn) || types::starts_with_ignore_ascii_case(rest, kPrefixXlpm)) {
    return kPrefixXlfn.size();
  }
  return 0;
}

bool has_prefix_outside_literals(std::string_view t) noexcept {
  std::size_t i = 0;
  while (i < t.size()) {
    if (t[i] == '"') {
      i = literal_end(t, i);
      continue;
    }
    if (prefix_at(t, i) > 0) return true;
    ++i;
  }
  return false;
}

// --- steps of normalize_entered_formula

std::string quote_sheet_names(std::string t, std::span<const std::string> sheet_names) {
  std::vector<std::string_view> candidates;
  for (const std::string& name : sheet_names) {
    if (sheet_name_needs_quotes(name)) candidates.push_back(name);
  }
  if (candidates.empty()) return t;
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](std::string_view a, std::string_view b) { return a.size() > b.size(); });
  std::string out;
  out.reserve(t.size() + 8);
  out.push_back('=');
  std::size_t i = 1;
  while (i < t.size()) {
    char c = t[i];
    if (c == '"') {
      std::size_t end = simple_literal_end(t, i);
      out.append(t, i, end - i);
      i = end;
      continue;
    }
    if (c == '\'') {
      std::size_t end = quoted_name_end(t, i);
      out.append(t, i, end - i);
      i = end;
      continue;
    }
    if (i == 1 || !is_word_char(t[i - 1])) {
      bool replaced = false;
      for (std::string_view name : candidates) {
        if (name.empty() || i + name.size() >= t.size() || t[i + name.size()] != '!') continue;
        std::string_view here(t.data() + i, name.size());
        if (!types::eq_ignore_ascii_case(here, name)) continue;
        out.push_back('\'');
        append_doubled_apostrophes(here, out);
        out.push_back('\'');
        i += name.size();
        replaced = true;
        break;
      }
      if (replaced) continue;
    }
    out.push_back(c);
    ++i;
  }
  return out;
}

void close_parentheses(std::string& t) {
  std::int64_t depth = 0;
  std::size_t i = 0;
  while (i < t.size()) {
    char c = t[i];
    if (c == '"') {
      std::size_t end = literal_end(t, i);
      if (end >= t.size()) break;
      i = end;
      continue;
    }
    if (c == '\'') {
      i = quoted_name_end(t, i);
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')') --depth;
    ++i;
  }
  if (depth > 0) t.append(static_cast<std::size_t>(depth), ')');
}

// A quoted name at `n` (ending at `end`) whose quotes can go.
bool needless_quotes(std::string_view t, std::size_t n, std::size_t end) {
  if (end > t.size() || end - n < 2 || t[end - 1] != '\'' || end >= t.size() || t[end] != '!') {
    return false;
  }
  std::string_view inner = t.substr(n + 1, end - n - 2);
  return inner.find("''") == std::string_view::npos && !sheet_name_needs_quotes(inner);
}

void drop_needless_quotes(std::string& t) {
  if (!contains_byte(t, '\'')) return;
  bool any = false;
  for (int pass = 0; pass < 2; ++pass) {
    std::string out;
    if (pass == 1) out.reserve(t.size());
    std::size_t i = 0;
    while (i < t.size()) {
      char c = t[i];
      if (c == '"') {
        std::size_t end = literal_end(t, i);
        if (pass == 1) out.append(t, i, end - i);
        i = end;
        continue;
      }
      if (c == '\'') {
        std::size_t end = quoted_name_end(t, i);
        if (needless_quotes(t, i, end)) {
          any = true;
          if (pass == 1) out.append(t, i + 1, end - i - 2);
        } else if (pass == 1) {
          out.append(t, i, end - i);
        }
        i = end;
        continue;
      }
      if (pass == 1) out.push_back(c);
      ++i;
    }
    if (pass == 0 && !any) return;
    if (pass == 1) t = std::move(out);
  }
}

// A cell reference at `i` for step D: the end of its digits, or npos.
std::size_t cell_ref_at(std::string_view t, std::size_t i, bool& lower) noexcept {
  constexpr std::size_t npos = std::string_view::npos;
  if (i > 0 && is_word_char(t[i - 1])) return npos;
  std::size_t j = i;
  if (j < t.size() && t[j] == '$') ++j;
  std::size_t letters = j;
  while (j < t.size() && is_ascii_letter(t[j]) && j - letters < 4) ++j;
  std::size_t count = j - letters;
  if (count == 0 || count > 3) return npos;
  if (j < t.size() && t[j] == '$') ++j;
  std::size_t digits = j;
  while (j < t.size() && is_ascii_digit(t[j]) && j - digits < 7) ++j;
  if (j == digits) return npos;
  if (j < t.size() && (is_ascii_letter(t[j]) || t[j] == '_')) return npos;
  lower = false;
  for (std::size_t k = letters; k < letters + count; ++k) {
    if (t[k] >= 'a' && t[k] <= 'z') lower = true;
  }
  return j;
}

void upper_case_references(std::string& t) {
  for (int pass = 0; pass < 2; ++pass) {
    bool any_lower = false;
    std::size_t i = 0;
    while (i < t.size()) {
      char c = t[i];
      if (c == '"') {
        i = literal_end(t, i);
        continue;
      }
      if (c == '\'') {
        i = quoted_name_end(t, i);
        continue;
      }
      bool lower = false;
      std::size_t end = cell_ref_at(t, i, lower);
      if (end != std::string_view::npos) {
        if (lower) {
          any_lower = true;
          if (pass == 1) {
            for (std::size_t k = i; k < end; ++k) t[k] = types::ascii_upper(t[k]);
          }
        }
        i = end;
        continue;
      }
      ++i;
    }
    if (!any_lower) return;
  }
}

}  // namespace

std::string decode_xml_entities(std::string_view text) {
  if (!contains_byte(text, '&')) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '&') {
      std::size_t semi = text.find(';', i + 1);
      if (semi != std::string_view::npos) {
        if (auto cp = entity_value(text.substr(i + 1, semi - i - 1))) {
          types::append_utf8(out, *cp);
          i = semi + 1;
          continue;
        }
      }
    }
    out.push_back(c);
    ++i;
  }
  return out;
}

std::string strip_function_prefixes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '"') {
      std::size_t end = literal_end(text, i);
      out.append(text, i, end - i);
      i = end;
      continue;
    }
    if (std::size_t len = prefix_at(text, i); len > 0) {
      i += len;
      continue;
    }
    out.push_back(text[i]);
    ++i;
  }
  return out;
}

std::string normalize_xlsx_formula(std::string_view text) {
  if (text.empty()) return {};
  bool has_amp = contains_byte(text, '&');
  bool has_prefix = (text.find("_x") != std::string_view::npos ||
                     text.find("_X") != std::string_view::npos) &&
                    has_prefix_outside_literals(text);
  std::string result;
  if (has_amp) {
    result = decode_xml_entities(text);
    if (has_prefix) result = strip_function_prefixes(result);
  } else if (has_prefix) {
    result = strip_function_prefixes(text);
  } else {
    result = std::string(text);
  }
  if (result.empty()) return "=";
  if (result.front() == '=') return result;
  return "=" + result;
}

std::string normalize_entered_formula(std::string_view text,
                                      std::span<const std::string> sheet_names) {
  if (text.empty() || text.front() != '=') return std::string(text);
  std::string t = quote_sheet_names(std::string(text), sheet_names);
  close_parentheses(t);
  drop_needless_quotes(t);
  upper_case_references(t);
  return t;
}

}  // namespace vek::parser

#include "vek/engine/sheet_key.hpp"

#include <utf8proc.h>

#include <charconv>
#include <cstdlib>
#include <memory>
#include <optional>

#include "absl/container/flat_hash_map.h"
#include "vek/types/text.hpp"

namespace vek::engine {

namespace {

// Bounds the per-thread cache: the names met are the workbook's sheet names
// and whatever formulas mention, so a full cache is simply emptied.
constexpr std::size_t kCacheLimit = 4096;

absl::flat_hash_map<std::string, std::string>& thread_cache() {
  thread_local absl::flat_hash_map<std::string, std::string> cache;
  return cache;
}

// Cased and case-ignorable as the Final_Sigma condition reads them.
bool is_cased(utf8proc_int32_t c) {
  const utf8proc_category_t cat = utf8proc_category(c);
  return cat == UTF8PROC_CATEGORY_LU || cat == UTF8PROC_CATEGORY_LL || cat == UTF8PROC_CATEGORY_LT;
}

bool is_case_ignorable(utf8proc_int32_t c) {
  switch (utf8proc_category(c)) {
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_SK:
      return true;
    default:
      break;
  }
  switch (c) {
    case 0x0027: case 0x002E: case 0x003A: case 0x00B7: case 0x0387: case 0x05F4: case 0x2018:
    case 0x2019: case 0x2024: case 0x2027: case 0xFE13: case 0xFE52: case 0xFE55: case 0xFF07:
    case 0xFF0E: case 0xFF1A:
      return true;
    default:
      return false;
  }
}

// Normalization Form C of well-formed text; other text is left as it is.
std::string nfc(std::string_view name) {
  utf8proc_uint8_t* out = nullptr;
  const utf8proc_ssize_t n =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(name.data()), static_cast<utf8proc_ssize_t>(name.size()),
                   &out, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  if (n < 0) return std::string(name);
  std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(out, &std::free);
  return std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n));
}

// Full lower case of NFC text, capital sigma by the Final_Sigma condition.
std::string lower_with_final_sigma(std::string_view text) {
  std::vector<char32_t> chars;
  chars.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) chars.push_back(types::next_char(text, i));
  auto cased = [](char32_t c) { return !types::is_raw_byte(c) && is_cased(static_cast<utf8proc_int32_t>(c)); };
  auto ignorable = [](char32_t c) {
    return !types::is_raw_byte(c) && is_case_ignorable(static_cast<utf8proc_int32_t>(c));
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (chars[i] != U'\u03A3') {
      char32_t lowered[3];
      const int n = types::lower_full(chars[i], lowered);
      for (int k = 0; k < n; ++k) types::append_utf8(out, lowered[k]);
      continue;
    }
    bool before = false, after = false;
    for (std::size_t j = i; j-- > 0;) {
      if (ignorable(chars[j])) continue;
      before = cased(chars[j]);
      break;
    }
    for (std::size_t j = i + 1; j < chars.size(); ++j) {
      if (ignorable(chars[j])) continue;
      after = cased(chars[j]);
      break;
    }
    types::append_utf8(out, before && !after ? U'\u03C2' : U'\u03C3');
  }
  return out;
}

std::string compute_key(std::string_view name) {
  if (types::is_ascii(name)) {
    std::string key(name);
    for (char& c : key) c = types::ascii_lower(c);
    return key;
  }
  return lower_with_final_sigma(nfc(name));
}

}  // namespace

std::string SheetKey::from_name(std::string_view name) {
  auto& cache = thread_cache();
  if (!cache.empty()) {
    if (auto it = cache.find(absl::string_view(name.data(), name.size())); it != cache.end()) return it->second;
  }
  std::string key = compute_key(name);
  if (cache.size() >= kCacheLimit) cache.clear();
  cache.insert_or_assign(std::string(name), key);
  return key;
}

void SheetKey::clear_cache() { thread_cache().clear(); }

std::string unescape_xml_entities(std::string_view text) {
  if (text.find('&') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    const std::size_t semi = c == '&' ? text.find(';', i + 1) : std::string_view::npos;
    if (semi == std::string_view::npos) {
      out.push_back(c);
      ++i;
      continue;
    }
    const std::string_view body = text.substr(i + 1, semi - i - 1);
    std::optional<char32_t> cp;
    if (body == "lt") cp = U'<';
    else if (body == "gt") cp = U'>';
    else if (body == "amp") cp = U'&';
    else if (body == "quot") cp = U'"';
    else if (body == "apos") cp = U'\'';
    else if (body.size() >= 2 && body[0] == '#') {
      const bool hex = body[1] == 'x' || body[1] == 'X';
      const std::string_view digits = body.substr(hex ? 2 : 1);
      std::uint32_t v = 0;
      auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v, hex ? 16 : 10);
      if (!digits.empty() && r.ec == std::errc() && r.ptr == digits.data() + digits.size() && v <= 0x10FFFF &&
          !(v >= 0xD800 && v <= 0xDFFF))
        cp = static_cast<char32_t>(v);
    }
    if (!cp) {
      out.push_back(c);
      ++i;
      continue;
    }
    types::append_utf8(out, *cp);
    i = semi + 1;
  }
  return out;
}

}  // namespace vek::engine

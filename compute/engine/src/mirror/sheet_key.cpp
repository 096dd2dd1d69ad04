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

std::string compute_key(std::string_view name) {
  if (types::is_ascii(name)) {
    std::string key(name);
    for (char& c : key) c = types::ascii_lower(c);
    return key;
  }
  // Full lower case of the NFC text, capital sigma by the Final_Sigma condition.
  return types::lowercase_text(nfc(name));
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

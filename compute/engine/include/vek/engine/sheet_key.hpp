#pragma once
// Sheet-name keys: two names name the same sheet exactly when their keys are
// equal. The key is the name in Unicode Normalization Form C, then lower-cased
// with the full Unicode mapping (capital sigma becomes final sigma at the end
// of a word). Compatibility characters stay as they are, so a full-width name
// and its ASCII spelling differ.
#include <string>
#include <string_view>

namespace vek::engine {

struct SheetKey {
  // The key; each thread keeps the keys it computed (cleared by clear_cache).
  static std::string from_name(std::string_view name);
  // Empties the calling thread's cache, keeping its room.
  static void clear_cache();
};

// The text with its XML escapes decoded: the five predefined entities and
// decimal or hexadecimal character references; anything else stays.
std::string unescape_xml_entities(std::string_view text);

}  // namespace vek::engine

#pragma once
// Full Unicode lower-case mapping, character by character (a character may
// map to several, as U+0130 does). Bytes that are not valid UTF-8 pass
// through unchanged.
#include <string>
#include <string_view>

namespace vek::types {

void append_unicode_lowercase(std::string& out, std::string_view text);
std::string unicode_lowercase(std::string_view text);

// Equality of the two texts after lower-casing every character.
bool equal_ignore_case_unicode(std::string_view a, std::string_view b);

}  // namespace vek::types

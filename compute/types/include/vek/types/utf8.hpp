#pragma once
// Writing characters as UTF-8.
#include <string>

namespace vek::types {

// Appends a Unicode scalar value (at most 0x10FFFF, no surrogate) as UTF-8.
void append_utf8(std::string& out, char32_t c);

}  // namespace vek::types

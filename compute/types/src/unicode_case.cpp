#include "vek/types/unicode_case.hpp"

#include "unicode_props.hpp"

namespace vek::types {

void append_unicode_lowercase(std::string& out, std::string_view text) { uprops::append_lower_full(out, text); }

std::string unicode_lowercase(std::string_view text) { return uprops::to_lower_full(text); }

bool equal_ignore_case_unicode(std::string_view a, std::string_view b) { return uprops::equal_lower(a, b); }

}  // namespace vek::types

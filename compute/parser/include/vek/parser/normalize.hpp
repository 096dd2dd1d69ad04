#pragma once
// Text-to-text rewrites that bring formulas from files and from users into
// the form the parser and the stored formula text use. None of them parses.
#include <span>
#include <string>
#include <string_view>

namespace vek::parser {

// Decodes XML character references (&lt; &gt; &amp; &quot; &apos; &#N; &#xH;);
// anything else after '&' is left as it is.
std::string decode_xml_entities(std::string_view text);

// Removes the future-function prefixes _xlfn._xlws., _xlfn. and _xlpm.
// outside string literals.
std::string strip_function_prefixes(std::string_view text);

// The formula text of an XLSX cell as engine formula text: entities
// decoded, prefixes removed, a leading '=' (empty stays empty).
std::string normalize_xlsx_formula(std::string_view text);

// Tidies a formula as entered: quotes sheet names that need it, closes open
// parentheses, drops needless quotes around sheet names and upper-cases
// column letters. Texts without a leading '=' are returned unchanged.
std::string normalize_entered_formula(std::string_view text,
                                      std::span<const std::string> sheet_names);

}  // namespace vek::parser

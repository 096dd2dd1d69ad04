// ASC (full-width forms to their ordinary ASCII forms), DBCS and JIS (the
// reverse) and PHONETIC (no phonetic guide is kept: the text itself). Only
// the printable ASCII characters and the space have width forms here;
// katakana and every other script pass unchanged.
#include <string>

#include "family_bodies.hpp"
#include "vek/functions/arg_readers.hpp"
#include "vek/types/text.hpp"

namespace vek::functions {

namespace {

using types::CellValue;

// A run of code points mapped onto a run of the same length.
struct WidthRange {
  char32_t first;
  char32_t last;  // inclusive
  char32_t to;    // the image of `first`
};

// Full-width forms to half-width: the ideographic space and U+FF01 to U+FF5E.
constexpr WidthRange kToHalfWidth[] = {
    {0x3000, 0x3000, 0x0020},
    {0xFF01, 0xFF5E, 0x0021},
};

// Half-width to full-width: the space and "!" to "~".
constexpr WidthRange kToFullWidth[] = {
    {0x0020, 0x0020, 0x3000},
    {0x0021, 0x007E, 0xFF01},
};

template <std::size_t N>
char32_t map_width(char32_t c, const WidthRange (&table)[N]) {
  for (const WidthRange& r : table)
    if (c >= r.first && c <= r.last) return r.to + (c - r.first);
  return c;
}

template <std::size_t N>
CellValue convert_width(std::span<const CellValue> args, const WidthRange (&table)[N]) {
  auto text = text_arg(args, 0);
  if (!text) return text.error();
  const std::string_view t = text->view();
  std::string out;
  out.reserve(t.size() * 3);
  for (std::size_t i = 0; i < t.size();) types::append_utf8(out, map_width(types::next_char(t, i), table));
  return CellValue::from_text(out);
}

CellValue asc_body(std::span<const CellValue> args) { return convert_width(args, kToHalfWidth); }
CellValue dbcs_body(std::span<const CellValue> args) { return convert_width(args, kToFullWidth); }

CellValue phonetic_body(std::span<const CellValue> args) {
  if (args[0].is_error() || args[0].is_text()) return args[0];
  auto text = read_text_arg(args[0]);
  if (!text) return text.error();
  return CellValue::from_text(text->view());
}

constexpr detail::BodyRow kBodies[] = {
    detail::over_values("ASC", asc_body),
    detail::over_values("DBCS", dbcs_body),
    detail::over_values("JIS", dbcs_body),
    detail::over_values("PHONETIC", phonetic_body),
};

}  // namespace

namespace detail {
std::span<const BodyRow> text_width_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions

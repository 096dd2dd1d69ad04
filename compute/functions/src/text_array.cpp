// ARRAYTOTEXT and VALUETOTEXT: any value, arrays included, as one text, in
// a concise form (format 0) or a strict one (format 1: texts quoted, arrays
// braced).
#include <string>

#include "family_bodies.hpp"
#include "vek/functions/arg_readers.hpp"
#include "vek/types/number_conversion.hpp"
#include "vek/types/value_coercion.hpp"

namespace vek::functions {

namespace {

using types::CellErrorKind;
using types::CellValue;

// The format argument: 0 when absent; an error whole; a number truncated to
// 0 or 1, anything else refused.
std::expected<bool, CellValue> strict_arg(std::span<const CellValue> args, std::string_view name) {
  if (args.size() < 2) return false;
  auto x = number_arg(args, 1);
  if (!x) return std::unexpected(x.error());
  const std::int32_t format = types::trunc_to_i32(*x);
  if (format == 0 || format == 1) return format == 1;
  std::string message(name);
  message += ": format must be 0 or 1, got ";
  message += std::to_string(format);
  return std::unexpected(CellValue::error(CellErrorKind::Value, message));
}

// The cells of an array row by row, each cell rendered by `cell`, joined
// with the separators; strict wraps every row and the whole in braces.
template <class Cell>
std::string render_rows(const types::CellArray& array, std::string_view cell_separator,
                        std::string_view row_separator, bool brace_rows, bool brace_whole, Cell cell) {
  std::string out;
  if (brace_whole) out += '{';
  for (std::size_t r = 0; r < array.rows(); ++r) {
    if (r > 0) out += row_separator;
    if (brace_rows) out += '{';
    const auto row = array.row(r);
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (c > 0) out += cell_separator;
      out += cell(row[c]);
    }
    if (brace_rows) out += '}';
  }
  if (brace_whole) out += '}';
  return out;
}

CellValue arraytotext_body(std::span<const CellValue> args) {
  if (args[0].is_error()) return args[0];
  auto strict = strict_arg(args, "ARRAYTOTEXT");
  if (!strict) return strict.error();
  const CellValue& v = args[0];
  if (!v.is_array()) return CellValue::from_text(types::array_text_of_value(v, *strict));
  auto cell = [&](const CellValue& c) { return types::array_text_of_value(c, *strict); };
  if (*strict) return CellValue::from_text(render_rows(v.as_array(), ",", ";", true, true, cell));
  return CellValue::from_text(render_rows(v.as_array(), ", ", "; ", false, false, cell));
}

CellValue valuetotext_body(std::span<const CellValue> args) {
  if (args[0].is_error()) return args[0];
  auto strict = strict_arg(args, "VALUETOTEXT");
  if (!strict) return strict.error();
  const CellValue& v = args[0];
  if (!v.is_array()) return CellValue::from_text(types::array_text_of_value(v, *strict));
  // Error cells render as nothing here, unlike ARRAYTOTEXT.
  auto cell = [&](const CellValue& c) { return c.is_error() ? std::string() : types::array_text_of_value(c, *strict); };
  if (*strict) return CellValue::from_text(render_rows(v.as_array(), ",", ";", false, true, cell));
  return CellValue::from_text(render_rows(v.as_array(), ",", ", ", false, false, cell));
}

constexpr detail::BodyRow kBodies[] = {
    detail::over_values("ARRAYTOTEXT", arraytotext_body),
    detail::over_values("VALUETOTEXT", valuetotext_body),
};

}  // namespace

namespace detail {
std::span<const BodyRow> text_array_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions

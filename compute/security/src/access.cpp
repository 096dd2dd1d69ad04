#include "vek/security/access.hpp"

#include <array>
#include <utility>

#include "vek/types/cell_value.hpp"

namespace vek::security {
namespace {

// `Name { a: "x", b: "y" }`, or in the pretty form one field per line.
std::string debug_struct(std::string_view name, std::initializer_list<std::pair<std::string_view, std::string_view>> fields,
                         bool pretty) {
  std::string out(name);
  out += pretty ? " {\n" : " { ";
  bool first = true;
  for (const auto& [field, value] : fields) {
    if (!pretty && !first) out += ", ";
    first = false;
    if (pretty) out += "    ";
    out += field;
    out += ": ";
    types::append_debug_text(out, value);
    if (pretty) out += ",\n";
  }
  out += pretty ? "}" : " }";
  return out;
}

}  // namespace

std::string AccessScope::text() const {
  std::string out;
  switch (kind) {
    case Kind::Workbook:
      return "workbook";
    case Kind::Sheet:
      out = "sheet:";
      types::append_hex_id(out, sheet_id.value());
      return out;
    case Kind::Column:
      out = "column:";
      types::append_hex_id(out, sheet_id.value());
      out += ':';
      types::append_hex_id(out, col_id.value());
      return out;
  }
  return out;
}

std::string AccessTarget::debug_string(bool pretty) const {
  if (const auto* s = std::get_if<Sheet>(&target)) return debug_struct("Sheet", {{"sheet_id", s->sheet_id}}, pretty);
  if (const auto* c = std::get_if<Column>(&target)) {
    return debug_struct("Column", {{"sheet_id", c->sheet_id}, {"col_id", c->col_id}}, pretty);
  }
  return "Workbook";
}

}  // namespace vek::security

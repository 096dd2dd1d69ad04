#include "vek/types/cell_error_kind.hpp"

#include <array>

#include "vek/types/text.hpp"

namespace vek::types {
namespace {

struct ErrorKindInfo {
  std::string_view display;
  std::string_view name;
};

constexpr std::array<ErrorKindInfo, kCellErrorKindCount> kErrorKinds = {{
    {"#DIV/0!", "Div0"},
    {"#N/A", "Na"},
    {"#NAME?", "Name"},
    {"#NULL!", "Null"},
    {"#NUM!", "Num"},
    {"#REF!", "Ref"},
    {"#VALUE!", "Value"},
    {"#SPILL!", "Spill"},
    {"#CALC!", "Calc"},
    {"#GETTING_DATA", "GettingData"},
    {"#REF!", "Circ"},
}};


}  // namespace

std::string_view error_display_text(CellErrorKind kind) noexcept {
  return kErrorKinds[static_cast<std::size_t>(kind) % kCellErrorKindCount].display;
}

std::string_view error_kind_name(CellErrorKind kind) noexcept {
  return kErrorKinds[static_cast<std::size_t>(kind) % kCellErrorKindCount].name;
}

std::optional<CellErrorKind> error_kind_from_literal(std::string_view text) noexcept {
  using K = CellErrorKind;
  auto is = [&](K kind) { return eq_ignore_ascii_case(text, error_display_text(kind)); };
  switch (text.size()) {
    case 4:
      if (is(K::Na)) return K::Na;
      break;
    case 5:
      if (is(K::Ref)) return K::Ref;
      if (is(K::Num)) return K::Num;
      break;
    case 6:
      if (is(K::Name)) return K::Name;
      if (is(K::Null)) return K::Null;
      if (is(K::Calc)) return K::Calc;
      break;
    case 7:
      if (is(K::Div0)) return K::Div0;
      if (is(K::Spill)) return K::Spill;
      if (is(K::Value)) return K::Value;
      break;
    case 13:
      if (is(K::GettingData)) return K::GettingData;
      break;
    default:
      break;
  }
  return std::nullopt;
}

std::expected<CellErrorKind, std::string> parse_error_literal(std::string_view text) {
  if (auto kind = error_kind_from_literal(text)) return *kind;
  return std::unexpected(std::string(text));
}

}  // namespace vek::types

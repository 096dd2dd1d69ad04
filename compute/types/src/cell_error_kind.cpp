#include "vek/types/cell_error_kind.hpp"

#include <array>

#include "vek/types/text.hpp"

namespace vek::types {
namespace {

constexpr std::array<std::string_view, kCellErrorKindCount> kDisplayTexts = {
    "#DIV/0!", "#N/A", "#NAME?", "#NULL!", "#NUM!", "#REF!", "#VALUE!", "#SPILL!", "#CALC!", "#GETTING_DATA", "#REF!"};


}  // namespace

std::string_view error_display_text(CellErrorKind kind) noexcept {
  return kDisplayTexts[static_cast<std::size_t>(kind) % kCellErrorKindCount];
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

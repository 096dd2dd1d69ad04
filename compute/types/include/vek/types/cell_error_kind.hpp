#pragma once
// The eleven error kinds of a cell value, their display texts and the
// recognition of error literals such as "#N/A".
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace vek::types {

// The numeric value of each kind is its code (0 to 10); tables indexed by
// kind rely on this order.
enum class CellErrorKind : std::uint8_t {
  Div0,
  Na,
  Name,
  Null,
  Num,
  Ref,
  Value,
  Spill,
  Calc,
  GettingData,
  Circ,
};

inline constexpr std::size_t kCellErrorKindCount = 11;

// The kind's own name ("Div0", "Na", ..., "Circ"), read by types::name_of and
// types::from_name.
inline constexpr std::array<std::string_view, kCellErrorKindCount> kCellErrorKindNames = {
    "Div0", "Na", "Name", "Null", "Num", "Ref", "Value", "Spill", "Calc", "GettingData", "Circ"};
constexpr const auto& enum_names(CellErrorKind) { return kCellErrorKindNames; }

// "#DIV/0!", "#N/A", ...; Circ displays as "#REF!".
std::string_view error_display_text(CellErrorKind kind) noexcept;

// Reads an error literal (exact length, ASCII case ignored, no trimming).
// A text that is no literal comes back unchanged as the error.
std::expected<CellErrorKind, std::string> parse_error_literal(std::string_view text);

std::optional<CellErrorKind> error_kind_from_literal(std::string_view text) noexcept;

}  // namespace vek::types

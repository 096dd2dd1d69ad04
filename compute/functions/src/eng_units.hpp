#pragma once
// The unit vocabulary of CONVERT: every unit symbol with its category and
// its factor (how many of the category's base unit one unit is), and the
// decimal and binary prefixes.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace vek::functions::detail {

enum class UnitCategory : std::uint8_t {
  Mass,
  Distance,
  Time,
  Pressure,
  Force,
  Energy,
  Power,
  Magnetism,
  Temperature,
  Volume,
  Area,
  Information,
  Speed,
};

// The categories' names as messages write them, read by types::name_of.
inline constexpr std::array<std::string_view, 13> kUnitCategoryNames = {
    "mass",        "distance", "time", "pressure",    "force", "energy", "power",
    "magnetism", "temperature", "volume", "area", "information", "speed"};
constexpr const auto& enum_names(UnitCategory) { return kUnitCategoryNames; }

// Whether units of the category take a prefix (all but time and
// temperature).
bool takes_prefix(UnitCategory category) noexcept;

struct UnitSymbol {
  std::string_view symbol;
  UnitCategory category;
  double factor;
  // 2 for the square of a length (m2, ft^2), 3 for its cube (m3, in^3): a
  // prefix scales the length, so its multiplier counts that many times.
  std::uint8_t power = 1;
};

struct UnitPrefix {
  std::string_view prefix;
  double multiplier;
};

// The 149 unit symbols.
std::span<const UnitSymbol> unit_symbols() noexcept;
// The decimal prefixes: one letter each, and "da".
std::span<const UnitPrefix> decimal_prefixes() noexcept;
// The binary prefixes of information units ("ki", "Mi", ...).
std::span<const UnitPrefix> binary_prefixes() noexcept;

}  // namespace vek::functions::detail

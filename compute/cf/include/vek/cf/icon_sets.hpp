#pragma once
// The icon sets of conditional formats, by their index, with their names.
#include <array>
#include <cstdint>
#include <string_view>

namespace vek::cf {

enum class CfIconSetKind : std::uint8_t {
  ThreeArrows,
  ThreeArrowsGray,
  ThreeFlags,
  ThreeTrafficLights1,
  ThreeTrafficLights2,
  ThreeSigns,
  ThreeSymbols,
  ThreeSymbols2,
  ThreeStars,
  ThreeTriangles,
  FourArrows,
  FourArrowsGray,
  FourRedToBlack,
  FourRating,
  FourTrafficLights,
  FiveArrows,
  FiveArrowsGray,
  FiveRating,
  FiveQuarters,
  FiveBoxes,
  NoIcons,
  Custom,
};
inline constexpr std::array<std::string_view, 22> kCfIconSetKindNames = {
    "3Arrows",     "3ArrowsGray", "3Flags",      "3TrafficLights1", "3TrafficLights2", "3Signs",
    "3Symbols",    "3Symbols2",   "3Stars",      "3Triangles",      "4Arrows",         "4ArrowsGray",
    "4RedToBlack", "4Rating",     "4TrafficLights", "5Arrows",      "5ArrowsGray",     "5Rating",
    "5Quarters",   "5Boxes",      "NoIcons",     "Custom"};
constexpr const auto& enum_names(CfIconSetKind) { return kCfIconSetKindNames; }

// How many icons a set shows: 3, 4 or 5; 0 for NoIcons and Custom (any).
std::uint32_t icon_count(CfIconSetKind kind) noexcept;

}  // namespace vek::cf

#pragma once
// The names of the cell format enumerations, in variant order: what name_of
// gives and the JSON forms write.
#include <array>
#include <string_view>

namespace vek::document::detail {

inline constexpr std::array<std::string_view, 5> kUnderlineNames = {
    "none", "single", "double", "singleAccounting", "doubleAccounting"};
inline constexpr std::array<std::string_view, 8> kHorizontalNames = {
    "general", "left", "center", "right", "fill", "justify", "centerContinuous", "distributed"};
inline constexpr std::array<std::string_view, 5> kVerticalNames = {"top", "middle", "bottom",
                                                                   "justify", "distributed"};
inline constexpr std::array<std::string_view, 19> kPatternNames = {
    "none",           "solid",           "mediumGray",    "darkGray",  "lightGray",
    "darkHorizontal", "darkVertical",    "darkDown",      "darkUp",    "darkGrid",
    "darkTrellis",    "lightHorizontal", "lightVertical", "lightDown", "lightUp",
    "lightGrid",      "lightTrellis",    "gray125",       "gray0625"};
inline constexpr std::array<std::string_view, 14> kBorderStyleNames = {"none",
                                                                       "thin",
                                                                       "medium",
                                                                       "dashed",
                                                                       "dotted",
                                                                       "thick",
                                                                       "double",
                                                                       "hair",
                                                                       "mediumDashed",
                                                                       "dashDot",
                                                                       "mediumDashDot",
                                                                       "dashDotDot",
                                                                       "mediumDashDotDot",
                                                                       "slantDashDot"};

}  // namespace vek::document::detail

#pragma once
// The names of the conditional-format enumerations and tags, in variant
// order: what name_of gives and the JSON forms write.
#include <array>
#include <string_view>

namespace vek::document::detail {

inline constexpr std::array<std::string_view, 12> kOperatorNames = {
    "lessThan",           "lessThanOrEqual", "equal",      "notEqual",
    "greaterThanOrEqual", "greaterThan",     "between",    "notBetween",
    "containsText",       "notContains",     "beginsWith", "endsWith"};
inline constexpr std::array<std::string_view, 10> kTimePeriodNames = {
    "today",     "yesterday", "tomorrow", "last7Days", "thisMonth",
    "lastMonth", "nextMonth", "thisWeek", "lastWeek",  "nextWeek"};
inline constexpr std::array<std::string_view, 21> kIconSetNames = {
    "3TrafficLights1", "3Arrows",   "3ArrowsGray", "3Flags",      "3TrafficLights2", "3Signs",
    "3Symbols",        "3Symbols2", "4Arrows",     "4ArrowsGray", "4RedToBlack",     "4Rating",
    "4TrafficLights",  "5Arrows",   "5ArrowsGray", "5Rating",     "5Quarters",       "3Stars",
    "3Triangles",      "5Boxes",    "NoIcons"};
inline constexpr std::array<std::string_view, 8> kThresholdTypeNames = {
    "num", "percent", "max", "min", "formula", "percentile", "autoMin", "autoMax"};
inline constexpr std::array<std::string_view, 3> kDirectionNames = {"context", "leftToRight",
                                                                    "rightToLeft"};
inline constexpr std::array<std::string_view, 3> kAxisPositionNames = {"automatic", "middle",
                                                                       "none"};
inline constexpr std::array<std::string_view, 8> kValueRefKindNames = {
    "num", "percent", "percentile", "formula", "min", "max", "autoMin", "autoMax"};
inline constexpr std::array<std::string_view, 12> kRuleTypeNames = {
    "cellValue",    "formula",        "colorScale",     "dataBar",
    "iconSet",      "top10",          "aboveAverage",   "duplicateValues",
    "containsText", "containsBlanks", "containsErrors", "timePeriod"};

}  // namespace vek::document::detail

// Names of enumerations through their constexpr tables.
#include "vek/types/enum_names.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace vek::types {
namespace {

enum class Side : std::uint8_t { Left, Right, Up };
inline constexpr std::array<std::string_view, 3> kSideNames = {"left", "right", "upAndAway"};
constexpr const auto& enum_names(Side) { return kSideNames; }

static_assert(name_of(Side::Up) == "upAndAway");
static_assert(from_name<Side>("right") == Side::Right);

TEST(EnumNames, NameOfAndFromNameReadTheTable) {
  for (std::size_t i = 0; i < kSideNames.size(); ++i) {
    const auto side = static_cast<Side>(i);
    EXPECT_EQ(name_of(side), kSideNames[i]);
    EXPECT_EQ(from_name<Side>(name_of(side)), side);
  }
  EXPECT_EQ(name_of(static_cast<Side>(3)), "") << "a value outside the table";
  const std::string_view not_names[] = {"", "Left", "left ", "lef", "upandaway"};
  for (std::string_view text : not_names) EXPECT_EQ(from_name<Side>(text), std::nullopt) << text;
}

}  // namespace
}  // namespace vek::types

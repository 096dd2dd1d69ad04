// The viewport registry's entries: made, moved, removed by id and by sheet.
#include <gtest/gtest.h>

#include <algorithm>

#include "vek/engine/viewport_registry.hpp"

namespace vek::engine {
namespace {

const SheetId kA{0, 0xA}, kB{0, 0xB};

TEST(ViewportRegistry, Entries) {
  ViewportRegistry reg;
  EXPECT_EQ(reg.find("v1"), nullptr);
  EXPECT_FALSE(reg.erase("v1")) << "an unknown id changes nothing";
  EXPECT_EQ(reg.erase_sheet(kA), 0u);

  reg.entry("v1") = RegisteredViewport{kA, 0, 0, 100, 30, 7};
  reg.entry("v2") = RegisteredViewport{kA, 10, 0, 20, 5, 0};
  reg.entry(implicit_viewport_id(kB)) = RegisteredViewport{kB, 0, 0, 1, 1, 0};
  EXPECT_EQ(implicit_viewport_id(kB), "__sheet_0000000000000000000000000000000b");
  ASSERT_NE(reg.find("v1"), nullptr);
  EXPECT_EQ(reg.find("v1")->palette_len_sent, 7);
  EXPECT_EQ(reg.find("V1"), nullptr) << "ids compare byte for byte";

  auto of_a = reg.entries_of(kA);
  std::sort(of_a.begin(), of_a.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  ASSERT_EQ(of_a.size(), 2u);
  EXPECT_EQ(of_a[0].first, "v1");
  EXPECT_EQ(of_a[1].second.start_row, 10u);

  EXPECT_EQ(reg.erase_sheet(kA), 2u);
  EXPECT_EQ(reg.size(), 1u);
  EXPECT_TRUE(reg.erase(implicit_viewport_id(kB)));
  EXPECT_TRUE(reg.entries().empty());
}

}  // namespace
}  // namespace vek::engine

#include "vek/wire/column_mask.hpp"

#include <gtest/gtest.h>

#include "vek/wire/testing/wire_reader.hpp"
#include "wire_fixtures.hpp"

namespace vek::wire {
namespace {

using Levels = std::vector<std::uint8_t>;

testing::DecodedViewport masked(const ViewportCellData& d, const Levels& levels, std::uint8_t default_level,
                                std::vector<std::uint8_t>* bytes_out = nullptr) {
  std::vector<std::uint8_t> bytes = write_viewport_binary(d, 0, 0);
  apply_column_security_mask(bytes, levels, default_level);
  if (bytes_out != nullptr) *bytes_out = bytes;
  auto v = testing::read_viewport_buffer(bytes);
  EXPECT_TRUE(v) << v.error();
  return v ? *v : testing::DecodedViewport{};
}

TEST(ApplyColumnSecurityMask, StructureLevelShowsPlaceholdersOfEachKind) {
  const ViewportCellData d = fixtures::small_rectangle();
  const auto original = *testing::read_viewport_buffer(write_viewport_binary(d, 0, 0));
  const auto v = masked(d, {}, 1);
  EXPECT_EQ(v.strings.size(), original.strings.size() + 4);
  EXPECT_EQ(v.strings.substr(original.strings.size()), "#-?!");
  const std::optional<std::string> want[] = {"#", "-", "?", "!", std::nullopt, "-"};
  for (std::size_t i = 0; i < v.records.size(); ++i) {
    const auto& r = v.records[i];
    EXPECT_EQ(r.text, want[i]) << i;
    EXPECT_EQ(r.value_bits, 0u) << i;
    EXPECT_EQ(r.side_text, std::nullopt) << i;
    EXPECT_EQ(r.flags, original.records[i].flags & ~cell_flag::kDataBarOrIcon) << i;
    EXPECT_EQ(r.palette_index, original.records[i].palette_index) << i;
  }
  // No data bar or icon of a redacted cell remains; the edges still read.
  EXPECT_TRUE(v.data_bars.empty());
  EXPECT_TRUE(v.icons.empty());
  EXPECT_EQ(v.col_edges, d.col_edges);
}

TEST(ApplyColumnSecurityMask, NoneLevelWipesWithoutPlaceholders) {
  const ViewportCellData d = fixtures::small_rectangle();
  const auto original = *testing::read_viewport_buffer(write_viewport_binary(d, 0, 0));
  const auto v = masked(d, {}, 0);
  EXPECT_EQ(v.strings, original.strings);
  for (std::size_t i = 0; i < v.records.size(); ++i) {
    const auto& r = v.records[i];
    EXPECT_EQ(r.text, std::nullopt) << i;
    EXPECT_EQ(r.side_text, std::nullopt) << i;
    EXPECT_EQ(r.value_bits, 0u) << i;
    const std::uint16_t kept = original.records[i].flags & ~(cell_flag::kKindMask | cell_flag::kDataBarOrIcon);
    EXPECT_EQ(r.flags, kept) << i;
  }
  EXPECT_EQ(v.records[4].flags, cell_flag::kImage);
  EXPECT_EQ(v.records[5].flags, cell_flag::kFormula);
  EXPECT_TRUE(v.data_bars.empty());
  EXPECT_TRUE(v.icons.empty());
}

TEST(ApplyColumnSecurityMask, ReadAccessEverywhereChangesNothing) {
  const std::vector<std::uint8_t> original = write_viewport_binary(fixtures::small_rectangle(), 0, 0);
  for (const auto& [levels, default_level] : {std::pair{Levels{}, 2}, std::pair{Levels{3, 3}, 3}}) {
    std::vector<std::uint8_t> bytes = original;
    apply_column_security_mask(bytes, levels, static_cast<std::uint8_t>(default_level));
    EXPECT_EQ(bytes, original) << default_level;
  }
}

TEST(ApplyColumnSecurityMask, ColumnLevelsFromTheFirstColumn) {
  // Columns 3 and 4; the list gives column 3 level 0.
  ViewportCellData d;
  d.first_col = 3;
  d.row_count = 3;
  d.col_count = 2;
  for (std::uint32_t r = 0; r < 3; ++r) {
    for (std::uint32_t c = 3; c < 5; ++c) {
      d.cells.push_back(fixtures::entry(r, c, types::CellValue::number(c), std::to_string(c)));
    }
  }
  const auto v = masked(d, {2, 2, 2, 0, 2}, 2);
  for (std::size_t i = 0; i < v.records.size(); ++i) {
    EXPECT_EQ(v.records[i].text, i % 2 == 0 ? std::nullopt : std::optional<std::string>("4")) << i;
  }
  // Past the list the default applies.
  const auto w = masked(d, {2, 2, 2, 2}, 1);
  for (std::size_t i = 0; i < w.records.size(); ++i) {
    EXPECT_EQ(w.records[i].text, i % 2 == 0 ? "3" : "#") << i;
  }
}

TEST(ApplyColumnSecurityMask, MaskedCellsLoseTheirDataBarsAndIconsOthersKeepThem) {
  ViewportCellData d = fixtures::small_rectangle();
  d.cells[1].icon = ViewportIcon{ViewportIconSet::ThreeStars, 1, true};  // (4,3): data bar and icon
  d.cells[5].data_bar = ViewportDataBar{};                           // (5,4): data bar
  // Column 3 redacted, column 4 readable.
  const auto v = masked(d, {2, 2, 2, 1, 2}, 2);
  ASSERT_EQ(v.data_bars.size(), 1u);
  EXPECT_EQ(v.data_bars[0].ordinal, 5u);
  ASSERT_EQ(v.icons.size(), 1u);
  EXPECT_EQ(v.icons[0].ordinal, 2u);
  EXPECT_EQ(v.records[1].flags & cell_flag::kDataBarOrIcon, 0);
  EXPECT_NE(v.records[5].flags & cell_flag::kDataBarOrIcon, 0);
  EXPECT_EQ(v.row_edges, d.row_edges);
  EXPECT_EQ(v.col_edges, d.col_edges);
}

TEST(ApplyColumnSecurityMask, BuffersTooShortAreLeftAlone) {
  const std::vector<std::uint8_t> whole = write_viewport_binary(fixtures::small_rectangle(), 0, 0);
  for (std::size_t size : {std::size_t{0}, std::size_t{35}, std::size_t{36 + 32 * 6 - 1}}) {
    std::vector<std::uint8_t> bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    const std::vector<std::uint8_t> before = bytes;
    apply_column_security_mask(bytes, {}, 0);
    EXPECT_EQ(bytes, before) << size;
  }
}

}  // namespace
}  // namespace vek::wire

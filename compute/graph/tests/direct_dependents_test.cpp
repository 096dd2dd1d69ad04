#include "vek/graph/direct_dependents.hpp"

#include <gtest/gtest.h>

#include "fake_mirror.hpp"

#include <cstdint>
#include <map>
#include <vector>

namespace vek::graph {
namespace {

using testing::FakeMirror;

std::vector<std::uint64_t> lows(const std::vector<CellId>& cells) {
  std::vector<std::uint64_t> out;
  for (const CellId& c : cells) out.push_back(c.low());
  return out;
}

Precedent by_id(CellId c) { return Precedent::of_cell(c); }
Precedent at(SheetId s, std::uint32_t r, std::uint32_t c) { return Precedent::of_range(RangeKey{s, r, c, r, c}); }

TEST(DirectDependents, ByIdAndByPosition) {
  const SheetId sheet{1};
  const CellId placed{10};      // in the mirror at (2, 3)
  const CellId unplaced{11};    // not in the mirror
  const CellId sheet_only{12};  // its sheet known, its position not
  FakeMirror mirror;
  mirror.place(sheet, placed, types::GridPosition{2, 3});
  mirror.know_sheet_only(sheet, sheet_only);

  struct Case {
    const char* name;
    // (precedent, readers): a cell by id, or a position as a one-cell range.
    std::vector<std::pair<Precedent, std::vector<std::uint64_t>>> edges;
    CellId cell;
    std::vector<std::uint64_t> expected;  // ascending
  };
  const std::vector<Case> cases = {
      {"nothing refers to the cell", {{by_id(CellId{99}), {1}}}, placed, {}},
      {"by id", {{by_id(placed), {2, 1}}}, placed, {1, 2}},
      {"by position", {{at(sheet, 2, 3), {3}}}, placed, {3}},
      {"by both, each once",
       {{by_id(placed), {1, 2}}, {at(sheet, 2, 3), {3, 2}}},
       placed,
       {1, 2, 3}},
      {"other positions do not count", {{at(sheet, 3, 2), {4}}}, placed, {}},
      {"a cell the mirror does not place: by id only",
       {{by_id(unplaced), {5}}, {at(sheet, 0, 0), {6}}},
       unplaced,
       {5}},
      {"a known sheet without the cell's position: by id only",
       {{by_id(sheet_only), {7}}, {at(sheet, 0, 0), {8}}},
       sheet_only,
       {7}},
  };
  for (const Case& c : cases) {
    DependencyGraph g;
    std::map<std::uint64_t, std::vector<Precedent>> lists;
    for (const auto& [precedent, cells] : c.edges)
      for (std::uint64_t low : cells) lists[low].push_back(precedent);
    for (auto& [low, list] : lists) g.set_precedents(CellId{0, low}, std::move(list), true);
    EXPECT_EQ(lows(collect_direct_dependents(g, mirror, c.cell)), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace vek::graph

#include "vek/engine/direct_dependents.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "vek/engine/mirror.hpp"

namespace vek::engine {
namespace {

using graph::CellPrecedent;
using graph::PositionPrecedent;

std::vector<std::uint64_t> sorted_lows(const graph::CellIdSet& set) {
  std::vector<std::uint64_t> out;
  for (const CellId& c : set) out.push_back(c.low());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(DirectDependents, ByIdAndByPosition) {
  const SheetId sheet{1};
  const CellId placed{10};    // in the mirror at (2, 3)
  const CellId unplaced{11};  // not in the mirror
  Mirror mirror;
  document::SheetSnapshot snapshot;
  snapshot.id = sheet.to_hex();
  snapshot.name = "Sheet1";
  ASSERT_TRUE(mirror.load_sheet_snapshot(snapshot));
  mirror.write_cell(sheet, placed, 2, 3, MirrorCell());

  struct Case {
    const char* name;
    std::vector<std::pair<graph::Precedent, std::vector<std::uint64_t>>> edges;
    CellId cell;
    std::vector<std::uint64_t> expected;
  };
  const std::vector<Case> cases = {
      {"nothing refers to the cell", {{CellPrecedent{CellId{99}}, {1}}}, placed, {}},
      {"by id", {{CellPrecedent{placed}, {1, 2}}}, placed, {1, 2}},
      {"by position", {{PositionPrecedent{sheet, 2, 3}, {3}}}, placed, {3}},
      {"by both, each once",
       {{CellPrecedent{placed}, {1, 2}}, {PositionPrecedent{sheet, 2, 3}, {2, 3}}},
       placed,
       {1, 2, 3}},
      {"other positions do not count", {{PositionPrecedent{sheet, 3, 2}, {4}}}, placed, {}},
      {"a cell the mirror does not place: by id only",
       {{CellPrecedent{unplaced}, {5}}, {PositionPrecedent{sheet, 0, 0}, {6}}},
       unplaced,
       {5}},
  };
  for (const Case& c : cases) {
    graph::DependencyGraph g;
    for (const auto& [precedent, cells] : c.edges)
      for (std::uint64_t low : cells) g.dependents[precedent].insert(CellId{0, low});
    EXPECT_EQ(sorted_lows(collect_direct_dependents(g, mirror, c.cell)), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace vek::engine

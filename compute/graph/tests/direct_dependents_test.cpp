#include "vek/graph/direct_dependents.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

namespace vek::graph {
namespace {

// A mirror that places cells on sheets; of the reads only the two that the
// collection asks answer.
class FakeMirror : public MirrorLookup {
 public:
  void place(SheetId sheet, CellId cell, types::GridPosition pos) { cells_[cell] = {sheet, pos}; }
  // The cell's sheet is known but the sheet does not place it.
  void know_sheet_only(SheetId sheet, CellId cell) { sheet_only_[cell] = sheet; }

  std::optional<SheetId> sheet_of_cell(CellId cell) const override {
    if (auto it = cells_.find(cell); it != cells_.end()) return it->second.first;
    if (auto it = sheet_only_.find(cell); it != sheet_only_.end()) return it->second;
    return std::nullopt;
  }
  std::optional<types::GridPosition> cell_position(SheetId sheet, CellId cell) const override {
    auto it = cells_.find(cell);
    if (it == cells_.end() || it->second.first != sheet) return std::nullopt;
    return it->second.second;
  }

  std::uint64_t column_version(SheetId, std::uint32_t) const override { return 0; }
  std::optional<std::uint32_t> row_extent(SheetId) const override { return std::nullopt; }
  std::optional<std::uint32_t> col_extent(SheetId) const override { return std::nullopt; }
  bool sheet_is_empty(SheetId) const override { return true; }
  std::optional<std::span<const types::CellValue>> column_values(SheetId, std::uint32_t) const override {
    return std::nullopt;
  }
  std::optional<CellId> cell_id_at(SheetId, std::uint32_t, std::uint32_t) const override { return std::nullopt; }
  std::optional<SheetId> sheet_id_by_name(std::string_view) const override { return std::nullopt; }
  const types::CellValue* value_at(SheetId, std::uint32_t, std::uint32_t) const override { return nullptr; }

 private:
  std::map<CellId, std::pair<SheetId, types::GridPosition>> cells_;
  std::map<CellId, SheetId> sheet_only_;
};

std::vector<std::uint64_t> lows(const std::vector<CellId>& cells) {
  std::vector<std::uint64_t> out;
  for (const CellId& c : cells) out.push_back(c.low());
  return out;
}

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
    std::vector<std::pair<Precedent, std::vector<std::uint64_t>>> edges;
    CellId cell;
    std::vector<std::uint64_t> expected;  // ascending
  };
  const std::vector<Case> cases = {
      {"nothing refers to the cell", {{CellPrecedent{CellId{99}}, {1}}}, placed, {}},
      {"by id", {{CellPrecedent{placed}, {2, 1}}}, placed, {1, 2}},
      {"by position", {{PositionPrecedent{sheet, 2, 3}, {3}}}, placed, {3}},
      {"by both, each once",
       {{CellPrecedent{placed}, {1, 2}}, {PositionPrecedent{sheet, 2, 3}, {3, 2}}},
       placed,
       {1, 2, 3}},
      {"other positions do not count", {{PositionPrecedent{sheet, 3, 2}, {4}}}, placed, {}},
      {"a cell the mirror does not place: by id only",
       {{CellPrecedent{unplaced}, {5}}, {PositionPrecedent{sheet, 0, 0}, {6}}},
       unplaced,
       {5}},
      {"a known sheet without the cell's position: by id only",
       {{CellPrecedent{sheet_only}, {7}}, {PositionPrecedent{sheet, 0, 0}, {8}}},
       sheet_only,
       {7}},
  };
  for (const Case& c : cases) {
    DependencyGraph g;
    for (const auto& [precedent, cells] : c.edges)
      for (std::uint64_t low : cells) g.add_dependent(precedent, CellId{0, low});
    EXPECT_EQ(lows(collect_direct_dependents(g, mirror, c.cell)), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace vek::graph

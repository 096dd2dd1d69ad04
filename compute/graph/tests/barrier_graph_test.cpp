#include "vek/graph/barrier_graph.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "fake_mirror.hpp"
#include "vek/graph/affected_cells.hpp"

namespace vek::graph {
namespace {

using testing::FakeMirror;

const SheetId kSheet{1};

// Cells named by A1 text on one sheet; every named cell is placed unless it
// is listed as unplaced.
struct Sheet {
  FakeMirror mirror;
  DependencyGraph graph;
  std::map<std::string, CellId> ids;
  std::map<std::uint64_t, std::string> names;

  CellId id(const std::string& a1, bool place = true) {
    auto it = ids.find(a1);
    if (it != ids.end()) return it->second;
    const CellId c{0, ids.size() + 1};
    ids.emplace(a1, c);
    names.emplace(c.low(), a1);
    const std::uint32_t col = static_cast<std::uint32_t>(a1[0] - 'A');
    const std::uint32_t row = static_cast<std::uint32_t>(std::stoul(a1.substr(1)) - 1);
    if (place) mirror.place(kSheet, c, {row, col});
    return c;
  }
  // "A1:A3" or "A1"; a leading '?' marks a lookup range.
  void formula(const std::string& at, const std::vector<std::string>& reads) {
    std::vector<Precedent> list;
    for (std::string r : reads) {
      const bool lookup = r.starts_with('?');
      if (lookup) r = r.substr(1);
      if (auto colon = r.find(':'); colon != std::string::npos) {
        const std::string a = r.substr(0, colon), b = r.substr(colon + 1);
        list.push_back(Precedent::of_range(
            RangeKey{kSheet, static_cast<std::uint32_t>(std::stoul(a.substr(1)) - 1),
                     static_cast<std::uint32_t>(a[0] - 'A'), static_cast<std::uint32_t>(std::stoul(b.substr(1)) - 1),
                     static_cast<std::uint32_t>(b[0] - 'A')},
            lookup));
      } else {
        list.push_back(Precedent::of_cell(id(r)));
      }
    }
    graph.set_precedents(id(at), std::move(list), true);
  }
  // Each level (or cycle) as its sorted names joined by spaces.
  std::vector<std::string> text(const std::vector<std::vector<CellId>>& lists) {
    std::vector<std::string> out;
    for (const auto& l : lists) {
      std::vector<std::string> n;
      for (CellId c : l) n.push_back(names.at(c.low()));
      std::sort(n.begin(), n.end());
      std::string joined;
      for (const std::string& s : n) joined += (joined.empty() ? "" : " ") + s;
      out.push_back(joined);
    }
    return out;
  }
  CellSet seeds(const std::vector<std::string>& a1s) {
    CellSet s;
    for (const std::string& a : a1s) s.insert(id(a));
    return s;
  }
};

TEST(BarrierGraph, LevelsCyclesAndBlockedLevels) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::vector<std::string>>> formulas;
    std::vector<std::string> seeds;
    std::vector<std::string> levels, cycles, blocked;
  };
  const std::vector<Case> cases = {
      {"independent cells: one level", {{"A1", {}}, {"B1", {}}}, {"A1", "B1"}, {"A1 B1"}, {}, {}},
      {"A1=B1+1: B1 then A1", {{"A1", {"B1"}}, {"B1", {}}}, {"A1", "B1"}, {"B1", "A1"}, {}, {}},
      {"a self reference is a cycle, its reader blocked",
       {{"A1", {"A1"}}, {"B1", {"A1"}}}, {"A1", "B1"}, {}, {"A1"}, {"B1"}},
      {"a range holding its reader is a cycle", {{"A1", {"A1:A3"}}}, {"A1"}, {}, {"A1"}, {}},
      {"a barrier orders range members before the reader",
       {{"B5", {"A1:A3"}}, {"A1", {}}, {"A2", {}}}, {"A1", "A2", "B5"}, {"A1 A2", "B5"}, {}, {}},
      {"precedents outside the seeds order nothing", {{"A1", {"B1"}}, {"B1", {}}}, {"A1"}, {"A1"}, {}, {}},
      {"a lookup range orders nothing", {{"B1", {"?A1:A3"}}, {"A1", {}}}, {"A1", "B1"}, {"A1 B1"}, {}, {}},
      {"a pair and its reader",
       {{"A1", {"B1"}}, {"B1", {"A1"}}, {"C1", {"A1"}}}, {"A1", "B1", "C1"}, {}, {"A1 B1"}, {"C1"}},
      {"two circles and a reader of both",
       {{"A1", {"A1"}}, {"B1", {"B1"}}, {"C1", {"A1", "B1"}}}, {"A1", "B1", "C1"}, {}, {"A1", "B1"}, {"C1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sheet s;
    for (const auto& [at, reads] : c.formulas) s.formula(at, reads);
    bool unlocated = false;
    BarrierSchedule sched = BarrierGraph::build(s.graph, s.seeds(c.seeds), s.mirror, unlocated);
    EXPECT_EQ(s.text(sched.levels), c.levels);
    auto cycles = s.text(sched.cycles);
    std::sort(cycles.begin(), cycles.end());
    EXPECT_EQ(cycles, c.cycles);
    EXPECT_EQ(s.text(sched.blocked_levels), c.blocked);
    EXPECT_FALSE(unlocated);
  }
}

TEST(BarrierGraph, EmptyAndUnlocatedSeeds) {
  Sheet s;
  bool unlocated = false;
  BarrierSchedule sched = BarrierGraph::build(s.graph, {}, s.mirror, unlocated);
  EXPECT_TRUE(sched.levels.empty() && sched.cycles.empty() && sched.blocked_levels.empty());
  EXPECT_FALSE(unlocated);
  s.id("Z9", false);
  s.formula("A1", {"Z9"});
  sched = BarrierGraph::build(s.graph, s.seeds({"A1", "Z9"}), s.mirror, unlocated);
  EXPECT_TRUE(unlocated);
  EXPECT_EQ(s.text(sched.levels), (std::vector<std::string>{"Z9", "A1"}));
}

// Seed sets large enough to be worked in chunks on the pool order as small
// ones do; the build without the flag gives the same schedule.
TEST(BarrierGraph, LargeSeedSets) {
  const struct {
    const char* name;
    std::uint32_t chain;
    bool with_unplaced;
  } cases[] = {{"a short chain", 100, false},
               {"a long chain", 40'000, false},
               {"a long chain and an unplaced cell", 40'000, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sheet s;
    std::vector<std::string> seeds{"A1", "B1"};
    s.formula("A1", {});
    for (std::uint32_t i = 2; i <= c.chain; ++i) {
      seeds.push_back("A" + std::to_string(i));
      s.formula(seeds.back(), {"A" + std::to_string(i - 1)});
    }
    s.formula("B1", {"A1:A3"});
    if (c.with_unplaced) {
      s.id("Z9", false);
      seeds.push_back("Z9");
    }
    const CellSet set = s.seeds(seeds);
    bool unlocated = false;
    const BarrierSchedule sched = BarrierGraph::build(s.graph, set, s.mirror, unlocated);
    EXPECT_EQ(unlocated, c.with_unplaced);
    std::vector<std::string> expected;
    for (std::uint32_t i = 1; i <= c.chain; ++i) expected.push_back("A" + std::to_string(i));
    if (c.with_unplaced) expected[0] += " Z9";
    expected[4] += " B1";  // after the range's last member, through its barrier
    EXPECT_EQ(s.text(sched.levels), expected);
    EXPECT_TRUE(sched.cycles.empty() && sched.blocked_levels.empty());
    const BarrierSchedule same = BarrierGraph::build(s.graph, set, s.mirror);
    EXPECT_EQ(same.levels, sched.levels);
  }
}

TEST(AffectedCells, Closure) {
  struct Case {
    const char* name;
    std::vector<std::string> seeds;
    bool volatile_d1;
    std::vector<std::string> expected;
    bool all_range_readers;
  };
  const std::vector<Case> cases = {
      {"no seeds, nothing volatile", {}, false, {}, false},
      {"no seeds, a volatile formula and its readers", {}, true, {"D1", "E1"}, false},
      {"a seed inside a read range", {"B3"}, false, {"B3", "C1"}, false},
      {"a seed below the range", {"B11"}, false, {"B11"}, false},
      {"a chain through cells", {"A1"}, false, {"A1", "A2", "A3"}, false},
      {"a circular pair", {"F1"}, false, {"F1", "F2"}, false},
      {"an unplaced seed brings every range reader", {"Z9"}, false, {"C1", "Z9"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sheet s;
    s.id("Z9", false);
    s.id("B3");
    s.id("B11");
    s.formula("C1", {"B1:B10"});
    s.formula("A2", {"A1"});
    s.formula("A3", {"A2"});
    s.formula("D1", {});
    s.formula("E1", {"D1"});
    s.formula("F1", {"F2"});
    s.formula("F2", {"F1"});
    if (c.volatile_d1) s.graph.add_volatile(s.id("D1"));
    std::vector<CellId> seeds;
    for (const std::string& a : c.seeds) seeds.push_back(s.id(a));
    bool unlocated = false;
    AffectedSet set = affected_cells(s.graph, seeds, s.mirror, unlocated);
    std::vector<std::string> got;
    for (CellId id : set.cells) got.push_back(s.names.at(id.low()));
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(set.all_range_readers, c.all_range_readers);
    EXPECT_EQ(unlocated, c.all_range_readers);
  }
  // The ordered form lists circles after everything else.
  Sheet s;
  s.formula("F1", {"F2"});
  s.formula("F2", {"F1"});
  s.formula("G1", {"F1"});
  s.formula("H1", {"A9"});
  std::vector<CellId> seeds{s.id("A9"), s.id("F1")};
  auto [order, flag] = affected_cells_in_order(s.graph, seeds, s.mirror);
  ASSERT_EQ(order.size(), 5u);
  EXPECT_EQ(s.names.at(order[0].low()), "A9");
  EXPECT_EQ(s.names.at(order[1].low()), "H1");
  EXPECT_EQ(s.names.at(order[2].low()), "G1");
  EXPECT_FALSE(flag);
}

}  // namespace
}  // namespace vek::graph

#include "vek/graph/barrier_graph.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "oneapi/tbb/parallel_for.h"
#include "oneapi/tbb/task_arena.h"
#include "vek/types/panic.hpp"

namespace vek::graph {
namespace {

constexpr std::size_t kSpareNodes = 64;
constexpr std::string_view kNodeCountOverflow = "compact graph node count exceeds u32::MAX";
constexpr std::string_view kNoEntry = "no entry found for key";
constexpr std::string_view kTarjanUnderflow = "tarjan stack underflow";

// Seeds per chunk of the parallel steps; fewer seeds than this stay on the
// calling thread.
constexpr std::uint32_t kChunk = 16'384;

std::uint32_t chunk_count(std::uint32_t n) { return n / kChunk + (n % kChunk != 0 ? 1 : 0); }

// Calls fn(begin, end, chunk) for the chunks of [0, n), on the pool when
// there is more than one.
template <class Fn>
void for_chunks(std::uint32_t n, Fn&& fn) {
  const std::uint32_t chunks = chunk_count(n);
  auto run = [&](std::uint32_t k) { fn(k * kChunk, std::min(n, (k + 1) * kChunk), k); };
  if (chunks <= 1) {
    if (n > 0) run(0);
    return;
  }
  tbb::this_task_arena::isolate([&] { tbb::parallel_for(std::uint32_t{0}, chunks, run); });
}

std::uint32_t to_node(std::size_t n) {
  if (n > std::numeric_limits<std::uint32_t>::max()) vek::panic(kNodeCountOverflow);
  return static_cast<std::uint32_t>(n);
}

struct Work {
  std::vector<CellId> node_cells;
  absl::flat_hash_map<CellId, std::uint32_t> node_index;
  // Edges as they are found, then in compressed form: the successors of u
  // are targets[slots[u].offset .. slots[u + 1].offset), in the order they
  // were found. A node's counter sits beside its offset, so the step that
  // releases a node also brings in where its successors start.
  struct Slot {
    std::uint32_t offset = 0;
    std::uint32_t degree = 0;  // edges into the node not yet released
  };
  std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
  std::vector<Slot> slots;
  std::vector<std::uint32_t> targets;

  void edge(std::uint32_t from, std::uint32_t to) { edges.emplace_back(from, to); }
  void compress(std::size_t nodes) {
    slots.assign(nodes + 1, Slot{});
    for (const auto& [from, to] : edges) {
      ++slots[from + 1].offset;
      ++slots[to].degree;
    }
    for (std::size_t i = 0; i < nodes; ++i) slots[i + 1].offset += slots[i].offset;
    targets.resize(edges.size());
    std::vector<std::uint32_t> next(nodes);
    for (std::size_t i = 0; i < nodes; ++i) next[i] = slots[i].offset;
    for (const auto& [from, to] : edges) targets[next[from]++] = to;
    edges.clear();
    edges.shrink_to_fit();
  }
  std::span<const std::uint32_t> successors(std::uint32_t u) const {
    return {targets.data() + slots[u].offset, targets.data() + slots[u + 1].offset};
  }
};

// Emits the real cells of a frontier (nodes below n) as one level, unless it
// has none.
void emit_level(const Work& w, std::span<const std::uint32_t> frontier, std::uint32_t n,
                std::vector<std::vector<CellId>>& out) {
  std::vector<CellId> level;
  for (std::uint32_t v : frontier)
    if (v < n) level.push_back(w.node_cells[v]);
  if (!level.empty()) out.push_back(std::move(level));
}

// Tarjan's search over the nodes of `rest`, iteratively; components in
// completion order.
std::vector<std::vector<std::uint32_t>> strongly_connected(const Work& w, const std::vector<std::uint32_t>& rest,
                                                           const std::vector<bool>& in_rest) {
  absl::flat_hash_map<std::uint32_t, std::uint32_t> index;
  absl::flat_hash_map<std::uint32_t, std::uint32_t> lowlink;
  absl::flat_hash_set<std::uint32_t> on_stack;
  std::vector<std::uint32_t> stack;
  struct Frame {
    std::uint32_t node;
    std::vector<std::uint32_t> succ;
    std::size_t cursor = 0;
  };
  std::vector<Frame> frames;
  std::vector<std::vector<std::uint32_t>> components;
  std::uint32_t counter = 0;
  auto get = [](const absl::flat_hash_map<std::uint32_t, std::uint32_t>& m, std::uint32_t k) {
    auto it = m.find(k);
    if (it == m.end()) vek::panic(kNoEntry);
    return it->second;
  };
  auto visit = [&](std::uint32_t v) {
    index[v] = counter;
    lowlink[v] = counter;
    ++counter;
    stack.push_back(v);
    on_stack.insert(v);
    Frame f{v, {}, 0};
    for (std::uint32_t s : w.successors(v))
      if (in_rest[s]) f.succ.push_back(s);
    frames.push_back(std::move(f));
  };
  for (std::uint32_t root : rest) {
    if (index.contains(root)) continue;
    visit(root);
    while (!frames.empty()) {
      Frame& top = frames.back();
      if (top.cursor < top.succ.size()) {
        const std::uint32_t next = top.succ[top.cursor++];
        if (!index.contains(next)) {
          visit(next);
        } else if (on_stack.contains(next)) {
          const std::uint32_t node = top.node;
          lowlink[node] = std::min(get(lowlink, node), get(index, next));
        }
        continue;
      }
      const std::uint32_t node = top.node;
      frames.pop_back();
      const std::uint32_t low = get(lowlink, node);
      if (!frames.empty()) {
        const std::uint32_t parent = frames.back().node;
        lowlink[parent] = std::min(get(lowlink, parent), low);
      }
      if (low == get(index, node)) {
        std::vector<std::uint32_t> component;
        while (true) {
          if (stack.empty()) vek::panic(kTarjanUnderflow);
          const std::uint32_t v = stack.back();
          stack.pop_back();
          on_stack.erase(v);
          component.push_back(v);
          if (v == node) break;
        }
        components.push_back(std::move(component));
      }
    }
  }
  return components;
}

}  // namespace

namespace {

// The build; `unlocated` null when the caller has no use for the flag, and
// then cells are located only when some range may order them.
BarrierSchedule build_schedule(const DependencyGraph& graph, const CellSet& seeds, const MirrorLookup& mirror,
                               bool* unlocated) {
  BarrierSchedule out;
  if (seeds.empty()) return out;

  Work w;
  const std::uint32_t n = to_node(seeds.size());
  w.node_cells.assign(seeds.begin(), seeds.end());
  w.node_index.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) w.node_index.emplace(w.node_cells[i], i);
  w.edges.reserve(std::size_t{n} + kSpareNodes);
  std::size_t next_barrier = n;

  // Cell edges among the seeds.
  // Each chunk lists its edges in node order; joined in chunk order they
  // come in the order a single walk over the nodes finds them.
  std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> chunk_edges(chunk_count(n));
  for_chunks(n, [&](std::uint32_t begin, std::uint32_t end, std::uint32_t k) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>>& found = chunk_edges[k];
    found.reserve(end - begin);
    for (std::uint32_t v = begin; v < end; ++v) {
      const std::vector<Precedent>* list = graph.precedents_of(w.node_cells[v]);
      if (list == nullptr) continue;
      for (const Precedent& p : *list) {
        if (!p.is_cell()) continue;
        auto u = w.node_index.find(p.cell);
        if (u != w.node_index.end()) found.emplace_back(u->second, v);
      }
    }
  });
  for (std::vector<std::pair<std::uint32_t, std::uint32_t>>& edges : chunk_edges) {
    w.edges.insert(w.edges.end(), edges.begin(), edges.end());
    edges = {};
  }

  // Positions of the located seeds, per sheet.
  // Without ranges in the graph they only answer the flag, and the first
  // cell that cannot be placed answers it.
  const bool ranged = !graph.range_dependents().empty();
  PositionsBySheet positions;
  if (ranged) {
    std::vector<std::optional<CellPlace>> places(n);
    for_chunks(n, [&](std::uint32_t begin, std::uint32_t end, std::uint32_t) {
      for (std::uint32_t v = begin; v < end; ++v) places[v] = locate_cell(mirror, w.node_cells[v]);
    });
    for (std::uint32_t v = 0; v < n; ++v) {
      if (!places[v]) {
        if (unlocated != nullptr) *unlocated = true;
        continue;
      }
      positions[places[v]->sheet].push_back(PositionRecord{places[v]->row, places[v]->col, w.node_cells[v]});
    }
  } else if (unlocated != nullptr && !*unlocated) {
    std::vector<char> lost(chunk_count(n), 0);
    for_chunks(n, [&](std::uint32_t begin, std::uint32_t end, std::uint32_t k) {
      for (std::uint32_t v = begin; v < end && !lost[k]; ++v)
        lost[k] = !locate_cell(mirror, w.node_cells[v]).has_value();
    });
    *unlocated = std::find(lost.begin(), lost.end(), 1) != lost.end();
  }
  for (auto& [sheet, list] : positions) sort_positions(list);

  // Range barriers.
  std::vector<std::uint32_t> readers;
  std::vector<std::uint32_t> members;
  std::vector<bool> is_member;
  for (const auto& [key, dependents] : graph.range_dependents()) {
    readers.clear();
    for (CellId d : dependents) {
      auto r = w.node_index.find(d);
      if (r == w.node_index.end()) continue;
      const std::vector<Precedent>* list = graph.precedents_of(d);
      if (list == nullptr) continue;
      for (const Precedent& p : *list) {
        if (p.is_range() && !p.lookup && p.range == key) {
          readers.push_back(r->second);
          break;
        }
      }
    }
    if (readers.empty()) continue;
    members.clear();
    for (const PositionRecord& rec : positions_in_rows(positions, key)) {
      if (rec.col < key.start_col || rec.col > key.end_col) continue;
      members.push_back(w.node_index.at(rec.cell));
    }
    if (members.empty()) continue;
    absl::flat_hash_set<std::uint32_t> member_set(members.begin(), members.end());
    bool has_outside = false;
    for (std::uint32_t r : readers) {
      if (!member_set.contains(r)) {
        has_outside = true;
        continue;
      }
      for (std::uint32_t m : members) w.edge(m, r);
    }
    if (!has_outside) continue;
    const std::uint32_t b = to_node(next_barrier);
    for (std::uint32_t m : members) w.edge(m, b);
    for (std::uint32_t r : readers)
      if (!member_set.contains(r)) w.edge(b, r);
    ++next_barrier;
  }
  const std::size_t total = next_barrier;
  w.compress(total);

  // Levels (Kahn), real nodes emitted.
  std::vector<std::uint32_t> frontier;
  for (std::size_t v = 0; v < total; ++v)
    if (w.slots[v].degree == 0) frontier.push_back(static_cast<std::uint32_t>(v));
  std::size_t processed = 0;
  std::vector<std::uint32_t> next;
  while (!frontier.empty()) {
    next.clear();
    for (std::uint32_t u : frontier) {
      for (std::uint32_t s : w.successors(u))
        if (--w.slots[s].degree == 0) next.push_back(s);
    }
    emit_level(w, frontier, n, out.levels);
    processed += frontier.size();
    std::swap(frontier, next);
  }
  if (processed == total) return out;

  // What is left holds the circles and what reads them.
  std::vector<std::uint32_t> rest;
  std::vector<bool> in_rest(total, false);
  for (std::size_t v = 0; v < total; ++v) {
    if (w.slots[v].degree > 0) {
      rest.push_back(static_cast<std::uint32_t>(v));
      in_rest[v] = true;
    }
  }
  std::vector<bool> circular(total, false);
  for (const std::vector<std::uint32_t>& component : strongly_connected(w, rest, in_rest)) {
    bool is_circle = component.size() >= 2;
    if (!is_circle) {
      const std::uint32_t v = component.front();
      for (std::uint32_t s : w.successors(v)) is_circle = is_circle || s == v;
    }
    if (!is_circle) continue;
    std::vector<CellId> cells;
    for (std::uint32_t v : component) {
      circular[v] = true;
      if (v < n) cells.push_back(w.node_cells[v]);
    }
    if (!cells.empty()) out.cycles.push_back(std::move(cells));
  }

  // Blocked levels: Kahn over the rest without the circles.
  absl::flat_hash_map<std::uint32_t, std::uint32_t> counts;
  for (std::uint32_t v : rest)
    if (!circular[v]) counts.emplace(v, 0);
  for (const auto& [v, c] : counts) {
    for (std::uint32_t s : w.successors(v)) {
      auto it = counts.find(s);
      if (it != counts.end()) ++it->second;
    }
  }
  frontier.clear();
  for (const auto& [v, c] : counts)
    if (c == 0) frontier.push_back(v);
  while (!frontier.empty()) {
    next.clear();
    for (std::uint32_t u : frontier) {
      for (std::uint32_t s : w.successors(u)) {
        auto it = counts.find(s);
        if (it != counts.end() && --it->second == 0) next.push_back(s);
      }
    }
    emit_level(w, frontier, n, out.blocked_levels);
    std::swap(frontier, next);
  }
  return out;
}

}  // namespace

BarrierSchedule BarrierGraph::build(const DependencyGraph& graph, const CellSet& seeds, const MirrorLookup& mirror,
                                    bool& unlocated) {
  return build_schedule(graph, seeds, mirror, &unlocated);
}

BarrierSchedule BarrierGraph::build(const DependencyGraph& graph, const CellSet& seeds, const MirrorLookup& mirror) {
  return build_schedule(graph, seeds, mirror, nullptr);
}

}  // namespace vek::graph

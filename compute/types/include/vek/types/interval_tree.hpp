#pragma once
// A static, balanced search tree over inclusive grid rectangles, answering
// which stored rectangles contain a cell or overlap a rectangle. Built once
// from a complete list; a changed list means building a new tree.
//
// The tree is ordered on (start_row, start_col) and stored in pre-order in
// one flat array; every node also knows the largest end_row of its subtree,
// which lets queries skip subtrees that end above the rows asked for.
#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "vek/types/panic.hpp"

namespace vek::types {

// An entry supplies its rectangle as four zero-based inclusive bounds.
template <typename E>
concept IntervalEntry = std::copy_constructible<E> && requires(const E& e) {
  { e.start_row } -> std::convertible_to<std::uint32_t>;
  { e.end_row } -> std::convertible_to<std::uint32_t>;
  { e.start_col } -> std::convertible_to<std::uint32_t>;
  { e.end_col } -> std::convertible_to<std::uint32_t>;
};

template <IntervalEntry Entry>
class IntervalTree {
 public:
  static constexpr std::uint32_t kNoChild = UINT32_MAX;

  struct Node {
    std::uint32_t left = kNoChild;   // index in nodes, or kNoChild
    std::uint32_t right = kNoChild;  // index in nodes, or kNoChild
    Entry entry;
    std::uint32_t max_end_row;  // largest end_row in the subtree rooted here
  };

  IntervalTree() = default;

  // Copies the entries (equal keys end up in no particular order) and builds
  // the tree.
  static IntervalTree build(std::span<const Entry> entries) {
    IntervalTree tree;
    const std::size_t n = entries.size();
    if (n == 0) return tree;
    if (n >= kNoChild) vek::panic("IntervalTree::build: too many entries");
    std::vector<Entry> sorted(entries.begin(), entries.end());
    std::sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) {
      return std::pair<std::uint32_t, std::uint32_t>(a.start_row, a.start_col) <
             std::pair<std::uint32_t, std::uint32_t>(b.start_row, b.start_col);
    });

    struct Task {
      std::uint32_t lo, hi, parent;
      bool left;
    };
    tree.nodes_.reserve(n);
    std::vector<Task> stack;
    stack.push_back({0, static_cast<std::uint32_t>(n), kNoChild, false});
    while (!stack.empty()) {
      const Task task = stack.back();
      stack.pop_back();
      if (task.lo >= task.hi) continue;
      const std::uint32_t mid = task.lo + (task.hi - task.lo) / 2;
      const auto j = static_cast<std::uint32_t>(tree.nodes_.size());
      const std::uint32_t end_row = sorted[mid].end_row;
      tree.nodes_.push_back(Node{kNoChild, kNoChild, std::move(sorted[mid]), end_row});
      if (task.parent != kNoChild) {
        (task.left ? tree.nodes_[task.parent].left : tree.nodes_[task.parent].right) = j;
      }
      if (mid + 1 < task.hi) stack.push_back({mid + 1, task.hi, j, false});
      if (task.lo < mid) stack.push_back({task.lo, mid, j, true});
    }

    for (std::size_t i = n; i-- > 0;) {
      Node& node = tree.nodes_[i];
      if (node.left != kNoChild) {
        node.max_end_row = std::max(node.max_end_row, tree.nodes_[node.left].max_end_row);
      }
      if (node.right != kNoChild) {
        node.max_end_row = std::max(node.max_end_row, tree.nodes_[node.right].max_end_row);
      }
    }
    return tree;
  }

  // Every entry whose rectangle contains (row, col), in the tree's pre-order.
  std::vector<const Entry*> query_point(std::uint32_t row, std::uint32_t col) const {
    return query(row, row, col, col);
  }

  // Every entry whose rectangle overlaps the inclusive query rectangle, in the
  // tree's pre-order.
  std::vector<const Entry*> query_rect(std::uint32_t start_row, std::uint32_t start_col,
                                       std::uint32_t end_row, std::uint32_t end_col) const {
    return query(start_row, end_row, start_col, end_col);
  }

  // The first entry query_point would report, without building the list.
  const Entry* first_containing(std::uint32_t row, std::uint32_t col) const {
    const Entry* found = nullptr;
    visit(row, row, col, col, [&](const Entry& e) {
      found = &e;
      return false;
    });
    return found;
  }

  std::optional<std::uint32_t> root() const {
    return nodes_.empty() ? std::nullopt : std::optional<std::uint32_t>(0);
  }
  std::span<const Node> nodes() const { return nodes_; }
  std::size_t size() const { return nodes_.size(); }
  bool empty() const { return nodes_.empty(); }

 private:
  // A balanced tree of fewer than 2^32 nodes has at most 33 levels, and the
  // walk keeps at most one pending node per level plus the current one.
  static constexpr std::size_t kMaxStack = 64;

  // The point query is the rectangle query of a single cell: both report an
  // entry when its rows reach q's rows and its columns reach q's columns.
  std::vector<const Entry*> query(std::uint32_t q_start_row, std::uint32_t q_end_row,
                                  std::uint32_t q_start_col, std::uint32_t q_end_col) const {
    std::vector<const Entry*> result;
    visit(q_start_row, q_end_row, q_start_col, q_end_col, [&](const Entry& e) {
      result.push_back(&e);
      return true;
    });
    return result;
  }

  // Calls `fn` with every overlapping entry in pre-order while it answers true.
  template <class Fn>
  void visit(std::uint32_t q_start_row, std::uint32_t q_end_row, std::uint32_t q_start_col,
             std::uint32_t q_end_col, Fn&& fn) const {
    if (nodes_.empty()) return;
    std::array<std::uint32_t, kMaxStack> stack;
    std::size_t top = 0;
    stack[top++] = 0;
    while (top > 0) {
      std::uint32_t index = stack[--top];
      // A left child reached from a node that starts below the query is
      // examined straight away, without going through the stack.
      while (true) {
        const Node& node = at(index);
        if (node.max_end_row < q_start_row) break;
        const Entry& e = node.entry;
        if (e.start_row > q_end_row) {
          if (node.left == kNoChild) break;
          index = node.left;
          continue;
        }
        // An inverted rectangle covers no cell and so overlaps nothing.
        if (e.end_row >= q_start_row && e.start_col <= q_end_col && e.end_col >= q_start_col &&
            e.start_row <= e.end_row && e.start_col <= e.end_col) {
          if (!fn(e)) return;
        }
        if (top + 2 > kMaxStack) vek::panic("IntervalTree: query stack overflow");
        if (node.right != kNoChild) stack[top++] = node.right;
        if (node.left != kNoChild) stack[top++] = node.left;
        break;
      }
    }
  }

  const Node& at(std::uint32_t index) const {
    if (index >= nodes_.size()) vek::panic("IntervalTree: child index out of range");
    return nodes_[index];
  }

  std::vector<Node> nodes_;
};

}  // namespace vek::types

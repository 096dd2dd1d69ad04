#include "vek/layout_index/layout_index.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "vek/types/panic.hpp"

namespace vek::layout_index {
namespace {

[[noreturn]] void out_of_bounds(std::uint64_t i, std::uint64_t n) {
  vek::panic("index " + std::to_string(i) + " out of bounds (n=" + std::to_string(n) + ")");
}

}  // namespace

LayoutIndex::LayoutIndex(std::uint64_t count, double default_size)
    : tree_(count + 1, 0.0), tree_size_(count), default_size_(default_size), count_(count) {}

LayoutIndex LayoutIndex::from_sizes(std::uint64_t count, double default_size,
                                    std::span<const std::pair<std::uint64_t, double>> sizes,
                                    std::span<const std::uint64_t> hidden) {
  LayoutIndex out(count, default_size);
  for (const auto& [i, s] : sizes) {
    if (i >= count || !std::isfinite(s)) continue;
    // A repeated index moves from its earlier size, so the tree keeps one
    // difference per index.
    auto [it, inserted] = out.sizes_.try_emplace(i, s);
    const double before = inserted ? default_size : it->second;
    it->second = s;
    const double d = s - before;
    if (d != 0) out.add(i, d);
  }
  for (std::uint64_t i : hidden) {
    if (i >= count || !out.hidden_.insert(i).second) continue;
    const auto it = out.sizes_.find(i);
    out.add(i, -(it != out.sizes_.end() ? it->second : default_size));
  }
  return out;
}

void LayoutIndex::add(std::uint64_t i, double d) {
  if (i >= tree_size_) out_of_bounds(i, tree_size_);
  for (std::uint64_t k = i + 1; k <= tree_size_; k += k & (~k + 1)) tree_[k] += d;
}

double LayoutIndex::prefix(std::uint64_t i) const {
  if (i > tree_size_) out_of_bounds(i - 1, tree_size_);
  double s = 0;
  for (std::uint64_t k = i; k > 0; k &= k - 1) s += tree_[k];
  return s;
}

double LayoutIndex::effective_size(std::uint64_t i) const {
  if (i >= count_) return default_size_;
  if (hidden_.contains(i)) return 0;
  const auto it = sizes_.find(i);
  return it != sizes_.end() ? it->second : default_size_;
}

double LayoutIndex::position_of(std::uint64_t i) const {
  if (i == 0) return 0;
  if (count_ == 0) return static_cast<double>(i) * default_size_;
  if (i <= count_) return static_cast<double>(i) * default_size_ + prefix(i);
  return (static_cast<double>(count_) * default_size_ + prefix(count_)) +
         static_cast<double>(i - count_) * default_size_;
}

std::vector<double> LayoutIndex::positions(std::uint64_t start, std::uint64_t end) const {
  std::vector<double> out;
  if (end <= start) return out;
  out.reserve(end - start + 1);
  for (std::uint64_t i = start; i <= end; ++i) out.push_back(position_of(i));
  return out;
}

void LayoutIndex::set_size(std::uint64_t i, double size) {
  if (i >= count_ || !std::isfinite(size)) return;
  const bool hidden = hidden_.contains(i);
  const double old_size = effective_size(i);
  const double new_size = hidden ? 0 : size;
  if (std::abs(size - default_size_) < kSizeTolerance) {
    sizes_.erase(i);
  } else {
    sizes_[i] = size;
  }
  const double d = new_size - old_size;
  if (std::abs(d) > kSizeTolerance) add(i, d);
}

void LayoutIndex::hide(std::uint64_t i) {
  if (i >= count_ || hidden_.contains(i)) return;
  const auto it = sizes_.find(i);
  const double s = it != sizes_.end() ? it->second : default_size_;
  hidden_.insert(i);
  if (std::abs(s) > kSizeTolerance) add(i, -s);
}

void LayoutIndex::unhide(std::uint64_t i) {
  if (i >= count_ || hidden_.erase(i) == 0) return;
  const auto it = sizes_.find(i);
  const double s = it != sizes_.end() ? it->second : default_size_;
  if (std::abs(s) > kSizeTolerance) add(i, s);
}

LayoutIndex::PixelHit LayoutIndex::index_at_pixel(double offset) const {
  if (offset < 0 || count_ == 0) return {0, offset};
  std::uint64_t u = 0;
  for (std::uint64_t t = std::bit_floor(count_);; t /= 2) {
    const std::uint64_t k = u + t;
    if (k <= count_) {
      const double v = static_cast<double>(t) * default_size_ + tree_[k];
      if (offset >= v) {
        u = k;
        offset -= v;
      }
    }
    if (t < 2) break;
  }
  return {std::min(u, count_ - 1), offset};
}

}  // namespace vek::layout_index

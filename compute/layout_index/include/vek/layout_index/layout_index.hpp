#pragma once
// The pixel layout of the rows or the columns of a sheet: where an index
// starts and which index lies under a pixel offset, in logarithmic time while
// sizes change and indexes are hidden and shown. A Fenwick tree holds each
// index's difference from the default size, so indexes at the default cost
// nothing. Sizes and positions are pixels at 96 per inch.
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "absl/container/btree_map.h"
#include "absl/container/btree_set.h"

namespace vek::layout_index {

// Two sizes closer than this are equal.
inline constexpr double kSizeTolerance = 2.220446049250313e-16;

class LayoutIndex {
 public:
  // `count` indexes of `default_size`, none custom or hidden.
  LayoutIndex(std::uint64_t count, double default_size);

  // An index with custom sizes (in list order, a later size of an index
  // replacing an earlier one) and hidden indexes; entries at or beyond count,
  // sizes that are not finite and repeated hidden indexes are skipped.
  static LayoutIndex from_sizes(std::uint64_t count, double default_size,
                                std::span<const std::pair<std::uint64_t, double>> sizes,
                                std::span<const std::uint64_t> hidden);

  std::uint64_t count() const noexcept { return count_; }
  double default_size() const noexcept { return default_size_; }
  // 0 when hidden, else the custom size or the default; the default at or
  // beyond count.
  double effective_size(std::uint64_t i) const;
  bool is_hidden(std::uint64_t i) const { return hidden_.contains(i); }

  // The offset at which index i starts; past count the default size
  // continues.
  double position_of(std::uint64_t i) const;
  // position_of(start) .. position_of(end): the edges of start to end - 1;
  // empty when end <= start.
  std::vector<double> positions(std::uint64_t start, std::uint64_t end) const;

  // Edits of indexes at or beyond count are ignored. A size within the
  // tolerance of the default drops the custom size; a hidden index keeps its
  // new size for when it is shown. A size that is not finite is ignored.
  void set_size(std::uint64_t i, double size);
  void hide(std::uint64_t i);
  void unhide(std::uint64_t i);

  struct PixelHit {
    std::uint64_t index = 0;
    double offset = 0;  // what is left of the offset inside the index
  };
  // The index under a pixel offset: a pixel on a boundary belongs to the
  // later index, hidden indexes are stepped over, an offset past the last
  // index gives count - 1, a negative one (or count 0) index 0.
  PixelHit index_at_pixel(double offset) const;

 private:
  void add(std::uint64_t i, double d);
  double prefix(std::uint64_t i) const;

  std::vector<double> tree_;  // slot k covers indexes k - lowbit(k) to k - 1
  std::uint64_t tree_size_ = 0;
  double default_size_ = 0;
  std::uint64_t count_ = 0;
  absl::btree_map<std::uint64_t, double> sizes_;
  absl::btree_set<std::uint64_t> hidden_;
};

}  // namespace vek::layout_index

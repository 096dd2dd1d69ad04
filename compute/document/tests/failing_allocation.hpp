#pragma once
// Making one heap allocation fail, for tests of how an operation answers
// running out of memory. The test binary replaces the global operator new
// (failing_allocation.cpp); while a FailingAllocation is alive on a thread,
// the n-th allocation made on that thread from then on throws
// std::bad_alloc, once.
#include <cstddef>

namespace vek::document::testing {

class FailingAllocation {
 public:
  explicit FailingAllocation(std::size_t n);  // 0: the next allocation fails
  ~FailingAllocation();
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;

  // Whether the allocation has failed yet.
  bool fired() const;
};

}  // namespace vek::document::testing

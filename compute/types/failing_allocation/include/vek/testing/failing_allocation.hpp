#pragma once
// Making one heap allocation fail, for tests of how an operation answers
// running out of memory. A program that links this target has its global
// operator new replaced (the plain, array and nothrow forms); while a
// FailingAllocation is alive on a thread, the n-th allocation made on that
// thread from then on throws std::bad_alloc (the nothrow forms answer null),
// once. A LargestAllocation watches the sizes asked for instead.
#include <cstddef>

namespace vek::testing {

class FailingAllocation {
 public:
  explicit FailingAllocation(std::size_t n);  // 0: the next allocation fails
  ~FailingAllocation();
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;

  // Whether the allocation has failed yet.
  bool fired() const;
  // The allocations asked for on this thread since construction, the failed
  // one included.
  std::size_t count() const;
};

// While alive, the largest single allocation asked for on this thread.
class LargestAllocation {
 public:
  LargestAllocation();
  ~LargestAllocation();
  LargestAllocation(const LargestAllocation&) = delete;
  LargestAllocation& operator=(const LargestAllocation&) = delete;

  std::size_t size() const;
};

}  // namespace vek::testing

#include "failing_allocation.hpp"

#include <cstdlib>
#include <new>

namespace {

thread_local bool t_armed = false;
thread_local bool t_fired = false;
thread_local std::size_t t_countdown = 0;

}  // namespace

// Replacements of the global allocation functions (the single-object forms;
// the array and aligned forms stay the runtime's, with their own deletes).
// GCC takes the free() of memory from operator new for a mismatch; here both
// sides are ours.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (t_armed) {
    if (t_countdown == 0) {
      t_armed = false;
      t_fired = true;
      throw std::bad_alloc();
    }
    --t_countdown;
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace vek::document::testing {

FailingAllocation::FailingAllocation(std::size_t n) {
  t_fired = false;
  t_countdown = n;
  t_armed = true;
}

FailingAllocation::~FailingAllocation() { t_armed = false; }

bool FailingAllocation::fired() const { return t_fired; }

}  // namespace vek::document::testing

#include "vek/testing/failing_allocation.hpp"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

thread_local bool t_armed = false;
thread_local bool t_fired = false;
thread_local std::size_t t_countdown = 0;
thread_local std::size_t t_count = 0;
thread_local bool t_tracking = false;
thread_local std::size_t t_largest = 0;

void* allocate(std::size_t size) {
  if (t_armed) {
    ++t_count;
    if (t_countdown == 0) {
      t_armed = false;
      t_fired = true;
      throw std::bad_alloc();
    }
    --t_countdown;
  }
  if (t_tracking) t_largest = std::max(t_largest, size);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void* allocate_or_null(std::size_t size) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

// Replacements of the global allocation functions (the aligned forms stay the
// runtime's, with their own deletes). GCC takes the free() of memory from
// operator new for a mismatch; here both sides are ours.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate_or_null(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate_or_null(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace vek::testing {

FailingAllocation::FailingAllocation(std::size_t n) {
  t_fired = false;
  t_count = 0;
  t_countdown = n;
  t_armed = true;
}

FailingAllocation::~FailingAllocation() { t_armed = false; }

bool FailingAllocation::fired() const { return t_fired; }

std::size_t FailingAllocation::count() const { return t_count; }

LargestAllocation::LargestAllocation() {
  t_largest = 0;
  t_tracking = true;
}

LargestAllocation::~LargestAllocation() { t_tracking = false; }

std::size_t LargestAllocation::size() const { return t_largest; }

}  // namespace vek::testing

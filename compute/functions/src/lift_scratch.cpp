#include "lift_scratch.hpp"

namespace vek::functions::detail {

namespace {
thread_local LiftScratch* innermost = nullptr;
}  // namespace

LiftScratch* current_lift_scratch() noexcept { return innermost; }

LiftScope::LiftScope() noexcept : outer_(innermost) { innermost = &scratch_; }

LiftScope::~LiftScope() { innermost = outer_; }

}  // namespace vek::functions::detail

#pragma once
// Operations that return their failures as values answer a failed allocation
// the same way: these turn one into the operation's error value.
#include <expected>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "vek/types/compute_error.hpp"

namespace vek::types {

// The reason given for a failed allocation; short enough that holding it in
// a std::string allocates nothing.
inline constexpr std::string_view kOutOfMemoryMessage = "out of memory";

// The engine error for a failed allocation, InternalPanic "out of memory",
// as the failure of an operation returning std::expected<T, ComputeError>.
inline std::unexpected<ComputeError> compute_out_of_memory() {
  return std::unexpected(ComputeError(ComputeError::InternalPanic{std::string(kOutOfMemoryMessage)}));
}

// `body()`, or `on_failure()` (converted to the body's result type) when an
// allocation fails inside it: std::bad_alloc, or std::length_error for a
// size no container can hold.
template <class Body, class OnFailure>
auto on_memory_failure(Body&& body, OnFailure&& on_failure) -> decltype(body()) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return on_failure();
  } catch (const std::length_error&) {
    return on_failure();
  }
}

}  // namespace vek::types

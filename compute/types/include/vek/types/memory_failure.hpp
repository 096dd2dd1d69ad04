#pragma once
// Operations that return their failures as values answer a failed allocation
// the same way: these turn one into the operation's error value.
#include <new>
#include <stdexcept>
#include <string_view>

namespace vek::types {

// The reason given for a failed allocation; short enough that holding it in
// a std::string allocates nothing.
inline constexpr std::string_view kOutOfMemoryMessage = "out of memory";

// `body()`, or `on_failure()` when an allocation fails inside it
// (std::bad_alloc, or std::length_error for a size no container can hold).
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

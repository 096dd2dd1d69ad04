#pragma once
// A broken invariant stops the current operation: vek::panic throws vek::Panic,
// which only the engine thread's job loop and the Python boundary catch. It is
// deliberately not a std::exception, so ordinary handlers never swallow it.
#include <string>
#include <string_view>

namespace vek {

class Panic {
 public:
  explicit Panic(std::string message) : message_(std::move(message)) {}
  const std::string& message() const noexcept { return message_; }

 private:
  std::string message_;
};

[[noreturn]] void panic(std::string_view message);

}  // namespace vek

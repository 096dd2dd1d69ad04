#pragma once
// A mutex that remembers a holder that failed: when the guard of a lock is
// destroyed while an exception unwinds through it, the mutex is marked
// poisoned, and every later lock is a fatal error with the owner's text.
#include <exception>
#include <mutex>
#include <string_view>

#include "vek/types/panic.hpp"

namespace vek::types {

class PoisonMutex {
 public:
  class Guard {
   public:
    ~Guard() {
      if (std::uncaught_exceptions() > exceptions_) mutex_->poisoned_ = true;
      mutex_->mutex_.unlock();
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    friend class PoisonMutex;
    explicit Guard(PoisonMutex* m) : mutex_(m), exceptions_(std::uncaught_exceptions()) {}
    PoisonMutex* mutex_;
    int exceptions_;
  };

  // Locks; a poisoned mutex is released again and the call panics with
  // `poisoned_message`.
  [[nodiscard]] Guard lock(std::string_view poisoned_message) {
    mutex_.lock();
    if (poisoned_) {
      mutex_.unlock();
      vek::panic(poisoned_message);
    }
    return Guard(this);
  }

  bool poisoned() const noexcept { return poisoned_; }

 private:
  std::mutex mutex_;
  bool poisoned_ = false;
};

}  // namespace vek::types

#pragma once
// Scratch that lives for one lifted evaluation of a function. The call path
// opens a LiftScope around the element-by-element evaluation of a lifted
// call; a body may keep in its scratch what the evaluations of its elements
// share (the regular-expression functions keep their compiled patterns
// there), and everything in it goes when the lifted evaluation ends. Outside
// a lifted evaluation there is no scratch: the body works alone.
#include <memory>

namespace vek::functions::detail {

class LiftScratch {
 public:
  // What a body keeps in the scratch.
  class Slot {
   public:
    virtual ~Slot() = default;
  };

  // The body's slot of type T, made on first use in this scope.
  template <class T>
  T& slot() {
    if (T* existing = dynamic_cast<T*>(slot_.get())) return *existing;
    slot_ = std::make_unique<T>();
    return static_cast<T&>(*slot_);
  }

 private:
  std::unique_ptr<Slot> slot_;
};

// The scratch of the innermost lifted evaluation on this thread, or nullptr.
LiftScratch* current_lift_scratch() noexcept;

// Opens a scratch for the lifted evaluation in progress; the scope of the
// enclosing one comes back when it ends.
class LiftScope {
 public:
  LiftScope() noexcept;
  ~LiftScope();
  LiftScope(const LiftScope&) = delete;
  LiftScope& operator=(const LiftScope&) = delete;

 private:
  LiftScratch scratch_;
  LiftScratch* outer_;
};

}  // namespace vek::functions::detail

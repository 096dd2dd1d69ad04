#pragma once
// One visitor made of several lambdas, for std::visit over the error variants.

namespace vek::types {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace vek::types

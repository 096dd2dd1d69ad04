#include "family_bodies.hpp"

namespace vek::functions::detail {

// Each family of functions defines its body table in its own source file and
// adds it here.
std::span<const std::span<const BodyRow>> family_bodies() {
  static constexpr std::span<const BodyRow> kFamilies[] = {
      {},
  };
  return kFamilies;
}

}  // namespace vek::functions::detail

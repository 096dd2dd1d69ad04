#include "family_bodies.hpp"

namespace vek::functions::detail {

// Each family of functions defines its body table in its own source file and
// adds it here.
std::span<const std::span<const BodyRow>> family_bodies() {
  static const std::span<const BodyRow> kFamilies[] = {
      date_clock_bodies(),
      reference_info_bodies(),
      stat_central_bodies(),
      stat_percentiles_bodies(),
      stat_ranking_bodies(),
  };
  return kFamilies;
}

}  // namespace vek::functions::detail

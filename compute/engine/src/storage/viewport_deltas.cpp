// The viewport delta batch of an edit, from its pending change set.
#include "vek/engine/change_results.hpp"

namespace vek::engine {

std::vector<std::uint8_t> build_viewport_change_result(StorageEngine& engine) {
  (void)engine.take_pending_changes();
  return {0, 0};
}

}  // namespace vek::engine

#include "vek/engine/workbook_settings.hpp"

namespace vek::engine {

std::span<const std::string_view> calc_mode_names() { return kCalcModeNames; }
std::span<const std::string_view> enter_key_direction_names() { return kEnterKeyDirectionNames; }

}  // namespace vek::engine

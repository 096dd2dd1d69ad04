#include "vek/engine/workbook_settings.hpp"

#include <array>

namespace vek::engine {
namespace {

constexpr std::array<std::string_view, 3> kCalcModeNames = {"auto", "autoNoTable", "manual"};
constexpr std::array<std::string_view, 5> kEnterKeyNames = {"down", "right", "up", "left", "none"};

}  // namespace

std::span<const std::string_view> calc_mode_names() { return kCalcModeNames; }
std::span<const std::string_view> enter_key_direction_names() { return kEnterKeyNames; }

}  // namespace vek::engine

#pragma once
// Records of the workbook settings: the calculation settings, the automatic
// conversion policy of typed input, the workbook protection options and the
// direction the selection moves after Enter.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vek::engine {

enum class CalcMode : std::uint8_t { Auto, AutoNoTable, Manual };

struct CalculationSettings {
  bool enable_iterative_calculation = false;
  std::uint32_t max_iterations = 100;
  double max_change = 0.001;
  CalcMode calc_mode = CalcMode::Auto;
  bool full_precision = true;
  bool r1c1_mode = false;
  bool full_calc_on_load = false;
  bool calc_completed = true;
  bool calc_on_save = true;
  bool concurrent_calc = true;
  std::optional<std::uint32_t> concurrent_manual_count;
  bool force_full_calc = false;
  std::optional<std::uint32_t> calc_id;
  bool has_explicit_iterate_count = false;
  bool has_explicit_iterate_delta = false;
  friend bool operator==(const CalculationSettings&, const CalculationSettings&) = default;
};

// Which kinds of typed text are turned into numbers and dates; true converts.
struct AutomaticConversionPolicy {
  bool convert_date_like_text = true;
  bool convert_time_like_text = true;
  bool convert_fraction_like_text = true;
  bool convert_scientific_notation = true;
  bool convert_leading_zero_numbers = true;
  bool convert_long_digit_numbers = true;
  bool convert_percent_suffix = true;
  bool convert_currency_symbol = true;
  bool convert_formatted_numbers = true;
  friend bool operator==(const AutomaticConversionPolicy&, const AutomaticConversionPolicy&) = default;
};

struct WorkbookProtectionOptions {
  bool structure = false;
  friend bool operator==(const WorkbookProtectionOptions&, const WorkbookProtectionOptions&) = default;
};

enum class EnterKeyDirection : std::uint8_t { Down, Right, Up, Left, None };

// The names of the modes and directions, in variant order.
inline constexpr std::array<std::string_view, 3> kCalcModeNames = {"auto", "autoNoTable", "manual"};
inline constexpr std::array<std::string_view, 5> kEnterKeyDirectionNames = {"down", "right", "up", "left", "none"};

std::span<const std::string_view> calc_mode_names();
std::span<const std::string_view> enter_key_direction_names();

}  // namespace vek::engine

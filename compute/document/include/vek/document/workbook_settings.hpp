#pragma once
// Records of the workbook settings: the whole settings record, the
// calculation settings, the automatic conversion policy of typed input, the
// workbook protection options and the direction the selection moves after
// Enter; and their JSON forms, which the settings operations answer the
// host, read from patches and store in the `workbookSettings` map of the
// `workbook` root map (the calculation settings under `calculationSettings`).
//
// Every member of a record may be left out when reading (it keeps its
// default); only `concurrentManualCount` and `calcId` take null (none). A
// `maxChange` read back must be finite; negative zero is stored as zero.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vek/formats/conversion_policy.hpp"
#include "vek/json/record.hpp"
#include "vek/json/value.hpp"
#include "vek/types/enum_names.hpp"

namespace vek::document {

using formats::AutomaticConversionPolicy;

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

struct WorkbookProtectionOptions {
  bool structure = false;
  friend bool operator==(const WorkbookProtectionOptions&, const WorkbookProtectionOptions&) = default;
};

enum class EnterKeyDirection : std::uint8_t { Down, Right, Up, Left, None };

// The names of the modes and directions, in variant order.
inline constexpr std::array<std::string_view, 3> kCalcModeNames = {"auto", "autoNoTable", "manual"};
inline constexpr std::array<std::string_view, 5> kEnterKeyDirectionNames = {"down", "right", "up", "left", "none"};

constexpr const auto& enum_names(CalcMode) { return kCalcModeNames; }
constexpr const auto& enum_names(EnterKeyDirection) { return kEnterKeyDirectionNames; }

VEK_JSON_DECLARE(CalcMode);
VEK_JSON_DECLARE(EnterKeyDirection);
VEK_JSON_DECLARE(CalculationSettings);
VEK_JSON_DECLARE(WorkbookProtectionOptions);

struct WorkbookDoc;

// The workbook's interface and behaviour settings, read from the
// `workbookSettings` map of the `workbook` root map.
struct WorkbookSettings {
  bool show_horizontal_scrollbar = true;
  bool show_vertical_scrollbar = true;
  bool auto_hide_scroll_bars = false;
  bool show_tab_strip = true;
  bool show_formula_bar = true;
  bool allow_sheet_reorder = true;
  bool auto_fit_on_double_click = true;
  bool show_cut_copy_indicator = true;
  bool allow_drag_fill = true;
  EnterKeyDirection enter_key_direction = EnterKeyDirection::Down;
  bool allow_cell_drag_drop = false;
  std::string theme_id = "office";
  std::optional<std::string> theme_fonts_id;
  std::string culture = "en-US";
  std::optional<std::vector<std::string>> selected_sheet_ids;
  bool is_workbook_protected = false;
  // Kept for the protection check; never part of the JSON form.
  std::optional<std::string> workbook_protection_password_hash;
  std::optional<WorkbookProtectionOptions> workbook_protection_options;
  std::optional<CalculationSettings> calculation_settings;
  bool date1904 = false;
  std::optional<std::string> default_table_style_id;
  std::optional<json::Object> custom_settings;
  AutomaticConversionPolicy automatic_conversion_policy;

  // The JSON form: members in field order, absent optional members left
  // out; the stored protection hash is never written (that the workbook is
  // protected is `isWorkbookProtected`). Sixteen members when no optional
  // member is present.
  json::Value serialize() const;

  friend bool operator==(const WorkbookSettings&, const WorkbookSettings&) = default;
};

// The settings as stored, each unreadable entry at its default; without a
// settings map the all-defaults record (where `allowDragFill` is false).
WorkbookSettings read_workbook_settings(const WorkbookDoc& wb);

// The keys of a JSON object in its order; none for any other value.
std::vector<std::string> json_object_keys(const json::Value& object);

// Members in the order of the record's fields. A `maxChange` that is not
// finite is null, an absent `concurrentManualCount` is null, an absent
// `calcId` is left out (14 members instead of 15).
json::Value calculation_settings_to_json(const CalculationSettings& settings);
// The nine switches, each under its key, in field order.
json::Value conversion_policy_to_json(const AutomaticConversionPolicy& policy);
// {"structure": ...}.
json::Value protection_options_to_json(const WorkbookProtectionOptions& options);
// "down", "right", "up", "left" or "none".
json::Value enter_key_direction_to_json(EnterKeyDirection direction);

}  // namespace vek::document

namespace vek::formats {

// The policy's JSON form lives with the other setting records.
VEK_JSON_DECLARE(AutomaticConversionPolicy);

}  // namespace vek::formats

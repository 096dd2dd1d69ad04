#pragma once
// The JSON forms of the workbook setting records: what the settings
// operations answer the host, read from patches and store under
// `calculationSettings` of the `workbook` map.
#include "vek/engine/workbook_settings.hpp"

namespace vek::json {
class Value;
}

namespace vek::engine {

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

}  // namespace vek::engine

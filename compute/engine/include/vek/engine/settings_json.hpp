#pragma once
// The JSON forms of the workbook setting records: what the settings
// operations answer the host, read from patches and store under
// `calculationSettings` of the `workbook` map.
//
// Every member of a record may be left out when reading (it keeps its
// default); only `concurrentManualCount` and `calcId` take null (none). A
// `maxChange` read back must be finite; negative zero is stored as zero.
#include "vek/engine/workbook_settings.hpp"
#include "vek/json/record.hpp"

namespace vek::engine {

VEK_JSON_DECLARE(CalcMode);
VEK_JSON_DECLARE(EnterKeyDirection);
VEK_JSON_DECLARE(CalculationSettings);
VEK_JSON_DECLARE(AutomaticConversionPolicy);
VEK_JSON_DECLARE(WorkbookProtectionOptions);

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

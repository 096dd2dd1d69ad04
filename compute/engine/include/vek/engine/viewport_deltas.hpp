#pragma once
// What the viewport delta batch of an edit is made of: the viewports of a
// sheet, the marker bits of changed cells, the conditional-format colours of
// a sheet and the batch of one sheet from any change record.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "vek/engine/recalc_records.hpp"
#include "vek/engine/viewport_registry.hpp"
#include "vek/wire/change_payload.hpp"

namespace vek::engine {

// Copies of the keys and bounds of the sheet's registered viewports, in the
// registry's order.
std::vector<std::pair<std::string, RegisteredViewport>> registered_viewports_for_sheet(const ViewportRegistry& registry,
                                                                                      SheetId sheet);

// Per position of the sheet's cached conditional-format outcome: the fill
// (the outcome's own colour, else its style's fill) and font colours; none
// when the sheet has no coloured cell.
std::optional<wire::ColourOverrideMap> cf_colour_overrides(const StorageEngine& engine, SheetId sheet);

// Sets the formula (0x08), comment (0x10), sparkline (0x20) and hyperlink
// (0x40) bits of positioned cells with readable ids.
void mark_cell_flags(const StorageEngine& engine, std::span<ChangedCell> cells);

// The batch of the sheet's viewports for the record, which receives display
// texts, marker bits and palette indexes on the way.
std::vector<std::uint8_t> build_sheet_viewport_deltas(StorageEngine& engine, RecalcResult& record, SheetId sheet);

}  // namespace vek::engine

#pragma once
// Checks of a requested sheet name before a sheet is created, copied or
// renamed: its form, and that no other sheet bears a name with the same
// sheet key (so names that differ in case or in Unicode composition clash).
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "vek/engine/storage_engine.hpp"
#include "vek/types/compute_error.hpp"

namespace vek::engine {

// The longest name accepted, in characters.
inline constexpr std::size_t kMaxSheetNameChars = 31;

// Not empty or white space only, at most 31 characters, none of * / : ? [ \ ].
std::expected<void, types::ComputeError> validate_sheet_name(std::string_view name);
// No sheet of the workbook has a name with the same key.
std::expected<void, types::ComputeError> ensure_sheet_name_unique(const StorageEngine& engine, std::string_view name);
// The same, the sheet being renamed left out (it may take its own name in
// another case).
std::expected<void, types::ComputeError> ensure_sheet_name_unique_except(const StorageEngine& engine,
                                                                         std::string_view name, SheetId sheet);
// The keys (32 hexadecimal digits) of the workbook's sheets: from the
// document's sheet order, else from the engine's own list.
std::vector<std::string> list_sheet_keys(const StorageEngine& engine);

}  // namespace vek::engine

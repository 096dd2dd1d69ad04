#pragma once
// Masking a viewport buffer column by column for a principal with
// restricted access: cells of a column without access (level 0) are wiped,
// cells of a column with structure access only (level 1) show a one-byte
// placeholder of their kind instead of their text.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vek::wire {

// Placeholder texts by kind: number "#", text "-", boolean "?", error "!".
struct MaskPlaceholder {
  std::uint32_t offset = 0;
  std::uint16_t length = 0;
};

// Access levels as the mask reads them (the codes of the access levels).
inline constexpr std::uint8_t kMaskLevelNone = 0;
inline constexpr std::uint8_t kMaskLevelStructure = 1;

// Masks the buffer in place. `column_levels[i]` is the level of sheet column
// i, `default_level` that of every column past the list. A wiped or redacted
// cell loses its value, side text, colour override and its data-bar and icon
// entries; a wiped one also its text and kind. When every listed level
// equals the default, all cells are treated alike (level 0 wipes, level 1
// redacts, others change nothing). A buffer too short for its header or its
// records is left as it is.
void apply_column_security_mask(std::vector<std::uint8_t>& buffer, std::span<const std::uint8_t> column_levels,
                                std::uint8_t default_level);

// Inserts "#", "-", "?" and "!" at the end of the buffer's string bytes and
// returns their references in that order.
std::array<MaskPlaceholder, 4> append_mask_placeholders(std::vector<std::uint8_t>& buffer);

}  // namespace vek::wire

#pragma once
// The change payload: what one registered viewport receives after an
// ordinary edit, the changed cells inside its bounds (and the cells of array
// projections) with their values, texts, palette indexes and flags, plus the
// palette entries the change added.
//
// Layout (little-endian): a 16-byte header (u32 changed record count, u32
// string byte length, u16 sheet key length, u8 flags, u8 0, u32 0), the
// sheet key, the changed records (40 bytes each), the string bytes, then
// when flag bit 0 is set a u32 count and the projected records, and when
// flag bit 2 is set u16 first palette index, u32 length and the palette.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "vek/types/cell_value.hpp"
#include "vek/types/grid_index.hpp"

namespace vek::wire {

inline constexpr std::size_t kChangeHeaderBytes = 16;
inline constexpr std::size_t kChangeRecordBytes = 40;

// Header flags of a change payload.
namespace change_flag {
inline constexpr std::uint8_t kProjected = 0x1;
inline constexpr std::uint8_t kFurtherChanges = 0x2;
inline constexpr std::uint8_t kPalette = 0x4;
}  // namespace change_flag

// A coordinate of a projected cell that is not set.
inline constexpr std::uint32_t kUnsetCoordinate = 0xFFFFFFFF;

// One changed cell of an edit.
struct ChangedCell {
  std::string sheet_key;  // the sheet id, 32 lower-case hexadecimal digits
  std::optional<types::GridPosition> position;
  types::CellValue value;
  std::optional<std::string> display_text;
  std::optional<std::uint16_t> palette_index;
  std::uint16_t flags = 0;
};

struct ProjectedCell {
  types::CellValue value;
  std::uint32_t row = kUnsetCoordinate;
  std::uint32_t col = kUnsetCoordinate;
};

// The cells of one array projection touched by an edit.
struct ProjectedGroup {
  std::string sheet_key;
  bool group_flag = false;  // lands in flag bit 0x8 of its records
  std::vector<ProjectedCell> cells;
};

// The pending changes of one edit, as the change payloads read them.
struct ChangeSet {
  std::vector<ChangedCell> cells;
  std::vector<ProjectedGroup> projected;
  // Changes the payload does not carry (three texts each); their presence
  // sets header flag bit 1.
  std::vector<std::array<std::string, 3>> further_changes;
};

// A viewport's registered bounds, both ends included.
struct ViewportBounds {
  std::uint32_t start_row = 0;
  std::uint32_t start_col = 0;
  std::uint32_t end_row = 0;
  std::uint32_t end_col = 0;
};

// The encoded palette entries an edit added, with the index of the first.
struct PaletteDelta {
  std::span<const std::uint8_t> bytes;
  std::uint16_t first_index = 0;
};

// A cell's colour override word: the conditional-format fill colour in bits
// 0 to 31, its font colour in bits 32 to 63 (each 0xRRGGBBAA, 0 for none).
using ColourOverrideMap = absl::flat_hash_map<types::GridPosition, std::uint64_t>;

// One viewport's payload. Texts are cut to 65535 bytes at a character
// boundary and not shared between records.
std::vector<std::uint8_t> encode_viewport_change_payload(const ChangeSet& changes, std::string_view sheet_key,
                                                         const ViewportBounds& bounds,
                                                         const std::optional<PaletteDelta>& palette,
                                                         const ColourOverrideMap* colour_overrides);

// The name under which the engine's change builders call the encoder.
inline std::vector<std::uint8_t> build_viewport_cell_entries(const ChangeSet& changes, std::string_view sheet_key,
                                                             const ViewportBounds& bounds,
                                                             const std::optional<PaletteDelta>& palette,
                                                             const ColourOverrideMap* colour_overrides) {
  return encode_viewport_change_payload(changes, sheet_key, bounds, palette, colour_overrides);
}

// Appends the value's side text (cut at a character boundary) to `strings`
// and returns its offset and length, or (0xFFFFFFFF, 0) when it has none.
std::pair<std::uint32_t, std::uint16_t> encode_cell_side_text(std::string& strings, const types::CellValue& value);

}  // namespace vek::wire

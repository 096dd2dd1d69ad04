#pragma once
// What the viewport formats say about one cell: its value kind and flag
// bits, the number carried for it, its side text, the colour words and the
// conditional-format data bar and icon.
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vek/cf/icon_sets.hpp"
#include "vek/types/enum_names.hpp"
#include "vek/types/hex_color.hpp"

namespace vek::types {
class CellValue;
struct CellImage;
}  // namespace vek::types

namespace vek::wire {

// The kind of a cell's value on the wire, in bits 0 to 2 of its flags.
enum class ViewportValueKind : std::uint8_t { Empty, Number, Text, Boolean, Error, Image };

namespace cell_flag {
inline constexpr std::uint16_t kKindMask = 0x7;
inline constexpr std::uint16_t kFormula = 0x8;
inline constexpr std::uint16_t kComment = 0x10;
inline constexpr std::uint16_t kSparkline = 0x20;
inline constexpr std::uint16_t kHyperlink = 0x40;
// Set by the cell gatherer from the computed-value mirror; on projected
// records of a change payload it marks the projection.
inline constexpr std::uint16_t kProjected = 0x100;
// The cell has a data bar or an icon; the buffer writer sets it.
inline constexpr std::uint16_t kDataBarOrIcon = 0x400;
inline constexpr std::uint16_t kImage = 0x800;
}  // namespace cell_flag

// The bits of the quiet NaN carried by kinds without a number.
inline constexpr std::uint64_t kNoNumberBits = 0x7FF8000000000000ULL;
constexpr double no_number() noexcept { return std::bit_cast<double>(kNoNumberBits); }

// Texts are cut to this many bytes, at a character boundary.
inline constexpr std::size_t kMaxWireTextBytes = 65535;
// The offset of an absent text.
inline constexpr std::uint32_t kNoTextOffset = 0xFFFFFFFF;

// The kind code of the value, with the image flag for an image (0x805):
// number and array 1, text 2, boolean and checkbox 3, error 4, empty 0.
std::uint16_t viewport_kind_flags(const types::CellValue& value) noexcept;
// The number carried for the value: the number, 1 or 0 for a boolean, the
// quiet NaN for every other kind.
double viewport_value(const types::CellValue& value) noexcept;

// The side text of a value: an error's code text, an image's JSON; nothing
// for the other kinds.
std::optional<std::string> viewport_side_text(const types::CellValue& value);
// Appends the side text to `out`; false (nothing appended) when there is none.
bool append_viewport_side_text(std::string& out, const types::CellValue& value);
// The image JSON: {"source":…,"altText":…|null,"sizing":…,"height":n|null,"width":n|null}.
void append_image_json(std::string& out, const types::CellImage& image);

// A colour as 0xRRGGBBAA.
constexpr std::uint32_t colour_word(const types::RgbaColor& c) noexcept {
  return (std::uint32_t{c.r} << 24) | (std::uint32_t{c.g} << 16) | (std::uint32_t{c.b} << 8) | c.a;
}

// The icon sets by their index on the wire.
using ViewportIconSet = cf::CfIconSetKind;

// A cell's data bar, from its conditional-format result.
struct ViewportDataBar {
  double fill = 0;  // fillPercent
  double axis = 0;  // axisPosition
  types::RgbaColor colour;
  std::optional<types::RgbaColor> negative_colour;
  bool gradient = false;
  bool negative = false;
  bool show_value = true;
  bool show_axis = false;
  friend bool operator==(const ViewportDataBar&, const ViewportDataBar&) = default;
};

// A cell's icon, from its conditional-format result.
struct ViewportIcon {
  ViewportIconSet icon_set = ViewportIconSet::ThreeArrows;
  std::uint8_t icon_index = 0;
  bool show_value = true;
  friend bool operator==(const ViewportIcon&, const ViewportIcon&) = default;
};

}  // namespace vek::wire

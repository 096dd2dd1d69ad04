#include "vek/wire/viewport_cell.hpp"

#include <algorithm>
#include <array>
#include <bit>

#include "vek/json/cell_value_json.hpp"
#include "vek/json/writer.hpp"

namespace vek::wire {
namespace {

constexpr std::array<std::string_view, 22> kIconSetNames = {
    "3Arrows",        "3ArrowsGray", "3Flags",   "3TrafficLights1", "3TrafficLights2", "3Signs",
    "3Symbols",       "3Symbols2",   "3Stars",   "3Triangles",      "4Arrows",         "4ArrowsGray",
    "4RedToBlack",    "4Rating",     "4TrafficLights", "5Arrows",   "5ArrowsGray",     "5Rating",
    "5Quarters",      "5Boxes",      "NoIcons",  "Custom"};

}  // namespace

std::uint16_t viewport_kind_flags(const types::CellValue& value) noexcept {
  using Kind = types::CellValue::Kind;
  switch (value.kind()) {
    case Kind::Number:
    case Kind::Array:
      return static_cast<std::uint16_t>(ViewportValueKind::Number);
    case Kind::Text:
      return static_cast<std::uint16_t>(ViewportValueKind::Text);
    case Kind::Boolean:
    case Kind::Control:
      return static_cast<std::uint16_t>(ViewportValueKind::Boolean);
    case Kind::Error:
      return static_cast<std::uint16_t>(ViewportValueKind::Error);
    case Kind::Null:
      return static_cast<std::uint16_t>(ViewportValueKind::Empty);
    case Kind::Image:
      return static_cast<std::uint16_t>(ViewportValueKind::Image) | cell_flag::kImage;
  }
  return 0;
}

double viewport_value(const types::CellValue& value) noexcept {
  if (value.is_number()) return value.as_number();
  if (value.is_boolean()) return value.as_boolean() ? 1.0 : 0.0;
  return no_number();
}

void append_image_json(std::string& out, const types::CellImage& image) {
  json::Writer w(out);
  w.begin_object();
  json::write_image_members(w, image);
  w.end_object();
}

bool append_viewport_side_text(std::string& out, const types::CellValue& value) {
  if (value.is_error()) {
    out += types::error_display_text(value.error_kind());
    return true;
  }
  if (value.is_image()) {
    append_image_json(out, value.as_image());
    return true;
  }
  return false;
}

std::optional<std::string> viewport_side_text(const types::CellValue& value) {
  std::string out;
  if (!append_viewport_side_text(out, value)) return std::nullopt;
  return out;
}

std::span<const std::string_view> viewport_icon_set_names() noexcept { return kIconSetNames; }

std::string_view name_of(ViewportIconSet set) noexcept {
  const auto i = static_cast<std::size_t>(set);
  return i < kIconSetNames.size() ? kIconSetNames[i] : std::string_view();
}

std::optional<ViewportIconSet> viewport_icon_set_from_name(std::string_view name) noexcept {
  const auto it = std::find(kIconSetNames.begin(), kIconSetNames.end(), name);
  if (it == kIconSetNames.end()) return std::nullopt;
  return static_cast<ViewportIconSet>(it - kIconSetNames.begin());
}

}  // namespace vek::wire

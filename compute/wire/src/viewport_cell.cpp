#include "vek/wire/viewport_cell.hpp"

#include <bit>

#include "vek/json/cell_value_json.hpp"
#include "vek/json/writer.hpp"

namespace vek::wire {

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

}  // namespace vek::wire

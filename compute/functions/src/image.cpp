// IMAGE: an in-cell picture from a checked address, with its alternative
// text and sizing. Nothing is loaded here.
#include <cmath>
#include <string>

#include "family_bodies.hpp"
#include "vek/types/text.hpp"
#include "vek/types/value_coercion.hpp"

namespace vek::functions {

namespace {

using types::CellErrorKind;
using types::CellImage;
using types::CellImageSizing;
using types::CellValue;

constexpr std::string_view kUnsupportedUrl = "IMAGE: unsupported image URL";
constexpr std::string_view kCustomNeedsBoth = "IMAGE: custom sizing requires height and width";
constexpr std::string_view kSizeNeedsCustom = "IMAGE: height and width require custom sizing";

CellValue value_error() { return CellValue::error(CellErrorKind::Value); }

bool accepted_address(std::string_view source) {
  const std::string_view trimmed = types::trim_white_space(source);
  if (trimmed.empty()) return false;
  for (std::size_t i = 0; i < trimmed.size();)
    if (types::is_white_space(types::next_char(trimmed, i))) return false;
  static constexpr std::string_view kPrefixes[] = {
      "https://",         "blob:",           "data:image/png;",  "data:image/jpeg;",
      "data:image/jpg;",  "data:image/gif;", "data:image/webp;", "data:image/svg+xml;",
  };
  for (std::string_view p : kPrefixes)
    if (types::starts_with_ignore_ascii_case(trimmed, p)) return true;
  return false;
}

// A height or width: above 0 and at most 4294967295, rounded half away from
// zero.
std::optional<std::uint32_t> dimension(const CellValue& v) {
  auto x = types::coerce_to_number(v);
  if (!x || !(*x > 0) || *x > 4294967295.0) return std::nullopt;
  return static_cast<std::uint32_t>(std::round(*x));
}

CellValue image_body(std::span<const CellValue> args) {
  for (const CellValue& a : args)
    if (a.is_error()) return CellValue::error(a.error_kind());
  auto source = types::coerce_to_text(args[0]);
  if (!source) return value_error();
  if (!accepted_address(*source)) return CellValue::error(CellErrorKind::Value, kUnsupportedUrl);

  CellImage image{types::SharedText(*source)};
  if (args.size() > 1) {
    auto alt = types::coerce_to_text(args[1]);
    if (!alt) return value_error();
    if (!alt->empty()) image.alt_text = types::SharedText(*alt);
  }
  if (args.size() > 2) {
    auto sizing = types::coerce_to_number(args[2]);
    if (!sizing || *sizing != std::trunc(*sizing) || *sizing < 0 || *sizing > 3) return value_error();
    image.sizing = static_cast<CellImageSizing>(static_cast<int>(*sizing));
  }
  const bool custom = image.sizing == CellImageSizing::Custom;
  if (args.size() > 3) {
    auto height = dimension(args[3]);
    if (!height) return value_error();
    if (args.size() == 4) return CellValue::error(CellErrorKind::Value, custom ? kCustomNeedsBoth : kSizeNeedsCustom);
    auto width = dimension(args[4]);
    if (!width) return value_error();
    if (!custom) return CellValue::error(CellErrorKind::Value, kSizeNeedsCustom);
    image.height = *height;
    image.width = *width;
  } else if (custom) {
    return CellValue::error(CellErrorKind::Value, kCustomNeedsBoth);
  }
  return CellValue::image(std::move(image));
}

constexpr detail::BodyRow kBodies[] = {detail::over_values("IMAGE", image_body)};

}  // namespace

namespace detail {
std::span<const BodyRow> image_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions

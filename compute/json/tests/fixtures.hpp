#pragma once
// Records and enumerations used by the tests, shaped like the engine's own.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vek/json/codecs.hpp"
#include "vek/json/record.hpp"

namespace vek::json::fixtures {

struct ExtensionList {
  std::optional<std::string> raw_xml;
  bool operator==(const ExtensionList&) const = default;
};
VEK_JSON_DECLARE(ExtensionList);

struct DrawingLocking {
  bool no_crop = false;
  bool no_text_edit = false;
  bool no_grp = false;
  bool no_select = false;
  bool no_rot = false;
  bool no_change_aspect = false;
  bool no_move = false;
  bool no_resize = false;
  bool no_edit_points = false;
  bool no_adjust_handles = false;
  bool no_change_arrowheads = false;
  bool no_change_shape_type = false;
  std::optional<ExtensionList> ext_lst;
  bool operator==(const DrawingLocking&) const = default;
};
VEK_JSON_DECLARE(DrawingLocking);

// Integer widths, a pair and a fixed-length list.
struct Numbers {
  std::int8_t i8 = 0;
  std::uint8_t u8 = 0;
  std::int32_t i32 = 0;
  std::uint32_t u32 = 0;
  std::int64_t i64 = 0;
  std::uint64_t u64 = 0;
  double f64 = 0;
  bool operator==(const Numbers&) const = default;
};
VEK_JSON_DECLARE(Numbers);

struct Transform2D {
  std::optional<std::pair<std::int64_t, std::int64_t>> offset;
  std::optional<std::int32_t> rotation;
  bool flip_h = false;  // defaulted, left out when false
  bool operator==(const Transform2D&) const = default;
};
VEK_JSON_DECLARE(Transform2D);

struct Matrix {
  std::array<std::int32_t, 3> cells{};
  bool operator==(const Matrix&) const = default;
};
VEK_JSON_DECLARE(Matrix);

struct GradientStop {
  std::uint32_t position = 0;
  std::string color;
  bool operator==(const GradientStop&) const = default;
};
VEK_JSON_DECLARE(GradientStop);

// A record whose position 2 is defaulted and position 3 required.
struct Gapped {
  std::int32_t a = 0;
  std::int32_t b = 0;
  std::vector<std::int32_t> c;  // defaulted
  std::int32_t d = 0;
  bool operator==(const Gapped&) const = default;
};
VEK_JSON_DECLARE(Gapped);

// Refuses unlisted keys; "r" is another key for `row`.
struct CellRef {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  bool operator==(const CellRef&) const = default;
};
VEK_JSON_DECLARE(CellRef);

enum class Figure { Circle, Rect, Shape };
VEK_JSON_DECLARE(Figure);

enum class ChartDashStyle { solid, dot, dash, dashDot, longDash, longDashDot, longDashDotDot };
VEK_JSON_DECLARE(ChartDashStyle);

enum class Axis { x, y };
VEK_JSON_DECLARE(Axis);

struct GrayscaleEffect {
  bool operator==(const GrayscaleEffect&) const = default;
};
VEK_JSON_DECLARE(GrayscaleEffect);

// Untagged: a literal colour text, or a theme colour object.
struct ThemeColor {
  std::string theme;
  std::optional<double> tint_shade;
  bool operator==(const ThemeColor&) const = default;
};
VEK_JSON_DECLARE(ThemeColor);
struct ChartColorData : std::variant<std::string, ThemeColor> {
  using variant::variant;
};
VEK_JSON_DECLARE(ChartColorData);

struct ChartLineData {
  std::optional<ChartColorData> color;
  std::optional<double> width;
  std::optional<ChartDashStyle> dash_style;
  std::optional<double> transparency;
  std::optional<bool> no_fill;  // optional and defaulted
  bool operator==(const ChartLineData&) const = default;
};
VEK_JSON_DECLARE(ChartLineData);

// Internally tagged on "type".
struct NoFill {
  bool operator==(const NoFill&) const = default;
};
struct SolidFill {
  ChartColorData color;
  std::optional<double> transparency;
  bool operator==(const SolidFill&) const = default;
};
VEK_JSON_DECLARE(SolidFill);
struct PatternFill {
  std::string pattern;
  std::optional<ChartColorData> foreground;
  std::optional<ChartColorData> background;
  bool operator==(const PatternFill&) const = default;
};
VEK_JSON_DECLARE(PatternFill);
struct ChartFillData : std::variant<NoFill, SolidFill, PatternFill> {
  using variant::variant;
};
VEK_JSON_DECLARE(ChartFillData);

struct Tint {
  std::int32_t val = 0;
  bool operator==(const Tint&) const = default;
};
VEK_JSON_DECLARE(Tint);
struct Comp {
  bool operator==(const Comp&) const = default;
};
struct ColorTransform : std::variant<Tint, Tint, Comp> {  // Tint, Hue, Comp
  using variant::variant;
};
VEK_JSON_DECLARE(ColorTransform);

struct SrgbColor {
  std::string val;
  std::vector<ColorTransform> transforms;  // defaulted
  bool operator==(const SrgbColor&) const = default;
};
VEK_JSON_DECLARE(SrgbColor);
struct HslColor {
  std::int32_t hue = 0;
  std::int32_t sat = 0;
  std::int32_t lum = 0;
  std::vector<ColorTransform> transforms;  // defaulted
  bool operator==(const HslColor&) const = default;
};
VEK_JSON_DECLARE(HslColor);
struct DrawingColor : std::variant<SrgbColor, HslColor> {
  using variant::variant;
};
VEK_JSON_DECLARE(DrawingColor);

// Externally tagged.
struct NormalAutofit {
  std::optional<std::uint32_t> font_scale;
  std::optional<std::uint32_t> line_space_reduction;
  bool operator==(const NormalAutofit&) const = default;
};
VEK_JSON_DECLARE(NormalAutofit);
struct Unit {
  bool operator==(const Unit&) const = default;
};
struct TextAutofit : std::variant<Unit, NormalAutofit, Unit> {
  using variant::variant;
};
VEK_JSON_DECLARE(TextAutofit);

struct DrawingFill : std::variant<Unit, Unit, SolidFill> {  // NoFill, Group, Solid(newtype)
  using variant::variant;
};
VEK_JSON_DECLARE(DrawingFill);

// Adjacently tagged on "type" / "value".
struct CustomPropertyValue : std::variant<std::string, double, bool, Unit> {
  using variant::variant;
};
VEK_JSON_DECLARE(CustomPropertyValue);

// A record that nests itself, and one holding a free JSON value.
struct Node {
  std::vector<Node> children;
  bool operator==(const Node&) const = default;
};
VEK_JSON_DECLARE(Node);

struct Setting {
  std::string key;
  Value value;
  std::optional<std::string> note;    // left out when none
  bool hidden = false;                // left out when false
  std::vector<std::string> tags;      // left out when empty
  bool operator==(const Setting&) const = default;
};
VEK_JSON_DECLARE(Setting);

// A holder of the enumerations, to see them nested in records.
struct Shape {
  std::optional<ChartFillData> fill;
  std::optional<ChartLineData> line;
  std::optional<DrawingColor> color;
  std::optional<TextAutofit> autofit;
  std::optional<Figure> figure;
  std::optional<Transform2D> xfrm;
  std::optional<DrawingLocking> locks;
  std::optional<GrayscaleEffect> grayscale;
  std::optional<CustomPropertyValue> custom;
  bool operator==(const Shape&) const = default;
};
VEK_JSON_DECLARE(Shape);

// One reading case of a message table: the reader (text in, "ok" or the
// error message out) and the message it must give.
struct ReadCase {
  const char* what;
  std::string text;
  std::string (*read)(std::string_view);
  std::string message;
};

}  // namespace vek::json::fixtures

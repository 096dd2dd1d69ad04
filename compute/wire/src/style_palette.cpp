#include "vek/wire/style_palette.hpp"

#include <bit>
#include <string>
#include <string_view>

#include "absl/container/flat_hash_map.h"
#include "absl/container/inlined_vector.h"
#include "byte_writer.hpp"
#include "vek/types/text.hpp"
#include "vek/types/siphash.hpp"
#include "vek/wire/viewport_cell.hpp"

namespace vek::wire {

using document::CellBorders;
using document::CellBorderSide;
using document::CellFormat;
using document::GradientFillFormat;

namespace {

// ---- hashing: every property in record order, presence first ----

struct FormatHasher {
  types::SipHasher13 h;

  void present(bool p) { h.write_u8(p ? 1 : 0); }
  void value(bool b) { h.write_u8(b ? 1 : 0); }
  void value(std::uint32_t x) { h.write_u32(x); }
  void value(std::int32_t x) { h.write_u32(static_cast<std::uint32_t>(x)); }
  // By bits; -0 as +0, so that formats equal by value hash alike.
  void value(double x) { h.write_u64(std::bit_cast<std::uint64_t>(x == 0 ? 0.0 : x)); }
  void value(const std::string& s) {
    h.write({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
    h.write_u8(0xFF);
  }
  void value(document::FontSize s) { h.write_u32(s.thousandths); }
  template <class E>
    requires std::is_enum_v<E>
  void value(E e) {
    h.write_u8(static_cast<std::uint8_t>(e));
  }
  void value(const document::GradientCenter& c) {
    value(c.left);
    value(c.top);
  }
  void value(const GradientFillFormat& g) {
    value(g.gradient_type);
    opt(g.degree);
    opt(g.center);
    h.write_u64(g.stops.size());
    for (const auto& s : g.stops) {
      value(s.position);
      value(s.color);
    }
  }
  void value(const CellBorderSide& s) {
    opt(s.style);
    opt(s.color);
    opt(s.color_tint);
  }
  void value(const CellBorders& b) {
    opt(b.top);
    opt(b.right);
    opt(b.bottom);
    opt(b.left);
    opt(b.diagonal);
    opt(b.diagonal_up);
    opt(b.diagonal_down);
    opt(b.vertical);
    opt(b.horizontal);
    opt(b.outline);
  }
  template <class T>
  void opt(const std::optional<T>& o) {
    present(o.has_value());
    if (o) value(*o);
  }
};

std::uint64_t format_hash(const CellFormat& f) {
  FormatHasher x;
  x.opt(f.font_family);
  x.opt(f.font_size);
  x.opt(f.font_color);
  x.opt(f.font_color_tint);
  x.opt(f.bold);
  x.opt(f.italic);
  x.opt(f.underline_type);
  x.opt(f.strikethrough);
  x.opt(f.superscript);
  x.opt(f.subscript);
  x.opt(f.font_outline);
  x.opt(f.font_shadow);
  x.opt(f.font_theme);
  x.opt(f.font_charset);
  x.opt(f.font_family_type);
  x.opt(f.horizontal_align);
  x.opt(f.vertical_align);
  x.opt(f.wrap_text);
  x.opt(f.indent);
  x.opt(f.text_rotation);
  x.opt(f.shrink_to_fit);
  x.opt(f.reading_order);
  x.opt(f.auto_indent);
  x.opt(f.number_format);
  x.opt(f.background_color);
  x.opt(f.background_color_tint);
  x.opt(f.pattern_type);
  x.opt(f.pattern_foreground_color);
  x.opt(f.pattern_foreground_color_tint);
  x.opt(f.gradient_fill);
  x.opt(f.borders);
  x.opt(f.locked);
  x.opt(f.hidden);
  x.opt(f.quote_prefix);
  return x.h.finish();
}

// ---- encoding ----

using Bytes = std::vector<std::uint8_t>;

struct StringRef {
  std::uint32_t offset = 0;
  std::uint16_t length = 0;
};

// The string table of one encoded palette.
class PaletteStrings {
 public:
  StringRef intern(std::string_view text) {
    auto [it, inserted] = refs_.try_emplace(text);
    if (inserted) {
      const std::string_view kept = text.substr(0, types::char_boundary_at_or_before(text, kMaxWireTextBytes));
      detail::check_fits(table_.size() <= UINT32_MAX - kept.size(), "palette string table exceeds 4 GiB");
      it->second = StringRef{static_cast<std::uint32_t>(table_.size()), static_cast<std::uint16_t>(kept.size())};
      table_.append(kept);
    }
    return it->second;
  }
  const std::string& table() const noexcept { return table_; }

 private:
  absl::flat_hash_map<std::string_view, StringRef> refs_;  // views of the entries' texts
  std::string table_;
};

// `write_palette_string`: the text's 6-byte reference.
void write_palette_string(Bytes& out, std::string_view text, PaletteStrings& strings) {
  const StringRef r = strings.intern(text);
  detail::append_le(out, r.offset, 4);
  detail::append_le(out, r.length, 2);
}

void put_u8(Bytes& out, bool b) { out.push_back(b ? 1 : 0); }
void put_f64(Bytes& out, double x) { detail::append_le(out, std::bit_cast<std::uint64_t>(x), 8); }

// `write_border_side`: presence bits, then the style name and the colour.
void write_border_side(Bytes& out, const CellBorderSide& side, PaletteStrings& strings) {
  out.push_back(static_cast<std::uint8_t>((side.style ? 1 : 0) | (side.color ? 2 : 0)));
  if (side.style) write_palette_string(out, types::name_of(*side.style), strings);
  if (side.color) write_palette_string(out, *side.color, strings);
}

void write_gradient(Bytes& out, const GradientFillFormat& g, PaletteStrings& strings) {
  write_palette_string(out, g.gradient_type, strings);
  out.push_back(static_cast<std::uint8_t>((g.degree ? 1 : 0) | (g.center ? 2 : 0)));
  if (g.degree) put_f64(out, *g.degree);
  if (g.center) {
    put_f64(out, g.center->left);
    put_f64(out, g.center->top);
  }
  // The count is 16 bits: a longer list is sent with its first 65535 stops.
  const std::size_t n = std::min<std::size_t>(g.stops.size(), 0xFFFF);
  detail::append_le(out, n, 2);
  for (std::size_t i = 0; i < n; ++i) {
    put_f64(out, g.stops[i].position);
    write_palette_string(out, g.stops[i].color, strings);
  }
}

void write_borders(Bytes& out, const CellBorders& b, PaletteStrings& strings) {
  const std::optional<CellBorderSide>* sides_before[] = {&b.top, &b.right, &b.bottom, &b.left, &b.diagonal};
  std::uint16_t mask = 0;
  for (int i = 0; i < 5; ++i) mask |= sides_before[i]->has_value() ? 1u << i : 0u;
  mask |= b.diagonal_up ? 1u << 5 : 0u;
  mask |= b.diagonal_down ? 1u << 6 : 0u;
  mask |= b.vertical ? 1u << 7 : 0u;
  mask |= b.horizontal ? 1u << 8 : 0u;
  mask |= b.outline ? 1u << 9 : 0u;
  detail::append_le(out, mask, 2);
  for (const auto* side : sides_before) {
    if (*side) write_border_side(out, **side, strings);
  }
  if (b.diagonal_up) put_u8(out, *b.diagonal_up);
  if (b.diagonal_down) put_u8(out, *b.diagonal_down);
  if (b.vertical) write_border_side(out, *b.vertical, strings);
  if (b.horizontal) write_border_side(out, *b.horizontal, strings);
  if (b.outline) put_u8(out, *b.outline);
}

void write_entry(Bytes& out, const CellFormat& f, PaletteStrings& strings) {
  const bool present[29] = {f.font_family.has_value(),      f.font_size.has_value(),
                            f.font_color.has_value(),       f.bold.has_value(),
                            f.italic.has_value(),           f.underline_type.has_value(),
                            f.strikethrough.has_value(),    f.superscript.has_value(),
                            f.subscript.has_value(),        f.font_outline.has_value(),
                            f.font_shadow.has_value(),      f.font_theme.has_value(),
                            f.font_charset.has_value(),     f.font_family_type.has_value(),
                            f.horizontal_align.has_value(), f.vertical_align.has_value(),
                            f.wrap_text.has_value(),        f.indent.has_value(),
                            f.text_rotation.has_value(),    f.shrink_to_fit.has_value(),
                            f.reading_order.has_value(),    f.number_format.has_value(),
                            f.background_color.has_value(), f.pattern_type.has_value(),
                            f.pattern_foreground_color.has_value(), f.gradient_fill.has_value(),
                            f.borders.has_value(),          f.locked.has_value(),
                            f.hidden.has_value()};
  std::uint32_t mask = 0;
  for (int i = 0; i < 29; ++i) mask |= present[i] ? 1u << i : 0u;
  detail::append_le(out, mask, 4);
  if (f.font_family) write_palette_string(out, *f.font_family, strings);
  if (f.font_size) detail::append_le(out, f.font_size->thousandths, 4);
  if (f.font_color) write_palette_string(out, *f.font_color, strings);
  if (f.bold) put_u8(out, *f.bold);
  if (f.italic) put_u8(out, *f.italic);
  if (f.underline_type) write_palette_string(out, types::name_of(*f.underline_type), strings);
  if (f.strikethrough) put_u8(out, *f.strikethrough);
  if (f.superscript) put_u8(out, *f.superscript);
  if (f.subscript) put_u8(out, *f.subscript);
  if (f.font_outline) put_u8(out, *f.font_outline);
  if (f.font_shadow) put_u8(out, *f.font_shadow);
  if (f.font_theme) write_palette_string(out, *f.font_theme, strings);
  if (f.font_charset) detail::append_le(out, *f.font_charset, 4);
  if (f.font_family_type) detail::append_le(out, *f.font_family_type, 4);
  if (f.horizontal_align) write_palette_string(out, types::name_of(*f.horizontal_align), strings);
  if (f.vertical_align) write_palette_string(out, types::name_of(*f.vertical_align), strings);
  if (f.wrap_text) put_u8(out, *f.wrap_text);
  if (f.indent) detail::append_le(out, *f.indent, 4);
  if (f.text_rotation) detail::append_le(out, static_cast<std::uint32_t>(*f.text_rotation), 4);
  if (f.shrink_to_fit) put_u8(out, *f.shrink_to_fit);
  if (f.reading_order) write_palette_string(out, *f.reading_order, strings);
  if (f.number_format) write_palette_string(out, *f.number_format, strings);
  if (f.background_color) write_palette_string(out, *f.background_color, strings);
  if (f.pattern_type) write_palette_string(out, types::name_of(*f.pattern_type), strings);
  if (f.pattern_foreground_color) write_palette_string(out, *f.pattern_foreground_color, strings);
  if (f.gradient_fill) write_gradient(out, *f.gradient_fill, strings);
  if (f.borders) write_borders(out, *f.borders, strings);
  if (f.locked) put_u8(out, *f.locked);
  if (f.hidden) put_u8(out, *f.hidden);
}

}  // namespace

struct StylePalette::ByHash {
  absl::flat_hash_map<std::uint64_t, absl::InlinedVector<std::uint16_t, 1>> indexes;
};

StylePalette::StylePalette() : by_hash_(std::make_unique<ByHash>()) {}
StylePalette::~StylePalette() = default;
StylePalette::StylePalette(StylePalette&&) noexcept = default;
StylePalette& StylePalette::operator=(StylePalette&&) noexcept = default;

std::optional<std::uint16_t> StylePalette::intern(const CellFormat& format) {
  const std::uint64_t h = format_hash(format);
  auto it = by_hash_->indexes.find(h);
  if (it != by_hash_->indexes.end()) {
    for (std::uint16_t i : it->second) {
      if (entries_[i] == format) return i;
    }
  }
  if (entries_.size() >= kMaxEntries) return std::nullopt;
  const auto index = static_cast<std::uint16_t>(entries_.size());
  entries_.push_back(format);
  by_hash_->indexes[h].push_back(index);
  return index;
}

std::vector<std::uint8_t> encode_style_palette(std::span<const CellFormat> entries, std::uint16_t first_index) {
  detail::check_fits(entries.size() <= StylePalette::kMaxEntries, "style palette encoding of more than 65535 entries");
  Bytes body;
  body.reserve(64 * entries.size());
  PaletteStrings strings;
  for (const CellFormat& f : entries) write_entry(body, f, strings);
  const std::string& table = strings.table();
  detail::check_fits(body.size() <= UINT32_MAX - 8 - table.size(), "style palette encoding exceeds 4 GiB");
  std::vector<std::uint8_t> out(8 + body.size() + table.size());
  detail::ByteWriter w(out.data());
  w.u16(first_index);
  w.u16(static_cast<std::uint16_t>(entries.size()));
  w.u32(static_cast<std::uint32_t>(table.size()));
  w.bytes(body);
  w.text(table);
  return out;
}

}  // namespace vek::wire

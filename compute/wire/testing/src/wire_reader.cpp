#include "vek/wire/testing/wire_reader.hpp"

#include <bit>
#include <deque>
#include <functional>
#include <string_view>

#include "vek/wire/change_payload.hpp"

namespace vek::wire::testing {
namespace {

using document::CellBorderSide;
using document::CellFormat;

class Cursor {
 public:
  explicit Cursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  void fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
  }
  std::size_t at() const { return at_; }
  std::size_t remaining() const { return bytes_.size() - at_; }

  std::uint64_t le(int n, std::string_view what) {
    const auto b = take(static_cast<std::size_t>(n), what);
    std::uint64_t x = 0;
    for (std::size_t i = 0; i < b.size(); ++i) x |= std::uint64_t{b[i]} << (8 * i);
    return x;
  }
  std::uint8_t u8(std::string_view what) { return static_cast<std::uint8_t>(le(1, what)); }
  std::uint16_t u16(std::string_view what) { return static_cast<std::uint16_t>(le(2, what)); }
  std::uint32_t u32(std::string_view what) { return static_cast<std::uint32_t>(le(4, what)); }
  std::uint64_t u64(std::string_view what) { return le(8, what); }
  float f32(std::string_view what) { return std::bit_cast<float>(u32(what)); }
  double f64(std::string_view what) { return std::bit_cast<double>(u64(what)); }

  std::span<const std::uint8_t> take(std::size_t n, std::string_view what) {
    if (!ok()) return {};
    if (remaining() < n) {
      fail("truncated " + std::string(what) + " at byte " + std::to_string(at_));
      return {};
    }
    auto out = bytes_.subspan(at_, n);
    at_ += n;
    return out;
  }
  std::string text(std::size_t n, std::string_view what) {
    const auto b = take(n, what);
    return std::string(b.begin(), b.end());
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
  std::string error_;
};

// ---- palette ----

struct PendingString {
  std::optional<std::string>* target;
  std::uint32_t offset;
  std::uint16_t length;
};

class PaletteReader {
 public:
  explicit PaletteReader(Cursor& c) : c_(c) {}

  void string(std::optional<std::string>& target) {
    const std::uint32_t offset = c_.u32("string reference");
    const std::uint16_t length = c_.u16("string reference");
    pending_.push_back({&target, offset, length});
  }
  // A name: read as text, turned into its enumeration after the table is known.
  template <class E>
  void name(std::optional<E>& target) {
    names_.emplace_back();
    string(names_.back().text);
    names_.back().apply = [&target](const std::string& s) {
      target = types::from_name<E>(s);
      return target.has_value();
    };
  }
  void flag(std::optional<bool>& target) {
    const std::uint8_t b = c_.u8("boolean");
    if (b > 1) c_.fail("boolean byte " + std::to_string(b));
    target = b == 1;
  }
  void side(std::optional<CellBorderSide>& target) {
    target.emplace();
    const std::uint8_t bits = c_.u8("border side bits");
    if (bits > 3) c_.fail("border side bits " + std::to_string(bits));
    if (bits & 1) name(target->style);
    if (bits & 2) string(target->color);
  }

  // Resolves every reference against the table.
  void finish(std::span<const std::uint8_t> table) {
    for (const PendingString& p : pending_) {
      if (std::uint64_t{p.offset} + p.length > table.size()) {
        c_.fail("palette string reference outside the table");
        return;
      }
      *p.target = std::string(table.begin() + p.offset, table.begin() + p.offset + p.length);
    }
    for (Name& n : names_) {
      if (!n.apply(*n.text)) c_.fail("unknown name \"" + *n.text + "\" in the palette");
    }
  }

 private:
  struct Name {
    std::optional<std::string> text;
    std::function<bool(const std::string&)> apply;
  };
  Cursor& c_;
  std::vector<PendingString> pending_;
  std::deque<Name> names_;  // stable addresses for the pending references
};

void read_entry(Cursor& c, PaletteReader& r, CellFormat& f, std::deque<std::optional<std::string>>& gradient_texts) {
  const std::uint32_t mask = c.u32("palette entry mask");
  if (mask >> 29) c.fail("palette entry mask bits 29 to 31 set");
  auto has = [&](int bit) { return ((mask >> bit) & 1) != 0; };
  if (has(0)) r.string(f.font_family);
  if (has(1)) f.font_size = document::FontSize{c.u32("font size")};
  if (has(2)) r.string(f.font_color);
  if (has(3)) r.flag(f.bold);
  if (has(4)) r.flag(f.italic);
  if (has(5)) r.name(f.underline_type);
  if (has(6)) r.flag(f.strikethrough);
  if (has(7)) r.flag(f.superscript);
  if (has(8)) r.flag(f.subscript);
  if (has(9)) r.flag(f.font_outline);
  if (has(10)) r.flag(f.font_shadow);
  if (has(11)) r.string(f.font_theme);
  if (has(12)) f.font_charset = c.u32("font charset");
  if (has(13)) f.font_family_type = c.u32("font family type");
  if (has(14)) r.name(f.horizontal_align);
  if (has(15)) r.name(f.vertical_align);
  if (has(16)) r.flag(f.wrap_text);
  if (has(17)) f.indent = c.u32("indent");
  if (has(18)) f.text_rotation = static_cast<std::int32_t>(c.u32("text rotation"));
  if (has(19)) r.flag(f.shrink_to_fit);
  if (has(20)) r.string(f.reading_order);
  if (has(21)) r.string(f.number_format);
  if (has(22)) r.string(f.background_color);
  if (has(23)) r.name(f.pattern_type);
  if (has(24)) r.string(f.pattern_foreground_color);
  if (has(25)) {
    // Texts of the gradient are gathered aside and copied in once resolved.
    auto& g = f.gradient_fill.emplace();
    r.string(gradient_texts.emplace_back());
    const std::uint8_t bits = c.u8("gradient bits");
    if (bits > 3) c.fail("gradient bits " + std::to_string(bits));
    if (bits & 1) g.degree = c.f64("gradient degree");
    if (bits & 2) {
      const double left = c.f64("gradient centre");
      const double top = c.f64("gradient centre");
      g.center = document::GradientCenter{left, top};
    }
    const std::uint16_t stops = c.u16("gradient stop count");
    for (std::uint16_t i = 0; i < stops && c.ok(); ++i) {
      const double position = c.f64("gradient stop");
      g.stops.push_back({position, std::string()});
      r.string(gradient_texts.emplace_back());
    }
  }
  if (has(26)) {
    auto& b = f.borders.emplace();
    const std::uint16_t sides = c.u16("border mask");
    if (sides >> 10) c.fail("border mask bits 10 to 15 set");
    auto on = [&](int bit) { return ((sides >> bit) & 1) != 0; };
    if (on(0)) r.side(b.top);
    if (on(1)) r.side(b.right);
    if (on(2)) r.side(b.bottom);
    if (on(3)) r.side(b.left);
    if (on(4)) r.side(b.diagonal);
    if (on(5)) r.flag(b.diagonal_up);
    if (on(6)) r.flag(b.diagonal_down);
    if (on(7)) r.side(b.vertical);
    if (on(8)) r.side(b.horizontal);
    if (on(9)) r.flag(b.outline);
  }
  if (has(27)) r.flag(f.locked);
  if (has(28)) r.flag(f.hidden);
}

std::expected<DecodedPalette, std::string> decode_palette(std::span<const std::uint8_t> bytes) {
  Cursor head(bytes);
  DecodedPalette out;
  out.first_index = head.u16("palette head");
  const std::uint16_t count = head.u16("palette head");
  out.string_table_bytes = head.u32("palette head");
  if (!head.ok()) return std::unexpected(head.error());
  if (bytes.size() - 8 < out.string_table_bytes) return std::unexpected("palette string table longer than the palette");
  const std::size_t entries_end = bytes.size() - out.string_table_bytes;
  Cursor c(bytes.subspan(0, entries_end));
  c.take(8, "palette head");
  PaletteReader r(c);
  std::deque<std::optional<std::string>> gradient_texts;
  out.entries.resize(count);
  for (CellFormat& f : out.entries) read_entry(c, r, f, gradient_texts);
  if (c.ok() && c.remaining() != 0) c.fail("palette entries end before the string table");
  if (c.ok()) r.finish(bytes.subspan(entries_end));
  if (!c.ok()) return std::unexpected(c.error());
  // Copy the gradient texts in: type first, then each stop's colour.
  auto text = gradient_texts.begin();
  for (CellFormat& f : out.entries) {
    if (!f.gradient_fill) continue;
    f.gradient_fill->gradient_type = std::move(**text++);
    for (auto& stop : f.gradient_fill->stops) stop.color = std::move(**text++);
  }
  return out;
}

// ---- records ----

// Resolves a record's two texts in the string bytes.
bool resolve_texts(DecodedRecord& r, const std::string& strings, std::string& error) {
  auto one = [&](std::uint32_t offset, std::uint16_t length, std::optional<std::string>& out) {
    if (offset == kNoTextOffset) {
      if (length != 0) error = "absent text with a length";
      return length == 0;
    }
    if (std::uint64_t{offset} + length > strings.size()) {
      error = "text reference outside the string bytes";
      return false;
    }
    out = strings.substr(offset, length);
    return true;
  };
  return one(r.text_offset, r.text_length, r.text) && one(r.side_offset, r.side_length, r.side_text);
}

// The fields both record forms end with, from the text offset on.
void read_record_tail(Cursor& c, DecodedRecord& r, std::string_view what) {
  r.text_offset = c.u32(what);
  r.side_offset = c.u32(what);
  r.colour_override = c.u64(what);
  r.flags = c.u16(what);
  r.palette_index = c.u16(what);
  r.text_length = c.u16(what);
  r.side_length = c.u16(what);
}

DecodedRecord read_change_record(Cursor& c) {
  DecodedRecord r;
  r.value_bits = c.u64("change record");
  r.row = c.u32("change record");
  r.col = c.u32("change record");
  read_record_tail(c, r, "change record");
  return r;
}

}  // namespace

std::expected<DecodedPalette, std::string> read_style_palette(std::span<const std::uint8_t> bytes) {
  return decode_palette(bytes);
}

std::expected<DecodedViewport, std::string> read_viewport_buffer(std::span<const std::uint8_t> bytes) {
  Cursor c(bytes);
  DecodedViewport v;
  v.first_row = c.u32("header");
  v.first_col = c.u32("header");
  const std::uint32_t records = c.u32("header");
  const std::uint32_t palette_bytes = c.u32("header");
  const std::uint32_t string_bytes = c.u32("header");
  v.row_count = c.u16("header");
  v.col_count = c.u16("header");
  const std::uint16_t merges = c.u16("header");
  const std::uint16_t rows = c.u16("header");
  const std::uint16_t cols = c.u16("header");
  v.flags = c.u8("header");
  if (c.u8("header") != 0) c.fail("header byte 31 is not 0");
  const std::uint16_t bars = c.u16("header");
  const std::uint16_t icons = c.u16("header");
  if (c.ok() && std::uint64_t{v.row_count} * v.col_count != records) c.fail("record count is not rows x columns");

  for (std::uint32_t i = 0; i < records && c.ok(); ++i) {
    DecodedRecord r;
    r.value_bits = c.u64("cell record");
    read_record_tail(c, r, "cell record");
    v.records.push_back(r);
  }
  v.strings = c.text(string_bytes, "string bytes");
  for (DecodedRecord& r : v.records) {
    std::string error;
    if (c.ok() && !resolve_texts(r, v.strings, error)) c.fail(error);
  }
  for (std::uint16_t i = 0; i < merges && c.ok(); ++i) {
    ViewportMerge m;
    m.start_row = c.u32("merge");
    m.start_col = c.u32("merge");
    m.end_row = c.u32("merge");
    m.end_col = c.u32("merge");
    v.merges.push_back(m);
  }
  auto axis = [&](std::vector<ViewportAxisEntry>& out, std::uint16_t n) {
    for (std::uint16_t i = 0; i < n && c.ok(); ++i) {
      ViewportAxisEntry e;
      e.index = c.u32("axis entry");
      e.size = c.f32("axis entry");
      const std::uint32_t hidden = c.u32("axis entry");
      if (hidden > 1) c.fail("axis hidden word " + std::to_string(hidden));
      e.hidden = hidden == 1;
      out.push_back(e);
    }
  };
  axis(v.rows, rows);
  axis(v.columns, cols);
  const auto palette = c.take(palette_bytes, "palette");
  if (c.ok()) {
    auto decoded = decode_palette(palette);
    if (!decoded) return std::unexpected("palette: " + decoded.error());
    v.palette = std::move(*decoded);
  }
  for (std::uint16_t i = 0; i < bars && c.ok(); ++i) {
    DecodedDataBar b;
    b.ordinal = c.u32("data bar");
    b.fill = c.f32("data bar");
    b.colour = c.u32("data bar");
    b.bits = c.u32("data bar");
    b.axis = c.f32("data bar");
    b.negative_colour = c.u32("data bar");
    if (b.ordinal >= records) c.fail("data bar ordinal past the records");
    v.data_bars.push_back(b);
  }
  for (std::uint16_t i = 0; i < icons && c.ok(); ++i) {
    DecodedIcon ic;
    ic.ordinal = c.u32("icon");
    ic.icon_set = c.u8("icon");
    ic.icon_index = c.u8("icon");
    ic.icon_only = c.u8("icon");
    if (c.u8("icon") != 0) c.fail("icon byte 7 is not 0");
    if (ic.ordinal >= records) c.fail("icon ordinal past the records");
    v.icons.push_back(ic);
  }
  // The edges fill the rest: row count + 1 and column count + 1 values, or
  // one of the two lists when the other axis is empty, or nothing.
  if (c.ok()) {
    const std::size_t rest = c.remaining();
    if (rest % 8 != 0) return std::unexpected("edge bytes not a multiple of 8");
    const std::size_t n = rest / 8;
    std::size_t row_edges = 0;
    std::size_t col_edges = 0;
    if (n == std::size_t{v.row_count} + 1 + v.col_count + 1) {
      row_edges = std::size_t{v.row_count} + 1;
      col_edges = std::size_t{v.col_count} + 1;
    } else if (v.row_count == 0 && n == std::size_t{v.col_count} + 1) {
      col_edges = n;
    } else if (v.col_count == 0 && n == std::size_t{v.row_count} + 1) {
      row_edges = n;
    } else if (n != 0) {
      return std::unexpected(std::to_string(n) + " edge values for " + std::to_string(v.row_count) + " rows and " +
                             std::to_string(v.col_count) + " columns");
    }
    for (std::size_t i = 0; i < row_edges; ++i) v.row_edges.push_back(c.f64("row edge"));
    for (std::size_t i = 0; i < col_edges; ++i) v.col_edges.push_back(c.f64("column edge"));
  }
  if (!c.ok()) return std::unexpected(c.error());
  return v;
}

std::expected<DecodedChangePayload, std::string> read_change_payload(std::span<const std::uint8_t> bytes) {
  Cursor c(bytes);
  DecodedChangePayload p;
  const std::uint32_t records = c.u32("change header");
  const std::uint32_t string_bytes = c.u32("change header");
  const std::uint16_t key_length = c.u16("change header");
  p.flags = c.u8("change header");
  if (c.u8("change header") != 0 || c.u32("change header") != 0) c.fail("change header reserved bytes not 0");
  if (p.flags & ~(change_flag::kProjected | change_flag::kFurtherChanges | change_flag::kPalette)) {
    c.fail("unknown change header flag");
  }
  p.sheet_key = c.text(key_length, "sheet key");
  for (std::uint32_t i = 0; i < records && c.ok(); ++i) p.records.push_back(read_change_record(c));
  p.strings = c.text(string_bytes, "string bytes");
  if (p.flags & change_flag::kProjected) {
    const std::uint32_t n = c.u32("projected count");
    if (c.ok() && n == 0) c.fail("projected part without records");
    for (std::uint32_t i = 0; i < n && c.ok(); ++i) p.projected.push_back(read_change_record(c));
  }
  for (auto* list : {&p.records, &p.projected}) {
    for (DecodedRecord& r : *list) {
      std::string error;
      if (c.ok() && !resolve_texts(r, p.strings, error)) c.fail(error);
    }
  }
  if (p.flags & change_flag::kPalette) {
    const std::uint16_t first = c.u16("palette part");
    const std::uint32_t length = c.u32("palette part");
    const auto bytes_of_palette = c.take(length, "palette part");
    if (c.ok()) {
      auto decoded = decode_palette(bytes_of_palette);
      if (!decoded) return std::unexpected("palette: " + decoded.error());
      if (decoded->first_index != first) return std::unexpected("palette part's first index differs from its palette");
      p.palette = std::move(*decoded);
    }
  }
  if (c.ok() && c.remaining() != 0) c.fail(std::to_string(c.remaining()) + " bytes after the change payload");
  if (!c.ok()) return std::unexpected(c.error());
  return p;
}

std::expected<std::vector<DecodedDelta>, std::string> read_delta_batch(std::span<const std::uint8_t> bytes) {
  Cursor c(bytes);
  const std::uint16_t n = c.u16("batch count");
  std::vector<DecodedDelta> out;
  for (std::uint16_t i = 0; i < n && c.ok(); ++i) {
    DecodedDelta d;
    d.key = c.text(c.u8("key length"), "key");
    const auto payload = c.take(c.u32("payload length"), "payload");
    d.payload.assign(payload.begin(), payload.end());
    out.push_back(std::move(d));
  }
  if (c.ok() && c.remaining() != 0) c.fail(std::to_string(c.remaining()) + " bytes after the batch's entries");
  if (!c.ok()) return std::unexpected(c.error());
  return out;
}

}  // namespace vek::wire::testing

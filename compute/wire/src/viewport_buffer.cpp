#include "vek/wire/viewport_buffer.hpp"

#include <algorithm>
#include <bit>
#include <string_view>

#include "absl/container/flat_hash_map.h"
#include "byte_writer.hpp"
#include "vek/types/text.hpp"
#include "vek/wire/style_palette.hpp"

namespace vek::wire {
namespace {

struct TextRef {
  std::uint32_t offset = kNoTextOffset;
  std::uint16_t length = 0;
};

// The buffer's string bytes: each distinct text stored once, cut to 65535
// bytes at a character boundary (`intern_viewport_string`).
class ViewportStrings {
 public:
  explicit ViewportStrings(std::size_t cells) {
    bytes_.reserve(12 * cells);
    refs_.reserve(cells);
  }

  TextRef intern(const std::optional<std::string>& text) {
    if (!text) return {};
    auto [it, inserted] = refs_.try_emplace(std::string_view(*text));
    if (inserted) {
      const std::string_view kept = std::string_view(*text).substr(0, types::char_boundary_at_or_before(*text, kMaxWireTextBytes));
      detail::check_fits(bytes_.size() <= UINT32_MAX - kept.size(), "viewport string bytes exceed 4 GiB");
      it->second = TextRef{static_cast<std::uint32_t>(bytes_.size()), static_cast<std::uint16_t>(kept.size())};
      bytes_.append(kept);
    }
    return it->second;
  }
  const std::string& bytes() const noexcept { return bytes_; }

 private:
  std::string bytes_;
  absl::flat_hash_map<std::string_view, TextRef> refs_;  // views of the entries' texts
};

struct Record {
  std::uint64_t value_bits;
  TextRef text;
  TextRef side;
  std::uint64_t colour_override;
  std::uint16_t flags;
  std::uint16_t palette_index;
};

void check_invariants(const ViewportCellData& d) {
  detail::check_fits(d.row_count <= kMaxViewportSpan && d.col_count <= kMaxViewportSpan,
                     "viewport rectangle of more than 65535 rows or columns");
  detail::check_fits(d.cells.size() == std::uint64_t{d.row_count} * d.col_count,
                     "viewport cell entries do not cover the rectangle");
  detail::check_fits(d.rows.size() <= kMaxSectionEntries && d.columns.size() <= kMaxSectionEntries,
                     "viewport axis entries of more than 65535 rows or columns");
  detail::check_fits(d.row_edges.empty() || d.row_edges.size() == std::size_t{d.row_count} + 1,
                     "viewport row edges do not match the row count");
  detail::check_fits(d.col_edges.empty() || d.col_edges.size() == std::size_t{d.col_count} + 1,
                     "viewport column edges do not match the column count");
}

void write_axis(detail::ByteWriter& w, const ViewportAxisEntry& e) {
  w.u32(e.index);
  w.f32(e.size);
  w.u32(e.hidden ? 1 : 0);
}

}  // namespace

std::vector<std::uint8_t> write_viewport_binary(const ViewportCellData& data, std::uint8_t flags,
                                                std::uint16_t first_palette_index) {
  check_invariants(data);
  const std::size_t n = data.cells.size();
  ViewportStrings strings(n);
  std::vector<Record> records;
  records.reserve(n);
  std::vector<std::pair<std::uint32_t, const ViewportDataBar*>> bars;
  std::vector<std::pair<std::uint32_t, const ViewportIcon*>> icons;
  for (std::size_t i = 0; i < n; ++i) {
    const ViewportCellEntry& c = data.cells[i];
    std::uint16_t cell_flags = c.flags;
    if (c.data_bar || c.icon) cell_flags |= cell_flag::kDataBarOrIcon;
    if (c.data_bar && bars.size() < kMaxSectionEntries) bars.emplace_back(i, &*c.data_bar);
    if (c.icon && icons.size() < kMaxSectionEntries) icons.emplace_back(i, &*c.icon);
    records.push_back(Record{std::bit_cast<std::uint64_t>(c.value), strings.intern(c.text),
                             strings.intern(c.side_text), c.colour_override, cell_flags, c.palette_index});
  }
  const std::vector<std::uint8_t> palette = encode_style_palette(data.palette, first_palette_index);
  const std::size_t merges = std::min(data.merges.size(), kMaxSectionEntries);
  const std::string& text = strings.bytes();

  const std::size_t size = kViewportHeaderBytes + kViewportRecordBytes * n + text.size() + kMergeEntryBytes * merges +
                           kAxisEntryBytes * (data.rows.size() + data.columns.size()) + palette.size() +
                           kDataBarEntryBytes * bars.size() + kIconEntryBytes * icons.size() +
                           8 * (data.row_edges.size() + data.col_edges.size());
  detail::check_fits(palette.size() <= UINT32_MAX, "viewport palette exceeds 4 GiB");
  std::vector<std::uint8_t> out(size);
  detail::ByteWriter w(out.data());
  w.u32(data.first_row);
  w.u32(data.first_col);
  w.u32(static_cast<std::uint32_t>(n));
  w.u32(static_cast<std::uint32_t>(palette.size()));
  w.u32(static_cast<std::uint32_t>(text.size()));
  w.u16(static_cast<std::uint16_t>(data.row_count));
  w.u16(static_cast<std::uint16_t>(data.col_count));
  w.u16(static_cast<std::uint16_t>(merges));
  w.u16(static_cast<std::uint16_t>(data.rows.size()));
  w.u16(static_cast<std::uint16_t>(data.columns.size()));
  w.u8(flags | kBufferFlag);
  w.u8(0);
  w.u16(static_cast<std::uint16_t>(bars.size()));
  w.u16(static_cast<std::uint16_t>(icons.size()));

  for (const Record& r : records) {
    w.u64(r.value_bits);
    w.u32(r.text.offset);
    w.u32(r.side.offset);
    w.u64(r.colour_override);
    w.u16(r.flags);
    w.u16(r.palette_index);
    w.u16(r.text.length);
    w.u16(r.side.length);
  }
  w.text(text);
  for (std::size_t i = 0; i < merges; ++i) {
    const ViewportMerge& m = data.merges[i];
    w.u32(m.start_row);
    w.u32(m.start_col);
    w.u32(m.end_row);
    w.u32(m.end_col);
  }
  for (const ViewportAxisEntry& e : data.rows) write_axis(w, e);
  for (const ViewportAxisEntry& e : data.columns) write_axis(w, e);
  w.bytes(palette);
  for (const auto& [ordinal, bar] : bars) {
    w.u32(ordinal);
    w.f32(static_cast<float>(bar->fill));
    w.u32(colour_word(bar->colour));
    w.u32((bar->gradient ? 1u : 0u) | (bar->negative ? 2u : 0u) | (bar->show_value ? 4u : 0u) |
          (bar->show_axis ? 8u : 0u));
    w.f32(static_cast<float>(bar->axis));
    w.u32(bar->negative_colour ? colour_word(*bar->negative_colour) : 0);
  }
  for (const auto& [ordinal, icon] : icons) {
    w.u32(ordinal);
    w.u8(static_cast<std::uint8_t>(icon->icon_set));
    w.u8(icon->icon_index);
    w.u8(icon->show_value ? 0 : 1);
    w.u8(0);
  }
  w.f64s(data.row_edges);
  w.f64s(data.col_edges);
  return out;
}

}  // namespace vek::wire

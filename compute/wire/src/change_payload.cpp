#include "vek/wire/change_payload.hpp"

#include <bit>
#include <tuple>

#include "byte_writer.hpp"
#include "vek/types/text.hpp"
#include "vek/types/value_display.hpp"
#include "vek/wire/viewport_cell.hpp"

namespace vek::wire {
namespace {

constexpr std::string_view kArrayText = "{...}";

struct ChangeRecord {
  std::uint64_t value_bits = 0;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::uint32_t text_offset = kNoTextOffset;
  std::uint32_t side_offset = kNoTextOffset;
  std::uint64_t colour_override = 0;
  std::uint16_t flags = 0;
  std::uint16_t palette_index = 0;
  std::uint16_t text_length = 0;
  std::uint16_t side_length = 0;
};

bool inside(const ViewportBounds& b, std::uint32_t row, std::uint32_t col) noexcept {
  return b.start_row <= row && row <= b.end_row && b.start_col <= col && col <= b.end_col;
}

// Cuts what was appended to `strings` since `start` to 65535 bytes at a
// character boundary; returns its offset and length.
std::pair<std::uint32_t, std::uint16_t> close_text(std::string& strings, std::size_t start) {
  const std::string_view added = std::string_view(strings).substr(start);
  const std::size_t kept = types::char_boundary_at_or_before(added, kMaxWireTextBytes);
  strings.resize(start + kept);
  detail::check_fits(strings.size() <= UINT32_MAX, "change payload string bytes exceed 4 GiB");
  return {static_cast<std::uint32_t>(start), static_cast<std::uint16_t>(kept)};
}

// A record with its text (first in the string bytes) and side text.
ChangeRecord make_record(const types::CellValue& value, std::uint32_t row, std::uint32_t col, std::uint16_t flags,
                         std::optional<std::string_view> text, std::string& strings,
                         const ColourOverrideMap* overrides) {
  ChangeRecord r;
  r.value_bits = std::bit_cast<std::uint64_t>(viewport_value(value));
  r.row = row;
  r.col = col;
  r.flags = flags;
  if (text) {
    const std::size_t start = strings.size();
    // A character is at most 4 bytes: this prefix is enough to find the cut.
    strings.append(text->substr(0, kMaxWireTextBytes + 3));
    std::tie(r.text_offset, r.text_length) = close_text(strings, start);
  }
  std::tie(r.side_offset, r.side_length) = encode_cell_side_text(strings, value);
  if (overrides != nullptr) {
    const auto it = overrides->find(types::GridPosition{row, col});
    if (it != overrides->end()) r.colour_override = it->second;
  }
  return r;
}

void write_record(detail::ByteWriter& w, const ChangeRecord& r) {
  w.u64(r.value_bits);
  w.u32(r.row);
  w.u32(r.col);
  w.u32(r.text_offset);
  w.u32(r.side_offset);
  w.u64(r.colour_override);
  w.u16(r.flags);
  w.u16(r.palette_index);
  w.u16(r.text_length);
  w.u16(r.side_length);
}

}  // namespace

std::pair<std::uint32_t, std::uint16_t> encode_cell_side_text(std::string& strings, const types::CellValue& value) {
  const std::size_t start = strings.size();
  if (!append_viewport_side_text(strings, value)) return {kNoTextOffset, 0};
  return close_text(strings, start);
}

std::vector<std::uint8_t> encode_viewport_change_payload(const ChangeSet& changes, std::string_view sheet_key,
                                                         const ViewportBounds& bounds,
                                                         const std::optional<PaletteDelta>& palette,
                                                         const ColourOverrideMap* colour_overrides) {
  detail::check_fits(sheet_key.size() <= 0xFFFF, "change payload sheet key longer than 65535 bytes");
  std::string strings;
  strings.reserve(12 * changes.cells.size());
  std::vector<ChangeRecord> changed;
  for (const ChangedCell& c : changes.cells) {
    if (!c.position || c.sheet_key != sheet_key || !inside(bounds, c.position->row, c.position->col)) continue;
    const auto flags = static_cast<std::uint16_t>(viewport_kind_flags(c.value) | c.flags);
    ChangeRecord r = make_record(c.value, c.position->row, c.position->col, flags,
                                 c.display_text ? std::optional<std::string_view>(*c.display_text) : std::nullopt,
                                 strings, colour_overrides);
    r.palette_index = c.palette_index.value_or(0);
    changed.push_back(r);
  }
  std::vector<ChangeRecord> projected;
  std::string display;
  for (const ProjectedGroup& g : changes.projected) {
    if (g.sheet_key != sheet_key) continue;
    for (const ProjectedCell& p : g.cells) {
      if (p.row == kUnsetCoordinate || p.col == kUnsetCoordinate || !inside(bounds, p.row, p.col)) continue;
      const auto flags = static_cast<std::uint16_t>(cell_flag::kProjected | (g.group_flag ? cell_flag::kFormula : 0) |
                                                    viewport_kind_flags(p.value));
      std::optional<std::string_view> text;
      if (p.value.is_array()) {
        text = kArrayText;
      } else if (!p.value.is_null()) {
        display.clear();
        types::write_display(display, p.value);
        text = display;
      }
      projected.push_back(make_record(p.value, p.row, p.col, flags, text, strings, colour_overrides));
    }
  }
  detail::check_fits(changed.size() <= UINT32_MAX && projected.size() <= UINT32_MAX,
                     "change payload of more than 2^32 records");

  std::uint8_t flags = 0;
  if (!projected.empty()) flags |= change_flag::kProjected;
  if (!changes.further_changes.empty()) flags |= change_flag::kFurtherChanges;
  if (palette) flags |= change_flag::kPalette;
  if (palette) detail::check_fits(palette->bytes.size() <= UINT32_MAX, "change payload palette exceeds 4 GiB");

  const std::size_t size = kChangeHeaderBytes + sheet_key.size() + kChangeRecordBytes * changed.size() +
                           strings.size() + (projected.empty() ? 0 : 4 + kChangeRecordBytes * projected.size()) +
                           (palette ? 6 + palette->bytes.size() : 0);
  std::vector<std::uint8_t> out(size);
  detail::ByteWriter w(out.data());
  w.u32(static_cast<std::uint32_t>(changed.size()));
  w.u32(static_cast<std::uint32_t>(strings.size()));
  w.u16(static_cast<std::uint16_t>(sheet_key.size()));
  w.u8(flags);
  w.u8(0);
  w.u32(0);
  w.text(sheet_key);
  for (const ChangeRecord& r : changed) write_record(w, r);
  w.text(strings);
  if (!projected.empty()) {
    w.u32(static_cast<std::uint32_t>(projected.size()));
    for (const ChangeRecord& r : projected) write_record(w, r);
  }
  if (palette) {
    w.u16(palette->first_index);
    w.u32(static_cast<std::uint32_t>(palette->bytes.size()));
    w.bytes(palette->bytes);
  }
  return out;
}

}  // namespace vek::wire

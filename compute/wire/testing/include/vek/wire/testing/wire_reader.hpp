#pragma once
// A reader of the viewport formats, section by section: the viewport buffer
// (with its palette), the change payload and the delta batch. It checks that
// every count agrees with its section, that every text reference lies inside
// its string bytes and that nothing is left over, and reports the first
// disagreement as an error text.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vek/document/cell_format.hpp"
#include "vek/wire/viewport_buffer.hpp"

namespace vek::wire::testing {

struct DecodedPalette {
  std::uint16_t first_index = 0;
  std::uint32_t string_table_bytes = 0;
  // The encoded properties only: tints, auto indent and quote prefix are not
  // on the wire.
  std::vector<document::CellFormat> entries;
};

struct DecodedRecord {
  std::uint64_t value_bits = 0;
  std::uint32_t row = 0;  // change records only
  std::uint32_t col = 0;  // change records only
  std::uint32_t text_offset = 0;
  std::uint32_t side_offset = 0;
  std::uint64_t colour_override = 0;
  std::uint16_t flags = 0;
  std::uint16_t palette_index = 0;
  std::uint16_t text_length = 0;
  std::uint16_t side_length = 0;
  std::optional<std::string> text;  // resolved in the string bytes
  std::optional<std::string> side_text;
};

struct DecodedDataBar {
  std::uint32_t ordinal = 0;
  float fill = 0;
  std::uint32_t colour = 0;
  std::uint32_t bits = 0;  // 1 gradient, 2 negative, 4 show value, 8 show axis
  float axis = 0;
  std::uint32_t negative_colour = 0;
};

struct DecodedIcon {
  std::uint32_t ordinal = 0;
  std::uint8_t icon_set = 0;
  std::uint8_t icon_index = 0;
  std::uint8_t icon_only = 0;
};

struct DecodedViewport {
  std::uint32_t first_row = 0;
  std::uint32_t first_col = 0;
  std::uint16_t row_count = 0;
  std::uint16_t col_count = 0;
  std::uint8_t flags = 0;
  std::vector<DecodedRecord> records;
  std::string strings;
  std::vector<ViewportMerge> merges;
  std::vector<ViewportAxisEntry> rows;
  std::vector<ViewportAxisEntry> columns;
  DecodedPalette palette;
  std::vector<DecodedDataBar> data_bars;
  std::vector<DecodedIcon> icons;
  std::vector<double> row_edges;
  std::vector<double> col_edges;
};

struct DecodedChangePayload {
  std::uint8_t flags = 0;
  std::string sheet_key;
  std::vector<DecodedRecord> records;
  std::string strings;
  std::vector<DecodedRecord> projected;
  std::optional<DecodedPalette> palette;
};

struct DecodedDelta {
  std::string key;
  std::vector<std::uint8_t> payload;
};

std::expected<DecodedViewport, std::string> read_viewport_buffer(std::span<const std::uint8_t> bytes);
std::expected<DecodedPalette, std::string> read_style_palette(std::span<const std::uint8_t> bytes);
std::expected<DecodedChangePayload, std::string> read_change_payload(std::span<const std::uint8_t> bytes);
std::expected<std::vector<DecodedDelta>, std::string> read_delta_batch(std::span<const std::uint8_t> bytes);

}  // namespace vek::wire::testing

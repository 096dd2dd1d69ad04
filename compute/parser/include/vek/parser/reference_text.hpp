#pragma once
// References kept as short texts outside formulas (range lists, addresses,
// validation operands): reading them into reference records, writing them
// back as A1 text, splitting a sheet prefix, and two services of the
// reference-token scanner over formula text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vek/parser/ast.hpp"

namespace vek::parser {

// A single plain range or cell ("A1:B2", "=$A$1"); a cell becomes a range
// with both corners on it and no '$' flags. Corners are positional on the
// zero sheet. None for anything else (sheet-qualified, names, expressions).
std::optional<RangeRef> parse_range_reference(std::string_view text);

// A single plain cell, with its '$' flags.
std::optional<CellRefNode> parse_cell_reference(std::string_view text);

// A list of ranges separated by Unicode white space ("A1 B2:C3").
std::optional<std::vector<RangeRef>> parse_sqref(std::string_view text);

// "$C$10" style text of a 0-based cell.
std::string format_cell_a1(std::uint32_t row, std::uint32_t col, bool abs_row, bool abs_col);
// A range as A1 text; a range with a non-positional corner is "#REF!:#REF!".
std::string format_range_a1(const RangeRef& range);
// Ranges separated by single spaces.
std::string format_sqref(std::span<const RangeRef> ranges);

// An optional sheet prefix ("Data!", "'My Sheet'!") and the rest; both are
// views into the input. A quoted name is returned as written between its
// apostrophes (doubled apostrophes stay doubled).
struct SheetPrefixSplit {
  std::optional<std::string_view> sheet;
  std::string_view rest;
};
SheetPrefixSplit split_sheet_prefix(std::string_view text) noexcept;

// Where a reference-shaped token starting at `start` ends.
struct ReferenceExtent {
  bool found = false;
  std::size_t end = 0;
  friend bool operator==(const ReferenceExtent&, const ReferenceExtent&) = default;
};
ReferenceExtent scan_reference_extent(std::string_view text, std::size_t start) noexcept;
ReferenceExtent scan_cell_extent(std::string_view text, std::size_t start) noexcept;
// `text` at `start` reads "#REF!".
std::size_t scan_ref_error_extent(std::string_view text, std::size_t start) noexcept;

// UTF-16 code units before the byte offset `byte_offset`, which must lie on a
// character boundary (a broken invariant otherwise).
std::uint32_t utf16_offset(std::string_view text, std::size_t byte_offset);

}  // namespace vek::parser

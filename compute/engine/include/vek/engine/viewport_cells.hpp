#pragma once
// The cells of a viewport rectangle as the viewport encoder takes them: for
// every position its resolved format, display text, value and flags.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "vek/document/cell_format.hpp"
#include "vek/engine/cf_results.hpp"
#include "vek/formats/locale.hpp"
#include "vek/types/table_def.hpp"

namespace vek::engine {

class StorageEngine;

// One position of a viewport, before its format is interned in the sheet's
// style palette.
struct ViewportCellEntry {
  document::CellFormat format;
  std::optional<std::string> display_text;
  std::optional<std::string> second_text;  // an error's text, an image's JSON
  std::uint64_t value_bits = 0;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::uint16_t flags = 0;
};

// The format with a cell's conditional-format outcome over it: the
// colour-scale colour, else the style's fill, as the background; the
// style's font colour, bold, italic, underline and strike-through.
document::CellFormat apply_cf_result(document::CellFormat format, const cf::CfCellResult& result);

// The hyperlink of the cell at the position: its `h` entry, else the text
// literal that a HYPERLINK formula takes first.
std::optional<std::string> cell_hyperlink_at(const StorageEngine& engine, SheetId sheet, std::uint32_t row,
                                             std::uint32_t col);

// The entries of rows [first_row, end_row) by columns [first_col, end_col),
// row-major. `cf_results` (the sheet's cached outcome, when given) is laid
// over each format; `show_formulas` shows known formula texts.
std::vector<ViewportCellEntry> gather_viewport_cells(const StorageEngine& engine, const Mirror& mirror,
                                                     const formats::LocaleInfo& locale,
                                                     const CfResultCache* cf_results, SheetId sheet,
                                                     std::uint32_t first_row, std::uint32_t end_row,
                                                     std::uint32_t first_col, std::uint32_t end_col,
                                                     bool show_formulas, std::span<const types::TableDef> tables);

}  // namespace vek::engine

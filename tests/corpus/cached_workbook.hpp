#pragma once
// A test-only reader of the cells of an XLSX workbook as another spreadsheet
// program saved them: every cell's cached value, and the formula of each
// formula cell (shared formulas expanded to the cell). Zip entries are
// inflated with libdeflate, parts read with pugixml. Nothing beyond what the
// reference-value check needs.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "vek/types/cell_value.hpp"

namespace vek::corpus {

struct CachedCell {
  std::uint32_t row = 0;  // 0-based
  std::uint32_t col = 0;
  types::CellValue value;  // the cached value
  std::string formula;     // without "="; empty for a value cell
  // The area an array formula fills, from its anchor (1 x 1 otherwise).
  bool array_formula = false;
  std::uint32_t area_rows = 1;
  std::uint32_t area_cols = 1;
};

struct CachedSheet {
  std::string name;
  std::vector<CachedCell> cells;
};

struct CachedName {
  std::string name;
  std::string formula;  // without "="
};

struct CachedWorkbook {
  std::vector<CachedSheet> sheets;
  std::vector<CachedName> names;  // workbook-scoped names
};

std::expected<CachedWorkbook, std::string> read_cached_workbook(const std::string& path);

// A formula written for one cell, as written for a cell `rows` and `cols`
// away: relative row and column parts of A1 references move, absolute ones
// ($A$1) stay.
std::string shift_formula(std::string_view formula, std::int64_t rows, std::int64_t cols);

// "AB12" as a 0-based (row, column); none for anything else.
bool parse_a1(std::string_view text, std::uint32_t& row, std::uint32_t& col);

}  // namespace vek::corpus

#pragma once
// The front end shared by the database functions (DSUM, DCOUNT, DGET, ...):
// reading the database, field and criteria arguments, and selecting the
// field values of the rows that satisfy the criteria.
#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "vek/types/cell_value.hpp"

namespace vek::functions {

// Header texts are the values' texts mapped to lower case (not trimmed).
struct DatabaseArgs {
  std::vector<std::string> headers;
  std::vector<std::vector<types::CellValue>> rows;
  std::size_t field = 0;
  std::vector<std::string> criteria_headers;
  // One row without cells when the criteria range is only its header row.
  std::vector<std::vector<types::CellValue>> criteria_rows;
};

// Reads (database, field, criteria). Failures are Error values: the first
// error argument's kind, or Value with a message naming the bad argument.
std::expected<DatabaseArgs, types::CellValue> parse_database_args(std::span<const types::CellValue> arguments);

// The field values of the matching rows, in row order. A row matches when
// every condition of at least one criteria row holds for it.
std::vector<types::CellValue> select_field_values(const DatabaseArgs& args);

}  // namespace vek::functions

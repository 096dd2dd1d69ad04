#pragma once
// The front end shared by the database functions (DSUM, DCOUNT, DGET, ...):
// reading the database, field and criteria arguments, and selecting the
// field values of the records that satisfy the criteria.
#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "vek/types/cell_value.hpp"

namespace vek::functions {

// Header texts are the header cells' texts in full lower case (not trimmed);
// an error or array header names an empty column.
struct DatabaseArguments {
  std::vector<std::string> headers;
  std::vector<std::vector<types::CellValue>> records;
  std::size_t field_column = 0;
  std::vector<std::string> criteria_headers;
  // One row without cells when the criteria range is only its header row.
  std::vector<std::vector<types::CellValue>> criteria_rows;
};

// Reads (database, field, criteria). Failures are error values to return:
// the first error argument unchanged (kind and message), or a Value error
// naming the bad argument.
std::expected<DatabaseArguments, types::CellValue> read_database_arguments(
    std::span<const types::CellValue> arguments);

// The field values of the selected records, in record order. A record is
// selected when every condition of at least one criteria row holds for it.
std::vector<types::CellValue> select_database_records(const DatabaseArguments& args);

}  // namespace vek::functions

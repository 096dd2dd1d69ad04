#pragma once
// Reading the JSON form of a cell value from a JSON tree: numbers, strings,
// booleans and null as themselves, arrays of rows, and objects tagged by
// "type" for errors, images and checkbox controls.
#include <expected>
#include <string>

#include "vek/json/value.hpp"
#include "vek/types/cell_value.hpp"

namespace vek::document {

// The value, or the reader's failure message.
std::expected<types::CellValue, std::string> content_into_cell_value(const json::Value& v);

}  // namespace vek::document

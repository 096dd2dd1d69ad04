#pragma once
// Arguments as lists of values: flatten_values copies a call's arguments into
// one flat list (arrays expanded one level, row-major); value_elements views
// one value as the sequence of its elements without copying. Neither
// converts, filters or inspects anything.
#include <span>
#include <vector>

#include "vek/types/cell_value.hpp"

namespace vek::functions {

// Every argument in call order: an array contributes its elements in
// row-major order (an element that is itself an array stays one value), any
// other value itself. Shared payloads are shared, not copied.
std::vector<types::CellValue> flatten_values(std::span<const types::CellValue> values);

// The elements of an array in row-major order, or the value itself as a
// sequence of one. The view lives no longer than `value`.
std::span<const types::CellValue> value_elements(const types::CellValue& value) noexcept;

}  // namespace vek::functions

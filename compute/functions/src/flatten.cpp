#include "vek/functions/flatten.hpp"

namespace vek::functions {

using types::CellValue;

std::vector<CellValue> flatten_values(std::span<const CellValue> values) {
  std::size_t count = 0;
  for (const CellValue& v : values) count += v.is_array() ? v.as_array().size() : 1;
  std::vector<CellValue> out;
  out.reserve(count);
  for (const CellValue& v : values) {
    if (v.is_array()) {
      std::span<const CellValue> elements = v.as_array().data();
      out.insert(out.end(), elements.begin(), elements.end());
    } else {
      out.push_back(v);
    }
  }
  return out;
}

std::span<const CellValue> value_elements(const CellValue& value) noexcept {
  if (value.is_array()) return value.as_array().data();
  return std::span<const CellValue>(&value, 1);
}

}  // namespace vek::functions

#include "vek/document/cell_value_json.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "vek/json/error.hpp"
#include "vek/json/record.hpp"
#include "vek/types/memory_failure.hpp"

namespace vek::document {
namespace {

using types::CellErrorKind;
using types::CellValue;

constexpr std::string_view kTypeError = "error";
constexpr std::string_view kTypeImage = "image";
constexpr std::string_view kTypeControl = "control";
constexpr std::array<std::string_view, 4> kSizingNames = {"fit", "fill", "original", "custom"};

struct Failure {
  std::string message;
};

std::string expect_string(const json::Value& v) {
  if (!v.is_string()) throw Failure{json::msg::invalid_type(json::describe(v), json::msg::kExpectString)};
  return v.as_string();
}

std::uint32_t expect_u32(const json::Value& v) {
  if (v.is_uint() && v.as_uint() <= std::numeric_limits<std::uint32_t>::max())
    return static_cast<std::uint32_t>(v.as_uint());
  if (v.is_integer()) throw Failure{json::msg::invalid_value(json::describe(v), "u32")};
  throw Failure{json::msg::invalid_type(json::describe(v), "u32")};
}

types::CellImageSizing expect_sizing(const json::Value& v) {
  std::string_view name;
  if (v.is_string()) {
    name = v.as_string();
  } else if (v.is_object()) {
    const auto& o = v.as_object();
    if (o.size() != 1) throw Failure{json::msg::invalid_length(o.size(), json::msg::kExpectSingleKeyMap)};
    name = o[0].first;
  } else {
    throw Failure{json::msg::invalid_type(json::describe(v), json::msg::kExpectStringOrMap)};
  }
  for (std::size_t i = 0; i < kSizingNames.size(); ++i) {
    if (kSizingNames[i] == name) return static_cast<types::CellImageSizing>(i);
  }
  throw Failure{json::msg::unknown_variant(name, kSizingNames)};
}

CellValue read(const json::Value& v);

CellValue read_rows(const json::Array& rows) {
  std::vector<std::vector<CellValue>> out;
  out.reserve(rows.size());
  std::size_t cols = 0;
  for (const json::Value& row : rows) {
    if (!row.is_array()) throw Failure{json::msg::invalid_type(json::describe(row), json::msg::kExpectSequence)};
    auto& r = out.emplace_back();
    for (const json::Value& e : row.as_array()) r.push_back(read(e));
    cols = std::max(cols, r.size());
  }
  if (cols == 0) return CellValue::from_array(types::CellArray());
  std::vector<CellValue> data;
  data.reserve(out.size() * cols);
  for (auto& r : out) {
    r.resize(cols);
    for (auto& e : r) data.push_back(std::move(e));
  }
  return CellValue::new_array(std::move(data), cols);
}

CellValue read_object(const json::Object& o) {
  std::optional<std::string> type, message, source, alt_text;
  const json::Value* value = nullptr;
  std::optional<bool> checked;
  std::optional<std::uint32_t> height, width;
  std::optional<types::CellImageSizing> sizing;
  for (const auto& [k, v] : o) {
    if (k == "type") {
      type = expect_string(v);
    } else if (k == "message") {
      message = expect_string(v);
    } else if (k == "source") {
      source = expect_string(v);
    } else if (k == "altText") {
      alt_text = expect_string(v);
    } else if (k == "controlType") {
      expect_string(v);
    } else if (k == "checked") {
      if (!v.is_bool()) throw Failure{json::msg::invalid_type(json::describe(v), json::msg::kExpectBoolean)};
      checked = v.as_bool();
    } else if (k == "height") {
      height = expect_u32(v);
    } else if (k == "width") {
      width = expect_u32(v);
    } else if (k == "sizing") {
      sizing = expect_sizing(v);
    } else if (k == "value") {
      value = &v;
    }
  }
  if (type == kTypeError) {
    CellErrorKind kind = CellErrorKind::Calc;
    if (value != nullptr && value->is_string()) {
      for (std::size_t i = 0; i < types::kCellErrorKindCount; ++i) {
        const auto k = static_cast<CellErrorKind>(i);
        if (types::error_kind_name(k) == value->as_string()) kind = k;
      }
    }
    return message ? CellValue::error(kind, *message) : CellValue::error(kind);
  }
  if (type == kTypeImage) {
    if (!source) return CellValue::error(CellErrorKind::Calc);
    types::CellImage image;
    image.source = types::SharedText(*source);
    if (alt_text) image.alt_text = types::SharedText(*alt_text);
    image.sizing = sizing.value_or(types::CellImageSizing::Fit);
    image.height = height;
    image.width = width;
    return CellValue::image(std::move(image));
  }
  if (type == kTypeControl) {
    const bool c = checked.value_or(false);
    const bool flag = value != nullptr && value->is_bool() ? value->as_bool() : c;
    return CellValue::control(types::CellControl{types::CellControlType::Checkbox, c, flag});
  }
  return message ? CellValue::error(CellErrorKind::Calc, *message) : CellValue::error(CellErrorKind::Calc);
}

CellValue read(const json::Value& v) {
  switch (v.kind()) {
    case json::Value::Kind::null:
      return CellValue::null();
    case json::Value::Kind::boolean:
      return CellValue::boolean(v.as_bool());
    case json::Value::Kind::uint:
    case json::Value::Kind::int_:
      return CellValue::number(v.as_double());
    case json::Value::Kind::floating: {
      const double d = v.as_floating();
      if (!std::isfinite(d)) return CellValue::error(CellErrorKind::Num);
      return CellValue::number(d == 0 ? 0.0 : d);
    }
    case json::Value::Kind::string:
      return CellValue::from_text(v.as_string());
    case json::Value::Kind::array:
      return read_rows(v.as_array());
    case json::Value::Kind::object:
      return read_object(v.as_object());
  }
  return CellValue::null();
}

}  // namespace

std::expected<types::CellValue, std::string> content_into_cell_value(const json::Value& v) {
  return types::on_memory_failure(
      [&]() -> std::expected<types::CellValue, std::string> {
        try {
          return read(v);
        } catch (const Failure& f) {
          return std::unexpected(f.message);
        }
      },
      [] { return std::unexpected(std::string(types::kOutOfMemoryMessage)); });
}

}  // namespace vek::document

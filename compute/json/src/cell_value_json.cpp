#include "vek/json/cell_value_json.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "vek/json/error.hpp"
#include "vek/json/reader.hpp"
#include "vek/json/record.hpp"
#include "vek/types/cell_error_kind.hpp"
#include "vek/types/enum_names.hpp"
#include "vek/types/memory_failure.hpp"

namespace vek::json {

namespace {

constexpr std::string_view kType = "type";
constexpr std::string_view kValue = "value";
constexpr std::string_view kMessage = "message";
constexpr std::string_view kError = "error";
constexpr std::string_view kControl = "control";
constexpr std::string_view kControlType = "controlType";
constexpr std::string_view kCheckbox = "checkbox";
constexpr std::string_view kChecked = "checked";
constexpr std::string_view kImage = "image";
constexpr std::string_view kSource = "source";
constexpr std::string_view kAltText = "altText";
constexpr std::string_view kSizing = "sizing";
constexpr std::string_view kHeight = "height";
constexpr std::string_view kWidth = "width";

std::string_view control_type_name(types::CellControlType) { return kCheckbox; }

Value optional_size(const std::optional<std::uint32_t>& n) { return n ? Value(*n) : Value(); }

}  // namespace

void serialize(const types::CellValue& v, Writer& w) {
  using Kind = types::CellValue::Kind;
  switch (v.kind()) {
    case Kind::Number:
      w.f64(v.as_number());
      return;
    case Kind::Text:
      w.string(v.text());
      return;
    case Kind::Boolean:
      w.boolean(v.as_boolean());
      return;
    case Kind::Null:
      w.null();
      return;
    case Kind::Error: {
      w.begin_object();
      w.key(kType);
      w.string(kError);
      w.key(kValue);
      w.string(types::name_of(v.error_kind()));
      if (auto message = v.error_message()) {
        w.key(kMessage);
        w.string(*message);
      }
      w.end_object();
      return;
    }
    case Kind::Array: {
      const types::CellArray& a = v.as_array();
      w.begin_array();
      for (std::size_t r = 0; r < a.rows(); ++r) {
        w.begin_array();
        for (const types::CellValue& e : a.row(r)) serialize(e, w);
        w.end_array();
      }
      w.end_array();
      return;
    }
    case Kind::Control: {
      const types::CellControl c = v.as_control();
      w.begin_object();
      w.key(kType);
      w.string(kControl);
      w.key(kControlType);
      w.string(control_type_name(c.control_type));
      w.key(kChecked);
      w.boolean(c.checked);
      w.key(kValue);
      w.boolean(c.value);
      w.end_object();
      return;
    }
    case Kind::Image: {
      w.begin_object();
      w.key(kType);
      w.string(kImage);
      write_image_members(w, v.as_image());
      w.end_object();
      return;
    }
  }
}

void write_image_members(Writer& w, const types::CellImage& img) {
  w.key(kSource);
  w.string(img.source.view());
  w.key(kAltText);
  if (img.alt_text) {
    w.string(img.alt_text->view());
  } else {
    w.null();
  }
  w.key(kSizing);
  w.string(types::name_of(img.sizing));
  w.key(kHeight);
  if (img.height) {
    w.u64(*img.height);
  } else {
    w.null();
  }
  w.key(kWidth);
  if (img.width) {
    w.u64(*img.width);
  } else {
    w.null();
  }
}

void insert_alt_text_member(Object& image, std::optional<std::string_view> alt_text) {
  image.insert(kAltText, alt_text ? Value(std::string(*alt_text)) : Value());
}

void insert_sizing_member(Object& image, types::CellImageSizing sizing) {
  image.insert(kSizing, Value(types::name_of(sizing)));
}

Value to_json_value(const types::CellValue& v) {
  using Kind = types::CellValue::Kind;
  switch (v.kind()) {
    case Kind::Number: {
      const double d = v.as_number();
      return std::isfinite(d) ? Value(d) : Value();
    }
    case Kind::Text:
      return Value(v.text());
    case Kind::Boolean:
      return Value(v.as_boolean());
    case Kind::Null:
      return Value();
    case Kind::Error: {
      const auto message = v.error_message();
      Object o;
      o.reserve(message ? 3 : 2);
      o.insert(kType, Value(kError));
      o.insert(kValue, Value(types::name_of(v.error_kind())));
      if (message) o.insert(kMessage, Value(*message));
      return Value(std::move(o));
    }
    case Kind::Array: {
      const types::CellArray& a = v.as_array();
      Array rows;
      rows.reserve(a.rows());
      for (std::size_t r = 0; r < a.rows(); ++r) {
        Array row;
        row.reserve(a.cols());
        for (const types::CellValue& e : a.row(r)) row.push_back(to_json_value(e));
        rows.emplace_back(std::move(row));
      }
      return Value(std::move(rows));
    }
    case Kind::Control: {
      const types::CellControl c = v.as_control();
      Object o;
      o.reserve(4);
      o.insert(kType, Value(kControl));
      o.insert(kControlType, Value(control_type_name(c.control_type)));
      o.insert(kChecked, Value(c.checked));
      o.insert(kValue, Value(c.value));
      return Value(std::move(o));
    }
    case Kind::Image: {
      const types::CellImage& img = v.as_image();
      Object o;
      o.reserve(6);
      o.insert(kType, Value(kImage));
      o.insert(kSource, Value(img.source.view()));
      insert_alt_text_member(
          o, img.alt_text ? std::optional<std::string_view>(img.alt_text->view()) : std::nullopt);
      insert_sizing_member(o, img.sizing);
      o.insert(kHeight, optional_size(img.height));
      o.insert(kWidth, optional_size(img.width));
      return Value(std::move(o));
    }
  }
  return Value();
}

void json_write(Writer& w, const types::CellValue& v) { serialize(v, w); }
void json_write(ValueBuilder& b, const types::CellValue& v) { b.value(to_json_value(v)); }

// ---- reading ----

namespace {

using types::CellErrorKind;
using types::CellValue;

struct Failure {
  std::string message;
};

std::string expect_string(const Value& v) {
  if (!v.is_string()) throw Failure{msg::invalid_type(describe(v), msg::kExpectString)};
  return v.as_string();
}

std::uint32_t expect_u32(const Value& v) {
  if (v.is_uint() && v.as_uint() <= std::numeric_limits<std::uint32_t>::max())
    return static_cast<std::uint32_t>(v.as_uint());
  if (v.is_integer()) throw Failure{msg::invalid_value(describe(v), "u32")};
  throw Failure{msg::invalid_type(describe(v), "u32")};
}

types::CellImageSizing expect_sizing(const Value& v) {
  std::string_view name;
  if (v.is_string()) {
    name = v.as_string();
  } else if (v.is_object()) {
    const auto& o = v.as_object();
    if (o.size() != 1) throw Failure{msg::invalid_length(o.size(), msg::kExpectSingleKeyMap)};
    name = o[0].first;
  } else {
    throw Failure{msg::invalid_type(describe(v), msg::kExpectStringOrMap)};
  }
  if (auto sizing = types::from_name<types::CellImageSizing>(name)) return *sizing;
  throw Failure{msg::unknown_variant(name, types::kCellImageSizingNames)};
}

CellValue read(const Value& v);

// A number read as written: an integer as it stands, a floating one that is
// not finite as #NUM! and negative zero as zero.
CellValue number_value(double d, bool floating) {
  if (!floating) return CellValue::number(d);
  if (!std::isfinite(d)) return CellValue::error(CellErrorKind::Num);
  return CellValue::number(d == 0 ? 0.0 : d);
}

CellValue read_rows(const Array& rows) {
  std::vector<std::vector<CellValue>> out;
  out.reserve(rows.size());
  std::size_t cols = 0;
  for (const Value& row : rows) {
    if (!row.is_array()) throw Failure{msg::invalid_type(describe(row), msg::kExpectSequence)};
    auto& r = out.emplace_back();
    for (const Value& e : row.as_array()) r.push_back(read(e));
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

CellValue read_object(const Object& o) {
  std::optional<std::string> type, message, source, alt_text;
  const Value* value = nullptr;
  std::optional<bool> checked;
  std::optional<std::uint32_t> height, width;
  std::optional<types::CellImageSizing> sizing;
  for (const auto& [k, v] : o) {
    if (k == kType) {
      type = expect_string(v);
    } else if (k == kMessage) {
      message = expect_string(v);
    } else if (k == kSource) {
      source = expect_string(v);
    } else if (k == kAltText) {
      alt_text = expect_string(v);
    } else if (k == kControlType) {
      expect_string(v);
    } else if (k == kChecked) {
      if (!v.is_bool()) throw Failure{msg::invalid_type(describe(v), msg::kExpectBoolean)};
      checked = v.as_bool();
    } else if (k == kHeight) {
      height = expect_u32(v);
    } else if (k == kWidth) {
      width = expect_u32(v);
    } else if (k == kSizing) {
      sizing = expect_sizing(v);
    } else if (k == kValue) {
      value = &v;
    }
  }
  if (type == kError) {
    CellErrorKind kind = CellErrorKind::Calc;
    if (value != nullptr && value->is_string()) {
      kind = types::from_name<CellErrorKind>(value->as_string()).value_or(kind);
    }
    return message ? CellValue::error(kind, *message) : CellValue::error(kind);
  }
  if (type == kImage) {
    if (!source) return CellValue::error(CellErrorKind::Calc);
    types::CellImage image;
    image.source = types::SharedText(*source);
    if (alt_text) image.alt_text = types::SharedText(*alt_text);
    image.sizing = sizing.value_or(types::CellImageSizing::Fit);
    image.height = height;
    image.width = width;
    return CellValue::image(std::move(image));
  }
  if (type == kControl) {
    const bool c = checked.value_or(false);
    const bool flag = value != nullptr && value->is_bool() ? value->as_bool() : c;
    return CellValue::control(types::CellControl{types::CellControlType::Checkbox, c, flag});
  }
  return message ? CellValue::error(CellErrorKind::Calc, *message) : CellValue::error(CellErrorKind::Calc);
}

CellValue read(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::null:
      return CellValue::null();
    case Value::Kind::boolean:
      return CellValue::boolean(v.as_bool());
    case Value::Kind::uint:
    case Value::Kind::int_:
    case Value::Kind::floating:
      return number_value(v.as_double(), v.is_floating());
    case Value::Kind::string:
      return CellValue::from_text(v.as_string());
    case Value::Kind::array:
      return read_rows(v.as_array());
    case Value::Kind::object:
      return read_object(v.as_object());
  }
  return CellValue::null();
}

}  // namespace

std::expected<types::CellValue, std::string> content_into_cell_value(const Value& v) {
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

types::CellValue read_cell_value(Reader& r) {
  switch (r.peek()) {
    case '"':
      return CellValue::from_text(r.read_string());
    case 'n':
      r.read_null();
      return CellValue::null();
    case 't':
    case 'f':
      return CellValue::boolean(r.read_bool());
    case '-': case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9': {
      const Number n = r.read_number(msg::kExpectF64);
      switch (n.kind) {
        case Number::Kind::uint: return number_value(static_cast<double>(n.u), false);
        case Number::Kind::int_: return number_value(static_cast<double>(n.i), false);
        case Number::Kind::floating: return number_value(n.d, true);
      }
      break;
    }
    default:
      break;
  }
  const Value v = r.read_value();
  auto cv = content_into_cell_value(v);
  if (!cv) r.fail(std::move(cv.error()));
  return std::move(*cv);
}

}  // namespace vek::json

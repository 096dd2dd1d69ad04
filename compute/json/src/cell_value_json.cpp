#include "vek/json/cell_value_json.hpp"

#include <cmath>
#include <string>

#include "vek/types/cell_error_kind.hpp"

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

std::string_view sizing_name(types::CellImageSizing sizing) {
  switch (sizing) {
    case types::CellImageSizing::Fit: return "fit";
    case types::CellImageSizing::Fill: return "fill";
    case types::CellImageSizing::Original: return "original";
    case types::CellImageSizing::Custom: return "custom";
  }
  return "fit";
}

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
      w.string(types::error_kind_name(v.error_kind()));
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
  w.string(sizing_name(img.sizing));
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
  image.insert(kSizing, Value(sizing_name(sizing)));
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
      o.insert(kValue, Value(types::error_kind_name(v.error_kind())));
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

}  // namespace vek::json

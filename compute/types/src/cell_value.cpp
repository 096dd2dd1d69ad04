#include "vek/types/cell_value.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <ostream>

#include "vek/types/enum_names.hpp"
#include "vek/types/panic.hpp"
#include "vek/types/text.hpp"

namespace vek::types {

namespace detail {

TextBlock* new_text_block(std::string_view text) {
  void* raw = ::operator new(sizeof(TextBlock) + text.size());
  auto* block = new (raw) TextBlock();
  block->size = text.size();
  if (!text.empty()) std::memcpy(reinterpret_cast<char*>(block + 1), text.data(), text.size());
  return block;
}

void free_text_block(TextBlock* block) noexcept {
  block->~TextBlock();
  ::operator delete(static_cast<void*>(block));
}

}  // namespace detail

// ---- construction ----------------------------------------------------------

CellValue CellValue::from_text(std::string_view text) {
  CellValue v(Kind::Text);
  v.payload_.text = text.empty() ? nullptr : detail::new_text_block(text);
  return v;
}

CellValue CellValue::from_shared_text(SharedText text) noexcept {
  CellValue v(Kind::Text);
  v.payload_.text = text.block_;
  text.block_ = nullptr;
  return v;
}

CellValue CellValue::error(CellErrorKind kind, std::string_view message) {
  CellValue v = error(kind);
  v.b_ = 1;
  v.payload_.text = message.empty() ? nullptr : detail::new_text_block(message);
  return v;
}

CellValue CellValue::error(CellErrorKind kind, SharedText message) noexcept {
  CellValue v = error(kind);
  v.b_ = 1;
  v.payload_.text = message.block_;
  message.block_ = nullptr;
  return v;
}

CellValue CellValue::error(CellErrorKind kind, std::optional<SharedText> message) noexcept {
  if (!message) return error(kind);
  return error(kind, std::move(*message));
}

CellValue CellValue::image(CellImage image) {
  CellValue v(Kind::Image);
  v.payload_.block = new ImageBlock(std::move(image));
  return v;
}

CellValue CellValue::from_array(CellArray array) {
  CellValue v(Kind::Array);
  v.payload_.block = new ArrayBlock(std::move(array));
  return v;
}

CellValue CellValue::new_array(std::vector<CellValue> data, std::size_t cols) {
  return from_array(CellArray(std::move(data), cols));
}

namespace {

std::vector<CellValue> concat_rows(std::vector<std::vector<CellValue>>& rows) {
  std::size_t total = 0;
  for (const auto& row : rows) total += row.size();
  std::vector<CellValue> data;
  data.reserve(total);
  for (auto& row : rows)
    for (auto& value : row) data.push_back(std::move(value));
  return data;
}

}  // namespace

CellValue CellValue::array_from_rows(std::vector<std::vector<CellValue>> rows) {
  std::size_t cols = rows.empty() ? 0 : rows.front().size();
  std::vector<CellValue> data = concat_rows(rows);
  if (data.empty()) return from_array(CellArray());
  return new_array(std::move(data), cols);
}

CellValue CellValue::single_row_array(std::vector<CellValue> values) {
  std::size_t cols = values.size();
  return from_array(CellArray(CellArray::Unchecked{}, std::move(values), cols));
}

CellValue CellValue::single_column_array(std::vector<CellValue> values) {
  return from_array(CellArray(CellArray::Unchecked{}, std::move(values), 1));
}

void CellValue::free_block(Kind kind, detail::RcHeader* block) noexcept {
  switch (kind) {
    case Kind::Text:
    case Kind::Error:
      detail::free_text_block(static_cast<detail::TextBlock*>(block));
      break;
    case Kind::Array:
      delete static_cast<ArrayBlock*>(block);
      break;
    case Kind::Image:
      delete static_cast<ImageBlock*>(block);
      break;
    default:
      break;
  }
}

void CellValue::wrong_kind(Kind wanted) const {
  vek::panic(fmt::format("CellValue: expected {}, found {}", kind_name(wanted), kind_name(kind_)));
}

bool operator==(const CellValue& a, const CellValue& b) noexcept {
  using Kind = CellValue::Kind;
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    case Kind::Number:
      return a.payload_.number == b.payload_.number;
    case Kind::Text:
      return CellValue::block_text(a.payload_.text) == CellValue::block_text(b.payload_.text);
    case Kind::Boolean:
      return a.a_ == b.a_;
    case Kind::Error:
      return a.a_ == b.a_ && a.b_ == b.b_ &&
             CellValue::block_text(a.payload_.text) == CellValue::block_text(b.payload_.text);
    case Kind::Null:
      return true;
    case Kind::Array:
      return a.payload_.block == b.payload_.block || a.as_array() == b.as_array();
    case Kind::Control:
      return a.a_ == b.a_ && a.b_ == b.b_;
    case Kind::Image:
      return a.payload_.block == b.payload_.block || a.as_image() == b.as_image();
  }
  return false;
}

// ---- arrays ----------------------------------------------------------------

std::optional<CellArrayShapeError> CellArray::check_shape(std::size_t data_len, std::size_t cols) noexcept {
  if (cols == 0) {
    if (data_len == 0) return std::nullopt;
    return CellArrayShapeError{CellArrayShapeError::Kind::ZeroCols, 0, 0};
  }
  if (data_len % cols != 0) return CellArrayShapeError{CellArrayShapeError::Kind::ShapeMismatch, data_len, cols};
  return std::nullopt;
}

CellArray::CellArray(std::vector<CellValue> data, std::size_t cols) {
  if (auto error = check_shape(data.size(), cols))
    vek::panic("CellArray::new: invalid shape: " + debug_string(*error));
  data_ = std::move(data);
  cols_ = cols;
}

CellArray CellArray::from_rows(std::vector<std::vector<CellValue>> rows) {
  std::size_t cols = rows.empty() ? 0 : rows.front().size();
  std::vector<CellValue> data = concat_rows(rows);
  if (data.empty()) return CellArray();
  if (auto error = check_shape(data.size(), cols))
    vek::panic("CellArray::from_rows: invalid shape: " + debug_string(*error));
  return CellArray(Unchecked{}, std::move(data), cols);
}

std::span<const CellValue> CellArray::row(std::size_t i) const {
  if (i >= rows()) vek::panic(fmt::format("CellArray::row({}) but only {} rows", i, rows()));
  return std::span<const CellValue>(data_).subspan(i * cols_, cols_);
}

CellArrayColumn CellArray::col_iter(std::size_t c) const {
  if (c >= cols_) vek::panic(fmt::format("CellArray::col_iter({}) but only {} cols", c, cols_));
  return CellArrayColumn(data_.data() + c, cols_, rows());
}

// ---- equality ignoring case ------------------------------------------------

bool values_equal_ignore_case(const CellValue& a, const CellValue& b) {
  using Kind = CellValue::Kind;
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Kind::Number:
      return a.as_number() == b.as_number();
    case Kind::Text:
      return equal_ignore_case_unicode(a.text(), b.text());
    case Kind::Boolean:
      return a.as_boolean() == b.as_boolean();
    case Kind::Error:
      return a.error_kind() == b.error_kind();
    case Kind::Null:
      return true;
    case Kind::Array: {
      const CellArray& x = a.as_array();
      const CellArray& y = b.as_array();
      if (x.size() != y.size() || x.cols() != y.cols()) return false;
      for (std::size_t i = 0; i < x.size(); ++i)
        if (!values_equal_ignore_case(x.data()[i], y.data()[i])) return false;
      return true;
    }
    case Kind::Control: {
      CellControl x = a.as_control();
      CellControl y = b.as_control();
      return x.checked == y.checked && x.value == y.value;
    }
    case Kind::Image:
      return a.as_image() == b.as_image();
  }
  return false;
}

// ---- debug rendering -------------------------------------------------------

namespace {

void debug_double(std::string& out, double x) {
  if (std::isnan(x)) {
    out += "NaN";
    return;
  }
  if (std::isinf(x)) {
    out += x < 0 ? "-inf" : "inf";
    return;
  }
  char buf[64];
  double a = std::fabs(x);
  if (a == 0 || (a >= 1e-4 && a < 1e16)) {
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
    std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
    out += s;
    if (s.find('.') == std::string_view::npos) out += ".0";
    return;
  }
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
  std::size_t e = s.find('e');
  out += s.substr(0, e);
  out += 'e';
  std::string_view exp = s.substr(e + 1);
  if (!exp.empty() && exp.front() == '-') {
    out += '-';
    exp.remove_prefix(1);
  } else if (!exp.empty() && exp.front() == '+') {
    exp.remove_prefix(1);
  }
  while (exp.size() > 1 && exp.front() == '0') exp.remove_prefix(1);
  out += exp;
}

template <class T, class F>
void debug_optional(std::string& out, const std::optional<T>& value, F write) {
  if (!value) {
    out += "None";
    return;
  }
  out += "Some(";
  write(*value);
  out += ')';
}

std::string_view sizing_name(CellImageSizing sizing) {
  switch (sizing) {
    case CellImageSizing::Fit:
      return "Fit";
    case CellImageSizing::Fill:
      return "Fill";
    case CellImageSizing::Original:
      return "Original";
    case CellImageSizing::Custom:
      return "Custom";
  }
  return "?";
}

void debug_value(std::string& out, const CellValue& v);

void debug_array(std::string& out, const CellArray& array) {
  out += "CellArray { data: [";
  bool first = true;
  for (const CellValue& e : array.data()) {
    if (!first) out += ", ";
    first = false;
    debug_value(out, e);
  }
  out += fmt::format("], cols: {} }}", array.cols());
}

void debug_control(std::string& out, const CellControl& c) {
  out += fmt::format("CellControl {{ control_type: Checkbox, checked: {}, value: {} }}", c.checked, c.value);
}

void debug_image(std::string& out, const CellImage& image) {
  out += "CellImage { source: ";
  append_debug_text(out, image.source.view());
  out += ", alt_text: ";
  debug_optional(out, image.alt_text, [&](const SharedText& t) { append_debug_text(out, t.view()); });
  out += ", sizing: ";
  out += sizing_name(image.sizing);
  auto write_u32 = [&](std::uint32_t n) { out += std::to_string(n); };
  out += ", height: ";
  debug_optional(out, image.height, write_u32);
  out += ", width: ";
  debug_optional(out, image.width, write_u32);
  out += " }";
}

void debug_value(std::string& out, const CellValue& v) {
  using Kind = CellValue::Kind;
  out += kind_name(v.kind());
  switch (v.kind()) {
    case Kind::Null:
      return;
    case Kind::Number:
      out += '(';
      debug_double(out, v.as_number());
      break;
    case Kind::Text:
      out += '(';
      append_debug_text(out, v.text());
      break;
    case Kind::Boolean:
      out += v.as_boolean() ? "(true" : "(false";
      break;
    case Kind::Error:
      out += '(';
      out += name_of(v.error_kind());
      out += ", ";
      debug_optional(out, v.error_message(), [&](std::string_view m) { append_debug_text(out, m); });
      break;
    case Kind::Array:
      out += '(';
      debug_array(out, v.as_array());
      break;
    case Kind::Control:
      out += '(';
      debug_control(out, v.as_control());
      break;
    case Kind::Image:
      out += '(';
      debug_image(out, v.as_image());
      break;
  }
  out += ')';
}

}  // namespace

void append_debug_text(std::string& out, std::string_view text) {
  out += '"';
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7f)
          out += fmt::format("\\u{{{:x}}}", c);
        else
          out += ch;
    }
  }
  out += '"';
}

std::string_view kind_name(CellValue::Kind kind) noexcept {
  switch (kind) {
    case CellValue::Kind::Number:
      return "Number";
    case CellValue::Kind::Text:
      return "Text";
    case CellValue::Kind::Boolean:
      return "Boolean";
    case CellValue::Kind::Error:
      return "Error";
    case CellValue::Kind::Null:
      return "Null";
    case CellValue::Kind::Array:
      return "Array";
    case CellValue::Kind::Control:
      return "Control";
    case CellValue::Kind::Image:
      return "Image";
  }
  return "?";
}

std::string debug_string(const CellValue& value) {
  std::string out;
  debug_value(out, value);
  return out;
}

std::string debug_string(const CellArray& array) {
  std::string out;
  debug_array(out, array);
  return out;
}

std::string debug_string(const CellControl& control) {
  std::string out;
  debug_control(out, control);
  return out;
}

std::string debug_string(const CellImage& image) {
  std::string out;
  debug_image(out, image);
  return out;
}

std::string debug_string(const CellArrayShapeError& error) {
  if (error.kind == CellArrayShapeError::Kind::ZeroCols) return "ZeroCols";
  return fmt::format("ShapeMismatch {{ data_len: {}, cols: {} }}", error.data_len, error.cols);
}

std::ostream& operator<<(std::ostream& os, const CellValue& value) { return os << debug_string(value); }
std::ostream& operator<<(std::ostream& os, const CellArray& array) { return os << debug_string(array); }
std::ostream& operator<<(std::ostream& os, CellErrorKind kind) { return os << name_of(kind); }

}  // namespace vek::types

#pragma once
// CellValue: the value a cell holds and an evaluation yields. 16 bytes: a tag
// and an 8-byte payload. Numbers, booleans, Null, error kinds and checkbox
// controls live inline; texts, error messages, arrays and images are
// immutable heap blocks shared through an atomic reference count, so copying
// a value never copies deeply.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vek/types/cell_error_kind.hpp"
#include "vek/types/shared_text.hpp"

namespace vek::types {

class CellArray;
struct CellImage;

enum class CellControlType : std::uint8_t { Checkbox };

// A checkbox placed in a cell. `checked` chooses the glyph, `value` is the
// logical value the control stands for.
struct CellControl {
  CellControlType control_type = CellControlType::Checkbox;
  bool checked = false;
  bool value = false;
  friend bool operator==(const CellControl&, const CellControl&) = default;
};

enum class CellImageSizing : std::uint8_t { Fit, Fill, Original, Custom };
inline constexpr std::array<std::string_view, 4> kCellImageSizingNames = {"fit", "fill", "original", "custom"};
constexpr const auto& enum_names(CellImageSizing) { return kCellImageSizingNames; }

class CellValue {
 public:
  // The variants, in their declaration order.
  enum class Kind : std::uint8_t { Number, Text, Boolean, Error, Null, Array, Control, Image };

  CellValue() noexcept = default;  // Null
  CellValue(const CellValue& other) noexcept : kind_(other.kind_), a_(other.a_), b_(other.b_), payload_(other.payload_) {
    retain();
  }
  CellValue(CellValue&& other) noexcept : kind_(other.kind_), a_(other.a_), b_(other.b_), payload_(other.payload_) {
    other.kind_ = Kind::Null;
  }
  CellValue& operator=(const CellValue& other) noexcept {
    CellValue copy(other);
    swap(copy);
    return *this;
  }
  CellValue& operator=(CellValue&& other) noexcept {
    CellValue moved(std::move(other));
    swap(moved);
    return *this;
  }
  ~CellValue() { release(); }

  void swap(CellValue& other) noexcept {
    CellValue* a = this;
    CellValue* b = &other;
    std::swap(a->kind_, b->kind_);
    std::swap(a->a_, b->a_);
    std::swap(a->b_, b->b_);
    std::swap(a->payload_, b->payload_);
  }

  // Constructors of each variant.
  static CellValue null() noexcept { return CellValue(); }
  static CellValue number(double x) noexcept {
    CellValue v(Kind::Number);
    v.payload_.number = x;
    return v;
  }
  static CellValue boolean(bool b) noexcept {
    CellValue v(Kind::Boolean);
    v.a_ = b ? 1 : 0;
    return v;
  }
  // A Text value holding a new shared copy of `text`.
  static CellValue from_text(std::string_view text);
  static CellValue from_shared_text(SharedText text) noexcept;
  static CellValue error(CellErrorKind kind) noexcept {
    CellValue v(Kind::Error);
    v.a_ = static_cast<std::uint8_t>(kind);
    return v;
  }
  static CellValue error(CellErrorKind kind, std::string_view message);
  static CellValue error(CellErrorKind kind, SharedText message) noexcept;
  static CellValue error(CellErrorKind kind, std::optional<SharedText> message) noexcept;
  static CellValue control(CellControl control) noexcept {
    CellValue v(Kind::Control);
    v.a_ = static_cast<std::uint8_t>(control.control_type);
    v.b_ = static_cast<std::uint8_t>((control.checked ? 1 : 0) | (control.value ? 2 : 0));
    return v;
  }
  static CellValue image(CellImage image);
  static CellValue from_array(CellArray array);
  // CellArray's shape-checking constructor, wrapped as Array.
  static CellValue new_array(std::vector<CellValue> data, std::size_t cols);
  // Rows concatenated (the first row's length gives cols), checked as new_array.
  static CellValue array_from_rows(std::vector<std::vector<CellValue>> rows);
  static CellValue single_row_array(std::vector<CellValue> values);
  static CellValue single_column_array(std::vector<CellValue> values);

  Kind kind() const noexcept { return kind_; }
  bool is_number() const noexcept { return kind_ == Kind::Number; }
  bool is_text() const noexcept { return kind_ == Kind::Text; }
  bool is_boolean() const noexcept { return kind_ == Kind::Boolean; }
  bool is_error() const noexcept { return kind_ == Kind::Error; }
  bool is_null() const noexcept { return kind_ == Kind::Null; }
  bool is_array() const noexcept { return kind_ == Kind::Array; }
  bool is_control() const noexcept { return kind_ == Kind::Control; }
  bool is_image() const noexcept { return kind_ == Kind::Image; }

  // Payload accessors; asking for the payload of another variant is a
  // broken invariant (vek::panic).
  double as_number() const {
    expect(Kind::Number);
    return payload_.number;
  }
  bool as_boolean() const {
    expect(Kind::Boolean);
    return a_ != 0;
  }
  std::string_view text() const {
    expect(Kind::Text);
    return block_text(payload_.text);
  }
  SharedText shared_text() const {
    expect(Kind::Text);
    detail::retain(payload_.text);
    return SharedText(payload_.text);
  }
  CellErrorKind error_kind() const {
    expect(Kind::Error);
    return static_cast<CellErrorKind>(a_);
  }
  bool has_error_message() const {
    expect(Kind::Error);
    return b_ != 0;
  }
  // The message of an Error, when it has one.
  std::optional<std::string_view> error_message() const {
    expect(Kind::Error);
    if (b_ == 0) return std::nullopt;
    return block_text(payload_.text);
  }
  std::optional<SharedText> shared_error_message() const {
    expect(Kind::Error);
    if (b_ == 0) return std::nullopt;
    detail::retain(payload_.text);
    return SharedText(payload_.text);
  }
  const CellArray& as_array() const;
  CellControl as_control() const {
    expect(Kind::Control);
    return CellControl{static_cast<CellControlType>(a_), (b_ & 1) != 0, (b_ & 2) != 0};
  }
  const CellImage& as_image() const;

  // Exact structural equality: numbers by IEEE comparison, texts and
  // messages byte for byte, arrays element by element with equal cols.
  friend bool operator==(const CellValue& a, const CellValue& b) noexcept;

 private:
  struct ArrayBlock;
  struct ImageBlock;

  explicit CellValue(Kind kind) noexcept : kind_(kind) {}
  static std::string_view block_text(const detail::TextBlock* block) noexcept {
    return block == nullptr ? std::string_view() : std::string_view(block->chars(), block->size);
  }
  detail::RcHeader* heap_block() const noexcept {
    switch (kind_) {
      case Kind::Text:
      case Kind::Error:
        return payload_.text;
      case Kind::Array:
      case Kind::Image:
        return payload_.block;
      default:
        return nullptr;
    }
  }
  void retain() const noexcept { detail::retain(heap_block()); }
  void release() noexcept {
    detail::RcHeader* block = heap_block();
    if (block != nullptr && detail::release_last(block)) free_block(kind_, block);
  }
  static void free_block(Kind kind, detail::RcHeader* block) noexcept;
  void expect(Kind kind) const {
    if (kind_ != kind) wrong_kind(kind);
  }
  [[noreturn]] void wrong_kind(Kind wanted) const;

  Kind kind_ = Kind::Null;
  std::uint8_t a_ = 0;  // boolean value, error kind, control type
  std::uint8_t b_ = 0;  // error has a message; control checked (bit 0) and value (bit 1)
  union Payload {
    double number;
    detail::TextBlock* text;   // Text (nullptr: empty) and Error message
    detail::RcHeader* block;   // Array and Image
    std::uint64_t bits;
  } payload_{.bits = 0};
};

static_assert(sizeof(CellValue) == 16);

// A rejected array shape.
struct CellArrayShapeError {
  enum class Kind : std::uint8_t { ShapeMismatch, ZeroCols };
  Kind kind = Kind::ZeroCols;
  std::size_t data_len = 0;  // ShapeMismatch only
  std::size_t cols = 0;      // ShapeMismatch only
  friend bool operator==(const CellArrayShapeError&, const CellArrayShapeError&) = default;
};

// The values of one column of a CellArray, top row first.
class CellArrayColumn {
 public:
  class iterator {
   public:
    using value_type = CellValue;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(const CellValue* at, std::size_t stride) : at_(at), stride_(stride) {}
    const CellValue& operator*() const { return *at_; }
    const CellValue* operator->() const { return at_; }
    iterator& operator++() {
      at_ += stride_;
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++*this;
      return old;
    }
    friend bool operator==(const iterator&, const iterator&) = default;

   private:
    const CellValue* at_ = nullptr;
    std::size_t stride_ = 1;
  };
  CellArrayColumn(const CellValue* first, std::size_t stride, std::size_t count)
      : first_(first), stride_(stride), count_(count) {}
  iterator begin() const { return iterator(first_, stride_); }
  iterator end() const { return iterator(first_ + stride_ * count_, stride_); }
  std::size_t size() const { return count_; }

 private:
  const CellValue* first_;
  std::size_t stride_;
  std::size_t count_;
};

// A two-dimensional array of values in row-major order. Either cols is 0 and
// data is empty, or cols is at least 1 and data's length is a multiple of it.
class CellArray {
 public:
  CellArray() noexcept = default;  // the empty array
  // Checks the shape; a bad one is a broken invariant of the caller and
  // panics with "CellArray::new: invalid shape: <error>".
  CellArray(std::vector<CellValue> data, std::size_t cols);
  // Concatenates the rows; the first row's length gives cols. Only the total
  // length is checked.
  static CellArray from_rows(std::vector<std::vector<CellValue>> rows);
  static std::optional<CellArrayShapeError> check_shape(std::size_t data_len, std::size_t cols) noexcept;

  std::span<const CellValue> data() const noexcept { return data_; }
  std::size_t cols() const noexcept { return cols_; }
  std::size_t rows() const noexcept { return cols_ == 0 ? 0 : data_.size() / cols_; }
  std::size_t size() const noexcept { return data_.size(); }
  bool empty() const noexcept { return data_.empty(); }

  // Row i; i must be below rows().
  std::span<const CellValue> row(std::size_t i) const;
  // Column c, top to bottom; c must be below cols().
  CellArrayColumn col_iter(std::size_t c) const;

  friend bool operator==(const CellArray& a, const CellArray& b) noexcept {
    return a.cols_ == b.cols_ && a.data_ == b.data_;
  }

 private:
  struct Unchecked {};
  CellArray(Unchecked, std::vector<CellValue> data, std::size_t cols) noexcept
      : data_(std::move(data)), cols_(cols) {}
  friend class CellValue;

  std::vector<CellValue> data_;
  std::size_t cols_ = 0;
};

// A picture placed in a cell.
struct CellImage {
  SharedText source;
  std::optional<SharedText> alt_text;
  CellImageSizing sizing = CellImageSizing::Fit;
  std::optional<std::uint32_t> height;
  std::optional<std::uint32_t> width;
  friend bool operator==(const CellImage&, const CellImage&) = default;
};

struct CellValue::ArrayBlock : detail::RcHeader {
  explicit ArrayBlock(CellArray a) noexcept : array(std::move(a)) {}
  CellArray array;
};

struct CellValue::ImageBlock : detail::RcHeader {
  explicit ImageBlock(CellImage i) noexcept : image(std::move(i)) {}
  CellImage image;
};

inline const CellArray& CellValue::as_array() const {
  expect(Kind::Array);
  return static_cast<const ArrayBlock*>(payload_.block)->array;
}

inline const CellImage& CellValue::as_image() const {
  expect(Kind::Image);
  return static_cast<const ImageBlock*>(payload_.block)->image;
}

// Equality in which texts compare by their full Unicode lower-case forms;
// error messages are ignored.
bool values_equal_ignore_case(const CellValue& a, const CellValue& b);

// Structural debug rendering, e.g. Number(1.5), Text("a"), Error(Na, None),
// Array(CellArray { data: [...], cols: 2 }).
std::string debug_string(const CellValue& value);
std::string debug_string(const CellArray& array);
std::string debug_string(const CellControl& control);
std::string debug_string(const CellImage& image);
std::string debug_string(const CellArrayShapeError& error);
std::string_view kind_name(CellValue::Kind kind) noexcept;
// Appends `text` as the debug forms write texts: in double quotes, with quote,
// backslash, \n, \r and \t escaped and other control characters as \u{hex}.
void append_debug_text(std::string& out, std::string_view text);

std::ostream& operator<<(std::ostream& os, const CellValue& value);
std::ostream& operator<<(std::ostream& os, const CellArray& array);
std::ostream& operator<<(std::ostream& os, CellErrorKind kind);

}  // namespace vek::types

// CONCAT, CONCATENATE, JOIN and TEXTJOIN: the texts of their arguments
// joined into one. CONCAT, JOIN and TEXTJOIN stop building as soon as the
// text passes 32767 characters; JOIN and TEXTJOIN still look at the values
// after that point for the errors they would report, so that their answers
// are those of a join measured on the whole result.
#include <string>

#include "family_bodies.hpp"
#include "vek/functions/bool_coercion.hpp"
#include "vek/functions/flatten.hpp"
#include "vek/functions/text_args.hpp"
#include "vek/types/text.hpp"
#include "vek/types/value_coercion.hpp"

namespace vek::functions {

namespace {

using types::CellErrorKind;
using types::CellValue;

constexpr std::size_t kJoinLimit = 32767;

CellValue limit_error(std::string_view name) {
  std::string message(name);
  message += ": result exceeds 32767 character limit";
  return CellValue::error(CellErrorKind::Value, message);
}

// A text being joined, with its length in characters.
class Joined {
 public:
  void append(std::string_view piece) {
    if (over_) return;
    text_.append(piece);
    chars_ += types::char_count(piece);
    over_ = chars_ > kJoinLimit;
  }
  // A piece after the delimiter when one came before.
  void append_piece(std::string_view delimiter, std::string_view piece) {
    if (any_) append(delimiter);
    any_ = true;
    append(piece);
  }
  bool over() const noexcept { return over_; }
  CellValue result() const { return CellValue::from_text(text_); }

 private:
  std::string text_;
  std::size_t chars_ = 0;
  bool any_ = false;
  bool over_ = false;
};

CellValue concat_body(std::span<const CellValue> args) {
  Joined joined;
  std::string piece;
  for (const CellValue& arg : args) {
    for (const CellValue& v : value_elements(arg)) {
      if (v.is_error()) return CellValue::error(v.error_kind());
      if (v.is_array()) return CellValue::error(CellErrorKind::Value);
      if (v.is_null()) continue;
      piece.clear();
      if (auto failed = types::append_coerced_text(piece, v)) return CellValue::error(*failed);
      joined.append(piece);
      if (joined.over()) return limit_error("CONCAT");
    }
  }
  return joined.result();
}

CellValue concatenate_body(std::span<const CellValue> args) {
  std::string out;
  for (const CellValue& v : args) {
    if (v.is_error()) return v;
    if (v.is_array()) return CellValue::error(CellErrorKind::Value);
    if (auto failed = types::append_coerced_text(out, v)) return CellValue::error(*failed);
  }
  return CellValue::from_text(out);
}

CellValue join_body(std::span<const CellValue> args) {
  if (args[0].is_array()) return CellValue::error(CellErrorKind::Value, "JOIN: delimiter must be scalar");
  if (args[0].is_error()) return args[0];
  auto delimiter = read_text_arg(args[0]);
  if (!delimiter) return delimiter.error();
  Joined joined;
  std::string piece;
  auto add = [&](const CellValue& v) -> std::optional<CellValue> {
    piece.clear();
    if (!v.is_null()) {
      if (auto failed = types::append_coerced_text(piece, v)) return CellValue::error(*failed);
    }
    joined.append_piece(delimiter->view(), piece);
    return std::nullopt;
  };
  for (const CellValue& arg : args.subspan(1)) {
    if (!arg.is_array()) {
      if (arg.is_error()) return arg;
      if (auto failed = add(arg)) return *failed;
      continue;
    }
    const types::CellArray& array = arg.as_array();
    if (array.rows() > 1 && array.cols() > 1)
      return CellValue::error(CellErrorKind::Value, "JOIN: value arrays must be one-dimensional");
    for (const CellValue& v : array.data()) {
      if (v.is_error()) return CellValue::error(v.error_kind());
      if (v.is_array()) return CellValue::error(CellErrorKind::Value);
      if (auto failed = add(v)) return *failed;
    }
  }
  if (joined.over()) return limit_error("JOIN");
  return joined.result();
}

CellValue textjoin_body(std::span<const CellValue> args) {
  if (const CellValue* e = first_error_arg(args.first(2))) return *e;
  auto delimiter = read_text_arg(args[0]);
  if (!delimiter) return delimiter.error();
  auto ignore_empty = coerce_to_bool(args[1]);
  if (!ignore_empty) return CellValue::error(ignore_empty.error());
  Joined joined;
  std::string piece;
  for (const CellValue& arg : args.subspan(2)) {
    for (const CellValue& v : value_elements(arg)) {
      if (v.is_error()) return CellValue::error(v.error_kind());
      if (*ignore_empty && v.is_null()) continue;
      if (v.is_array()) return CellValue::error(CellErrorKind::Value);
      piece.clear();
      if (auto failed = types::append_coerced_text(piece, v)) return CellValue::error(*failed);
      if (*ignore_empty && piece.empty()) continue;
      joined.append_piece(delimiter->view(), piece);
    }
  }
  if (joined.over()) return limit_error("TEXTJOIN");
  return joined.result();
}

constexpr detail::BodyRow kBodies[] = {
    detail::over_values("CONCAT", concat_body),
    detail::over_values("CONCATENATE", concatenate_body),
    detail::over_values("JOIN", join_body),
    detail::over_values("TEXTJOIN", textjoin_body),
};

}  // namespace

namespace detail {
std::span<const BodyRow> text_join_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions

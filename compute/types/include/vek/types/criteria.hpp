#pragma once
// Criteria of the SUMIF/COUNTIF family and of the database functions: one
// criterion value compiles once into a CriterionMatcher, which then tests
// any number of values without allocating.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "vek/types/cell_value.hpp"

namespace vek::types {

// A wildcard pattern: "*" any run of characters (also none), "?" one
// character, "~" before "*", "?" or "~" that character itself; any other "~"
// is a literal "~". Built from lower-cased text; matches whole texts without
// regard to case.
class WildcardPattern {
 public:
  explicit WildcardPattern(std::string_view lowered);
  bool matches(std::string_view text) const;
  bool is_ascii() const noexcept { return ascii_; }

 private:
  // Literal characters, with two values outside Unicode for "?" and "*".
  std::vector<char32_t> elements_;
  bool ascii_ = true;
};

enum class CriterionKind : std::uint8_t {
  NumberEquals,
  NumberNotEquals,
  NumberLess,
  NumberLessOrEqual,
  NumberGreater,
  NumberGreaterOrEqual,
  TextEquals,
  TextNotEquals,
  TextLess,
  TextLessOrEqual,
  TextGreater,
  TextGreaterOrEqual,
  WildcardMatch,
  IsEmpty,
  NotEmpty,
  BooleanEquals,
  BooleanOrCheckboxEquals,
  ErrorEquals,
};

// An immutable predicate over values, built by compile_criterion.
class CriterionMatcher {
 public:
  bool operator()(const CellValue& value) const;

  CriterionKind kind() const noexcept { return kind_; }
  // The operand of the number kinds.
  double number() const noexcept { return number_; }
  // The operand of the text kinds.
  std::string_view text() const noexcept { return text_.view(); }

 private:
  friend CriterionMatcher compile_criterion(const CellValue& criterion);
  explicit CriterionMatcher(CriterionKind kind) noexcept : kind_(kind) {}
  bool text_equals(const CellValue& value, bool& has_text) const;

  CriterionKind kind_;
  bool flag_ = false;                 // BooleanEquals, BooleanOrCheckboxEquals
  bool may_equal_number_ = false;     // text kinds: the operand could be a number's text
  CellErrorKind error_ = CellErrorKind::Na;
  double number_ = 0;
  SharedText text_;
  std::optional<WildcardPattern> pattern_;
};

// Compiles one criterion value (a number, a text such as ">=10" or "a*", a
// boolean, an error, an empty value, a checkbox, a picture or an array, read
// by its first element). Never fails.
CriterionMatcher compile_criterion(const CellValue& criterion);

}  // namespace vek::types

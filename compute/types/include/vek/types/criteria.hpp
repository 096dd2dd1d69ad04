#pragma once
// Criteria of the SUMIF/COUNTIF family and of the database functions: one
// criterion value compiles once into a CriterionMatcher, which then tests
// any number of values without allocating.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vek/types/cell_value.hpp"

namespace vek::types {

// A wildcard pattern: "*" any run of characters (also none), "?" one
// character, "~" before "*", "?" or "~" that character itself; any other "~"
// is a literal "~". Matches whole texts without regard to case: an ASCII
// pattern against an ASCII text byte by byte with A to Z folded, otherwise
// character by character over the full lower-case forms. The time of a match
// grows with the product of the lengths, however many stars there are.
// Criteria, SEARCH and the lookups build their patterns with from_text.
class WildcardPattern {
 public:
  // The pattern of a text: its full lower-case form.
  static WildcardPattern from_text(std::string_view text);
  bool matches(std::string_view text) const;
  // The first start in `text`, in characters, at which the pattern matches
  // some run of the text's characters beginning there (of any length, none
  // included); none when no start does. The text is lower-cased character
  // by character as for matches. Time grows with the product of the lengths.
  std::optional<std::size_t> find_in(std::string_view text) const;
  // Every character of the lower-cased pattern is ASCII.
  bool is_ascii() const noexcept { return ascii_; }

 private:
  explicit WildcardPattern(std::string_view lowered);
  // Literal characters, with two values outside Unicode for "?" and "*".
  std::vector<char32_t> elements_;
  // An ASCII pattern's runs between its stars, as bytes.
  std::vector<std::string> pieces_;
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
  bool matches(const CellValue& value) const;
  bool operator()(const CellValue& value) const { return matches(value); }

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

// The number of a criterion operand: a whole float literal (sign, digits with
// at most one point, exponent; inf, infinity and nan in any letter case), or
// such a literal followed by "%", divided by 100. Nothing is trimmed.
std::optional<double> parse_criterion_number(std::string_view text) noexcept;

}  // namespace vek::types

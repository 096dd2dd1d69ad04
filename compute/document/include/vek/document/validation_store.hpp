#pragma once
// A sheet's data validations as the document keeps them: each rule's JSON
// text under its id in `validationRules`, bound to the sheet by range
// records of the validation kind in `ranges` and their `rangeBindings`
// entries ({"ruleRef": rule id}). Only the reader lives here so far.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vek/collab/doc.hpp"
#include "vek/types/ids.hpp"

namespace vek::document {

enum class ValidationRuleType : std::uint8_t { None, WholeNumber, Decimal, List, Date, Time, TextLength, Custom };
enum class ValidationOperator : std::uint8_t {
  Between,
  NotBetween,
  Equal,
  NotEqual,
  GreaterThan,
  LessThan,
  GreaterThanOrEqual,
  LessThanOrEqual,
};
enum class ValidationErrorStyle : std::uint8_t { Stop, Warning, Information };

struct ValidationRule {
  ValidationRuleType type = ValidationRuleType::None;
  ValidationOperator op = ValidationOperator::Between;
  std::string formula1;
  std::optional<std::string> formula2;
  bool show_dropdown = false;
};

// The stored spec of one rule (the input mode is not kept).
struct ValidationSpec {
  std::vector<std::string> ranges;  // A1 texts as given ("B2:B10", "C3")
  ValidationRule rule;
  ValidationErrorStyle error_style = ValidationErrorStyle::Stop;
  bool show_error = false;
  std::optional<std::string> error_title;
  std::optional<std::string> error_message;
  bool show_prompt = false;
  std::optional<std::string> prompt_title;
  std::optional<std::string> prompt_message;
  bool allow_blank = false;
  std::optional<std::string> uid;
};

// A rule's JSON text ({"version", "priority", "spec"}) read: its spec and
// stored priority (none when null). None when the text does not read.
struct StoredValidationRule {
  ValidationSpec spec;
  std::optional<std::uint64_t> priority;
};
std::optional<StoredValidationRule> read_stored_validation_rule(std::string_view text);

// The sheet's rules bound by a validation range, in priority order (stored
// priority, else a running count over the rules without one in id order;
// ties by id), each with `uid` set to its rule id. Empty when the sheet or
// one of the four maps is missing.
std::vector<ValidationSpec> read_sheet_validations(const collab::Txn& txn, const collab::MapRef& sheets,
                                                   types::SheetId sheet);

}  // namespace vek::document

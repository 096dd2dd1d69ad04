#pragma once
// What a value check reports about one cell of a change record: its issues
// (code, message, severity) and the annotation that carries them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vek::engine {

enum class ValidationSeverity : std::uint8_t { Error, Warning, Info };

enum class ValidationErrorCode : std::uint8_t {
  TypeMismatch,
  InvalidFormat,
  Required,
  MinValue,
  MaxValue,
  MinLength,
  MaxLength,
  Pattern,
  Enum,
  Unique,
  Formula,
  InvalidEmail,
  InvalidUrl,
  InvalidPhone,
  InvalidCurrency,
  InvalidPercentage,
  InvalidInteger,
  InvalidDate,
};

// "error", "warning", "info".
std::string_view validation_severity_name(ValidationSeverity severity) noexcept;
// "TYPE_MISMATCH" ... "INVALID_DATE".
std::string_view validation_error_code_name(ValidationErrorCode code) noexcept;

struct ValidationIssue {
  std::string message;
  ValidationSeverity severity = ValidationSeverity::Error;
  ValidationErrorCode code = ValidationErrorCode::TypeMismatch;
  friend bool operator==(const ValidationIssue&, const ValidationIssue&) = default;
};

// One checked cell; no issues means the value was checked and passed. The
// types are schema value type names ("any" for data-validation rules).
struct ValidationAnnotation {
  std::string cellId;
  std::string sheetId;
  std::uint32_t row = 0;
  std::uint32_t column = 0;
  std::vector<ValidationIssue> errors;
  std::string expectedType;
  std::string actualType;
  friend bool operator==(const ValidationAnnotation&, const ValidationAnnotation&) = default;
};

}  // namespace vek::engine

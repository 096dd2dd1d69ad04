#include "vek/engine/validation_issues.hpp"

#include <array>

namespace vek::engine {

namespace {

constexpr std::array<std::string_view, 3> kSeverityNames = {"error", "warning", "info"};

constexpr std::array<std::string_view, 18> kErrorCodeNames = {
    "TYPE_MISMATCH", "INVALID_FORMAT",   "REQUIRED",      "MIN_VALUE",       "MAX_VALUE",         "MIN_LENGTH",
    "MAX_LENGTH",    "PATTERN",          "ENUM",          "UNIQUE",          "FORMULA",           "INVALID_EMAIL",
    "INVALID_URL",   "INVALID_PHONE",    "INVALID_CURRENCY", "INVALID_PERCENTAGE", "INVALID_INTEGER", "INVALID_DATE",
};

}  // namespace

std::string_view validation_severity_name(ValidationSeverity severity) noexcept {
  return kSeverityNames[static_cast<std::size_t>(severity)];
}

std::string_view validation_error_code_name(ValidationErrorCode code) noexcept {
  return kErrorCodeNames[static_cast<std::size_t>(code)];
}

}  // namespace vek::engine

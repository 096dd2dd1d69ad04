#include "vek/security/denial.hpp"

#include <string>

namespace vek::security {
namespace {

constexpr std::string_view kAttenuationTarget = "attenuation";
constexpr std::string_view kAttenuationOperation = "attenuation_violation";

}  // namespace

types::ComputeError security_denied_error(AccessDenial denial) {
  if (const auto* d = std::get_if<AccessDenial::Ordinary>(&denial.form)) {
    return types::ComputeError::SecurityDenied{d->principal.joined_tags(), d->scope.text(),
                                               std::string(types::name_of(d->required)), std::string(types::name_of(d->actual)),
                                               std::string(d->operation)};
  }
  const auto& a = std::get<AccessDenial::Attenuation>(denial.form);
  return types::ComputeError::SecurityDenied{std::string(), std::string(kAttenuationTarget),
                                             std::string(types::name_of(a.required)), std::string(types::name_of(a.actual)),
                                             std::string(kAttenuationOperation)};
}

}  // namespace vek::security

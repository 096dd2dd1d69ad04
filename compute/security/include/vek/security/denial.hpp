#pragma once
// A refused access check and the engine error the caller receives for it.
#include <string_view>
#include <variant>

#include "vek/security/access.hpp"
#include "vek/security/principal.hpp"
#include "vek/types/compute_error.hpp"

namespace vek::security {

struct AccessDenial {
  // A check on a scope, made for a principal by a command.
  struct Ordinary {
    AccessScope scope;
    Principal principal;
    std::string_view operation;  // the command's name, a static text
    AccessLevel required = AccessLevel::None;
    AccessLevel actual = AccessLevel::None;
  };
  // A level that would exceed what an attenuated caller may hold.
  struct Attenuation {
    AccessLevel required = AccessLevel::None;
    AccessLevel actual = AccessLevel::None;
  };
  std::variant<Ordinary, Attenuation> form;
};

// The SecurityDenied error: "Security denied: principal [<tags joined by
// ",">] lacks <required> access to <scope text> (actual: <actual>,
// operation: <operation>)". The attenuation form has no tags, the target
// "attenuation" and the operation "attenuation_violation".
types::ComputeError security_denied_error(AccessDenial denial);

}  // namespace vek::security

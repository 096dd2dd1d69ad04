#pragma once
// The bodies of the registered functions, one table per family of functions,
// attached to the table rows by name when the registry is built.
#include <span>
#include <string_view>

#include "vek/functions/registry.hpp"

namespace vek::functions::detail {

struct BodyRow {
  std::string_view name;
  FunctionBody body;
};

// Every family's body table. A name that is not registered, or a name given
// a body twice, is a broken invariant when the registry is built.
std::span<const std::span<const BodyRow>> family_bodies();

}  // namespace vek::functions::detail

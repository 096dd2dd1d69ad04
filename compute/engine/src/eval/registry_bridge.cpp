// The seam to the function registry: lookup, argument bounds, defaults and
// the evaluation of a registry function over argument values.
#include <fmt/format.h>

#include "eval_internal.hpp"

namespace vek::engine {

struct RegistryEntryRef {};

const RegistryEntryRef* registry_lookup(std::string_view) { return nullptr; }

std::uint32_t registry_min_args(const RegistryEntryRef*) { return 0; }

std::optional<std::uint32_t> registry_max_args(const RegistryEntryRef*) { return std::nullopt; }

std::optional<CellValue> registry_default_arg(const RegistryEntryRef*, std::size_t) { return std::nullopt; }

CellValue registry_array_lift(const RegistryEntryRef*, std::span<const CellValue>) {
  return err(CellErrorKind::Name);
}

CellValue call_registry_function(std::string_view name, std::span<const CellValue>) {
  return error_with_message(CellErrorKind::Name, fmt::format("Unknown function '{}'", name));
}

}  // namespace vek::engine

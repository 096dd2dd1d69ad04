#pragma once
// Reader of the 128-bit id fields of stored and wire records.
#include <expected>
#include <string_view>

#include "vek/types/ids.hpp"

namespace vek::types {

// Exactly 32 hex digits of either case are read directly, most significant
// digit first; any other text is read as a UUID text form (hyphenated,
// braced, URN). Both readings of 32 digits give the same value.
inline std::expected<U128, UuidError> parse_id128_str(std::string_view text) { return deserialize_uuid_str(text); }

}  // namespace vek::types

#pragma once
// Lenient reading of the members of a stored map: a member that is missing
// or of another kind reads as none.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "vek/collab/doc.hpp"

namespace vek::document::detail {

struct DocMapReader {
  const collab::Txn& txn;
  collab::MapRef map;

  std::optional<collab::Value> get(std::string_view k, collab::ValueKind kind) const {
    auto v = map.get(txn, k);
    if (!v || v->kind() != kind) return std::nullopt;
    return v;
  }
  std::optional<std::string> text(std::string_view k) const {
    auto v = get(k, collab::ValueKind::String);
    if (!v) return std::nullopt;
    return std::string(v->as_string());
  }
  std::optional<bool> flag(std::string_view k) const {
    auto v = get(k, collab::ValueKind::Bool);
    if (!v) return std::nullopt;
    return v->as_bool();
  }
  std::optional<double> number(std::string_view k) const {
    auto v = get(k, collab::ValueKind::Double);
    if (!v) return std::nullopt;
    return v->as_double();
  }
  // A number as u32: NaN and non-positive values are 0, large ones clamp.
  std::optional<std::uint32_t> u32(std::string_view k) const {
    auto d = number(k);
    if (!d) return std::nullopt;
    if (std::isnan(*d) || *d <= 0) return 0u;
    if (*d >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(*d);
  }
  // A number as i32: NaN is 0, values out of range clamp.
  std::optional<std::int32_t> i32(std::string_view k) const {
    auto d = number(k);
    if (!d) return std::nullopt;
    if (std::isnan(*d)) return 0;
    if (*d <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    if (*d >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(*d);
  }
};

}  // namespace vek::document::detail

#pragma once
// The security vocabulary: access levels, the scope of an access check and
// the target of a stored policy.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "vek/types/enum_names.hpp"
#include "vek/types/ids.hpp"

namespace vek::security {

using types::ColId;
using types::SheetId;

// Ordered, lowest first; the code is the byte stored on the wire.
enum class AccessLevel : std::uint8_t { None, Structure, Read, Write, Admin };

inline constexpr std::array<std::string_view, 5> kAccessLevelNames = {"none", "structure", "read", "write", "admin"};
constexpr const auto& enum_names(AccessLevel) { return kAccessLevelNames; }

// A level satisfies a requirement when it is at least the required level.
constexpr bool satisfies(AccessLevel level, AccessLevel required) noexcept { return level >= required; }

// What one access check is about: the workbook, a sheet or one column.
struct AccessScope {
  enum class Kind : std::uint8_t { Workbook, Sheet, Column };
  Kind kind = Kind::Workbook;
  SheetId sheet_id;  // sheet and column scopes
  ColId col_id;      // column scope

  static AccessScope workbook() noexcept { return {}; }
  static AccessScope sheet(SheetId sheet) noexcept { return {Kind::Sheet, sheet, ColId{}}; }
  static AccessScope column(SheetId sheet, ColId col) noexcept { return {Kind::Column, sheet, col}; }

  // "workbook", "sheet:<32 hex digits>", "column:<sheet digits>:<column digits>".
  std::string text() const;

  friend bool operator==(const AccessScope&, const AccessScope&) = default;
};

// The target of a stored policy, its ids as texts.
struct AccessTarget {
  struct Workbook {
    friend bool operator==(const Workbook&, const Workbook&) = default;
  };
  struct Sheet {
    std::string sheet_id;
    friend bool operator==(const Sheet&, const Sheet&) = default;
  };
  struct Column {
    std::string sheet_id;
    std::string col_id;
    friend bool operator==(const Column&, const Column&) = default;
  };
  std::variant<Workbook, Sheet, Column> target;

  // `Workbook`, `Sheet { sheet_id: "…" }`, `Column { sheet_id: "…", col_id: "…" }`;
  // the pretty form puts each field on its own line, indented by four spaces.
  std::string debug_string(bool pretty = false) const;

  friend bool operator==(const AccessTarget&, const AccessTarget&) = default;
};

}  // namespace vek::security

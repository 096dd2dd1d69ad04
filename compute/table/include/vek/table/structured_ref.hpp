#pragma once
// Structured (table) references: the areas of a table that a list of
// specifiers such as [[#Headers],[Amount]:[Tax]] or [@Amount] denotes. Pure:
// it reads the table's layout and the specifiers only. The evaluator and the
// dependency graph's reference extraction both resolve through it, after
// finding the table by name themselves.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "vek/parser/ast.hpp"
#include "vek/types/table_def.hpp"

namespace vek::table {

using StructuredSpecifier = parser::StructuredRefSpecifier;
using SpecialItem = parser::StructuredRefItem;

// Sheet columns (in output order) over an inclusive interval of sheet rows.
struct StructuredArea {
  std::vector<std::uint32_t> columns;
  std::uint32_t first_row = 0;
  std::uint32_t last_row = 0;
  friend bool operator==(const StructuredArea&, const StructuredArea&) = default;
};

// The areas, one per merged row interval in ascending row order. None when
// the reference cannot be resolved (no specifiers, a this-row reference
// without a current row, an unknown column name); an empty list when it
// resolves to no cells (the data of a table without data rows).
std::optional<std::vector<StructuredArea>> resolve_structured_ref(std::span<const StructuredSpecifier> specifiers,
                                                                  const types::TableDef& table,
                                                                  std::optional<std::uint32_t> current_row);

}  // namespace vek::table

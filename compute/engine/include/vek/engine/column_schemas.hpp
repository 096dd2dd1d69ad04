#pragma once
// Column schemas as the change records check them: per (sheet, column) the
// declared value type and the formula constraint, and the check of a stored
// value against one. Only the formula constraint is checked so far; the
// type and the other constraints come with the schema store.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vek/engine/mirror.hpp"
#include "vek/engine/validation_issues.hpp"

namespace vek::engine {

struct SchemaConstraints {
  std::optional<std::string> formula;
};

struct ColumnSchema {
  std::string type = "any";  // the stored name of the declared value type
  std::optional<SchemaConstraints> constraints;
};

// (sheet, column) -> schema; iteration order is not defined.
class ColumnSchemaMap {
 public:
  ColumnSchemaMap();
  ~ColumnSchemaMap();
  ColumnSchemaMap(ColumnSchemaMap&&) noexcept;
  ColumnSchemaMap& operator=(ColumnSchemaMap&&) noexcept;

  const ColumnSchema* find(SheetId sheet, std::uint32_t col) const;
  void set(SheetId sheet, std::uint32_t col, ColumnSchema schema);
  struct Entry {
    SheetId sheet;
    std::uint32_t col = 0;
    const ColumnSchema* schema = nullptr;
  };
  std::vector<Entry> entries() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

struct SchemaCheckResult {
  bool valid = true;
  std::vector<ValidationIssue> issues;
  std::optional<std::string> detected_type;
};

// The stored name of the type a value looks like ("number", "boolean",
// "string", "null"; "any" otherwise).
std::string_view recognise_value_type(const CellValue& value);

// A stored value of `cell` against the schema: the formula constraint is
// evaluated unchanged at the cell ("Formula constraint could not be
// evaluated: " / "Formula constraint failed: " and the formula).
SchemaCheckResult validate_value_with_schema(const Mirror& mirror, const CellValue& value, const ColumnSchema& schema,
                                             CellId cell, SheetId sheet);

}  // namespace vek::engine

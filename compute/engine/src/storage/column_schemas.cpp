#include "vek/engine/column_schemas.hpp"

#include "absl/container/flat_hash_map.h"
#include "vek/engine/mirror_formula.hpp"

namespace vek::engine {

namespace {

constexpr std::string_view kFormulaUnevaluated = "Formula constraint could not be evaluated: ";
constexpr std::string_view kFormulaFailed = "Formula constraint failed: ";

}  // namespace

struct ColumnSchemaMap::Impl {
  absl::flat_hash_map<std::pair<SheetId, std::uint32_t>, ColumnSchema> schemas;
};

ColumnSchemaMap::ColumnSchemaMap() : impl_(std::make_unique<Impl>()) {}
ColumnSchemaMap::~ColumnSchemaMap() = default;
ColumnSchemaMap::ColumnSchemaMap(ColumnSchemaMap&&) noexcept = default;
ColumnSchemaMap& ColumnSchemaMap::operator=(ColumnSchemaMap&&) noexcept = default;

const ColumnSchema* ColumnSchemaMap::find(SheetId sheet, std::uint32_t col) const {
  const auto it = impl_->schemas.find(std::pair{sheet, col});
  return it == impl_->schemas.end() ? nullptr : &it->second;
}

void ColumnSchemaMap::set(SheetId sheet, std::uint32_t col, ColumnSchema schema) {
  impl_->schemas.insert_or_assign(std::pair{sheet, col}, std::move(schema));
}

std::vector<ColumnSchemaMap::Entry> ColumnSchemaMap::entries() const {
  std::vector<Entry> out;
  out.reserve(impl_->schemas.size());
  for (const auto& [key, schema] : impl_->schemas) out.push_back({key.first, key.second, &schema});
  return out;
}

std::string_view recognise_value_type(const CellValue& value) {
  switch (value.kind()) {
    case CellValue::Kind::Number:
      return "number";
    case CellValue::Kind::Boolean:
      return "boolean";
    case CellValue::Kind::Text:
      return "string";
    case CellValue::Kind::Null:
      return "null";
    default:
      return "any";
  }
}

SchemaCheckResult validate_value_with_schema(const Mirror& mirror, const CellValue& value, const ColumnSchema& schema,
                                             CellId cell, SheetId sheet) {
  SchemaCheckResult r;
  r.detected_type = std::string(recognise_value_type(value));
  if (!schema.constraints || !schema.constraints->formula || schema.constraints->formula->empty()) return r;
  const std::string& formula = *schema.constraints->formula;
  const auto parsed = MirrorFormula::parse(mirror, sheet, formula);
  std::optional<CellValue> result;
  if (parsed) {
    if (auto v = parsed->evaluate(mirror, sheet, cell, 0, 0)) result = std::move(*v);
  }
  if (!result) {
    r.issues.push_back({std::string(kFormulaUnevaluated) + formula, ValidationSeverity::Warning,
                        ValidationErrorCode::Formula});
    r.valid = false;
  } else if (!formula_result_is_true(*result)) {
    r.issues.push_back({std::string(kFormulaFailed) + formula, ValidationSeverity::Error, ValidationErrorCode::Formula});
    r.valid = false;
  }
  return r;
}

}  // namespace vek::engine

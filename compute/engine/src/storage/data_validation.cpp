#include "vek/engine/data_validation.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "vek/engine/mirror_formula.hpp"
#include "vek/engine/storage_engine.hpp"
#include "vek/parser/reference_text.hpp"
#include "vek/types/text.hpp"
#include "vek/types/value_display.hpp"

namespace vek::engine {

namespace {

constexpr std::string_view kValidationFailed = "Validation failed";

using document::ValidationOperator;
using document::ValidationRuleType;

// The rule's ranges as rectangles (top, left, bottom, right); none when one
// does not read.
std::optional<std::vector<std::array<std::uint32_t, 4>>> rule_rects(const document::ValidationSpec& rule) {
  std::vector<std::array<std::uint32_t, 4>> out;
  for (const std::string& text : rule.ranges) {
    const auto range = parser::parse_range_reference(text);
    if (!range) return std::nullopt;
    const auto* a = std::get_if<parser::CellRef::Positional>(&range->start.value);
    const auto* b = std::get_if<parser::CellRef::Positional>(&range->end.value);
    if (a == nullptr || b == nullptr) return std::nullopt;
    out.push_back({std::min(a->row, b->row), std::min(a->col, b->col), std::max(a->row, b->row),
                   std::max(a->col, b->col)});
  }
  return out;
}

struct Operand {
  const Mirror& mirror;
  SheetId sheet;
  CellId cell;
  std::int64_t rows, cols;
  const CellSubstitution& substitution;

  std::optional<CellValue> eval(std::string_view formula) const {
    const auto parsed = MirrorFormula::parse(mirror, sheet, formula);
    if (!parsed) return std::nullopt;
    auto v = parsed->evaluate(mirror, sheet, cell, rows, cols, substitution);
    if (!v) return std::nullopt;
    return std::move(*v);
  }
  std::optional<double> number(std::string_view formula) const {
    const auto v = eval(formula);
    if (!v || v->kind() != CellValue::Kind::Number) return std::nullopt;
    return v->as_number();
  }
};

bool compare(ValidationOperator op, double x, double a, std::optional<double> b) {
  switch (op) {
    case ValidationOperator::Between:
      return b && x >= std::min(a, *b) && x <= std::max(a, *b);
    case ValidationOperator::NotBetween:
      return b && (x < std::min(a, *b) || x > std::max(a, *b));
    case ValidationOperator::Equal:
      return x == a;
    case ValidationOperator::NotEqual:
      return x != a;
    case ValidationOperator::GreaterThan:
      return x > a;
    case ValidationOperator::LessThan:
      return x < a;
    case ValidationOperator::GreaterThanOrEqual:
      return x >= a;
    case ValidationOperator::LessThanOrEqual:
      return x <= a;
  }
  return false;
}

bool in_list(const Operand& operand, std::string_view source, const CellValue& value) {
  const std::string shown = types::display_text(value);
  const std::string_view trimmed = types::trim_white_space(source);
  if (!trimmed.starts_with('=')) {
    std::string_view rest = trimmed;
    while (true) {
      const std::size_t comma = rest.find(',');
      if (types::eq_ignore_ascii_case(types::trim_white_space(rest.substr(0, comma)), shown)) return true;
      if (comma == std::string_view::npos) return false;
      rest.remove_prefix(comma + 1);
    }
  }
  const auto items = operand.eval(trimmed);
  if (!items) return false;
  if (items->kind() != CellValue::Kind::Array) return types::eq_ignore_ascii_case(types::display_text(*items), shown);
  const auto elements = items->as_array().data();
  return std::any_of(elements.begin(), elements.end(),
                     [&](const CellValue& item) { return types::eq_ignore_ascii_case(types::display_text(item), shown); });
}

bool passes(const Operand& operand, const document::ValidationRule& rule, const CellValue& value) {
  switch (rule.type) {
    case ValidationRuleType::None:
      return true;
    case ValidationRuleType::Custom: {
      const auto v = operand.eval(rule.formula1);
      return v && formula_result_is_true(*v);
    }
    case ValidationRuleType::List:
      return in_list(operand, rule.formula1, value);
    case ValidationRuleType::TextLength: {
      const auto a = operand.number(rule.formula1);
      if (!a) return false;
      const double length = static_cast<double>(types::char_count(types::display_text(value)));
      return compare(rule.op, length, *a, rule.formula2 ? operand.number(*rule.formula2) : std::nullopt);
    }
    case ValidationRuleType::WholeNumber:
    case ValidationRuleType::Decimal:
    case ValidationRuleType::Date:
    case ValidationRuleType::Time: {
      if (value.kind() != CellValue::Kind::Number) return false;
      const double x = value.as_number();
      if (rule.type == ValidationRuleType::WholeNumber && x != std::trunc(x)) return false;
      const auto a = operand.number(rule.formula1);
      if (!a) return false;
      return compare(rule.op, x, *a, rule.formula2 ? operand.number(*rule.formula2) : std::nullopt);
    }
  }
  return false;
}

}  // namespace

CellInputCheck validate_cell_input_with_schema(const Mirror& mirror, const CellValue& value,
                                               const document::ValidationSpec& rule, SheetId sheet,
                                               std::uint32_t row, std::uint32_t col, std::uint32_t anchor_row,
                                               std::uint32_t anchor_col, const types::GridIndex* grid) {
  CellInputCheck out;
  if (value.is_null() || (value.kind() == CellValue::Kind::Text && value.text().empty())) {
    out.valid = rule.allow_blank || rule.rule.type == ValidationRuleType::None;
    return out;
  }
  CellId cell;
  if (grid != nullptr) {
    if (auto id = grid->cell_at(row, col)) cell = *id;
  }
  const CellSubstitution substitution{sheet, row, col, value};
  const Operand operand{mirror,
                        sheet,
                        cell,
                        std::int64_t{row} - std::int64_t{anchor_row},
                        std::int64_t{col} - std::int64_t{anchor_col},
                        substitution};
  out.valid = passes(operand, rule.rule, value);
  return out;
}

SheetValidations SheetValidations::read(const StorageEngine& engine, SheetId sheet) {
  std::vector<document::ValidationSpec> specs;
  {
    const document::WorkbookDoc& wb = engine.doc();
    const auto txn = wb.doc->read();
    specs = document::read_sheet_validations(txn, wb.sheets, sheet);
  }
  SheetValidations out;
  for (document::ValidationSpec& spec : specs) {
    auto rects = rule_rects(spec);
    if (!rects) continue;
    out.rules_.push_back({std::move(spec), std::move(*rects)});
  }
  return out;
}

std::optional<std::vector<ValidationIssue>> SheetValidations::check(const StorageEngine& engine, SheetId sheet,
                                                                    std::uint32_t row, std::uint32_t col,
                                                                    const CellValue& value) const {
  for (const Rule& rule : rules_) {
    const auto hit = std::find_if(rule.rects.begin(), rule.rects.end(), [&](const auto& r) {
      return row >= r[0] && row <= r[2] && col >= r[1] && col <= r[3];
    });
    if (hit == rule.rects.end()) continue;
    CellInputCheck check = validate_cell_input_with_schema(engine.mirror(), value, rule.spec, sheet, row, col,
                                                           (*hit)[0], (*hit)[1], engine.grid_index(sheet));
    std::vector<ValidationIssue> issues;
    if (!check.valid) {
      std::string message;
      if (!check.issues.empty()) {
        message = check.issues.front().message;
      } else if (rule.spec.error_message) {
        message = *rule.spec.error_message;
      } else {
        message = kValidationFailed;
      }
      issues.push_back({std::move(message), ValidationSeverity::Error, ValidationErrorCode::TypeMismatch});
    }
    return issues;
  }
  return std::nullopt;
}

}  // namespace vek::engine

#include "vek/functions/database.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "vek/types/text.hpp"
#include "vek/types/criteria.hpp"
#include "vek/types/value_display.hpp"
#include "vek/types/panic.hpp"

namespace vek::functions {

using types::CellArray;
using types::CellErrorKind;
using types::CellImage;
using types::CellValue;

namespace {

using types::compile_criterion;
using types::CriterionMatcher;
using types::format_number_general;
using types::trim_white_space;
using types::unicode_lowercase;

constexpr std::string_view kInvalidDatabase = "invalid database range";
constexpr std::string_view kFieldNotFound = "field not found in database headers";
constexpr std::string_view kInvalidCriteria = "invalid criteria range";
constexpr std::size_t kArgumentCount = 3;

std::string header_text(const CellValue& value) {
  switch (value.kind()) {
    case CellValue::Kind::Number:
      return unicode_lowercase(format_number_general(value.as_number()));
    case CellValue::Kind::Text:
      return unicode_lowercase(value.text());
    case CellValue::Kind::Boolean:
      return value.as_boolean() ? "true" : "false";
    case CellValue::Kind::Control:
      return value.as_control().value ? "true" : "false";
    case CellValue::Kind::Image: {
      const CellImage& image = value.as_image();
      return unicode_lowercase(image.alt_text ? image.alt_text->view() : image.source.view());
    }
    case CellValue::Kind::Null:
    case CellValue::Kind::Error:
    case CellValue::Kind::Array:
      break;
  }
  return {};
}

std::vector<std::string> header_row(const CellArray& array) {
  std::vector<std::string> out;
  const auto row = array.row(0);
  out.reserve(row.size());
  for (const CellValue& v : row) out.push_back(header_text(v));
  return out;
}

std::vector<std::vector<CellValue>> rows_below_header(const CellArray& array) {
  std::vector<std::vector<CellValue>> out;
  const std::size_t rows = array.rows();
  if (rows > 1) out.reserve(rows - 1);
  for (std::size_t r = 1; r < rows; ++r) {
    const auto row = array.row(r);
    out.emplace_back(row.begin(), row.end());
  }
  return out;
}

std::optional<std::size_t> find_header(const std::vector<std::string>& headers, std::string_view name) {
  const auto it = std::find(headers.begin(), headers.end(), name);
  if (it == headers.end()) return std::nullopt;
  return static_cast<std::size_t>(it - headers.begin());
}

// Truncation toward zero into a signed 64-bit integer, saturating; NaN is 0.
std::int64_t saturating_trunc(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (x <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(x);
}

std::optional<std::size_t> resolve_field(const CellValue& field, const std::vector<std::string>& headers) {
  if (field.is_text()) return find_header(headers, unicode_lowercase(field.text()));
  if (field.is_number()) {
    const std::uint64_t index = static_cast<std::uint64_t>(saturating_trunc(field.as_number())) - 1;
    if (index < headers.size()) return static_cast<std::size_t>(index);
  }
  return std::nullopt;
}

// A non-empty array, or none.
const CellArray* non_empty_array(const CellValue& value) {
  if (!value.is_array() || value.as_array().empty()) return nullptr;
  return &value.as_array();
}

const CellValue& cell_or_null(const std::vector<CellValue>& row, std::size_t i) {
  static const CellValue& null_value = *new CellValue();
  return i < row.size() ? row[i] : null_value;
}

struct Condition {
  CriterionMatcher matcher;
  std::size_t column;
};

}  // namespace

std::expected<DatabaseArgs, CellValue> parse_database_args(std::span<const CellValue> arguments) {
  if (arguments.size() < kArgumentCount) {
    panic(fmt::format("index out of bounds: the len is {} but the index is {}", arguments.size(), arguments.size()));
  }
  for (const CellValue& arg : arguments) {
    if (arg.is_error()) return std::unexpected(CellValue::error(arg.error_kind()));
  }
  const CellArray* database = non_empty_array(arguments[0]);
  if (database == nullptr) return std::unexpected(CellValue::error(CellErrorKind::Value, kInvalidDatabase));

  DatabaseArgs args;
  args.headers = header_row(*database);
  args.rows = rows_below_header(*database);

  const auto field = resolve_field(arguments[1], args.headers);
  if (!field) return std::unexpected(CellValue::error(CellErrorKind::Value, kFieldNotFound));
  args.field = *field;

  const CellArray* criteria = non_empty_array(arguments[2]);
  if (criteria == nullptr) return std::unexpected(CellValue::error(CellErrorKind::Value, kInvalidCriteria));
  args.criteria_headers = header_row(*criteria);
  args.criteria_rows = rows_below_header(*criteria);
  if (args.criteria_rows.empty()) args.criteria_rows.emplace_back();
  return args;
}

std::vector<CellValue> select_field_values(const DatabaseArgs& args) {
  const bool match_all =
      args.criteria_rows.empty() || (args.criteria_rows.size() == 1 && args.criteria_rows[0].empty());

  std::vector<std::vector<Condition>> condition_rows;
  if (!match_all) {
    condition_rows.reserve(args.criteria_rows.size());
    for (const std::vector<CellValue>& criteria_row : args.criteria_rows) {
      std::vector<Condition>& conditions = condition_rows.emplace_back();
      for (std::size_t i = 0; i < args.criteria_headers.size(); ++i) {
        const CellValue& cell = cell_or_null(criteria_row, i);
        if (cell.is_null()) continue;
        if (cell.is_text() && trim_white_space(cell.text()).empty()) continue;
        const auto column = find_header(args.headers, args.criteria_headers[i]);
        if (!column) continue;
        conditions.push_back({compile_criterion(cell), *column});
      }
    }
  }

  std::vector<CellValue> out;
  for (const std::vector<CellValue>& row : args.rows) {
    const bool matches =
        match_all || std::any_of(condition_rows.begin(), condition_rows.end(), [&](const std::vector<Condition>& cs) {
          return std::all_of(cs.begin(), cs.end(),
                             [&](const Condition& c) { return c.matcher(cell_or_null(row, c.column)); });
        });
    if (matches) out.push_back(cell_or_null(row, args.field));
  }
  return out;
}

}  // namespace vek::functions

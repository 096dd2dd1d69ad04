// The database functions (DSUM, DAVERAGE, DCOUNT, DCOUNTA, DGET, DMAX, DMIN,
// DPRODUCT, DSTDEV, DSTDEVP, DVAR, DVARP) and their shared front end.
#include "vek/functions/database.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "family_bodies.hpp"
#include "vek/functions/stat_values.hpp"
#include "vek/types/criteria.hpp"
#include "vek/types/panic.hpp"
#include "vek/types/number_conversion.hpp"
#include "vek/types/text.hpp"
#include "vek/types/value_coercion.hpp"

namespace vek::functions {

using types::CellArray;
using types::CellErrorKind;
using types::CellValue;

namespace {

using types::compile_criterion;
using types::CriterionMatcher;
using types::trim_white_space;
using types::unicode_lowercase;

constexpr std::string_view kInvalidDatabase = "invalid database range";
constexpr std::string_view kFieldNotFound = "field not found in database headers";
constexpr std::string_view kInvalidCriteria = "invalid criteria range";
constexpr std::size_t kArgumentCount = 3;

// An error or array header names an empty column.
std::string header_text(const CellValue& value) {
  std::string text;
  if (types::append_coerced_text(text, value)) return {};
  return unicode_lowercase(text);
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

std::optional<std::size_t> resolve_field(const CellValue& field, const std::vector<std::string>& headers) {
  if (field.is_text()) return find_header(headers, unicode_lowercase(field.text()));
  if (field.is_number()) {
    const std::uint64_t index = static_cast<std::uint64_t>(types::trunc_to_i64(field.as_number())) - 1;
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

std::expected<DatabaseArguments, CellValue> read_database_arguments(std::span<const CellValue> arguments) {
  if (arguments.size() < kArgumentCount) {
    panic(fmt::format("index out of bounds: the len is {} but the index is {}", arguments.size(), arguments.size()));
  }
  for (const CellValue& arg : arguments) {
    if (arg.is_error()) return std::unexpected(arg);
  }
  const CellArray* database = non_empty_array(arguments[0]);
  if (database == nullptr) return std::unexpected(CellValue::error(CellErrorKind::Value, kInvalidDatabase));

  DatabaseArguments args;
  args.headers = header_row(*database);
  args.records = rows_below_header(*database);

  const auto field = resolve_field(arguments[1], args.headers);
  if (!field) return std::unexpected(CellValue::error(CellErrorKind::Value, kFieldNotFound));
  args.field_column = *field;

  const CellArray* criteria = non_empty_array(arguments[2]);
  if (criteria == nullptr) return std::unexpected(CellValue::error(CellErrorKind::Value, kInvalidCriteria));
  args.criteria_headers = header_row(*criteria);
  args.criteria_rows = rows_below_header(*criteria);
  if (args.criteria_rows.empty()) args.criteria_rows.emplace_back();
  return args;
}

std::vector<CellValue> select_database_records(const DatabaseArguments& args) {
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
  for (const std::vector<CellValue>& row : args.records) {
    const bool matches =
        match_all || std::any_of(condition_rows.begin(), condition_rows.end(), [&](const std::vector<Condition>& cs) {
          return std::all_of(cs.begin(), cs.end(),
                             [&](const Condition& c) { return c.matcher.matches(cell_or_null(row, c.column)); });
        });
    if (matches) out.push_back(cell_or_null(row, args.field_column));
  }
  return out;
}

// ---------------------------------------------------------------------------
// The functions

namespace {

// The numbers among the selected values; every other kind is ignored.
std::vector<double> numeric_values(const std::vector<CellValue>& selected) {
  std::vector<double> out;
  for (const CellValue& v : selected)
    if (v.is_number()) out.push_back(v.as_number());
  return out;
}

// The selection of a call, or the error value the front end answered.
std::expected<std::vector<CellValue>, CellValue> selection(std::span<const CellValue> args) {
  auto parsed = read_database_arguments(args);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  return select_database_records(*parsed);
}

double sum_in_order(std::span<const double> x) {
  double sum = -0.0;
  for (double v : x) sum += v;
  return sum;
}

enum class Aggregate : std::uint8_t { Sum, Product, Average, Max, Min, Count, CountA, Var, VarP, StDev, StDevP, Get };

template <Aggregate A>
CellValue database_body(std::span<const CellValue> args) {
  auto selected = selection(args);
  if (!selected) return std::move(selected.error());
  if constexpr (A == Aggregate::Get) {
    if (selected->empty()) return CellValue::error(CellErrorKind::Value, "DGET: no records match the criteria");
    if (selected->size() > 1) return CellValue::error(CellErrorKind::Num, "DGET: more than one record matches the criteria");
    return selected->front();
  } else if constexpr (A == Aggregate::CountA) {
    return CellValue::number(static_cast<double>(
        std::count_if(selected->begin(), selected->end(), [](const CellValue& v) { return !v.is_null(); })));
  } else {
    const std::vector<double> x = numeric_values(*selected);
    const std::size_t n = x.size();
    switch (A) {
      case Aggregate::Count:
        return CellValue::number(static_cast<double>(n));
      case Aggregate::Sum:
        return finite_number_result(sum_in_order(x));
      case Aggregate::Product: {
        if (n == 0) return CellValue::number(0);
        double p = 1;
        for (double v : x) p *= v;
        return finite_number_result(p);
      }
      case Aggregate::Average:
        if (n == 0) return CellValue::error(CellErrorKind::Div0, "DAVERAGE: no numeric values in matching rows");
        return finite_number_result(sum_in_order(x) / static_cast<double>(n));
      case Aggregate::Max:
        return finite_number_result(n == 0 ? 0 : *std::max_element(x.begin(), x.end()));
      case Aggregate::Min:
        return finite_number_result(n == 0 ? 0 : *std::min_element(x.begin(), x.end()));
      case Aggregate::Var:
      case Aggregate::StDev: {
        if (n < 2)
          return CellValue::error(CellErrorKind::Div0,
                                  A == Aggregate::Var
                                      ? "DVAR: need at least 2 numeric values for sample variance"
                                      : "DSTDEV: need at least 2 numeric values for sample standard deviation");
        const double var = sum_squared_deviations(x).sum / static_cast<double>(n - 1);
        return finite_number_result(A == Aggregate::Var ? var : std::sqrt(var));
      }
      case Aggregate::VarP:
      case Aggregate::StDevP: {
        if (n == 0)
          return CellValue::error(CellErrorKind::Div0, A == Aggregate::VarP
                                                           ? "DVARP: no numeric values in matching rows"
                                                           : "DSTDEVP: no numeric values in matching rows");
        const double var = sum_squared_deviations(x).sum / static_cast<double>(n);
        return finite_number_result(A == Aggregate::VarP ? var : std::sqrt(var));
      }
      default:
        break;
    }
  }
  return CellValue::error(CellErrorKind::Value);
}

constexpr detail::BodyRow kBodies[] = {
    detail::over_values("DAVERAGE", database_body<Aggregate::Average>),
    detail::over_values("DCOUNT", database_body<Aggregate::Count>),
    detail::over_values("DCOUNTA", database_body<Aggregate::CountA>),
    detail::over_values("DGET", database_body<Aggregate::Get>),
    detail::over_values("DMAX", database_body<Aggregate::Max>),
    detail::over_values("DMIN", database_body<Aggregate::Min>),
    detail::over_values("DPRODUCT", database_body<Aggregate::Product>),
    detail::over_values("DSTDEV", database_body<Aggregate::StDev>),
    detail::over_values("DSTDEVP", database_body<Aggregate::StDevP>),
    detail::over_values("DSUM", database_body<Aggregate::Sum>),
    detail::over_values("DVAR", database_body<Aggregate::Var>),
    detail::over_values("DVARP", database_body<Aggregate::VarP>),
};

}  // namespace

namespace detail {
std::span<const BodyRow> database_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions

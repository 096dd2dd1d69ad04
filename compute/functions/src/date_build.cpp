// The functions that build date and time serials: DATE, TIME, DATEVALUE,
// TIMEVALUE and EPOCHTODATE, and the element-wise evaluation that DATE,
// EDATE and EOMONTH carry out themselves.
#include <fmt/format.h>

#include <cmath>
#include <vector>

#include "date_args.hpp"
#include "family_bodies.hpp"
#include "vek/types/date_serial.hpp"
#include "vek/types/date_text.hpp"
#include "vek/types/number_conversion.hpp"
#include "vek/types/text.hpp"

namespace vek::functions {

namespace detail {

std::optional<CellValue> element_wise(std::span<const CellValue> args, FunctionBody scalar) {
  std::size_t rows = 0, cols = 0;
  bool any = false;
  for (const CellValue& a : args) {
    if (!a.is_array()) continue;
    any = true;
    if (a.as_array().cols() == 0) continue;
    rows = std::max(rows, a.as_array().rows());
    cols = std::max(cols, a.as_array().cols());
  }
  if (!any) return std::nullopt;
  rows = std::max<std::size_t>(rows, 1);
  cols = std::max<std::size_t>(cols, 1);
  std::vector<CellValue> call(args.size());
  std::vector<CellValue> out;
  out.reserve(rows * cols);
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < cols; ++c) {
      for (std::size_t i = 0; i < args.size(); ++i) {
        if (!args[i].is_array()) {
          call[i] = args[i];
          continue;
        }
        const types::CellArray& a = args[i].as_array();
        call[i] = r < a.rows() && c < a.cols() ? a.data()[r * a.cols() + c] : CellValue::error(CellErrorKind::Na);
      }
      out.push_back(scalar(call));
    }
  }
  return CellValue::new_array(std::move(out), cols);
}

}  // namespace detail

namespace {

using detail::checked_first_error;

// DATE on single values.
CellValue date_scalar(std::span<const CellValue> args) {
  if (const CellValue* e = checked_first_error(args, 3)) return *e;
  std::int64_t part[3];
  for (std::size_t i = 0; i < 3; ++i) {
    auto n = read_number_arg(args[i]);
    if (!n) return n.error();
    part[i] = types::trunc_to_i32(*n);
  }
  std::int64_t year = part[0];
  if (year >= 0 && year <= 1899) year += 1900;
  const std::int64_t month0 = part[1] - 1;
  const std::int64_t carry = month0 >= 0 ? month0 / 12 : -((-month0 + 11) / 12);
  year += carry;
  const auto month = static_cast<std::uint32_t>(month0 - carry * 12 + 1);
  const CellValue out_of_range = CellValue::error(CellErrorKind::Num, "DATE: resulting date is out of range");
  if (year < types::kFirstCalendarYear || year > types::kLastCalendarYear) return out_of_range;
  const std::int64_t first = types::civil_day(year, month, 1);
  const std::int64_t day = first + part[2] - 1;
  if (day < types::civil_day(types::kFirstCalendarYear, 1, 1) || day > types::civil_day(types::kLastCalendarYear, 12, 31))
    return out_of_range;
  // A month starting before 1900-03-01 does not count the fictitious day
  // when its days run on past it.
  const std::int64_t march_1900 = types::civil_day(1900, 3, 1);
  const double correction = first < march_1900 && day >= march_1900 ? 1 : 0;
  return CellValue::number(types::civil_day_serial(day) - correction);
}

CellValue date_body(std::span<const CellValue> args) {
  if (auto each = detail::element_wise(args, date_scalar)) return *each;
  return date_scalar(args);
}

std::string whole_number_text(__int128 v) {
  if (v == 0) return "0";
  const bool negative = v < 0;
  unsigned __int128 u = negative ? -static_cast<unsigned __int128>(v) : static_cast<unsigned __int128>(v);
  std::string digits;
  while (u != 0) {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(u % 10)));
    u /= 10;
  }
  return negative ? "-" + digits : digits;
}

CellValue time_body(std::span<const CellValue> args) {
  if (const CellValue* e = checked_first_error(args, 3)) return *e;
  __int128 part[3];
  for (std::size_t i = 0; i < 3; ++i) {
    auto n = read_number_arg(args[i]);
    if (!n) return n.error();
    part[i] = types::trunc_to_i64(*n);
  }
  const __int128 total = part[0] * 3600 + part[1] * 60 + part[2];
  if (total < 0)
    return CellValue::error(CellErrorKind::Num,
                            "TIME: total seconds must be non-negative, got " + whole_number_text(total));
  return CellValue::number(static_cast<double>(static_cast<std::int64_t>(total % 86400)) / 86400);
}


CellValue datevalue_body(std::span<const CellValue> args) {
  if (args[0].is_error()) return args[0];
  auto text = read_text_arg(args[0]);
  if (!text) return text.error();
  const std::string_view trimmed = types::trim_white_space(text->view());
  if (auto date = types::parse_date(trimmed)) return CellValue::number(*date);
  if (auto date_time = types::parse_date_time(trimmed)) {
    const double day = std::floor(*date_time);
    return CellValue::number(day == 0 ? 0.0 : day);
  }
  return CellValue::error(CellErrorKind::Value, fmt::format("DATEVALUE: could not parse '{}' as a date", trimmed));
}

CellValue timevalue_body(std::span<const CellValue> args) {
  if (args[0].is_error()) return args[0];
  auto text = read_text_arg(args[0]);
  if (!text) return text.error();
  const std::string_view trimmed = types::trim_white_space(text->view());
  if (auto time = types::parse_clock_time(trimmed)) return CellValue::number(*time);
  return CellValue::error(CellErrorKind::Value, fmt::format("TIMEVALUE: could not parse '{}' as a time", trimmed));
}

CellValue epochtodate_body(std::span<const CellValue> args) {
  if (args[0].is_error()) return args[0];
  auto timestamp = read_number_arg(args[0]);
  if (!timestamp) return timestamp.error();
  const CellValue num = CellValue::error(CellErrorKind::Num);
  if (*timestamp < 0) return num;
  std::int32_t unit = 1;
  if (args.size() > 1) {
    if (args[1].is_error()) return args[1];
    auto n = read_number_arg(args[1]);
    if (!n) return n.error();
    unit = types::trunc_to_i32(*n);
  }
  double ms = 0;
  switch (unit) {
    case 1:
      ms = *timestamp * 1000;
      break;
    case 2:
      ms = std::trunc(*timestamp);
      break;
    case 3:
      ms = std::trunc(*timestamp / 1000);
      break;
    default:
      return num;
  }
  const double serial = ms / 86'400'000 + 25569;
  if (!std::isfinite(serial)) return num;
  return CellValue::number(serial == 0 ? 0.0 : serial);
}

constexpr detail::BodyRow kBodies[] = {
    detail::over_values("DATE", date_body),           detail::over_values("TIME", time_body),
    detail::over_values("DATEVALUE", datevalue_body), detail::over_values("TIMEVALUE", timevalue_body),
    detail::over_values("EPOCHTODATE", epochtodate_body),
};

}  // namespace

namespace detail {
std::span<const BodyRow> date_build_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions

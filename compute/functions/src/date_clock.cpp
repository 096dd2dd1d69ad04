// NOW and TODAY: the current date and time as a date serial. Their arguments
// are neither counted nor evaluated, and every evaluation reads the clock.
#include <chrono>
#include <cmath>

#include "family_bodies.hpp"
#include "vek/functions/eval_access.hpp"
#include "vek/functions/stat_values.hpp"

namespace vek::functions {

namespace {

using catalog::FunctionRow;

// The serial of the current UTC time, in whole seconds; noon of 2023-03-15
// when the clock lies outside the years 1900 to 9999.
double now_serial() {
  using namespace std::chrono;
  auto now = time_point_cast<seconds>(system_clock::now());
  auto days = floor<std::chrono::days>(now);
  year_month_day ymd{days};
  if (!ymd.ok() || ymd.year() < year(1900) || ymd.year() > year(9999)) return 45000.5;
  // Day 1 is 1900-01-01 and 1900-02-29 (day 60) is counted: from
  // 1900-03-01 on, serial = days since 1899-12-30.
  double serial = static_cast<double>((days - sys_days{year(1899) / December / 30}).count());
  if (serial < 61) serial -= 1;
  auto secs = (now - days).count();
  return serial + static_cast<double>(secs) / 86400.0;
}

EvalResult<CellValue> now_body(Evaluation&, const FunctionRow&, NodeList) {
  return finite_number_result(now_serial());
}

EvalResult<CellValue> today_body(Evaluation&, const FunctionRow&, NodeList) {
  return finite_number_result(std::floor(now_serial()));
}

constexpr detail::BodyRow kBodies[] = {
    detail::over_nodes("NOW", now_body),
    detail::over_nodes("TODAY", today_body),
};

}  // namespace

namespace detail {
std::span<const BodyRow> date_clock_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions

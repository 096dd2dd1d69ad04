// The functions that generate or trim arrays: SEQUENCE, TRANSPOSE,
// TRIMRANGE, FLATTEN and ARRAY_CONSTRAIN.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "family_bodies.hpp"
#include "vek/functions/flatten.hpp"
#include "vek/functions/result_limits.hpp"
#include "vek/functions/stat_values.hpp"
#include "vek/functions/text_args.hpp"
#include "vek/types/array_access.hpp"
#include "vek/types/number_conversion.hpp"

namespace vek::functions {

namespace {

using types::CellArray;
using types::CellErrorKind;
using types::CellValue;

CellValue value_error() { return CellValue::error(CellErrorKind::Value); }

std::expected<CellValue, CellValue> array_arg(const CellValue& v) {
  auto a = types::lift_to_array(v);
  if (!a) return std::unexpected(CellValue::error(a.error()));
  return std::move(*a);
}

// The number at `index`, or `fallback` when fewer arguments were passed.
std::expected<double, CellValue> number_or(std::span<const CellValue> args, std::size_t index, double fallback) {
  if (index >= args.size()) return fallback;
  return read_number_arg(args[index]);
}

CellValue sequence_body(std::span<const CellValue> args) {
  double v[4] = {0, 1, 1, 1};
  for (std::size_t i = 0; i < 4; ++i) {
    auto n = number_or(args, i, v[i]);
    if (!n) return n.error();
    v[i] = *n;
  }
  const std::int64_t rows = types::trunc_to_i64(v[0]);
  const std::int64_t cols = types::trunc_to_i64(v[1]);
  if (rows < 1 || cols < 1)
    return CellValue::error(CellErrorKind::Calc,
                            fmt::format("SEQUENCE: rows ({}) and columns ({}) must be positive", rows, cols));
  if (auto refused = oversized_result("SEQUENCE", static_cast<std::uint64_t>(rows), static_cast<std::uint64_t>(cols)))
    return *refused;
  const auto count = static_cast<std::size_t>(rows * cols);
  std::vector<CellValue> out;
  out.reserve(count);
  double running = v[2];
  const double step = v[3];
  for (std::size_t i = 0; i < count; ++i) {
    out.push_back(finite_number_result(running));
    running += step;
  }
  return CellValue::new_array(std::move(out), static_cast<std::size_t>(cols));
}

CellValue transpose_body(std::span<const CellValue> args) {
  auto value = array_arg(args[0]);
  if (!value) return value.error();
  const CellArray& a = value->as_array();
  if (a.empty()) return *value;
  const std::size_t rows = a.rows(), cols = a.cols();
  std::vector<CellValue> out;
  out.reserve(a.size());
  for (std::size_t c = 0; c < cols; ++c)
    for (const CellValue& v : a.col_iter(c)) out.push_back(v);
  return CellValue::new_array(std::move(out), rows);
}

// A trim mode of TRIMRANGE: 0 to 3, truncated.
std::expected<std::int32_t, CellValue> trim_mode(std::span<const CellValue> args, std::size_t index) {
  auto n = number_or(args, index, 3);
  if (!n) return std::unexpected(n.error());
  if (!(*n >= 0 && *n <= 3)) return std::unexpected(value_error());
  return types::trunc_to_i32(*n);
}

CellValue trimrange_body(std::span<const CellValue> args) {
  auto value = array_arg(args[0]);
  if (!value) return value.error();
  auto row_mode = trim_mode(args, 1);
  if (!row_mode) return row_mode.error();
  auto col_mode = trim_mode(args, 2);
  if (!col_mode) return col_mode.error();
  const CellArray& a = value->as_array();
  if (a.empty()) return CellValue::error(CellErrorKind::Calc);
  const std::size_t R = a.rows(), C = a.cols();
  const CellValue* data = a.data().data();
  const auto row_blank = [&](std::size_t r) {
    return std::all_of(data + r * C, data + r * C + C, [](const CellValue& v) { return v.is_null(); });
  };
  std::size_t r0 = 0, r1 = R;
  if (*row_mode == 1 || *row_mode == 3)
    while (r0 < R && row_blank(r0)) ++r0;
  if (*row_mode == 2 || *row_mode == 3)
    while (r1 > r0 && row_blank(r1 - 1)) --r1;
  const auto col_blank = [&](std::size_t c) {
    for (std::size_t r = r0; r < r1; ++r)
      if (!data[r * C + c].is_null()) return false;
    return true;
  };
  std::size_t c0 = 0, c1 = C;
  if (*col_mode == 1 || *col_mode == 3)
    while (c0 < C && col_blank(c0)) ++c0;
  if (*col_mode == 2 || *col_mode == 3)
    while (c1 > c0 && col_blank(c1 - 1)) --c1;
  if (r1 <= r0 || c1 <= c0) return CellValue::error(CellErrorKind::Calc);
  return types::array_block(a, r0, r1, c0, c1);
}

CellValue flatten_body(std::span<const CellValue> args) {
  return CellValue::new_array(flatten_values(args), 1);
}

CellValue array_constrain_body(std::span<const CellValue> args) {
  auto value = array_arg(args[0]);
  if (!value) return value.error();
  auto rows = read_number_arg(args[1]);
  if (!rows) return rows.error();
  auto cols = read_number_arg(args[2]);
  if (!cols) return cols.error();
  const std::int64_t r = types::trunc_to_i64(*rows);
  const std::int64_t c = types::trunc_to_i64(*cols);
  if (r < 1 || c < 1) return value_error();
  const CellArray& a = value->as_array();
  if (a.empty()) return *value;
  return types::array_block(a, 0, std::min<std::uint64_t>(r, a.rows()), 0, std::min<std::uint64_t>(c, a.cols()));
}

constexpr detail::BodyRow kBodies[] = {
    detail::over_values("SEQUENCE", sequence_body),   detail::over_values("TRANSPOSE", transpose_body),
    detail::over_values("TRIMRANGE", trimrange_body), detail::over_values("FLATTEN", flatten_body),
    detail::over_values("ARRAY_CONSTRAIN", array_constrain_body),
};

}  // namespace

namespace detail {
std::span<const BodyRow> array_generate_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions

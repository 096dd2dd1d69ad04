// The reshaping functions that cut, pad, pick, stack, flatten and wrap
// arrays without looking at their values: TAKE, DROP, EXPAND, CHOOSECOLS,
// CHOOSEROWS, HSTACK, VSTACK, TOCOL, TOROW, WRAPCOLS and WRAPROWS.
#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

#include "family_bodies.hpp"
#include "vek/functions/bool_coercion.hpp"
#include "vek/functions/flatten.hpp"
#include "vek/functions/result_limits.hpp"
#include "vek/functions/text_args.hpp"
#include "vek/types/array_access.hpp"
#include "vek/types/number_conversion.hpp"

namespace vek::functions {

namespace {

using types::CellArray;
using types::CellErrorKind;
using types::CellValue;

CellValue na() { return CellValue::error(CellErrorKind::Na); }
CellValue empty_array() { return CellValue::new_array({}, 0); }

std::expected<CellValue, CellValue> array_arg(const CellValue& v) {
  auto a = types::lift_to_array(v);
  if (!a) return std::unexpected(CellValue::error(a.error()));
  return std::move(*a);
}

std::expected<std::int32_t, CellValue> int32_arg(const CellValue& v) {
  auto n = read_number_arg(v);
  if (!n) return std::unexpected(n.error());
  return types::trunc_to_i32(*n);
}

// The first (n > 0) or last (n < 0) |n| of `count` positions, as [begin, end).
std::pair<std::size_t, std::size_t> leading_or_trailing(std::int64_t n, std::size_t count) {
  const auto k = static_cast<std::size_t>(std::min<std::uint64_t>(n < 0 ? -static_cast<std::uint64_t>(n) : n, count));
  return n > 0 ? std::pair{std::size_t{0}, k} : std::pair{count - k, count};
}

// ---------------------------------------------------------------------------
// TAKE, DROP, EXPAND

CellValue take_body(std::span<const CellValue> args) {
  auto value = array_arg(args[0]);
  if (!value) return value.error();
  const CellArray& a = value->as_array();
  const std::size_t R = a.rows(), C = a.cols();
  std::optional<std::int32_t> rows, cols;
  if (!args[1].is_null()) {
    auto n = int32_arg(args[1]);
    if (!n) return n.error();
    rows = *n;
  }
  if (args.size() > 2 && !args[2].is_null()) {
    auto m = int32_arg(args[2]);
    if (!m) return m.error();
    cols = *m;
  }
  if (rows == 0) return CellValue::error(CellErrorKind::Calc, "TAKE: rows argument must not be 0");
  const auto [r0, r1] = rows ? leading_or_trailing(*rows, R) : std::pair{std::size_t{0}, R};
  if (r1 == r0) return CellValue::error(CellErrorKind::Calc, "TAKE: result has no rows");
  if (args.size() < 3) return types::array_block(a, r0, r1, 0, C);
  if (cols == 0) return CellValue::error(CellErrorKind::Calc, "TAKE: columns argument must not be 0");
  const auto [c0, c1] = cols ? leading_or_trailing(*cols, C) : std::pair{std::size_t{0}, C};
  return types::array_block(a, r0, r1, c0, c1);
}

// DROP's cut of `count` positions: n >= 0 removes the first n, n < 0 keeps
// the first count + n.
std::pair<std::size_t, std::size_t> dropped(std::int64_t n, std::size_t count) {
  const auto size = static_cast<std::int64_t>(count);
  if (n >= 0) return {static_cast<std::size_t>(std::min(n, size)), count};
  return {0, static_cast<std::size_t>(std::max<std::int64_t>(size + n, 0))};
}

CellValue drop_body(std::span<const CellValue> args) {
  auto value = array_arg(args[0]);
  if (!value) return value.error();
  const CellArray& a = value->as_array();
  auto rows = int32_arg(args[1]);
  if (!rows) return rows.error();
  std::int32_t cols = 0;
  if (args.size() > 2) {
    auto m = int32_arg(args[2]);
    if (!m) return m.error();
    cols = *m;
  }
  const auto [r0, r1] = dropped(*rows, a.rows());
  if (r1 <= r0) return CellValue::error(CellErrorKind::Calc, "DROP: all rows were dropped");
  const auto [c0, c1] = dropped(cols, a.cols());
  if (c1 <= c0) return CellValue::error(CellErrorKind::Calc, "DROP: all rows or columns were dropped");
  return types::array_block(a, r0, r1, c0, c1);
}

// A target count of EXPAND, WRAPCOLS and WRAPROWS: at least 1, then
// truncated to an unsigned count.
std::expected<std::uint64_t, CellValue> target_count(const CellValue& v, std::string_view name,
                                                     std::string_view what) {
  auto n = read_number_arg(v);
  if (!n) return std::unexpected(n.error());
  if (!(*n >= 1))
    return std::unexpected(CellValue::error(
        CellErrorKind::Value, fmt::format("{}: {} ({}) must be at least 1", name, what, types::trunc_to_i32(*n))));
  return types::trunc_to_u64(*n);
}

CellValue expand_body(std::span<const CellValue> args) {
  auto value = array_arg(args[0]);
  if (!value) return value.error();
  const CellArray& a = value->as_array();
  const std::size_t R = a.rows(), C = a.cols();
  auto rows = target_count(args[1], "EXPAND", "rows");
  if (!rows) return rows.error();
  std::uint64_t cols = C;
  if (args.size() > 2) {
    auto m = target_count(args[2], "EXPAND", "columns");
    if (!m) return m.error();
    cols = *m;
  }
  const CellValue pad = args.size() > 3 ? args[3] : na();
  if (*rows < R || cols < C)
    return CellValue::error(CellErrorKind::Value, fmt::format("EXPAND: target size ({}x{}) is smaller than source "
                                                              "({}x{})",
                                                              *rows, cols, R, C));
  if (auto refused = oversized_result("EXPAND", *rows, cols)) return *refused;
  if (*rows * cols == 0) return empty_array();
  std::vector<CellValue> out;
  out.reserve(*rows * cols);
  const CellValue* data = a.data().data();
  for (std::size_t r = 0; r < *rows; ++r) {
    if (r < R) out.insert(out.end(), data + r * C, data + r * C + C);
    out.insert(out.end(), r < R ? cols - C : cols, pad);
  }
  return CellValue::new_array(std::move(out), cols);
}

// ---------------------------------------------------------------------------
// CHOOSECOLS and CHOOSEROWS

template <bool Columns>
CellValue choose_lines(std::span<const CellValue> args) {
  constexpr std::string_view name = Columns ? "CHOOSECOLS" : "CHOOSEROWS";
  constexpr std::string_view line = Columns ? "column" : "row";
  if (args[0].is_error()) return CellValue::error(args[0].error_kind());
  if (!args[0].is_array())
    return CellValue::error(CellErrorKind::Value, fmt::format("{}: first argument must be an array", name));
  const CellArray& a = args[0].as_array();
  const std::size_t count = Columns ? a.cols() : a.rows();
  std::vector<std::size_t> chosen;
  chosen.reserve(args.size() - 1);
  for (std::size_t i = 1; i < args.size(); ++i) {
    auto k = int32_arg(args[i]);
    if (!k) return k.error();
    if (*k == 0) return CellValue::error(CellErrorKind::Value, fmt::format("{}: {} index must not be 0", name, line));
    const std::int64_t position = *k > 0 ? std::int64_t{*k} - 1 : static_cast<std::int64_t>(count) + *k;
    if (position < 0 || position >= static_cast<std::int64_t>(count))
      return CellValue::error(CellErrorKind::Value, fmt::format("{}: {} index ({}) is out of range, array has {} {}s",
                                                                name, line, *k, count, line));
    chosen.push_back(static_cast<std::size_t>(position));
  }
  const std::size_t cols = a.cols();
  const CellValue* data = a.data().data();
  std::vector<CellValue> out;
  if constexpr (Columns) {
    out.reserve(a.rows() * chosen.size());
    for (std::size_t r = 0; r < a.rows(); ++r)
      for (const std::size_t c : chosen) out.push_back(data[r * cols + c]);
    return CellValue::new_array(std::move(out), chosen.size());
  } else {
    out.reserve(chosen.size() * cols);
    for (const std::size_t r : chosen) out.insert(out.end(), data + r * cols, data + r * cols + cols);
    return CellValue::new_array(std::move(out), cols);
  }
}

// ---------------------------------------------------------------------------
// HSTACK and VSTACK

// Every argument as an array; an error becomes an element of its kind.
std::vector<CellValue> stacked_arrays(std::span<const CellValue> args, std::size_t& values) {
  std::vector<CellValue> out;
  out.reserve(args.size());
  values = 0;
  for (const CellValue& v : args) {
    if (v.is_array()) {
      out.push_back(v);
    } else {
      out.push_back(CellValue::new_array({v.is_error() ? CellValue::error(v.error_kind()) : v}, 1));
    }
    values += out.back().as_array().size();
  }
  return out;
}

// A stacked result that holds more values than its arguments (padding) is
// held to the bound of generated arrays.
std::optional<CellValue> padding_refused(std::string_view name, std::size_t rows, std::size_t cols,
                                         std::size_t given) {
  if (rows == 0 || cols <= given / rows) return std::nullopt;  // rows x cols <= given
  return oversized_result(name, rows, cols);
}

CellValue hstack_body(std::span<const CellValue> args) {
  std::size_t given = 0;
  const std::vector<CellValue> arrays = stacked_arrays(args, given);
  std::size_t height = 0, width = 0;
  for (const CellValue& v : arrays) {
    height = std::max(height, v.as_array().rows());
    width += v.as_array().cols();
  }
  if (height == 0) return empty_array();
  if (auto refused = padding_refused("HSTACK", height, width, given)) return *refused;
  std::vector<CellValue> out;
  out.reserve(height * width);
  for (std::size_t r = 0; r < height; ++r) {
    for (const CellValue& v : arrays) {
      const CellArray& a = v.as_array();
      if (a.empty()) continue;
      if (r < a.rows()) {
        const auto row = a.row(r);
        out.insert(out.end(), row.begin(), row.end());
      } else {
        out.insert(out.end(), a.cols(), na());
      }
    }
  }
  return CellValue::new_array(std::move(out), width);
}

CellValue vstack_body(std::span<const CellValue> args) {
  std::size_t given = 0;
  const std::vector<CellValue> arrays = stacked_arrays(args, given);
  std::size_t height = 0, width = 0;
  for (const CellValue& v : arrays) {
    height += v.as_array().rows();
    width = std::max(width, v.as_array().cols());
  }
  if (height == 0) return empty_array();
  if (auto refused = padding_refused("VSTACK", height, width, given)) return *refused;
  std::vector<CellValue> out;
  out.reserve(height * width);
  for (const CellValue& v : arrays) {
    const CellArray& a = v.as_array();
    for (std::size_t r = 0; r < a.rows(); ++r) {
      const auto row = a.row(r);
      out.insert(out.end(), row.begin(), row.end());
      out.insert(out.end(), width - a.cols(), na());
    }
  }
  return CellValue::new_array(std::move(out), width);
}

// ---------------------------------------------------------------------------
// TOCOL and TOROW

template <bool Column>
CellValue to_line(std::span<const CellValue> args) {
  constexpr std::string_view name = Column ? "TOCOL" : "TOROW";
  if (args[0].is_error()) return CellValue::error(args[0].error_kind());
  if (!args[0].is_array()) return CellValue::new_array({args[0]}, 1);
  std::int32_t ignore = 0;
  if (args.size() > 1) {
    auto n = int32_arg(args[1]);
    if (!n) return n.error();
    ignore = *n;
  }
  bool by_column = false;
  if (args.size() > 2) {
    auto b = coerce_to_bool(args[2]);
    if (!b) return CellValue::error(b.error());
    by_column = *b;
  }
  const CellArray& a = args[0].as_array();
  const bool skip_empty = ignore == 1 || ignore == 3;
  const bool skip_errors = ignore == 2 || ignore == 3;
  std::vector<CellValue> out;
  out.reserve(a.size());
  const auto take = [&](const CellValue& v) {
    if ((skip_empty && v.is_null()) || (skip_errors && v.is_error())) return;
    out.push_back(v);
  };
  if (by_column) {
    for (std::size_t c = 0; c < a.cols(); ++c)
      for (const CellValue& v : a.col_iter(c)) take(v);
  } else {
    for (const CellValue& v : a.data()) take(v);
  }
  if (out.empty()) return CellValue::error(CellErrorKind::Calc, fmt::format("{}: all values were filtered out", name));
  const std::size_t n = out.size();
  return CellValue::new_array(std::move(out), Column ? 1 : n);
}

// ---------------------------------------------------------------------------
// WRAPCOLS and WRAPROWS

template <bool Columns>
CellValue wrap_body(std::span<const CellValue> args) {
  constexpr std::string_view name = Columns ? "WRAPCOLS" : "WRAPROWS";
  const std::span<const CellValue> list = value_elements(args[0]);
  auto wrap = target_count(args[1], name, "wrap_count");
  if (!wrap) return wrap.error();
  const CellValue pad = args.size() > 2 ? args[2] : na();
  const std::uint64_t n = list.size();
  if (n == 0) return empty_array();
  const std::uint64_t j = *wrap;
  const std::uint64_t lines = n / j + (n % j != 0 ? 1 : 0);
  const std::uint64_t rows = Columns ? j : lines;
  const std::uint64_t cols = Columns ? lines : j;
  if (auto refused = oversized_result(name, rows, cols)) return *refused;
  std::vector<CellValue> out;
  out.reserve(rows * cols);
  for (std::uint64_t r = 0; r < rows; ++r) {
    for (std::uint64_t c = 0; c < cols; ++c) {
      const std::uint64_t i = Columns ? c * j + r : r * j + c;
      out.push_back(i < n ? list[i] : pad);
    }
  }
  return CellValue::new_array(std::move(out), cols);
}

constexpr detail::BodyRow kBodies[] = {
    detail::over_values("TAKE", take_body),
    detail::over_values("DROP", drop_body),
    detail::over_values("EXPAND", expand_body),
    detail::over_values("CHOOSECOLS", choose_lines<true>),
    detail::over_values("CHOOSEROWS", choose_lines<false>),
    detail::over_values("HSTACK", hstack_body),
    detail::over_values("VSTACK", vstack_body),
    detail::over_values("TOCOL", to_line<true>),
    detail::over_values("TOROW", to_line<false>),
    detail::over_values("WRAPCOLS", wrap_body<true>),
    detail::over_values("WRAPROWS", wrap_body<false>),
};

}  // namespace

namespace detail {
std::span<const BodyRow> array_shape_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions

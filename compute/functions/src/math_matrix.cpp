// MMULT, MDETERM, MINVERSE and MUNIT over matrices of numbers read from
// their arguments (types::to_number_grid, a value as a grid of numbers).
#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "family_bodies.hpp"
#include "scalar_args.hpp"
#include "vek/functions/result_limits.hpp"
#include "vek/functions/stat_values.hpp"
#include "vek/types/number_conversion.hpp"

namespace vek::functions {

namespace {

using namespace detail;
using types::NumberGrid;

// The matrix of an argument: an error argument whole, an element that
// cannot be read the error kind it gives.
std::expected<NumberGrid, CellValue> matrix_arg(const CellValue& arg) {
  if (arg.is_error()) return std::unexpected(arg);
  auto grid = types::to_number_grid(arg);
  if (!grid) return std::unexpected(CellValue::error(grid.error()));
  return std::move(*grid);
}

std::size_t cols_of(const NumberGrid& m) { return m.empty() ? 0 : m.front().size(); }

// Rows of results as a value; a 1 x 1 result as its single element when
// `scalar_single` is set.
CellValue matrix_result(std::vector<CellValue> elements, std::size_t cols, bool scalar_single) {
  if (scalar_single && elements.size() == 1) return std::move(elements.front());
  return CellValue::new_array(std::move(elements), cols);
}

CellValue mmult_body(std::span<const CellValue> args) {
  if (args[0].is_error()) return args[0];
  if (args[1].is_error()) return args[1];
  auto a = matrix_arg(args[0]);
  if (!a) return a.error();
  auto b = matrix_arg(args[1]);
  if (!b) return b.error();
  const std::size_t ra = a->size(), ca = cols_of(*a), rb = b->size(), cb = cols_of(*b);
  if (ca != rb || ca == 0)
    return error_with(CellErrorKind::Value,
                      fmt::format("MMULT: inner dimensions must match, got {}x{} * {}x{}", ra, ca, rb, cb));
  // The product may hold far more cells than its two arguments (a column
  // times a row): it is bounded like the other generated arrays.
  if (ra * cb > kMaxResultValues)
    return error_with(CellErrorKind::Calc,
                      fmt::format("MMULT: result dimensions {}x{} too large (max 2M cells)", ra, cb));
  // Row i of the result accumulates A[i][l] * B[l][k] for l in order, every
  // k at once: each element is still the sum over l = 0, 1, ... in order.
  std::vector<double> row(cb);
  std::vector<CellValue> out;
  out.reserve(ra * cb);
  for (std::size_t i = 0; i < ra; ++i) {
    std::fill(row.begin(), row.end(), 0.0);
    const std::vector<double>& ai = (*a)[i];
    for (std::size_t l = 0; l < ca; ++l) {
      const double f = ai[l];
      const double* bl = (*b)[l].data();
      for (std::size_t k = 0; k < cb; ++k) row[k] += f * bl[k];
    }
    for (double x : row) out.push_back(finite_number_result(x));
  }
  return matrix_result(std::move(out), cb, true);
}

// The square matrix of an argument of MDETERM or MINVERSE, or the error.
std::expected<NumberGrid, CellValue> square_arg(std::string_view name, const CellValue& arg) {
  auto m = matrix_arg(arg);
  if (!m) return m;
  const std::size_t n = m->size();
  if (n == 0)
    return std::unexpected(
        error_with(CellErrorKind::Value, fmt::format("{}: argument must be a non-empty matrix", name)));
  for (const std::vector<double>& row : *m) {
    if (row.size() != n)
      return std::unexpected(error_with(
          CellErrorKind::Value, fmt::format("{}: argument must be a square matrix, got {}x{}", name, n, row.size())));
  }
  return m;
}

// The row at or below `e` with the largest magnitude in column e (the first
// of equal ones).
std::size_t pivot_row(const NumberGrid& m, std::size_t e) {
  std::size_t best = e;
  for (std::size_t r = e + 1; r < m.size(); ++r)
    if (std::fabs(m[r][e]) > std::fabs(m[best][e])) best = r;
  return best;
}

CellValue mdeterm_body(std::span<const CellValue> args) {
  auto m = square_arg("MDETERM", args[0]);
  if (!m) return m.error();
  const std::size_t n = m->size();
  double det = 1;
  for (std::size_t e = 0; e < n; ++e) {
    const std::size_t p = pivot_row(*m, e);
    if (p != e) {
      std::swap((*m)[p], (*m)[e]);
      det = -det;
    }
    const double pivot = (*m)[e][e];
    if (pivot == 0) return number(0);
    det *= pivot;
    for (std::size_t r = e + 1; r < n; ++r) {
      const double f = (*m)[r][e] / pivot;
      for (std::size_t c = e; c < n; ++c) (*m)[r][c] -= (*m)[e][c] * f;
    }
  }
  return finite_number_result(det);
}

CellValue minverse_body(std::span<const CellValue> args) {
  auto m = square_arg("MINVERSE", args[0]);
  if (!m) return m.error();
  const std::size_t n = m->size();
  NumberGrid& rows = *m;
  for (std::size_t i = 0; i < n; ++i) {
    rows[i].resize(2 * n, 0.0);
    rows[i][n + i] = 1.0;
  }
  for (std::size_t c = 0; c < n; ++c) {
    const std::size_t p = pivot_row(rows, c);
    if (p != c) std::swap(rows[p], rows[c]);
    const double h = rows[c][c];
    if (std::fabs(h) < 1e-15) return error_with(CellErrorKind::Num, "MINVERSE: matrix is singular (not invertible)");
    for (double& x : rows[c]) x /= h;
    for (std::size_t o = 0; o < n; ++o) {
      if (o == c) continue;
      const double t = rows[o][c];
      for (std::size_t k = 0; k < 2 * n; ++k) rows[o][k] -= rows[c][k] * t;
    }
  }
  std::vector<CellValue> out;
  out.reserve(n * n);
  for (const std::vector<double>& row : rows)
    for (std::size_t k = n; k < 2 * n; ++k) out.push_back(finite_number_result(row[k]));
  return matrix_result(std::move(out), n, true);
}

CellValue munit_body(std::span<const CellValue> args) {
  if (args[0].is_error()) return args[0];
  auto x = number_of(args[0]);
  if (!x) return value_error();
  const std::uint64_t n = types::trunc_to_u64(*x);
  if (n == 0)
    return error_with(CellErrorKind::Value,
                      fmt::format("MUNIT: dimension must be >= 1, got {}", types::trunc_to_i64(*x)));
  if (!result_fits(n, n))
    return error_with(CellErrorKind::Calc, fmt::format("MUNIT: dimension {} too large (max 16384 or 2M cells)", n));
  std::vector<CellValue> out(n * n, CellValue::number(0));
  for (std::uint64_t i = 0; i < n; ++i) out[i * n + i] = CellValue::number(1);
  return matrix_result(std::move(out), n, false);
}

constexpr BodyRow kBodies[] = {
    over_values("MDETERM", mdeterm_body),
    over_values("MINVERSE", minverse_body),
    over_values("MMULT", mmult_body),
    over_values("MUNIT", munit_body),
};

}  // namespace

namespace detail {
std::span<const BodyRow> math_matrix_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions

// Least-squares lines: SLOPE, STEYX, INTERCEPT and FORECAST.LINEAR (with its
// legacy name FORECAST) over pairs of numbers, and TREND, GROWTH, LINEST and
// LOGEST over one or several x variables, with or without a constant term,
// LINEST and LOGEST with their statistics.
//
// Every fit works on deviations from the means (when it has a constant), so
// that data far from zero keep their digits. x values count as identical
// when their spread is zero within the rounding of the data: the sum of the
// squared deviations is at most n * (2^-50 * max|x|)^2.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "family_bodies.hpp"
#include "vek/functions/bool_coercion.hpp"
#include "vek/functions/flatten.hpp"
#include "vek/functions/stat_values.hpp"
#include "vek/functions/text_helpers.hpp"
#include "vek/types/value_coercion.hpp"

namespace vek::functions {

namespace {

using types::CellArray;
using types::CellErrorKind;
using types::CellValue;
using Args = std::span<const CellValue>;

CellValue fail(CellErrorKind kind, std::string message) { return CellValue::error(kind, message); }

std::string named(std::string_view name, std::string_view text) {
  std::string out(name);
  out += text;
  return out;
}

std::string with_count(std::string_view name, std::string_view text, std::size_t n) {
  return named(name, text) + std::to_string(n);
}

double max_magnitude(std::span<const double> values) {
  double m = 0;
  for (double v : values) m = std::max(m, std::fabs(v));
  return m;
}

// Whether a remaining sum of squares of n values whose largest magnitude is
// `scale` is zero within their rounding.
bool zero_within_rounding(double sum_of_squares, std::size_t n, double scale) {
  const double unit = std::ldexp(scale, -50);
  return sum_of_squares <= static_cast<double>(n) * unit * unit;
}

// ---------------------------------------------------------------------------
// One x variable over pairs

struct PairFit {
  std::size_t n = 0;
  double slope = 0;
  double intercept = 0;
  SplitMean x;  // the means of the pairs
  SplitMean y;
};

enum class PairFitFailure : std::uint8_t { IdenticalX };

// A fit over n >= 2 pairs from their moments, y the first value of a pair
// and x the second.
std::expected<PairFit, PairFitFailure> fit_pairs(std::size_t n, const PairedMoments& m) {
  if (zero_within_rounding(m.ss_second, n, m.max_abs_second)) return std::unexpected(PairFitFailure::IdenticalX);
  PairFit fit;
  fit.n = n;
  fit.slope = m.products / m.ss_second;
  fit.intercept = m.first.value() - fit.slope * m.second.value();
  fit.x = m.second;
  fit.y = m.first;
  return fit;
}

// The sum of the squared residuals of a fit over the pairs of its two
// argument values.
double squared_error(const PairFit& fit, const CellValue& ys, const CellValue& xs) {
  auto pairs = paired_numbers(ys, xs);
  if (!pairs) return std::numeric_limits<double>::quiet_NaN();  // not met: the fit read the same pairs
  const std::vector<double>& y = pairs->first;
  const std::vector<double>& x = pairs->second;
  return interleaved_sum(y.size(), [&](std::size_t i) {
    const double r = fit.y.deviation(y[i]) - fit.slope * fit.x.deviation(x[i]);
    return r * r;
  });
}

enum class PairFunction : std::uint8_t { Slope, Steyx, Intercept, Forecast };

struct PairRule {
  std::string_view name;
  std::size_t fewest;
  CellErrorKind too_few_kind;
};

constexpr PairRule pair_rule(PairFunction f) {
  switch (f) {
    case PairFunction::Slope:
      return {"SLOPE", 2, CellErrorKind::Div0};
    case PairFunction::Steyx:
      return {"STEYX", 3, CellErrorKind::Div0};
    case PairFunction::Intercept:
      return {"INTERCEPT", 2, CellErrorKind::Div0};
    case PairFunction::Forecast:
      break;
  }
  return {"FORECAST.LINEAR", 2, CellErrorKind::Na};
}

// known_y's and known_x's at args[first] and args[first + 1].
template <PairFunction F>
CellValue pair_fit_body(Args args) {
  constexpr PairRule rule = pair_rule(F);
  double at = 0;
  std::size_t first = 0;
  if constexpr (F == PairFunction::Forecast) {
    auto x = types::coerce_to_number(args[0]);
    if (!x) return CellValue::error(x.error());
    at = *x;
    first = 1;
  }
  auto pairs = paired_summary(args[first], args[first + 1]);
  if (!pairs) return CellValue::error(pairs.error());
  const std::size_t n = pairs->n;
  if (n < rule.fewest) {
    return fail(rule.too_few_kind,
                with_count(rule.name, ": need at least " + std::to_string(rule.fewest) + " data points, got ", n));
  }
  auto fit = fit_pairs(n, pairs->moments);
  if (!fit) return fail(CellErrorKind::Div0, named(rule.name, ": all x values are identical"));
  switch (F) {
    case PairFunction::Slope:
      return finite_number_result(fit->slope);
    case PairFunction::Steyx:
      return finite_number_result(std::sqrt(squared_error(*fit, args[first], args[first + 1]) / static_cast<double>(n - 2)));
    case PairFunction::Intercept:
      return finite_number_result(fit->intercept);
    case PairFunction::Forecast:
      break;
  }
  return finite_number_result(at * fit->slope + fit->intercept);
}

// ---------------------------------------------------------------------------
// Several x variables: TREND, GROWTH, LINEST, LOGEST

enum class LineFunction : std::uint8_t { Trend, Growth, Linest, Logest };

constexpr std::string_view line_name(LineFunction f) {
  switch (f) {
    case LineFunction::Trend:
      return "TREND";
    case LineFunction::Growth:
      return "GROWTH";
    case LineFunction::Linest:
      return "LINEST";
    case LineFunction::Logest:
      break;
  }
  return "LOGEST";
}

// The fit's work grows with the square of the number of variables: a
// known_xs range of more variables than this is refused.
constexpr std::size_t kMaxVariables = 64;

constexpr bool on_logarithms(LineFunction f) { return f == LineFunction::Growth || f == LineFunction::Logest; }

struct Shape {
  std::size_t rows = 1;
  std::size_t cols = 1;
};

Shape shape_of(const CellValue& v) {
  if (!v.is_array()) return {};
  const CellArray& a = v.as_array();
  return {a.rows(), a.cols()};
}

// An argument left out, or written as omitted (the empty value).
bool absent(Args args, std::size_t i) { return i >= args.size() || args[i].is_null(); }

// How the known x's hold their variables: one list (the numbers of the
// whole argument, in order), or one variable per column (per row) of a range
// whose rows (columns) stand beside the known y's.
enum class Layout : std::uint8_t { OneList, Columns, Rows };

Layout layout_of(Shape y, Shape x) {
  if (y.cols == 1 && x.rows == y.rows && x.cols > 1) return Layout::Columns;
  if (y.rows == 1 && x.cols == y.cols && x.rows > 1) return Layout::Rows;
  return Layout::OneList;
}

// The numbers of each variable of `value` (laid out as `layout`), in order;
// the first error value met row by row stops it.
std::expected<std::vector<std::vector<double>>, CellErrorKind> variables_of(const CellValue& value, Layout layout) {
  std::vector<std::vector<double>> out;
  if (layout == Layout::OneList) {
    auto list = numbers_only(value_elements(value));
    if (!list) return std::unexpected(list.error());
    out.push_back(std::move(*list));
    return out;
  }
  const Shape s = shape_of(value);
  const std::size_t count = layout == Layout::Columns ? s.cols : s.rows;
  out.resize(count);
  for (auto& v : out) v.reserve(layout == Layout::Columns ? s.rows : s.cols);
  std::span<const CellValue> cells = value_elements(value);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const CellValue& c = cells[i];
    if (c.is_error()) return std::unexpected(c.error_kind());
    if (c.is_number()) out[layout == Layout::Columns ? i % s.cols : i / s.cols].push_back(c.as_number());
  }
  return out;
}

// A flag argument (const, stats): absent or empty gives the default.
std::expected<bool, CellErrorKind> flag_arg(Args args, std::size_t i, bool fallback) {
  if (absent(args, i)) return fallback;
  return coerce_to_bool(args[i]);
}

// The least-squares fit of y on the variables x_1..x_k, with a constant term
// or through the origin. A variable that adds nothing to the ones before it
// (its remaining spread is zero within rounding) is left out: its
// coefficient and standard error are 0.
struct LinearFit {
  std::size_t n = 0;
  std::size_t rank = 0;
  bool with_constant = true;
  std::vector<double> slopes;      // per variable
  std::vector<double> slope_errors;  // per variable (scaled by se_y at the end)
  double constant = 0;
  double constant_error = 0;
  double ss_total = 0;
  double ss_residual = 0;
};

// ys: n values; xs: k variables of n values. Both are consumed. None when
// every variable is left out.
std::optional<LinearFit> fit_linear(std::vector<double>& ys, std::vector<std::vector<double>>& xs,
                                    bool with_constant) {
  LinearFit fit;
  const std::size_t n = ys.size();
  const std::size_t k = xs.size();
  fit.n = n;
  fit.with_constant = with_constant;
  fit.slopes.assign(k, 0.0);
  fit.slope_errors.assign(k, 0.0);

  std::vector<double> scale(k), mean_x(k, 0.0);
  for (std::size_t j = 0; j < k; ++j) scale[j] = max_magnitude(xs[j]);
  double mean_y = 0;
  if (with_constant) {
    mean_y = center_on_mean(ys);
    for (std::size_t j = 0; j < k; ++j) mean_x[j] = center_on_mean(xs[j]);
  }
  fit.ss_total = dot_of(ys, ys);

  // Householder QR over the variables in order; kept[r] is the variable of
  // the r-th kept column, r_matrix[c][r] the entry R(r, c) of kept column c.
  std::vector<std::size_t> kept;
  std::vector<std::vector<double>> r_matrix;
  for (std::size_t j = 0; j < k; ++j) {
    const std::size_t r = kept.size();
    std::vector<double>& col = xs[j];
    const std::span<const double> below(col.data() + r, n - r);
    const double norm2 = r < n ? dot_of(below, below) : 0.0;
    if (r >= n || zero_within_rounding(norm2, n, scale[j])) continue;
    const double norm = std::sqrt(norm2);
    const double alpha = col[r] > 0 ? -norm : norm;
    // v = col[r..n) - alpha e_1, kept in col; v'v = 2 (norm2 - alpha col[r]).
    const double vv = 2 * (norm2 - alpha * col[r]);
    col[r] -= alpha;
    auto reflect = [&](std::vector<double>& a) {
      const double f = 2 * dot_of(std::span<const double>(col.data() + r, n - r), std::span<const double>(a.data() + r, n - r)) / vv;
      for (std::size_t i = r; i < n; ++i) a[i] -= f * col[i];
    };
    for (std::size_t c = j + 1; c < k; ++c) reflect(xs[c]);
    reflect(ys);
    std::vector<double> r_col(r + 1);
    for (std::size_t i = 0; i < r; ++i) r_col[i] = col[i];
    r_col[r] = alpha;
    r_matrix.push_back(std::move(r_col));
    kept.push_back(j);
  }
  fit.rank = kept.size();
  if (fit.rank == 0) return std::nullopt;

  // Back substitution: R beta = (Q'y)[0..rank).
  const std::size_t p = fit.rank;
  std::vector<double> beta(p);
  for (std::size_t rr = p; rr-- > 0;) {
    double s = ys[rr];
    for (std::size_t c = rr + 1; c < p; ++c) s -= r_matrix[c][rr] * beta[c];
    beta[rr] = s / r_matrix[rr][rr];
  }
  const std::span<const double> residual(ys.data() + p, n - p);
  fit.ss_residual = dot_of(residual, residual);

  // The diagonal of (R'R)^-1: the squared row norms of R^-1, column by
  // column of R^-1 (solving R w = e_c).
  std::vector<double> diag(p, 0.0);
  std::vector<double> w(p);
  for (std::size_t c = 0; c < p; ++c) {
    std::fill(w.begin(), w.end(), 0.0);
    for (std::size_t rr = c + 1; rr-- > 0;) {
      double s = rr == c ? 1.0 : 0.0;
      for (std::size_t q = rr + 1; q <= c; ++q) s -= r_matrix[q][rr] * w[q];
      w[rr] = s / r_matrix[rr][rr];
    }
    for (std::size_t rr = 0; rr <= c; ++rr) diag[rr] += w[rr] * w[rr];
  }
  for (std::size_t r = 0; r < p; ++r) {
    fit.slopes[kept[r]] = beta[r];
    fit.slope_errors[kept[r]] = std::sqrt(diag[r]);
  }
  if (with_constant) {
    fit.constant = mean_y;
    for (std::size_t r = 0; r < p; ++r) fit.constant -= beta[r] * mean_x[kept[r]];
    // 1/n + m' (R'R)^-1 m over the kept means m: solve R'u = m.
    std::vector<double> u(p);
    double uu = 0;
    for (std::size_t r = 0; r < p; ++r) {
      double s = mean_x[kept[r]];
      for (std::size_t q = 0; q < r; ++q) s -= r_matrix[r][q] * u[q];
      u[r] = s / r_matrix[r][r];
      uu += u[r] * u[r];
    }
    fit.constant_error = std::sqrt(1.0 / static_cast<double>(n) + uu);
  }
  return fit;
}

CellValue na() { return CellValue::error(CellErrorKind::Na); }

// LINEST and LOGEST's rows: the coefficients (last variable first, the
// constant last), and with statistics their standard errors, r^2 and se_y,
// F and the degrees of freedom, the regression and residual sums of squares
// (#N/A past the second column).
CellValue estimate_result(const LinearFit& fit, bool exponential, bool stats) {
  const std::size_t k = fit.slopes.size();
  const std::size_t width = k + 1;
  auto coefficient = [&](double c) { return finite_number_result(exponential ? std::exp(c) : c); };
  std::vector<CellValue> cells;
  cells.reserve(stats ? 5 * width : width);
  for (std::size_t j = k; j-- > 0;) cells.push_back(coefficient(fit.slopes[j]));
  cells.push_back(coefficient(fit.constant));
  if (!stats) return CellValue::new_array(std::move(cells), width);

  const double df = static_cast<double>(fit.n - fit.rank - (fit.with_constant ? 1 : 0));
  const double se_y = std::sqrt(fit.ss_residual / df);
  const double ss_regression = fit.ss_total - fit.ss_residual;
  for (std::size_t j = k; j-- > 0;) cells.push_back(finite_number_result(se_y * fit.slope_errors[j]));
  cells.push_back(fit.with_constant ? finite_number_result(se_y * fit.constant_error) : na());
  auto pad_row = [&](double a, double b) {
    cells.push_back(finite_number_result(a));
    cells.push_back(finite_number_result(b));
    for (std::size_t c = 2; c < width; ++c) cells.push_back(na());
  };
  pad_row(ss_regression / fit.ss_total, se_y);
  pad_row((ss_regression / static_cast<double>(fit.rank)) / (fit.ss_residual / df), df);
  pad_row(ss_regression, fit.ss_residual);
  return CellValue::new_array(std::move(cells), width);
}

// TREND and GROWTH at new x values: one variable, the new numbers in one
// row; several, one value per new observation (a row of new_x's when the
// variables are columns), laid out along the known y's.
CellValue predicted(const LinearFit& fit, bool exponential, Layout layout, const CellValue* new_x,
                    std::span<const double> one_list, std::string_view name) {
  auto value_at = [&](double fitted) { return finite_number_result(exponential ? std::exp(fitted) : fitted); };
  const std::size_t k = fit.slopes.size();
  if (layout == Layout::OneList) {
    std::vector<CellValue> cells;
    cells.reserve(one_list.size());
    for (double x : one_list) cells.push_back(value_at(x * fit.slopes[0] + fit.constant));
    return CellValue::single_row_array(std::move(cells));
  }
  const Shape s = shape_of(*new_x);
  const bool by_rows = layout == Layout::Columns;  // each row of new_x's is one observation
  if ((by_rows ? s.cols : s.rows) != k) {
    return fail(CellErrorKind::Ref, named(name, ": new_xs must hold one value for each of the ") + std::to_string(k) +
                                        " known_xs variables");
  }
  std::span<const CellValue> cells = value_elements(*new_x);
  const std::size_t count = by_rows ? s.rows : s.cols;
  std::vector<CellValue> out;
  out.reserve(count);
  for (std::size_t o = 0; o < count; ++o) {
    double fitted = fit.constant;
    std::optional<CellErrorKind> bad;
    for (std::size_t j = 0; j < k && !bad; ++j) {
      const CellValue& c = by_rows ? cells[o * s.cols + j] : cells[j * s.cols + o];
      if (c.is_number()) fitted += fit.slopes[j] * c.as_number();
      else bad = c.is_error() ? c.error_kind() : CellErrorKind::Value;
    }
    out.push_back(bad ? CellValue::error(*bad) : value_at(fitted));
  }
  return by_rows ? CellValue::single_column_array(std::move(out)) : CellValue::single_row_array(std::move(out));
}

template <LineFunction F>
CellValue line_body(Args args) {
  constexpr std::string_view name = line_name(F);
  constexpr bool estimate = F == LineFunction::Linest || F == LineFunction::Logest;

  auto ys = numbers_only(value_elements(args[0]));
  if (!ys) return CellValue::error(ys.error());
  if (ys->empty()) return fail(CellErrorKind::Na, named(name, ": known_ys array is empty"));
  if constexpr (on_logarithms(F)) {
    for (double y : *ys)
      if (!(y > 0)) return fail(CellErrorKind::Num, named(name, ": all known_ys values must be positive"));
    for (double& y : *ys) y = std::log(y);
  }

  const bool x_given = !absent(args, 1);
  const Layout layout = x_given ? layout_of(shape_of(args[0]), shape_of(args[1])) : Layout::OneList;
  std::vector<std::vector<double>> xs;
  if (x_given) {
    auto v = variables_of(args[1], layout);
    if (!v) return CellValue::error(v.error());
    xs = std::move(*v);
    if (xs.size() > kMaxVariables) {
      return fail(CellErrorKind::Value,
                  named(name, ": at most ") + std::to_string(kMaxVariables) + " known_xs variables, got " +
                      std::to_string(xs.size()));
    }
  } else {
    xs.emplace_back(ys->size());
    for (std::size_t i = 0; i < ys->size(); ++i) xs[0][i] = static_cast<double>(i + 1);
  }

  std::vector<double> new_list;
  const CellValue* new_x = nullptr;
  if constexpr (!estimate) {
    if (!absent(args, 2)) {
      new_x = &args[2];
      if (layout == Layout::OneList) {
        auto v = numbers_only(value_elements(args[2]));
        if (!v) return CellValue::error(v.error());
        new_list = std::move(*v);
      } else {
        for (const CellValue& c : value_elements(args[2]))
          if (c.is_error()) return CellValue::error(c.error_kind());
      }
    } else if (layout == Layout::OneList) {
      new_list = xs[0];
    } else {
      new_x = &args[1];
    }
  }

  for (const std::vector<double>& x : xs) {
    if (x.size() != ys->size() || x.size() < 2) {
      return fail(CellErrorKind::Na, named(name, ": known_xs length (") + std::to_string(x.size()) +
                                         ") must match known_ys length (" + std::to_string(ys->size()) +
                                         ") and be >= 2");
    }
  }

  auto with_constant = flag_arg(args, estimate ? 2 : 3, true);
  if (!with_constant) return CellValue::error(with_constant.error());
  bool stats = false;
  if constexpr (estimate) {
    auto s = flag_arg(args, 3, false);
    if (!s) return CellValue::error(s.error());
    stats = *s;
  }

  auto fit = fit_linear(*ys, xs, *with_constant);
  if (!fit) return fail(CellErrorKind::Div0, named(name, ": all x values are identical"));
  if constexpr (estimate) return estimate_result(*fit, on_logarithms(F), stats);
  return predicted(*fit, on_logarithms(F), layout, new_x, new_list, name);
}

constexpr detail::BodyRow kBodies[] = {
    detail::over_values("SLOPE", pair_fit_body<PairFunction::Slope>),
    detail::over_values("STEYX", pair_fit_body<PairFunction::Steyx>),
    detail::over_values("INTERCEPT", pair_fit_body<PairFunction::Intercept>),
    detail::over_values("FORECAST.LINEAR", pair_fit_body<PairFunction::Forecast>),
    detail::over_values("FORECAST", pair_fit_body<PairFunction::Forecast>),
    detail::over_values("TREND", line_body<LineFunction::Trend>),
    detail::over_values("GROWTH", line_body<LineFunction::Growth>),
    detail::over_values("LINEST", line_body<LineFunction::Linest>),
    detail::over_values("LOGEST", line_body<LineFunction::Logest>),
};

}  // namespace

namespace detail {
std::span<const BodyRow> stat_regression_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions

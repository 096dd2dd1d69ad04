// PERCENTILE, QUARTILE and PERCENTRANK in their inclusive and exclusive
// forms (the legacy names evaluate as the inclusive ones).
//
// Two roads, one computation: in a formula the evaluator hands these
// functions their argument nodes, and they read the ascending numbers of the
// data argument through the workbook (which may serve them from its sorted
// range cache), checking the data before the position and answering errors
// without messages; every other caller reaches the registered bodies over
// values, which read the position first and say what went wrong. Both
// interpolate and rank by the routines below.
#include <algorithm>
#include <cmath>
#include <string>

#include "family_bodies.hpp"
#include "vek/functions/eval_access.hpp"
#include "vek/functions/flatten.hpp"
#include "vek/functions/stat_values.hpp"
#include "vek/functions/text_helpers.hpp"
#include "vek/types/number_conversion.hpp"
#include "vek/types/value_coercion.hpp"

namespace vek::functions {

namespace {

using catalog::FunctionRow;
using Args = std::span<const CellValue>;

CellValue err(CellErrorKind kind) { return CellValue::error(kind); }
CellValue fail(CellErrorKind kind, const std::string& message) { return CellValue::error(kind, message); }

// ---------------------------------------------------------------------------
// The shared computations

enum class Rule : std::uint8_t { Inclusive, Exclusive };

struct PercentileForm {
  std::string_view name;  // the name its messages give
  bool quartile = false;
  Rule rule = Rule::Inclusive;
};

constexpr PercentileForm kPercentileInc{"PERCENTILE.INC", false, Rule::Inclusive};
constexpr PercentileForm kPercentileExc{"PERCENTILE.EXC", false, Rule::Exclusive};
constexpr PercentileForm kQuartileInc{"QUARTILE.INC", true, Rule::Inclusive};
constexpr PercentileForm kQuartileExc{"QUARTILE.EXC", true, Rule::Exclusive};

// Whether the position (k, or quart before truncation) lies in the form's range.
bool position_in_range(const PercentileForm& f, double x) {
  if (!f.quartile) return f.rule == Rule::Inclusive ? (x >= 0 && x <= 1) : (x > 0 && x < 1);
  return f.rule == Rule::Inclusive ? (x >= 0 && x <= 4) : (x >= 1 && x <= 3);
}

// The fraction of the data a valid position stands for.
double fraction_of(const PercentileForm& f, double x) {
  return f.quartile ? static_cast<double>(types::trunc_to_i32(x)) * 0.25 : x;
}

// The interpolated value at fraction p of n >= 1 ascending numbers; none
// when an exclusive rank falls outside 1..n.
std::optional<double> percentile_at(std::span<const double> v, double p, Rule rule) {
  if (rule == Rule::Inclusive) return percentile_inc_sorted(v, p);
  return percentile_exc_sorted(v, p);
}

// 10 to the power of the significance's digit count (3 when none is given).
double rank_factor(double significance) { return std::pow(10.0, std::trunc(significance)); }

// The percent rank of x within the range of n >= 1 ascending numbers,
// truncated by `factor`: the rank of the first number equal to x (within
// 1e-15), or interpolated between its neighbours.
double percent_rank_of(std::span<const double> a, double x, double factor, bool exclusive) {
  const std::size_t n = a.size();
  const auto j = static_cast<std::size_t>(std::lower_bound(a.begin(), a.end(), x) - a.begin());
  const double dn = static_cast<double>(n);
  double r = 0;
  if (j < n && std::fabs(a[j] - x) < 1e-15) {
    r = exclusive ? (static_cast<double>(j) + 1) / (dn + 1) : static_cast<double>(j) / (dn - 1);
  } else {
    const double t = (x - a[j - 1]) / (a[j] - a[j - 1]);
    r = exclusive ? (static_cast<double>(j) + t) / (dn + 1) : (static_cast<double>(j) - 1 + t) / (dn - 1);
  }
  return std::floor(r * factor) / factor;
}

// ---------------------------------------------------------------------------
// The evaluator's road: argument nodes, errors without messages

EvalResult<CellValue> percentile_nodes(Evaluation& s, NodeList args, const PercentileForm& form) {
  if (args.size() != 2) return err(CellErrorKind::Value);
  auto data = s.value(args[0]);
  if (!data) return data;
  auto pos = s.value(args[1]);
  if (!pos) return pos;
  if (data->is_error()) return err(data->error_kind());
  auto k = types::coerce_to_number(*pos);
  if (!k) return err(k.error());
  if (!position_in_range(form, *k)) return err(CellErrorKind::Num);
  auto sorted = s.workbook().sorted_numbers_of_arg(args[0], value_elements(*data));
  if (!sorted) return err(sorted.error());
  if ((*sorted)->empty()) return err(CellErrorKind::Num);
  auto r = percentile_at(**sorted, fraction_of(form, *k), form.rule);
  if (!r) return err(CellErrorKind::Num);
  return finite_number_result(*r);
}

EvalResult<CellValue> percentrank_nodes(Evaluation& s, NodeList args, bool exclusive) {
  if (args.size() < 2 || args.size() > 3) return err(CellErrorKind::Value);
  auto list = s.value(args[0]);
  if (!list) return list;
  auto xv = s.value(args[1]);
  if (!xv) return xv;
  if (list->is_error()) return err(list->error_kind());
  if (xv->is_error()) return err(xv->error_kind());
  auto x = types::coerce_to_number(*xv);
  if (!x) return err(x.error());
  double factor = 1000;
  if (args.size() == 3) {
    auto dv = s.value(args[2]);
    if (!dv) return dv;
    if (dv->is_error()) return err(dv->error_kind());
    auto d = types::coerce_to_number(*dv);
    if (!d) return err(d.error());
    if (std::isnan(*d) || *d < 1) return err(CellErrorKind::Num);
    factor = rank_factor(*d);
  }
  auto sorted = s.workbook().sorted_numbers_of_arg(args[0], value_elements(*list));
  if (!sorted) return err(sorted.error());
  const std::vector<double>& a = **sorted;
  if (a.empty()) return err(CellErrorKind::Num);
  if (std::isnan(*x) || *x < a.front() || *x > a.back()) return err(CellErrorKind::Na);
  // One number, equal to x: the inclusive rank is 0 on this road.
  if (!exclusive && a.size() == 1) return CellValue::number(0);
  return finite_number_result(percent_rank_of(a, *x, factor, exclusive));
}

template <const PercentileForm& Form>
EvalResult<CellValue> percentile_nodes_body(Evaluation& s, const FunctionRow&, NodeList args) {
  return percentile_nodes(s, args, Form);
}
template <bool Exclusive>
EvalResult<CellValue> percentrank_nodes_body(Evaluation& s, const FunctionRow&, NodeList args) {
  return percentrank_nodes(s, args, Exclusive);
}

// ---------------------------------------------------------------------------
// The registered bodies: evaluated values, errors that say what went wrong

std::string named(std::string_view name, std::string_view text) {
  std::string out(name);
  out += text;
  return out;
}

std::string position_message(const PercentileForm& f, double x) {
  std::string_view condition;
  if (f.quartile) {
    condition = f.rule == Rule::Inclusive ? ": quart must be between 0 and 4, got "
                                          : ": quart must be between 1 and 3, got ";
  } else {
    condition = f.rule == Rule::Inclusive ? ": k must be between 0 and 1, got "
                                          : ": k must be strictly between 0 and 1, got ";
  }
  return named(f.name, condition) + message_number(x);
}

std::string no_numbers_message(std::string_view name) { return named(name, ": data array contains no numeric values"); }

template <const PercentileForm& Form>
CellValue percentile_body(Args args) {
  auto k = types::coerce_to_number(args[1]);
  if (!k) return err(k.error());
  if (!position_in_range(Form, *k)) return fail(CellErrorKind::Num, position_message(Form, *k));
  auto sorted = sorted_numbers_of_value(args[0]);
  if (!sorted) return err(sorted.error());
  const std::vector<double>& v = **sorted;
  if (v.empty()) return fail(CellErrorKind::Num, no_numbers_message(Form.name));
  const double p = fraction_of(Form, *k);
  auto r = percentile_at(v, p, Form.rule);
  if (!r) {
    const std::string place = Form.quartile ? named(Form.name, ": quartile ") + std::to_string(types::trunc_to_i32(*k))
                                            : named(Form.name, ": k=") + message_number(*k);
    return fail(CellErrorKind::Num,
                place + " is out of interpolation range for " + std::to_string(v.size()) + " data points");
  }
  return finite_number_result(*r);
}

template <bool Exclusive>
CellValue percentrank_body(Args args) {
  constexpr std::string_view name = Exclusive ? "PERCENTRANK.EXC" : "PERCENTRANK.INC";
  auto x = types::coerce_to_number(args[1]);
  if (!x) return err(x.error());
  double factor = 1000;
  if (args.size() == 3) {
    auto d = types::coerce_to_number(args[2]);
    if (!d) return err(d.error());
    if (*d < 1) return fail(CellErrorKind::Num, named(name, ": significance must be >= 1, got ") + message_number(*d));
    factor = rank_factor(*d);
  }
  auto sorted = sorted_numbers_of_value(args[0]);
  if (!sorted) return err(sorted.error());
  const std::vector<double>& a = **sorted;
  if (a.empty()) return fail(CellErrorKind::Num, no_numbers_message(name));
  if (*x < a.front() || *x > a.back()) {
    return fail(CellErrorKind::Na, named(name, ": value ") + message_number(*x) + " is outside the data range [" +
                                       message_number(a.front()) + ", " + message_number(a.back()) + "]");
  }
  return finite_number_result(percent_rank_of(a, *x, factor, Exclusive));
}

constexpr detail::BodyRow kBodies[] = {
    detail::over_nodes("PERCENTILE", percentile_nodes_body<kPercentileInc>),
    detail::over_nodes("PERCENTILE.INC", percentile_nodes_body<kPercentileInc>),
    detail::over_nodes("PERCENTILE.EXC", percentile_nodes_body<kPercentileExc>),
    detail::over_nodes("QUARTILE", percentile_nodes_body<kQuartileInc>),
    detail::over_nodes("QUARTILE.INC", percentile_nodes_body<kQuartileInc>),
    detail::over_nodes("QUARTILE.EXC", percentile_nodes_body<kQuartileExc>),
    detail::over_nodes("PERCENTRANK", percentrank_nodes_body<false>),
    detail::over_nodes("PERCENTRANK.INC", percentrank_nodes_body<false>),
    detail::over_nodes("PERCENTRANK.EXC", percentrank_nodes_body<true>),
    detail::over_values("PERCENTILE", percentile_body<kPercentileInc>),
    detail::over_values("PERCENTILE.INC", percentile_body<kPercentileInc>),
    detail::over_values("PERCENTILE.EXC", percentile_body<kPercentileExc>),
    detail::over_values("QUARTILE", percentile_body<kQuartileInc>),
    detail::over_values("QUARTILE.INC", percentile_body<kQuartileInc>),
    detail::over_values("QUARTILE.EXC", percentile_body<kQuartileExc>),
    detail::over_values("PERCENTRANK", percentrank_body<false>),
    detail::over_values("PERCENTRANK.INC", percentrank_body<false>),
    detail::over_values("PERCENTRANK.EXC", percentrank_body<true>),
};

}  // namespace

namespace detail {
std::span<const BodyRow> stat_percentiles_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions

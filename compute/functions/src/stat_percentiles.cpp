// PERCENTILE, QUARTILE and PERCENTRANK with their inclusive and exclusive
// forms, over the ascending numbers of an argument, which the workbook may
// serve from its sorted range cache when the argument is a range.
#include <algorithm>
#include <cmath>

#include "family_bodies.hpp"
#include "vek/functions/eval_access.hpp"
#include "vek/functions/flatten.hpp"
#include "vek/functions/stat_values.hpp"
#include "vek/types/value_coercion.hpp"

namespace vek::functions {

namespace {

using catalog::FunctionRow;

CellValue err(CellErrorKind kind) { return CellValue::error(kind); }

enum class Rule : std::uint8_t { Inclusive, Exclusive };

EvalResult<CellValue> percentile(Evaluation& s, NodeList args, bool quartile, Rule rule) {
  if (args.size() != 2) return err(CellErrorKind::Value);
  auto data = s.value(args[0]);
  if (!data) return data;
  auto pos = s.value(args[1]);
  if (!pos) return pos;
  if (data->is_error()) return err(data->error_kind());
  auto k = types::coerce_to_number(*pos);
  if (!k) return err(k.error());
  double x = *k;
  bool ok = false;
  if (!quartile) ok = rule == Rule::Inclusive ? (x >= 0 && x <= 1) : (x > 0 && x < 1);
  else ok = rule == Rule::Inclusive ? (x >= 0 && x <= 4) : (x >= 1 && x <= 3);
  if (!ok) return err(CellErrorKind::Num);
  double p = quartile ? static_cast<double>(static_cast<std::int32_t>(x)) * 0.25 : x;
  std::vector<CellValue> flat = flatten_values(std::span<const CellValue>(&*data, 1));
  auto sorted = s.workbook().sorted_numbers_of_arg(args[0], flat);
  if (!sorted) return err(sorted.error());
  const std::vector<double>& v = **sorted;
  if (v.empty()) return err(CellErrorKind::Num);
  if (rule == Rule::Inclusive) return finite_number_result(percentile_inc_sorted(v, p));
  auto r = percentile_exc_sorted(v, p);
  if (!r) return err(CellErrorKind::Num);
  return finite_number_result(*r);
}

EvalResult<CellValue> percentrank(Evaluation& s, NodeList args, bool exclusive) {
  if (args.size() < 2 || args.size() > 3) return err(CellErrorKind::Value);
  auto list = s.value(args[0]);
  if (!list) return list;
  auto xv = s.value(args[1]);
  if (!xv) return xv;
  if (list->is_error()) return err(list->error_kind());
  if (xv->is_error()) return err(xv->error_kind());
  auto x = types::coerce_to_number(*xv);
  if (!x) return err(x.error());
  double f = 1000;
  if (args.size() == 3) {
    auto dv = s.value(args[2]);
    if (!dv) return dv;
    if (dv->is_error()) return err(dv->error_kind());
    auto d = types::coerce_to_number(*dv);
    if (!d) return err(d.error());
    if (std::isnan(*d) || *d < 1) return err(CellErrorKind::Num);
    f = std::pow(10.0, std::trunc(*d));
  }
  std::vector<CellValue> flat = flatten_values(std::span<const CellValue>(&*list, 1));
  auto sorted = s.workbook().sorted_numbers_of_arg(args[0], flat);
  if (!sorted) return err(sorted.error());
  const std::vector<double>& a = **sorted;
  std::size_t n = a.size();
  if (n == 0) return err(CellErrorKind::Num);
  if (std::isnan(*x) || *x < a.front() || *x > a.back()) return err(CellErrorKind::Na);
  if (!exclusive && n == 1) return CellValue::number(0);
  std::size_t j = static_cast<std::size_t>(std::lower_bound(a.begin(), a.end(), *x) - a.begin());
  double r = 0;
  double dn = static_cast<double>(n);
  if (j < n && std::fabs(a[j] - *x) < 1e-15) {
    r = exclusive ? (static_cast<double>(j) + 1) / (dn + 1) : static_cast<double>(j) / (dn - 1);
  } else {
    double t = (*x - a[j - 1]) / (a[j] - a[j - 1]);
    r = exclusive ? (static_cast<double>(j) + t) / (dn + 1) : (static_cast<double>(j) - 1 + t) / (dn - 1);
  }
  double out = std::floor(r * f) / f;
  if (!std::isfinite(out)) return err(CellErrorKind::Num);
  return CellValue::number(out == 0 ? 0.0 : out);
}

EvalResult<CellValue> percentile_inc_body(Evaluation& s, const FunctionRow&, NodeList args) {
  return percentile(s, args, false, Rule::Inclusive);
}
EvalResult<CellValue> percentile_exc_body(Evaluation& s, const FunctionRow&, NodeList args) {
  return percentile(s, args, false, Rule::Exclusive);
}
EvalResult<CellValue> quartile_inc_body(Evaluation& s, const FunctionRow&, NodeList args) {
  return percentile(s, args, true, Rule::Inclusive);
}
EvalResult<CellValue> quartile_exc_body(Evaluation& s, const FunctionRow&, NodeList args) {
  return percentile(s, args, true, Rule::Exclusive);
}
EvalResult<CellValue> percentrank_inc_body(Evaluation& s, const FunctionRow&, NodeList args) {
  return percentrank(s, args, false);
}
EvalResult<CellValue> percentrank_exc_body(Evaluation& s, const FunctionRow&, NodeList args) {
  return percentrank(s, args, true);
}

constexpr detail::BodyRow kBodies[] = {
    detail::over_nodes("PERCENTILE", percentile_inc_body),
    detail::over_nodes("PERCENTILE.INC", percentile_inc_body),
    detail::over_nodes("PERCENTILE.EXC", percentile_exc_body),
    detail::over_nodes("QUARTILE", quartile_inc_body),
    detail::over_nodes("QUARTILE.INC", quartile_inc_body),
    detail::over_nodes("QUARTILE.EXC", quartile_exc_body),
    detail::over_nodes("PERCENTRANK", percentrank_inc_body),
    detail::over_nodes("PERCENTRANK.INC", percentrank_inc_body),
    detail::over_nodes("PERCENTRANK.EXC", percentrank_exc_body),
};

}  // namespace

namespace detail {
std::span<const BodyRow> stat_percentiles_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions

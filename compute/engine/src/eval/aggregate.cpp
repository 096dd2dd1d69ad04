// SUM, AVERAGE, COUNT, COUNTA, COUNTBLANK, MIN and MAX: the general road
// over tagged argument values and the fast roads over the mirror's column
// caches and stored column values.
#include <cmath>

#include "eval_internal.hpp"
#include "vek/functions/stat_values.hpp"

namespace vek::engine {

namespace {

using Kind = CellValue::Kind;

enum Origin : std::uint8_t { kReference = 0, kDirect = 1, kDirectArrayElement = 2 };

using functions::KahanSum;

bool counts_as_number(const CellValue& v, std::uint8_t origin, double& x) {
  switch (v.kind()) {
    case Kind::Number:
      x = v.as_number();
      return true;
    case Kind::Boolean:
      if (origin == kReference) return false;
      x = v.as_boolean() ? 1 : 0;
      return true;
    case Kind::Null:
      if (origin == kReference) return false;
      x = 0;
      return true;
    default:
      return false;
  }
}

// One pass of a reducer over values; `origins` empty means every value has
// the origin `uniform`.
CellValue reduce(AggregateKind kind, std::span<const CellValue> values, std::span<const std::uint8_t> origins,
                 std::uint8_t uniform) {
  auto origin = [&](std::size_t i) { return origins.empty() ? uniform : origins[i]; };
  switch (kind) {
    case AggregateKind::Sum:
    case AggregateKind::Average: {
      KahanSum sum;
      std::uint64_t count = 0;
      for (std::size_t i = 0; i < values.size(); ++i) {
        const CellValue& v = values[i];
        if (v.is_error()) return err(v.error_kind());
        double x = 0;
        if (counts_as_number(v, origin(i), x)) {
          sum.add(x);
          ++count;
        }
      }
      if (kind == AggregateKind::Sum) return number_result(sum.sum);
      if (count == 0) return err(CellErrorKind::Div0);
      return number_result(sum.sum / static_cast<double>(count));
    }
    case AggregateKind::Min:
    case AggregateKind::Max: {
      bool any = false;
      double best = 0;
      for (std::size_t i = 0; i < values.size(); ++i) {
        const CellValue& v = values[i];
        if (v.is_error()) return err(v.error_kind());
        double x = 0;
        if (!counts_as_number(v, origin(i), x)) continue;
        if (!any || (kind == AggregateKind::Min ? x < best : x > best)) best = x;
        any = true;
      }
      return number_result(best);
    }
    case AggregateKind::Count: {
      std::uint64_t n = 0;
      for (std::size_t i = 0; i < values.size(); ++i) {
        const CellValue& v = values[i];
        if (v.is_number() || (v.is_boolean() && origin(i) == kDirect)) ++n;
      }
      return CellValue::number(static_cast<double>(n));
    }
    case AggregateKind::CountA: {
      std::uint64_t n = 0;
      for (const CellValue& v : values) n += v.is_null() ? 0 : 1;
      return CellValue::number(static_cast<double>(n));
    }
    case AggregateKind::CountBlank: {
      std::uint64_t n = 0;
      for (const CellValue& v : values) n += (v.is_null() || (v.is_text() && v.text().empty())) ? 1 : 0;
      return CellValue::number(static_cast<double>(n));
    }
  }
  return err(CellErrorKind::Value);
}

// The stored rows of a dense entry within [r_lo, r_hi], as offsets [a, b).
bool dense_span(const ColumnSummary& d, std::uint32_t r_lo, std::uint32_t r_hi, std::size_t& a, std::size_t& b) {
  if (r_hi < d.base_row) return false;
  a = r_lo < d.base_row ? 0 : static_cast<std::size_t>(r_lo - d.base_row);
  b = std::min<std::size_t>(d.values.size(), static_cast<std::size_t>(r_hi - d.base_row) + 1);
  return a < b;
}

std::optional<CellErrorKind> first_error_in(const ColumnSummary& d, std::size_t a, std::size_t b) {
  for (const auto& [offset, kind] : d.errors)
    if (offset >= a && offset < b) return kind;
  return std::nullopt;
}

// Non-NaN values and set bits of a column's span.
void span_counts(const ColumnSummary& d, const RowBitSet* bits, std::size_t a, std::size_t b,
                 std::uint64_t& non_nan, std::uint64_t& set_bits) {
  non_nan = 0;
  set_bits = 0;
  for (std::size_t i = a; i < b; ++i) {
    if (std::isnan(d.values[i])) continue;
    ++non_nan;
    if (bits != nullptr && bits->test(static_cast<std::uint32_t>(i))) ++set_bits;
  }
}

}  // namespace

// The aggregate of one column's cached float image over a row span.
std::optional<CellValue> dense_column_aggregate(AggregateKind kind, const ColumnSummary* dense,
                                                const RowBitSet* bits, std::uint32_t r_lo,
                                                std::uint32_t r_hi) {
  if (dense == nullptr) return std::nullopt;
  std::size_t a = 0;
  std::size_t b = 0;
  if (!dense_span(*dense, r_lo, r_hi, a, b)) {
    if (kind == AggregateKind::Average) return err(CellErrorKind::Div0);
    return CellValue::number(0);
  }
  if (auto e = first_error_in(*dense, a, b)) {
    if (kind == AggregateKind::CountA || kind == AggregateKind::CountBlank) return std::nullopt;
    if (kind != AggregateKind::Count) return err(*e);
  }
  const std::span<const double> v(dense->values);
  auto counted = [&](std::size_t i) { return !std::isnan(v[i]) && !(bits != nullptr && bits->test(static_cast<std::uint32_t>(i))); };
  switch (kind) {
    case AggregateKind::Sum:
    case AggregateKind::Average: {
      KahanSum sum;
      std::uint64_t n = 0;
      for (std::size_t i = a; i < b; ++i) {
        if (!counted(i)) continue;
        sum.add(v[i]);
        ++n;
      }
      if (kind == AggregateKind::Sum) return number_result(sum.sum);
      if (n == 0) return err(CellErrorKind::Div0);
      return number_result(sum.sum / static_cast<double>(n));
    }
    case AggregateKind::Count: {
      std::uint64_t non_nan = 0, set = 0;
      span_counts(*dense, bits, a, b, non_nan, set);
      return CellValue::number(static_cast<double>(non_nan - set));
    }
    case AggregateKind::CountA: {
      std::uint64_t non_nan = 0, set = 0;
      span_counts(*dense, bits, a, b, non_nan, set);
      return CellValue::number(static_cast<double>(non_nan));
    }
    case AggregateKind::CountBlank: {
      std::uint64_t non_nan = 0, set = 0;
      span_counts(*dense, bits, a, b, non_nan, set);
      return CellValue::number(static_cast<double>((b - a) - non_nan));
    }
    case AggregateKind::Min:
    case AggregateKind::Max: {
      bool any = false;
      double best = 0;
      for (std::size_t i = a; i < b; ++i) {
        if (!counted(i)) continue;
        if (!any || (kind == AggregateKind::Min ? v[i] < best : v[i] > best)) best = v[i];
        any = true;
      }
      return number_result(best);
    }
  }
  return std::nullopt;
}

namespace {

std::optional<CellValue> combine_column_aggregates(
    AggregateKind kind, std::span<const std::pair<const ColumnSummary*, const RowBitSet*>> cols,
    std::uint32_t r_lo, std::uint32_t r_hi) {
  if (cols.empty()) return kind == AggregateKind::Average ? err(CellErrorKind::Div0) : CellValue::number(0);
  for (const auto& c : cols)
    if (c.first == nullptr) return std::nullopt;
  KahanSum total;
  KahanSum count;
  bool any = false;
  double best = 0;
  for (const auto& [dense, bits] : cols) {
    std::size_t a = 0, b = 0;
    bool has_span = dense_span(*dense, r_lo, r_hi, a, b);
    std::uint64_t non_nan = 0, set = 0;
    if (has_span) span_counts(*dense, bits, a, b, non_nan, set);
    std::uint64_t numbers = non_nan >= set ? non_nan - set : 0;
    switch (kind) {
      case AggregateKind::Sum:
      case AggregateKind::Average:
      case AggregateKind::Min:
      case AggregateKind::Max: {
        AggregateKind per = kind == AggregateKind::Average ? AggregateKind::Sum : kind;
        auto v = dense_column_aggregate(per, dense, bits, r_lo, r_hi);
        if (!v) return std::nullopt;
        if (v->is_error()) return err(v->error_kind());
        if (!v->is_number()) return std::nullopt;
        if (kind == AggregateKind::Sum || kind == AggregateKind::Average) {
          total.add(v->as_number());
          count.add(static_cast<double>(numbers));
        } else if (numbers > 0) {
          double x = v->as_number();
          if (!any || (kind == AggregateKind::Min ? x < best : x > best)) best = x;
          any = true;
        }
        break;
      }
      case AggregateKind::Count:
        count.add(static_cast<double>(numbers));
        break;
      case AggregateKind::CountA:
        if (has_span && first_error_in(*dense, a, b)) return std::nullopt;
        count.add(static_cast<double>(non_nan));
        break;
      case AggregateKind::CountBlank:
        if (has_span && first_error_in(*dense, a, b)) return std::nullopt;
        count.add(static_cast<double>(has_span ? (b - a) - non_nan : 0));
        break;
    }
  }
  switch (kind) {
    case AggregateKind::Sum:
      return number_result(total.sum);
    case AggregateKind::Average:
      if (count.sum == 0) return err(CellErrorKind::Div0);
      return number_result(total.sum / count.sum);
    case AggregateKind::Min:
    case AggregateKind::Max:
      return number_result(best);
    default:
      return number_result(count.sum);
  }
}

// A reference argument: cells, ranges, names and intersections, looked
// through parentheses and sheet prefixes.
bool is_reference_argument(const ASTNode& node) {
  const ASTNode* n = &node;
  for (;;) {
    if (const auto* p = n->get_if<ASTNode::Paren>()) {
      n = p->inner;
    } else if (const auto* s = n->get_if<ASTNode::SheetRef>()) {
      n = s->inner;
    } else {
      break;
    }
  }
  switch (n->kind()) {
    case NodeKind::CellReference:
    case NodeKind::Range:
    case NodeKind::StructuredRef:
    case NodeKind::Identifier:
      return true;
    case NodeKind::BinaryOp:
      return n->as<ASTNode::BinaryOp>().op == BinaryOperator::Intersect;
    default:
      return false;
  }
}

struct RangePrelude {
  SheetId sheet;
  std::uint32_t r_lo, r_hi, c_lo, c_hi;
};

std::optional<RangePrelude> range_prelude(const EvalDataAccess& ctx, Args args) {
  if (args.size() != 1) return std::nullopt;
  const ASTNode* n = &args[0];
  if (const auto* p = n->get_if<ASTNode::Paren>()) n = p->inner;
  else if (const auto* s = n->get_if<ASTNode::SheetRef>()) n = s->inner;
  const auto* r = n->get_if<ASTNode::Range>();
  if (r == nullptr) return std::nullopt;
  auto a = resolve_corner(ctx, r->start);
  auto b = resolve_corner(ctx, r->end);
  if (!a || !b || a->sheet != b->sheet) return std::nullopt;
  return RangePrelude{a->sheet, std::min(a->row, b->row), std::max(a->row, b->row), std::min(a->col, b->col),
                      std::max(a->col, b->col)};
}

}  // namespace

EvalResult<CellValue> evaluate_aggregate(EvalState& s, Args args, AggregateKind kind) {
  if (auto p = range_prelude(s.ctx, args)) {
    const Mirror& m = s.ctx.mirror();
    if (p->c_lo == p->c_hi) {
      if (auto v = dense_column_aggregate(kind, m.column_summary(p->sheet, p->c_lo), m.column_row_bits(p->sheet, p->c_lo),
                                          p->r_lo, p->r_hi))
        return std::move(*v);
    } else {
      std::vector<std::pair<const ColumnSummary*, const RowBitSet*>> cols;
      cols.reserve(p->c_hi - p->c_lo + 1);
      for (std::uint32_t c = p->c_lo; c <= p->c_hi; ++c) cols.emplace_back(m.column_summary(p->sheet, c), m.column_row_bits(p->sheet, c));
      if (auto v = combine_column_aggregates(kind, cols, p->r_lo, p->r_hi)) return std::move(*v);
    }
    if (p->c_lo == p->c_hi) {
      if (auto column = s.ctx.direct_column_values(p->sheet, p->c_lo)) {
        std::size_t lo = p->r_lo;
        std::size_t hi = std::min<std::size_t>(column->size(), static_cast<std::size_t>(p->r_hi) + 1);
        if (hi <= lo) return reduce(kind, {}, {}, kReference);
        return reduce(kind, column->subspan(lo, hi - lo), {}, kReference);
      }
    }
  }
  // A single argument is reduced in place, without copying its values.
  if (args.size() == 1) {
    bool direct = !is_reference_argument(args[0]);
    auto v = evaluate_value(s, args[0]);
    if (!v) return v;
    if (!v->is_array()) return reduce(kind, std::span<const CellValue>(&*v, 1), {}, direct ? kDirect : kReference);
    std::span<const CellValue> data = v->as_array().data();
    if (!direct) return reduce(kind, data, {}, kReference);
    std::vector<std::uint8_t> origins(data.size());
    for (std::size_t i = 0; i < data.size(); ++i) origins[i] = data[i].is_null() ? kReference : kDirectArrayElement;
    return reduce(kind, data, origins, kReference);
  }
  std::vector<CellValue> values;
  std::vector<std::uint8_t> origins;
  for (const ASTNode& arg : args) {
    bool direct = !is_reference_argument(arg);
    auto v = evaluate_value(s, arg);
    if (!v) return v;
    if (v->is_array()) {
      for (const CellValue& e : v->as_array().data()) {
        values.push_back(e);
        origins.push_back(!direct || e.is_null() ? kReference : kDirectArrayElement);
      }
    } else {
      values.push_back(std::move(*v));
      origins.push_back(direct ? kDirect : kReference);
    }
  }
  return reduce(kind, values, origins, kReference);
}

}  // namespace vek::engine

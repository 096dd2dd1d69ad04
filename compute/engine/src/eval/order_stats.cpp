// Percentiles, quartiles, ranks, k-th values, MEDIAN, MODE and percent
// rank over the ascending numbers of an argument; the sorted range cache.
#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "absl/container/flat_hash_map.h"
#include "eval_internal.hpp"
#include "vek/engine/sorted_range_cache.hpp"
#include "vek/types/value_coercion.hpp"

namespace vek::engine {

namespace {

using Numbers = std::shared_ptr<const std::vector<double>>;

std::expected<double, CellErrorKind> read_number(const CellValue& v) { return types::coerce_to_number(v); }

enum class Rule : std::uint8_t { Inclusive, Exclusive };

EvalResult<CellValue> percentile(EvalState& s, Args args, bool quartile, Rule rule) {
  if (args.size() != 2) return err(CellErrorKind::Value);
  auto data = evaluate_value(s, args[0]);
  if (!data) return data;
  auto pos = evaluate_value(s, args[1]);
  if (!pos) return pos;
  if (data->is_error()) return err(data->error_kind());
  auto k = read_number(*pos);
  if (!k) return err(k.error());
  double x = *k;
  bool ok = false;
  if (!quartile) ok = rule == Rule::Inclusive ? (x >= 0 && x <= 1) : (x > 0 && x < 1);
  else ok = rule == Rule::Inclusive ? (x >= 0 && x <= 4) : (x >= 1 && x <= 3);
  if (!ok) return err(CellErrorKind::Num);
  double p = quartile ? static_cast<double>(static_cast<std::int32_t>(x)) * 0.25 : x;
  std::vector<CellValue> flat = flatten_values(std::span<const CellValue>(&*data, 1));
  SortedNumbers sorted = s.ctx.sorted_numbers_of_arg(args[0], flat);
  if (!sorted) return err(sorted.error());
  const std::vector<double>& v = **sorted;
  if (v.empty()) return err(CellErrorKind::Num);
  if (rule == Rule::Inclusive) return number_result(percentile_inc_sorted(v, p));
  auto r = percentile_exc_sorted(v, p);
  if (!r) return err(CellErrorKind::Num);
  return number_result(*r);
}

EvalResult<CellValue> kth(EvalState& s, Args args, bool largest) {
  if (args.size() != 2) return err(CellErrorKind::Value);
  auto list = evaluate_value(s, args[0]);
  if (!list) return list;
  auto kv = evaluate_value(s, args[1]);
  if (!kv) return kv;
  std::vector<CellValue> flat = flatten_values(std::span<const CellValue>(&*list, 1));
  auto k = read_number(*kv);
  if (!k) return err(k.error());
  if (std::isnan(*k) || *k < 1) return err(CellErrorKind::Num);
  std::uint64_t pos =
      *k >= 18446744073709551615.0 ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(*k);
  SortedNumbers sorted = s.ctx.sorted_numbers_of_arg(args[0], flat);
  if (!sorted) return err(sorted.error());
  const std::vector<double>& v = **sorted;
  if (v.empty() || pos > v.size()) return err(CellErrorKind::Num);
  return CellValue::number(largest ? v[v.size() - pos] : v[pos - 1]);
}

std::int32_t saturating_i32(double x) {
  if (std::isnan(x)) return 0;
  if (x >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  if (x <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  return static_cast<std::int32_t>(x);
}

EvalResult<CellValue> rank(EvalState& s, Args args, bool average) {
  if (args.size() < 2 || args.size() > 3) return err(CellErrorKind::Value);
  auto xv = evaluate_value(s, args[0]);
  if (!xv) return xv;
  auto x = read_number(*xv);
  if (!x) return err(x.error());
  auto list = evaluate_value(s, args[1]);
  if (!list) return list;
  std::vector<CellValue> flat = flatten_values(std::span<const CellValue>(&*list, 1));
  bool ascending = false;
  if (args.size() == 3) {
    auto ov = evaluate_value(s, args[2]);
    if (!ov) return ov;
    auto o = read_number(*ov);
    if (!o) return err(o.error());
    ascending = saturating_i32(*o) != 0;
  }
  SortedNumbers sorted = s.ctx.sorted_numbers_of_arg(args[1], flat);
  if (!sorted) return err(sorted.error());
  const std::vector<double>& v = **sorted;
  if (v.empty()) return err(CellErrorKind::Na);
  double low = *x - 1e-10;
  double high = *x + 1e-10;
  std::size_t below = static_cast<std::size_t>(std::lower_bound(v.begin(), v.end(), low) - v.begin());
  std::size_t through = static_cast<std::size_t>(std::upper_bound(v.begin(), v.end(), high) - v.begin());
  if (below == through) return err(CellErrorKind::Na);
  std::size_t n = v.size();
  if (!average) return CellValue::number(static_cast<double>(ascending ? below + 1 : n - through + 1));
  double ties = static_cast<double>(through - below);
  double base = static_cast<double>(ascending ? below : n - through);
  return CellValue::number((base + 1) + (ties - 1) * 0.5);
}

EvalResult<CellValue> percentrank(EvalState& s, Args args, bool exclusive) {
  if (args.size() < 2 || args.size() > 3) return err(CellErrorKind::Value);
  auto list = evaluate_value(s, args[0]);
  if (!list) return list;
  auto xv = evaluate_value(s, args[1]);
  if (!xv) return xv;
  if (list->is_error()) return err(list->error_kind());
  if (xv->is_error()) return err(xv->error_kind());
  auto x = read_number(*xv);
  if (!x) return err(x.error());
  double f = 1000;
  if (args.size() == 3) {
    auto dv = evaluate_value(s, args[2]);
    if (!dv) return dv;
    if (dv->is_error()) return err(dv->error_kind());
    auto d = read_number(*dv);
    if (!d) return err(d.error());
    if (std::isnan(*d) || *d < 1) return err(CellErrorKind::Num);
    f = std::pow(10.0, std::trunc(*d));
  }
  std::vector<CellValue> flat = flatten_values(std::span<const CellValue>(&*list, 1));
  SortedNumbers sorted = s.ctx.sorted_numbers_of_arg(args[0], flat);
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

}  // namespace

EvalResult<CellValue> evaluate_percentile_inc(EvalState& s, Args args) {
  return percentile(s, args, false, Rule::Inclusive);
}
EvalResult<CellValue> evaluate_percentile_exc(EvalState& s, Args args) {
  return percentile(s, args, false, Rule::Exclusive);
}
EvalResult<CellValue> evaluate_quartile_inc(EvalState& s, Args args) { return percentile(s, args, true, Rule::Inclusive); }
EvalResult<CellValue> evaluate_quartile_exc(EvalState& s, Args args) { return percentile(s, args, true, Rule::Exclusive); }
EvalResult<CellValue> evaluate_small(EvalState& s, Args args) { return kth(s, args, false); }
EvalResult<CellValue> evaluate_large(EvalState& s, Args args) { return kth(s, args, true); }
EvalResult<CellValue> evaluate_rank_eq(EvalState& s, Args args) { return rank(s, args, false); }
EvalResult<CellValue> evaluate_rank_avg(EvalState& s, Args args) { return rank(s, args, true); }
EvalResult<CellValue> evaluate_percentrank_inc(EvalState& s, Args args) { return percentrank(s, args, false); }
EvalResult<CellValue> evaluate_percentrank_exc(EvalState& s, Args args) { return percentrank(s, args, true); }

EvalResult<CellValue> evaluate_median(EvalState& s, Args args) {
  if (args.empty()) return err(CellErrorKind::Value);
  auto values = collect_argument_values(s, args);
  if (!values) return std::unexpected(values.error());
  SortedNumbers sorted =
      args.size() == 1 ? s.ctx.sorted_numbers_of_arg(args[0], *values) : sorted_numbers_cached(*values);
  if (!sorted) return err(sorted.error());
  const std::vector<double>& v = **sorted;
  std::size_t n = v.size();
  if (n == 0) return err(CellErrorKind::Num);
  double m = n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) * 0.5;
  return number_result(m);
}

EvalResult<CellValue> evaluate_mode(EvalState& s, Args args) {
  auto values = collect_argument_values(s, args);
  if (!values) return std::unexpected(values.error());
  auto numbers = numbers_only(*values);
  if (!numbers) return err(numbers.error());
  if (numbers->empty()) return err(CellErrorKind::Na);
  struct Count {
    std::size_t count = 0;
    std::size_t first = 0;
  };
  absl::flat_hash_map<double, Count> counts;
  for (std::size_t i = 0; i < numbers->size(); ++i) {
    double x = (*numbers)[i] == 0 ? 0.0 : (*numbers)[i];
    auto [it, inserted] = counts.try_emplace(x, Count{0, i});
    ++it->second.count;
  }
  double best = 0;
  Count best_count;
  for (const auto& [x, c] : counts) {
    if (c.count > best_count.count || (c.count == best_count.count && c.first < best_count.first)) {
      best = x;
      best_count = c;
    }
  }
  if (best_count.count < 2) return err(CellErrorKind::Na);
  return CellValue::number(best);
}

SortedRangeCache::Shard& SortedRangeCache::shard_of(const SortedRangeKey& key) {
  return shards_[absl::HashOf(key) % kShards];
}

std::size_t SortedRangeCache::size() const {
  std::size_t total = 0;
  for (const Shard& sh : shards_) {
    std::shared_lock lock(sh.mutex);
    total += sh.map.size();
  }
  return total;
}

void SortedRangeCache::evict_if_full() {
  if (size() < kCapacity) return;
  std::vector<SortedRangeKey> victims;
  victims.reserve(kEvictBatch);
  for (Shard& sh : shards_) {
    std::shared_lock lock(sh.mutex);
    for (const auto& [key, entry] : sh.map) {
      if (victims.size() >= kEvictBatch) break;
      victims.push_back(key);
    }
    if (victims.size() >= kEvictBatch) break;
  }
  for (const SortedRangeKey& key : victims) {
    Shard& sh = shard_of(key);
    std::unique_lock lock(sh.mutex);
    sh.map.erase(key);
  }
  evictions_.fetch_add(victims.size(), std::memory_order_relaxed);
}

SortedNumbers SortedRangeCache::lookup(const EvalContext& ctx, const ASTNode& node,
                                       std::span<const CellValue> values) {
  const ASTNode* n = &node;
  if (const auto* p = n->get_if<ASTNode::Paren>()) n = p->inner;
  else if (const auto* sr = n->get_if<ASTNode::SheetRef>()) n = sr->inner;
  const auto* range = n->get_if<ASTNode::Range>();
  if (range == nullptr) return sorted_numbers_cached(values);
  auto a = resolve_corner(ctx, range->start);
  auto b = resolve_corner(ctx, range->end);
  if (!a || !b || a->sheet != b->sheet || a->col != b->col) return sorted_numbers_cached(values);
  SortedRangeKey key{a->sheet, a->col, std::min(a->row, b->row), std::max(a->row, b->row)};
  const Mirror& m = ctx.mirror();
  Shard& sh = shard_of(key);
  {
    std::shared_lock lock(sh.mutex);
    auto it = sh.map.find(key);
    if (it != sh.map.end()) {
      bool valid = true;
      for (const ColumnVersionStamp& st : it->second.stamps)
        if (m.column_version(st.sheet, st.col) != st.version) valid = false;
      if (valid) {
        hits_.fetch_add(1, std::memory_order_relaxed);
        return it->second.numbers;
      }
    }
  }
  misses_.fetch_add(1, std::memory_order_relaxed);
  rebuilds_.fetch_add(1, std::memory_order_relaxed);
  auto numbers = numbers_only(values);
  if (!numbers) return sorted_numbers_cached(values);
  std::sort(numbers->begin(), numbers->end());
  auto shared = std::make_shared<const std::vector<double>>(std::move(*numbers));
  SortedRangeEntry entry;
  entry.stamps.push_back(ColumnVersionStamp{key.sheet, key.col, m.column_version(key.sheet, key.col)});
  entry.numbers = shared;
  evict_if_full();
  {
    std::unique_lock lock(sh.mutex);
    sh.map.insert_or_assign(key, std::move(entry));
  }
  return shared;
}

}  // namespace vek::engine

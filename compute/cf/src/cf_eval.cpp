#include "vek/cf/cf_eval.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <utility>

#include "absl/container/flat_hash_map.h"
#include "cf_numbers.hpp"
#include "vek/json/record.hpp"
#include "vek/types/enum_names.hpp"
#include "vek/types/date_serial.hpp"
#include "vek/types/number_conversion.hpp"
#include "vek/types/text.hpp"
#include "vek/types/value_display.hpp"

namespace vek::cf {

using detail::decimal_number;
using std::chrono::day;
using std::chrono::days;
using std::chrono::month;
using std::chrono::sys_days;
using std::chrono::year;
using std::chrono::year_month_day;

namespace {

constexpr double kFlat = 1e-12;
constexpr double kCloseRelative = 1e-15;
constexpr double kLastSerial = 2958465;

// The key of a number in the occurrence maps: -0 as 0, every NaN as one.
std::uint64_t number_key(double x) {
  if (std::isnan(x)) return std::bit_cast<std::uint64_t>(std::numeric_limits<double>::quiet_NaN());
  if (x == 0) x = 0;
  return std::bit_cast<std::uint64_t>(x);
}

bool has_exponent_letter(std::string_view s) { return s.find_first_of("eE") != std::string_view::npos; }

}  // namespace

// ---------------------------------------------------------------- statistics

struct CfRangeStats::Impl {
  absl::flat_hash_map<std::uint64_t, std::size_t> numbers;
  absl::flat_hash_map<std::string, std::size_t> texts;
  absl::flat_hash_map<std::uint64_t, std::size_t> numeric_texts;
  std::size_t trues = 0;
  std::size_t falses = 0;
  double m2 = 0;  // running sum of squared deviations
};

CfRangeStats::CfRangeStats() : impl_(std::make_unique<Impl>()) {}
CfRangeStats::~CfRangeStats() = default;
CfRangeStats::CfRangeStats(CfRangeStats&&) noexcept = default;
CfRangeStats& CfRangeStats::operator=(CfRangeStats&&) noexcept = default;

void CfRangeStats::add(const CellValue& value) {
  switch (value.kind()) {
    case CellValue::Kind::Number: {
      const double x = value.as_number();
      sorted_numbers.push_back(x);
      ++count;
      const double delta = x - mean;
      mean += delta / static_cast<double>(count);
      impl_->m2 += delta * (x - mean);
      ++impl_->numbers[number_key(x)];
      break;
    }
    case CellValue::Kind::Text: {
      const auto text = value.text();
      ++impl_->texts[types::unicode_lowercase(text)];
      if (!has_exponent_letter(text)) {
        if (const auto x = decimal_number(text)) ++impl_->numeric_texts[number_key(*x)];
      }
      break;
    }
    case CellValue::Kind::Boolean:
      ++(value.as_boolean() ? impl_->trues : impl_->falses);
      break;
    default:
      break;
  }
}

void CfRangeStats::finish() {
  std::sort(sorted_numbers.begin(), sorted_numbers.end());
  if (count == 0) return;
  min = sorted_numbers.front();
  max = sorted_numbers.back();
  std_dev = count < 2 ? 0 : std::sqrt(impl_->m2 / static_cast<double>(count - 1));
}

std::size_t CfRangeStats::number_count(double x) const {
  const auto it = impl_->numbers.find(number_key(x));
  return it == impl_->numbers.end() ? 0 : it->second;
}
std::size_t CfRangeStats::text_count(std::string_view lower_text) const {
  const auto it = impl_->texts.find(std::string(lower_text));
  return it == impl_->texts.end() ? 0 : it->second;
}
std::size_t CfRangeStats::bool_count(bool b) const { return b ? impl_->trues : impl_->falses; }
std::size_t CfRangeStats::numeric_text_count(double x) const {
  const auto it = impl_->numeric_texts.find(number_key(x));
  return it == impl_->numeric_texts.end() ? 0 : it->second;
}

// ---------------------------------------------------------------- helpers

double cf_percentile(std::span<const double> v, double fraction) {
  if (v.empty()) return 0;
  if (v.size() == 1) return v[0];
  const double f = std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0);
  const double h = static_cast<double>(v.size() - 1) * f;
  const auto last = v.size() - 1;
  const auto lo = std::min(static_cast<std::size_t>(std::floor(h)), last);
  const auto hi = std::min(static_cast<std::size_t>(std::ceil(h)), last);
  if (lo == hi) return v[lo];
  return v[lo] + (v[hi] - v[lo]) * (h - static_cast<double>(lo));
}

CfRenderStyle merge_cf_style(const std::optional<CfRenderStyle>& acc, const CfRenderStyle& rule) {
  if (!acc) return rule;
  CfRenderStyle out = *acc;
  auto take = [](auto& mine, const auto& theirs) {
    if (!mine) mine = theirs;
  };
  take(out.background_color, rule.background_color);
  take(out.font_color, rule.font_color);
  take(out.bold, rule.bold);
  take(out.italic, rule.italic);
  take(out.underline_type, rule.underline_type);
  take(out.strikethrough, rule.strikethrough);
  take(out.border_color, rule.border_color);
  take(out.border_style, rule.border_style);
  take(out.border_top_color, rule.border_top_color);
  take(out.border_top_style, rule.border_top_style);
  take(out.border_bottom_color, rule.border_bottom_color);
  take(out.border_bottom_style, rule.border_bottom_style);
  take(out.border_left_color, rule.border_left_color);
  take(out.border_left_style, rule.border_left_style);
  take(out.border_right_color, rule.border_right_color);
  take(out.border_right_style, rule.border_right_style);
  take(out.number_format, rule.number_format);
  return out;
}

std::uint32_t lerp_color(std::uint32_t a, std::uint32_t b, double t) {
  if (!std::isfinite(t)) t = 0;
  t = std::clamp(t, 0.0, 1.0);
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const double ca = static_cast<double>((a >> shift) & 0xFF);
    const double cb = static_cast<double>((b >> shift) & 0xFF);
    const double c = std::clamp(types::round_half_away(ca + (cb - ca) * t), 0.0, 255.0);
    out |= static_cast<std::uint32_t>(c) << shift;
  }
  return out;
}

std::optional<year_month_day> add_months_clamped(year_month_day date, std::int32_t months) {
  const std::int64_t index = static_cast<std::int64_t>(static_cast<int>(date.year())) * 12 +
                             static_cast<unsigned>(date.month()) - 1 + months;
  const std::int64_t y = index >= 0 ? index / 12 : -((-index + 11) / 12);
  const std::int64_t m = index - y * 12 + 1;
  if (y < static_cast<int>(year::min()) || y > static_cast<int>(year::max())) return std::nullopt;
  const auto ym = year(static_cast<int>(y)) / month(static_cast<unsigned>(m));
  const auto last = (ym / std::chrono::last).day();
  const year_month_day out{ym / std::min(date.day(), last)};
  if (!out.ok()) return std::nullopt;
  return out;
}

std::optional<year_month_day> last_day_of_quarter(year_month_day date) {
  const unsigned q_last = ((static_cast<unsigned>(date.month()) - 1) / 3) * 3 + 3;
  const year_month_day out{date.year() / month(q_last) / std::chrono::last};
  if (!out.ok()) return std::nullopt;
  return out;
}

namespace {

// ---------------------------------------------------------------- reading cells

bool close(double x, double v) {
  if (x == v) return true;
  const double scale = std::max(std::fabs(x), std::fabs(v));
  if (scale == 0) return std::fabs(x - v) < kCloseRelative;
  return std::fabs(x - v) / scale < kCloseRelative;
}

// The number a cell-value comparison reads.
std::optional<double> comparison_number(const CellValue& v) {
  switch (v.kind()) {
    case CellValue::Kind::Number: return v.as_number();
    case CellValue::Kind::Text: return decimal_number(v.text());
    case CellValue::Kind::Boolean: return v.as_boolean() ? 1.0 : 0.0;
    case CellValue::Kind::Control: return v.as_control().value ? 1.0 : 0.0;
    default: return std::nullopt;
  }
}

// The number the visual rules read.
std::optional<double> visual_number(const CellValue& v) {
  if (v.is_number()) return v.as_number();
  if (v.is_boolean()) return v.as_boolean() ? 1.0 : 0.0;
  return std::nullopt;
}

std::string shortest_number_text(double x) {
  char buf[400];
  const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
  return std::string(buf, res.ptr);
}

// ---------------------------------------------------------------- style kinds

bool match_cell_value(const cf_kind::CellValue& k, const CellValue& v) {
  using Form = cf_kind::CellValue::Form;
  if (k.form == Form::Text) {
    if (k.op != CfRuleOperator::Equal && k.op != CfRuleOperator::NotEqual) return false;
    std::string cell;
    switch (v.kind()) {
      case CellValue::Kind::Text: cell = v.text(); break;
      case CellValue::Kind::Number: cell = shortest_number_text(v.as_number()); break;
      case CellValue::Kind::Null:
      case CellValue::Kind::Control: break;
      default: return false;
    }
    const bool equal = types::unicode_lowercase(cell) == types::unicode_lowercase(k.text);
    return k.op == CfRuleOperator::Equal ? equal : !equal;
  }
  const auto x = comparison_number(v);
  if (k.form == Form::Between || k.form == Form::NotBetween) {
    if (!x) return false;
    if (k.form == Form::Between) return (*x >= k.low || close(*x, k.low)) && (*x <= k.high || close(*x, k.high));
    return (*x < k.low && !close(*x, k.low)) || (*x > k.high && !close(*x, k.high));
  }
  if (!x) return k.op == CfRuleOperator::NotEqual;
  const double c = k.low;
  switch (k.op) {
    case CfRuleOperator::GreaterThan: return *x > c && !close(*x, c);
    case CfRuleOperator::LessThan: return *x < c && !close(*x, c);
    case CfRuleOperator::GreaterThanOrEqual: return *x >= c || close(*x, c);
    case CfRuleOperator::LessThanOrEqual: return *x <= c || close(*x, c);
    case CfRuleOperator::Equal: return close(*x, c);
    case CfRuleOperator::NotEqual: return !close(*x, c);
    default: return false;
  }
}

bool match_expression(const std::optional<CellValue>& result) {
  if (!result) return false;
  if (result->is_boolean()) return result->as_boolean();
  if (result->is_number()) return result->as_number() != 0;
  return false;
}

bool match_top10(const cf_kind::Top10& k, const CellValue& v, const CfRangeStats& s) {
  if (!v.is_number() || k.rank == 0 || s.count == 0) return false;
  const double x = v.as_number();
  double threshold = 0;
  if (k.percent) {
    const double n = std::min<double>(k.rank, 100);
    threshold = cf_percentile(s.sorted_numbers, k.bottom ? n / 100 : (100 - n) / 100);
  } else {
    const std::size_t idx = std::min<std::size_t>(s.count, k.rank) - 1;
    threshold = k.bottom ? s.sorted_numbers[idx] : s.sorted_numbers[s.count - 1 - idx];
  }
  return k.bottom ? x <= threshold : x >= threshold;
}

bool match_above_average(const cf_kind::AboveAverage& k, const CellValue& v, const CfRangeStats& s) {
  if (!v.is_number() || s.count == 0) return false;
  const double x = v.as_number();
  double threshold = s.mean;
  if (k.std_dev > 0) {
    const double shift = static_cast<double>(k.std_dev) * s.std_dev;
    threshold = k.above ? s.mean + shift : s.mean - shift;
  }
  if (k.above) return k.equal ? x >= threshold : x > threshold;
  return k.equal ? x <= threshold : x < threshold;
}

bool match_duplicate(const cf_kind::DuplicateValues& k, const CellValue& v, const CfRangeStats& s) {
  std::size_t n = 0;
  switch (v.kind()) {
    case CellValue::Kind::Number:
      n = s.number_count(v.as_number()) + s.numeric_text_count(v.as_number());
      break;
    case CellValue::Kind::Text: {
      const std::string lower = types::unicode_lowercase(v.text());
      n = s.text_count(lower);
      if (!has_exponent_letter(lower)) {
        if (const auto x = decimal_number(lower)) n += s.number_count(*x);
      }
      break;
    }
    case CellValue::Kind::Boolean: n = s.bool_count(v.as_boolean()); break;
    default: return false;
  }
  return k.unique ? n < 2 : n >= 2;
}

bool match_text(const cf_kind::Text& k, const CellValue& v) {
  if (v.is_error()) return false;
  std::string cell;
  if (v.is_text()) {
    cell = types::unicode_lowercase(v.text());
  } else if (!v.is_null()) {
    cell = types::unicode_lowercase(types::display_text(v));
  }
  const std::string_view c = cell;
  switch (k.op) {
    case CfTextOperator::Contains: return c.find(k.text) != std::string_view::npos;
    case CfTextOperator::NotContains: return c.find(k.text) == std::string_view::npos;
    case CfTextOperator::BeginsWith: return c.starts_with(k.text);
    case CfTextOperator::EndsWith: return c.ends_with(k.text);
  }
  return false;
}

bool match_blanks(const cf_kind::Blanks& k, const CellValue& v, bool has_record) {
  bool blank = false;
  if (!has_record) {
    if (v.is_null()) blank = true;
    if (v.is_text()) blank = types::trim_white_space(v.text()).empty();
  }
  return blank == k.blanks;
}

// The first and last day of the period around `today`.
std::optional<std::pair<year_month_day, year_month_day>> period_bounds(CfDatePeriod p, year_month_day today) {
  const sys_days t{today};
  const auto week_start = t - days(std::chrono::weekday(t).c_encoding());
  const year_month_day month_first{today.year() / today.month() / day(1)};
  const unsigned q_first_month = ((static_cast<unsigned>(today.month()) - 1) / 3) * 3 + 1;
  const year_month_day quarter_first{today.year() / month(q_first_month) / day(1)};
  auto span = [](sys_days a, sys_days b) {
    return std::optional(std::pair{year_month_day{a}, year_month_day{b}});
  };
  auto month_span = [](std::optional<year_month_day> first) -> std::optional<std::pair<year_month_day, year_month_day>> {
    if (!first) return std::nullopt;
    const year_month_day last{first->year() / first->month() / std::chrono::last};
    if (!last.ok()) return std::nullopt;
    return std::pair{*first, last};
  };
  auto quarter_span = [](std::optional<year_month_day> first) -> std::optional<std::pair<year_month_day, year_month_day>> {
    if (!first) return std::nullopt;
    const auto last = last_day_of_quarter(*first);
    if (!last) return std::nullopt;
    return std::pair{*first, *last};
  };
  auto year_span = [](year y) -> std::optional<std::pair<year_month_day, year_month_day>> {
    const year_month_day a{y / 1 / 1};
    const year_month_day b{y / 12 / 31};
    if (!a.ok() || !b.ok()) return std::nullopt;
    return std::pair{a, b};
  };
  switch (p) {
    case CfDatePeriod::Yesterday: return span(t - days(1), t - days(1));
    case CfDatePeriod::Today: return span(t, t);
    case CfDatePeriod::Tomorrow: return span(t + days(1), t + days(1));
    case CfDatePeriod::Last7Days: return span(t - days(6), t);
    case CfDatePeriod::LastWeek: return span(week_start - days(7), week_start - days(1));
    case CfDatePeriod::ThisWeek: return span(week_start, week_start + days(6));
    case CfDatePeriod::NextWeek: return span(week_start + days(7), week_start + days(13));
    case CfDatePeriod::LastMonth: return month_span(add_months_clamped(month_first, -1));
    case CfDatePeriod::ThisMonth: return month_span(month_first);
    case CfDatePeriod::NextMonth: return month_span(add_months_clamped(month_first, 1));
    case CfDatePeriod::LastQuarter: return quarter_span(add_months_clamped(quarter_first, -3));
    case CfDatePeriod::ThisQuarter: return quarter_span(quarter_first);
    case CfDatePeriod::NextQuarter: return quarter_span(add_months_clamped(quarter_first, 3));
    case CfDatePeriod::LastYear: return year_span(today.year() - std::chrono::years(1));
    case CfDatePeriod::ThisYear: return year_span(today.year());
    case CfDatePeriod::NextYear: return year_span(today.year() + std::chrono::years(1));
  }
  return std::nullopt;
}

bool match_time_period(const cf_kind::TimePeriod& k, const CellValue& v, year_month_day today) {
  if (!v.is_number()) return false;
  const double x = v.as_number();
  if (!std::isfinite(x) || x < 1 || x > kLastSerial) return false;
  const auto date = types::date_from_serial(x);
  const auto bounds = period_bounds(k.period, today);
  if (!date || !bounds) return false;
  const sys_days d{*date};
  return sys_days{bounds->first} <= d && d <= sys_days{bounds->second};
}

// ---------------------------------------------------------------- visual kinds

double threshold_value(const CfThreshold& t, const CfRangeStats& s) {
  const double v = t.has_value ? t.value : 0;
  switch (t.kind) {
    case CfThresholdType::Min: return s.min;
    case CfThresholdType::Max: return s.max;
    case CfThresholdType::Percent: return s.min + v * (s.max - s.min) / 100;
    case CfThresholdType::Percentile: return cf_percentile(s.sorted_numbers, v / 100);
    case CfThresholdType::Number:
    case CfThresholdType::Formula: return v;
  }
  return v;
}

std::uint32_t color_scale_color(const cf_kind::ColorScale& k, double x, const CfRangeStats& s) {
  const double lo = threshold_value(k.low.threshold, s);
  const double hi = threshold_value(k.high.threshold, s);
  if (std::fabs(hi - lo) < kFlat) return k.low.color;
  if (!k.mid) return lerp_color(k.low.color, k.high.color, std::clamp((x - lo) / (hi - lo), 0.0, 1.0));
  const double mid = threshold_value(k.mid->threshold, s);
  if (x <= mid) {
    const double f = std::fabs(mid - lo) < kFlat ? 0 : (x - lo) / (mid - lo);
    return lerp_color(k.low.color, k.mid->color, std::clamp(f, 0.0, 1.0));
  }
  const double f = std::fabs(hi - mid) < kFlat ? 1 : (x - mid) / (hi - mid);
  return lerp_color(k.mid->color, k.high.color, std::clamp(f, 0.0, 1.0));
}

CfDataBarResult data_bar(const cf_kind::DataBar& k, double x, const CfRangeStats& s) {
  CfDataBarResult out;
  out.negative_color = k.negative_color;
  out.border_color = k.border_color;
  out.axis_color = k.axis_color;
  out.show_border = k.show_border;
  out.gradient = k.gradient;
  out.direction = k.direction;
  out.show_value = k.show_value;
  out.negative_border_color = k.match_positive_border_color ? k.border_color : k.negative_border_color;
  if (!std::isfinite(x)) {
    out.color = k.positive_color;
    return out;
  }
  const double lo = threshold_value(k.low, s);
  const double hi = threshold_value(k.high, s);
  const bool mixed = lo < 0 && 0 < hi;
  const bool all_negative = lo < 0 && hi <= 0;
  double a = 0;
  switch (k.axis_position) {
    case CfDataBarAxisPosition::Midpoint: a = 50; break;
    case CfDataBarAxisPosition::Automatic: a = mixed ? 100 * (0 - lo) / (hi - lo) : (all_negative ? 100 : 0); break;
    case CfDataBarAxisPosition::None: a = 0; break;
  }
  a = std::clamp(a, 0.0, 100.0);
  const bool midpoint = k.axis_position == CfDataBarAxisPosition::Midpoint;
  double f = 0;
  if (k.axis_position == CfDataBarAxisPosition::None || (lo >= 0 && hi <= 0)) {
    f = std::fabs(hi - lo) < kFlat ? 50 : 100 * (x - lo) / (hi - lo);
  } else if (mixed) {
    if (x >= 0) {
      f = hi < kFlat ? 50 : x / hi * (100 - a);
    } else {
      f = std::fabs(lo) < kFlat ? 50 : a * std::fabs(x) / std::fabs(lo);
    }
  } else if (all_negative) {
    const double scale = midpoint ? a : 100;
    f = std::fabs(lo) < kFlat ? 50 : scale * std::fabs(x) / std::fabs(lo);
  } else {
    const double scale = midpoint ? 100 - a : 100;
    f = std::fabs(hi - lo) < kFlat ? 50 : scale * (x - lo) / (hi - lo);
  }
  f = std::clamp(f, 0.0, 100.0);
  if (!(mixed && std::fabs(x) < kFlat && f < kFlat)) {
    f = std::clamp(f, static_cast<double>(k.min_length), static_cast<double>(k.max_length));
  }
  out.fill_percent = f;
  out.axis_position = a;
  out.color = (k.negative_color && !k.match_positive_fill_color && x < 0) ? *k.negative_color : k.positive_color;
  out.show_axis = k.axis_position == CfDataBarAxisPosition::Midpoint ||
                  (k.axis_position == CfDataBarAxisPosition::Automatic && mixed);
  out.is_negative = x < 0;
  return out;
}

std::optional<CfIconResult> icon(const cf_kind::IconSet& k, double x, const CfRangeStats& s) {
  constexpr std::size_t kMaxThresholds = 10;
  const std::size_t n = k.thresholds.size();
  if (n > kMaxThresholds) return std::nullopt;
  const std::uint32_t icons = icon_count(k.kind);
  if (icons != 0 && n + 1 != icons) return std::nullopt;
  const double range = s.max - s.min;
  const bool flat = std::fabs(range) < kFlat;
  auto position = [&](double v) { return flat ? 50 : 100 * (v - s.min) / range; };
  std::size_t band = n;
  const CustomIcon* custom = nullptr;
  if (std::isfinite(x)) {
    const double p = position(x);
    for (std::size_t i = n; i >= 1; --i) {
      const cf_kind::IconThreshold& t = k.thresholds[i - 1];
      const double v = t.threshold.has_value ? t.threshold.value : 0;
      double compared = p;
      double limit = v;
      switch (t.threshold.kind) {
        case CfThresholdType::Min: limit = 0; break;
        case CfThresholdType::Max: limit = 100; break;
        case CfThresholdType::Percent: break;
        case CfThresholdType::Percentile: limit = position(cf_percentile(s.sorted_numbers, v / 100)); break;
        case CfThresholdType::Number: compared = x; break;
        case CfThresholdType::Formula: break;
      }
      const bool holds =
          t.op == CfIconThresholdOperator::GreaterThanOrEqual ? compared >= limit : compared > limit;
      if (holds) {
        band = n - i;
        if (t.custom_icon) custom = &*t.custom_icon;
        break;
      }
    }
  }
  CfIconResult out;
  out.show_value = !k.show_icon_only;
  if (custom) {
    out.set = custom->icon_set;
    out.icon_index = custom->icon_index;
    return out;
  }
  std::size_t index = std::min(band, n);
  if (k.reverse) index = n - index;
  out.set = k.kind;
  out.icon_index = static_cast<std::uint8_t>(index);
  return out;
}

}  // namespace

void evaluate_cf_rule_for_cell(CfCellResult& acc, const CellValue& value, const CfEvalRule& rule,
                               const CfRangeStats& stats, const std::optional<CellValue>& formula_result,
                               year_month_day today, bool has_record) {
  if (rule.is_visual()) {
    if (acc.visuals_stopped) return;
    const auto x = visual_number(value);
    if (!x) return;
    if (const auto* k = std::get_if<cf_kind::ColorScale>(&rule.kind)) {
      if (!acc.color_scale) acc.color_scale = color_scale_color(*k, *x, stats);
    } else if (const auto* k = std::get_if<cf_kind::DataBar>(&rule.kind)) {
      if (!acc.data_bar) acc.data_bar = data_bar(*k, *x, stats);
    } else {
      auto produced = icon(std::get<cf_kind::IconSet>(rule.kind), *x, stats);
      if (!produced) return;
      if (!acc.icon) acc.icon = *produced;
    }
    if (rule.stop_if_true) acc.visuals_stopped = true;
    return;
  }
  if (acc.style_stopped) return;
  const bool matched = std::visit(
      [&](const auto& k) -> bool {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, cf_kind::CellValue>) return match_cell_value(k, value);
        else if constexpr (std::is_same_v<K, cf_kind::Expression>) return match_expression(formula_result);
        else if constexpr (std::is_same_v<K, cf_kind::Top10>) return match_top10(k, value, stats);
        else if constexpr (std::is_same_v<K, cf_kind::AboveAverage>) return match_above_average(k, value, stats);
        else if constexpr (std::is_same_v<K, cf_kind::DuplicateValues>) return match_duplicate(k, value, stats);
        else if constexpr (std::is_same_v<K, cf_kind::Text>) return match_text(k, value);
        else if constexpr (std::is_same_v<K, cf_kind::Blanks>) return match_blanks(k, value, has_record);
        else if constexpr (std::is_same_v<K, cf_kind::Errors>) return k.errors == value.is_error();
        else if constexpr (std::is_same_v<K, cf_kind::TimePeriod>) return match_time_period(k, value, today);
        else return false;
      },
      rule.kind);
  if (!matched) return;
  if (rule.style) acc.style = merge_cf_style(acc.style, *rule.style);
  if (rule.stop_if_true) acc.style_stopped = true;
}

// ---------------------------------------------------------------- the host's form

json::Value cf_cell_result_to_json(const CfCellResult& r) {
  auto color = [](std::uint32_t argb) { return json::Value(color_text(rgba_of(argb))); };
  auto optional_color = [&](const std::optional<std::uint32_t>& c) { return c ? color(*c) : json::Value(); };
  json::Object o;
  o.insert("row", r.row);
  o.insert("col", r.col);
  if (r.style) o.insert("style", json::to_json_value(*r.style));
  if (r.data_bar) {
    const CfDataBarResult& d = *r.data_bar;
    json::Object bar;
    bar.insert("fillPercent", d.fill_percent);
    bar.insert("color", color(d.color));
    bar.insert("gradient", d.gradient);
    bar.insert("axisPosition", d.axis_position);
    bar.insert("isNegative", d.is_negative);
    bar.insert("negativeColor", optional_color(d.negative_color));
    bar.insert("showValue", d.show_value);
    bar.insert("showAxis", d.show_axis);
    bar.insert("borderColor", optional_color(d.border_color));
    bar.insert("negativeBorderColor", optional_color(d.negative_border_color));
    bar.insert("showBorder", d.show_border);
    bar.insert("direction", types::name_of(d.direction));
    bar.insert("axisColor", optional_color(d.axis_color));
    o.insert("dataBar", json::Value(std::move(bar)));
  }
  if (r.color_scale) {
    json::Object scale;
    scale.insert("color", color(*r.color_scale));
    o.insert("colorScale", json::Value(std::move(scale)));
  }
  if (r.icon) {
    json::Object icon;
    icon.insert("setName", types::name_of(r.icon->set));
    icon.insert("iconIndex", r.icon->icon_index);
    icon.insert("showValue", r.icon->show_value);
    o.insert("icon", json::Value(std::move(icon)));
  }
  return json::Value(std::move(o));
}

// ---------------------------------------------------------------- the pass

std::vector<CfCellResult> evaluate_cf_rules(const CfCellSource& source, std::span<const CfEvalRule> rules,
                                            year_month_day today) {
  std::vector<std::size_t> order(rules.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return rules[a].priority < rules[b].priority; });

  std::vector<CfCellResult> results;
  absl::flat_hash_map<std::uint64_t, std::size_t> slot_of;
  std::vector<CfCell> cells;
  std::string formula;
  for (const std::size_t ri : order) {
    const CfEvalRule& rule = rules[ri];
    cells.clear();
    for (const RangePosRaw& r : rule.ranges) {
      const auto r1 = std::min(r.start_row, r.end_row);
      const auto r2 = std::max(r.start_row, r.end_row);
      const auto c1 = std::min(r.start_col, r.end_col);
      const auto c2 = std::max(r.start_col, r.end_col);
      const std::uint64_t area = (std::uint64_t{r2} - r1 + 1) * (std::uint64_t{c2} - c1 + 1);
      source.collect(r1, c1, r2, c2, area <= kCfDenseCellLimit, cells);
    }
    // The statistics count every range's values; a cell in two ranges of
    // the rule is still one cell of the rule.
    CfRangeStats stats;
    for (const CfCell& c : cells) stats.add(c.value);
    stats.finish();
    std::stable_sort(cells.begin(), cells.end(),
                     [](const CfCell& a, const CfCell& b) { return std::pair(a.row, a.col) < std::pair(b.row, b.col); });
    cells.erase(std::unique(cells.begin(), cells.end(),
                            [](const CfCell& a, const CfCell& b) { return a.row == b.row && a.col == b.col; }),
                cells.end());
    const auto* expr = std::get_if<cf_kind::Expression>(&rule.kind);
    std::uint32_t anchor_row = 0;
    std::uint32_t anchor_col = 0;
    if (expr) {
      formula = expr->formula.starts_with('=') ? expr->formula : "=" + expr->formula;
      if (!rule.ranges.empty()) {
        const RangePosRaw& first = rule.ranges.front();
        anchor_row = std::min(first.start_row, first.end_row);
        anchor_col = std::min(first.start_col, first.end_col);
      }
    }
    for (const CfCell& c : cells) {
      std::optional<CellValue> formula_result;
      if (expr) formula_result = source.evaluate_formula(formula, anchor_row, anchor_col, c.row, c.col);
      const std::uint64_t key = (std::uint64_t{c.row} << 32) | c.col;
      auto [it, fresh] = slot_of.try_emplace(key, results.size());
      if (fresh) {
        results.emplace_back();
        results.back().row = c.row;
        results.back().col = c.col;
      }
      evaluate_cf_rule_for_cell(results[it->second], c.value, rule, stats, formula_result, today, c.has_record);
    }
  }
  std::erase_if(results, [](const CfCellResult& r) { return r.empty(); });
  std::sort(results.begin(), results.end(),
            [](const CfCellResult& a, const CfCellResult& b) { return std::pair(a.row, a.col) < std::pair(b.row, b.col); });
  return results;
}

}  // namespace vek::cf

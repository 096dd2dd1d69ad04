#include "vek/engine/cf_results.hpp"

#include <chrono>
#include <cmath>
#include <utility>

#include "absl/container/flat_hash_map.h"
#include "vek/document/cf_store.hpp"
#include "vek/document/ids.hpp"
#include "vek/engine/mirror_formula.hpp"
#include "vek/engine/storage_engine.hpp"
#include "vek/types/date_serial.hpp"
#include "vek/types/enum_names.hpp"
#include "vek/types/number_conversion.hpp"
#include "vek/types/text.hpp"
#include "vek/types/value_coercion.hpp"

namespace vek::engine {

namespace {

using cf::CfCellResult;

std::uint64_t position_key(std::uint32_t row, std::uint32_t col) { return (std::uint64_t{row} << 32) | col; }

}  // namespace

// ---------------------------------------------------------------- the cache

struct CfResultCache::Impl {
  absl::flat_hash_map<SheetId, absl::flat_hash_map<std::uint64_t, CfCellResult>> sheets;
};

CfResultCache::CfResultCache() : impl_(std::make_unique<Impl>()) {}
CfResultCache::~CfResultCache() = default;
CfResultCache::CfResultCache(CfResultCache&&) noexcept = default;
CfResultCache& CfResultCache::operator=(CfResultCache&&) noexcept = default;

bool CfResultCache::empty() const noexcept { return impl_->sheets.empty(); }
bool CfResultCache::has_sheet(SheetId sheet) const { return impl_->sheets.contains(sheet); }

std::vector<CfCellResult> CfResultCache::sheet_results(SheetId sheet) const {
  std::vector<CfCellResult> out;
  const auto s = impl_->sheets.find(sheet);
  if (s == impl_->sheets.end()) return out;
  out.reserve(s->second.size());
  for (const auto& [key, result] : s->second) out.push_back(result);
  return out;
}

const CfCellResult* CfResultCache::at(SheetId sheet, std::uint32_t row, std::uint32_t col) const {
  const auto s = impl_->sheets.find(sheet);
  if (s == impl_->sheets.end()) return nullptr;
  const auto c = s->second.find(position_key(row, col));
  return c == s->second.end() ? nullptr : &c->second;
}

void CfResultCache::replace_sheet(SheetId sheet, std::vector<CfCellResult> results) {
  absl::flat_hash_map<std::uint64_t, CfCellResult> cells;
  cells.reserve(results.size());
  for (auto& r : results) {
    const std::uint64_t key = position_key(r.row, r.col);
    cells.insert_or_assign(key, std::move(r));
  }
  impl_->sheets.insert_or_assign(sheet, std::move(cells));
}

void CfResultCache::remove_sheet(SheetId sheet) { impl_->sheets.erase(sheet); }

// ---------------------------------------------------------------- stored records

std::optional<std::string> normalize_hex_color_text(std::string_view text) {
  const auto c = types::parse_hex_color(types::trim_white_space(text));
  if (!c) return std::nullopt;
  return cf::color_text(*c);
}

namespace {

std::optional<types::RgbaColor> color_of(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const auto c = types::parse_hex_color(*text);
  if (!c) return std::nullopt;
  return *c;
}

std::optional<cf::CfBorderStyle> border_style_of(std::string_view name) {
  return types::from_name<cf::CfBorderStyle>(name);
}

std::optional<cf::CfBorderStyle> side_style_of(const std::optional<std::string>& name) {
  if (!name) return std::nullopt;
  return border_style_of(std::string_view(*name));
}

std::optional<double> decimal_text(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const auto x = types::parse_float_literal(*text);
  if (!x || !std::isfinite(*x)) return std::nullopt;
  return x;
}

cf::CfIconSetKind icon_set_kind(document::CFIconSetName name) {
  // Every stored set name is an evaluator set name.
  return types::from_name<cf::CfIconSetKind>(types::name_of(name)).value_or(cf::CfIconSetKind::NoIcons);
}

cf::CfValueKind icon_threshold_kind(document::CFThresholdType t) {
  using T = document::CFThresholdType;
  switch (t) {
    case T::Num: return cf::CfValueKind::Number;
    case T::Percent: return cf::CfValueKind::Percent;
    case T::Percentile: return cf::CfValueKind::Percentile;
    case T::Formula: return cf::CfValueKind::Formula;
    case T::Min:
    case T::AutoMin: return cf::CfValueKind::Min;
    case T::Max:
    case T::AutoMax: return cf::CfValueKind::Max;
  }
  return cf::CfValueKind::Min;
}

cf::CfDataBarSpec data_bar_spec(const document::CFDataBar& d) {
  cf::CfDataBarSpec out;
  const std::string bar_color = normalize_hex_color_text(d.positive_color).value_or(d.positive_color);
  out.min_point = data_bar_point_to_spec(d.min_point, bar_color);
  out.max_point = data_bar_point_to_spec(d.max_point, bar_color);
  out.positive_color = bar_color;
  out.negative_color = d.negative_color;
  out.border_color = d.border_color;
  out.negative_border_color = d.negative_border_color;
  out.axis_color = d.axis_color;
  out.show_border = d.show_border.value_or(false);
  out.gradient = d.gradient.value_or(true);
  out.show_value = d.show_value.value_or(true);
  out.match_positive_fill_color = d.match_positive_fill_color.value_or(false);
  out.match_positive_border_color = d.match_positive_border_color.value_or(false);
  out.direction = d.direction == document::CFDataBarDirection::RightToLeft ? cf::CfDataBarDirection::RightToLeft
                                                                           : cf::CfDataBarDirection::LeftToRight;
  switch (d.axis_position.value_or(document::CFDataBarAxisPosition::Automatic)) {
    case document::CFDataBarAxisPosition::Automatic: out.axis_position = cf::CfDataBarAxisPosition::Automatic; break;
    case document::CFDataBarAxisPosition::Middle: out.axis_position = cf::CfDataBarAxisPosition::Midpoint; break;
    case document::CFDataBarAxisPosition::None: out.axis_position = cf::CfDataBarAxisPosition::None; break;
  }
  out.min_length = static_cast<std::uint8_t>(std::min<std::uint32_t>(d.min_length.value_or(10), 100));
  out.max_length = static_cast<std::uint8_t>(std::min<std::uint32_t>(d.max_length.value_or(90), 100));
  return out;
}

cf::CfIconSetSpec icon_set_spec(const document::CFIconSet& s) {
  cf::CfIconSetSpec out;
  out.icon_set_name = icon_set_kind(s.icon_set_name);
  for (const auto& t : s.thresholds) {
    cf::CfThresholdSpec spec;
    spec.type = icon_threshold_kind(t.type);
    switch (spec.type) {
      case cf::CfValueKind::Number:
      case cf::CfValueKind::Percent:
      case cf::CfValueKind::Percentile:
        if (const auto x = decimal_text(t.value)) spec.value = cf::CFThresholdValue(*x);
        break;
      case cf::CfValueKind::Formula:
        if (t.value) spec.value = cf::CFThresholdValue(cf::cf_operand::Formula{*t.value});
        break;
      default:
        break;
    }
    spec.op = t.gte ? cf::CfIconThresholdOperator::GreaterThanOrEqual : cf::CfIconThresholdOperator::GreaterThan;
    out.thresholds.push_back(std::move(spec));
  }
  if (s.thresholds.empty()) {
    const std::uint32_t n = cf::icon_count(out.icon_set_name);
    for (std::uint32_t k = 1; k < n; ++k) {
      cf::CfThresholdSpec spec;
      spec.type = cf::CfValueKind::Percent;
      spec.value = cf::CFThresholdValue(types::round_half_away(static_cast<double>(k) / n * 100));
      out.thresholds.push_back(std::move(spec));
    }
  }
  out.reverse_order = s.reverse_order.value_or(false);
  out.show_icon_only = s.show_icon_only.value_or(false);
  out.percent = s.percent;
  return out;
}

}  // namespace

cf::CfRenderStyle cf_style_to_render_style(const document::CFStyle& s) {
  cf::CfRenderStyle out;
  out.background_color = color_of(s.background_color);
  out.font_color = color_of(s.font_color);
  out.bold = s.bold;
  out.italic = s.italic;
  if (s.underline_type) {
    out.underline_type = s.underline_type;
  } else if (s.underline) {
    out.underline_type = *s.underline ? document::UnderlineType::Single : document::UnderlineType::None;
  }
  out.strikethrough = s.strikethrough;
  out.border_color = color_of(s.border_color);
  if (s.border_style) out.border_style = border_style_of(types::name_of(*s.border_style));
  out.border_top_color = color_of(s.border_top_color);
  out.border_top_style = side_style_of(s.border_top_style);
  out.border_bottom_color = color_of(s.border_bottom_color);
  out.border_bottom_style = side_style_of(s.border_bottom_style);
  out.border_left_color = color_of(s.border_left_color);
  out.border_left_style = side_style_of(s.border_left_style);
  out.border_right_color = color_of(s.border_right_color);
  out.border_right_style = side_style_of(s.border_right_style);
  out.number_format = s.number_format;
  return out;
}

cf::CfPointSpec cf_color_point_to_spec(const document::CFColorPoint& point) {
  namespace ref = document::cf_value_ref;
  cf::CfPointSpec out;
  out.color = point.color;
  std::visit(
      [&](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, ref::Number>) {
          out.type = cf::CfValueKind::Number;
          out.value = cf::CFThresholdValue(v.value);
        } else if constexpr (std::is_same_v<V, ref::Percent>) {
          out.type = cf::CfValueKind::Percent;
          out.value = cf::CFThresholdValue(v.value);
        } else if constexpr (std::is_same_v<V, ref::Percentile>) {
          out.type = cf::CfValueKind::Percentile;
          out.value = cf::CFThresholdValue(v.value);
        } else if constexpr (std::is_same_v<V, ref::Formula>) {
          out.type = cf::CfValueKind::Formula;
          out.value = cf::CFThresholdValue(cf::cf_operand::Formula{v.source});
        } else if constexpr (std::is_same_v<V, ref::Min> || std::is_same_v<V, ref::AutoMin>) {
          out.type = cf::CfValueKind::Min;
        } else {
          out.type = cf::CfValueKind::Max;
        }
      },
      static_cast<const document::CFValueRef::variant&>(point.value));
  return out;
}

cf::CfPointSpec data_bar_point_to_spec(const document::CFColorPoint& point, std::string_view bar_color) {
  cf::CfPointSpec out = cf_color_point_to_spec(point);
  out.color = normalize_hex_color_text(point.color).value_or(std::string(bar_color));
  return out;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> resolve_cell_id_position(const Mirror& mirror,
                                                                               std::string_view sheet_id,
                                                                               std::string_view cell_id) {
  const auto sheet = document::parse_hex_id(sheet_id);
  const auto cell = document::parse_hex_id(cell_id);
  if (!sheet || !cell) return std::nullopt;
  const auto pos = mirror.cell_position(SheetId(*sheet), CellId(*cell));
  if (!pos) return std::nullopt;
  return std::pair{pos->row, pos->col};
}

cf::CfRuleSpec cf_rule_spec_from_stored(const document::CFRule& rule, std::vector<cf::CfRange> ranges) {
  namespace k = document::cf_rule;
  using document::CFOperator;
  cf::CfRuleSpec spec;
  spec.priority = rule.priority();
  spec.stop_if_true = rule.stop_if_true().value_or(false);
  spec.ranges = std::move(ranges);
  std::visit(
      [&](const auto& r) {
        using R = std::decay_t<decltype(r)>;
        if constexpr (requires { r.style; }) spec.style = cf_style_to_render_style(r.style);
        if constexpr (std::is_same_v<R, k::CellValue>) {
          spec.rule_type = cf::CfRuleKind::CellValue;
          spec.op = types::from_name<cf::CfRuleOperator>(types::name_of(r.op));
          spec.values.push_back(cf::cf_value_from_json(r.value1));
          if (r.value2) spec.values.push_back(cf::cf_value_from_json(*r.value2));
        } else if constexpr (std::is_same_v<R, k::Formula>) {
          spec.rule_type = cf::CfRuleKind::Expression;
          spec.formula = r.formula;
        } else if constexpr (std::is_same_v<R, k::ColorScale>) {
          spec.rule_type = cf::CfRuleKind::ColorScale;
          const auto& s = r.color_scale;
          spec.color_scale = cf::CFColorScaleWire{
              cf_color_point_to_spec(s.min_point),
              s.mid_point ? std::optional(cf_color_point_to_spec(*s.mid_point)) : std::nullopt,
              cf_color_point_to_spec(s.max_point)};
        } else if constexpr (std::is_same_v<R, k::DataBar>) {
          spec.rule_type = cf::CfRuleKind::DataBar;
          spec.data_bar = data_bar_spec(r.data_bar);
        } else if constexpr (std::is_same_v<R, k::IconSet>) {
          spec.rule_type = cf::CfRuleKind::IconSet;
          spec.icon_set = icon_set_spec(r.icon_set);
        } else if constexpr (std::is_same_v<R, k::Top10>) {
          spec.rule_type = cf::CfRuleKind::Top10;
          spec.rank = r.rank;
          spec.percent = r.percent;
          spec.bottom = r.bottom;
        } else if constexpr (std::is_same_v<R, k::AboveAverage>) {
          spec.rule_type = cf::CfRuleKind::AboveAverage;
          spec.above_average = r.above_average;
          spec.equal_average = r.equal_average;
          spec.std_dev = r.std_dev;
        } else if constexpr (std::is_same_v<R, k::DuplicateValues>) {
          spec.rule_type = cf::CfRuleKind::DuplicateValues;
          spec.unique = r.unique;
        } else if constexpr (std::is_same_v<R, k::ContainsText>) {
          switch (r.op) {
            case CFOperator::NotContains:
              spec.rule_type = cf::CfRuleKind::NotContainsText;
              spec.text_operator = cf::CfTextOperator::NotContains;
              break;
            case CFOperator::BeginsWith:
              spec.rule_type = cf::CfRuleKind::BeginsWith;
              spec.text_operator = cf::CfTextOperator::BeginsWith;
              break;
            case CFOperator::EndsWith:
              spec.rule_type = cf::CfRuleKind::EndsWith;
              spec.text_operator = cf::CfTextOperator::EndsWith;
              break;
            case CFOperator::ContainsText:
              spec.rule_type = cf::CfRuleKind::ContainsText;
              spec.text_operator = cf::CfTextOperator::Contains;
              break;
            default:
              spec.rule_type = cf::CfRuleKind::ContainsText;
              break;
          }
          spec.text = r.text;
        } else if constexpr (std::is_same_v<R, k::ContainsBlanks>) {
          spec.rule_type = r.blanks ? cf::CfRuleKind::ContainsBlanks : cf::CfRuleKind::NotContainsBlanks;
          spec.blanks = r.blanks;
        } else if constexpr (std::is_same_v<R, k::ContainsErrors>) {
          spec.rule_type = r.errors ? cf::CfRuleKind::ContainsErrors : cf::CfRuleKind::NotContainsErrors;
          spec.errors = r.errors;
        } else {
          spec.rule_type = cf::CfRuleKind::TimePeriod;
          spec.date_period = types::from_name<cf::CfDatePeriod>(types::name_of(r.time_period));
        }
      },
      static_cast<const document::CFRule::variant&>(rule));
  return spec;
}

// ---------------------------------------------------------------- the refresh

namespace {

// The computed values of one sheet as the rule pass reads them.
class MirrorCfSource final : public cf::CfCellSource {
 public:
  MirrorCfSource(const Mirror& mirror, SheetId sheet) : mirror_(mirror), sheet_(sheet) {}

  void collect(std::uint32_t r1, std::uint32_t c1, std::uint32_t r2, std::uint32_t c2, bool dense,
               std::vector<cf::CfCell>& out) const override {
    if (dense) {
      for (std::uint64_t r = r1; r <= r2; ++r) {
        for (std::uint64_t c = c1; c <= c2; ++c) add(static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(c), out);
      }
      return;
    }
    // Only the stored values, column by column.
    for (std::uint64_t c = c1; c <= c2; ++c) {
      const auto col = static_cast<std::uint32_t>(c);
      const auto values = mirror_.column_values(sheet_, col);
      if (!values || values->empty()) continue;
      const std::uint64_t last = std::min<std::uint64_t>(r2, values->size() - 1);
      for (std::uint64_t r = r1; r <= last; ++r) {
        if (!(*values)[r].is_null()) add(static_cast<std::uint32_t>(r), col, out);
      }
    }
  }

  // Expression rules are evaluated through the computed-value context of
  // the evaluator; without it a formula gives no result.
  // Each rule's formula is parsed once (rules of one text share it), then
  // moved to every cell by its offset from the anchor.
  std::optional<CellValue> evaluate_formula(std::string_view formula, std::uint32_t anchor_row,
                                            std::uint32_t anchor_col, std::uint32_t row,
                                            std::uint32_t col) const override {
    auto it = parsed_.find(std::string(formula));
    if (it == parsed_.end()) it = parsed_.emplace(std::string(formula), MirrorFormula::parse(mirror_, sheet_, formula)).first;
    if (!it->second) return std::nullopt;
    const CellId cell = mirror_.cell_id_or_virtual_at(sheet_, row, col).value_or(CellId{});
    auto value = it->second->evaluate(mirror_, sheet_, cell, std::int64_t{row} - anchor_row,
                                      std::int64_t{col} - anchor_col);
    if (!value) return std::nullopt;
    return std::move(*value);
  }

 private:
  void add(std::uint32_t row, std::uint32_t col, std::vector<cf::CfCell>& out) const {
    const CellValue* v = mirror_.get_value_at(sheet_, row, col);
    const auto id = mirror_.cell_id_or_virtual_at(sheet_, row, col);
    const bool holds_formula = id && mirror_.find_cell_record(*id) != nullptr;
    out.push_back({row, col, v ? *v : CellValue::null(), holds_formula});
  }

  const Mirror& mirror_;
  SheetId sheet_;
  mutable absl::flat_hash_map<std::string, std::optional<MirrorFormula>> parsed_;
};

// Today in UTC, through the date serial; 1899-12-31 when that has no date.
std::chrono::year_month_day today_utc() {
  const std::chrono::year_month_day now{std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
  if (const auto d = types::date_from_serial(types::date_to_serial(now))) return *d;
  return std::chrono::year_month_day{std::chrono::year(1899) / 12 / 31};
}

}  // namespace

void evaluate_sheet_conditional_formats(StorageEngine& engine, const Mirror& mirror, SheetId sheet) {
  std::vector<cf::CfEvalRule> rules;
  for (const document::ConditionalFormat& format : document::read_sheet_conditional_formats(engine.doc(), sheet)) {
    const auto parsed_sheet = document::parse_hex_id(format.sheet_id);
    const SheetId rect_sheet = parsed_sheet ? SheetId(*parsed_sheet) : sheet;
    std::vector<cf::CfRange> ranges;
    if (format.range_identities) {
      for (const document::CellIdRange& ids : *format.range_identities) {
        const auto a = resolve_cell_id_position(mirror, format.sheet_id, ids.top_left_cell_id);
        const auto b = resolve_cell_id_position(mirror, format.sheet_id, ids.bottom_right_cell_id);
        if (!a || !b) continue;
        ranges.push_back({rect_sheet, std::min(a->first, b->first), std::min(a->second, b->second),
                          std::max(a->first, b->first), std::max(a->second, b->second)});
      }
    }
    if (ranges.empty()) {
      for (const document::SheetRangeRaw& r : format.ranges) {
        ranges.push_back({rect_sheet, std::min(r.start_row, r.end_row), std::min(r.start_col, r.end_col),
                          std::max(r.start_row, r.end_row), std::max(r.start_col, r.end_col)});
      }
    }
    if (ranges.empty()) continue;
    for (const document::CFRule& stored : format.rules) {
      if (auto built = cf::build_cf_rule(cf_rule_spec_from_stored(stored, ranges))) rules.push_back(std::move(*built));
    }
  }
  if (rules.empty()) {
    engine.cf_results().remove_sheet(sheet);
    return;
  }
  engine.cf_results().replace_sheet(sheet, evaluate_cf_rules(mirror, sheet, rules));
}

std::vector<cf::CfCellResult> evaluate_cf_rules(const Mirror& mirror, SheetId sheet,
                                                std::span<const cf::CfEvalRule> rules) {
  if (!mirror.has_sheet(sheet) || rules.empty()) return {};
  const std::uint32_t rows = std::max<std::uint32_t>(mirror.row_extent(sheet).value_or(0), 1);
  const std::uint32_t cols = std::max<std::uint32_t>(mirror.col_extent(sheet).value_or(0), 1);
  // Ranges are cut to the sheet's extent; a rule left without one goes.
  std::vector<cf::CfEvalRule> clipped;
  clipped.reserve(rules.size());
  for (const cf::CfEvalRule& rule : rules) {
    std::vector<cf::RangePosRaw> ranges;
    for (const cf::RangePosRaw& r : rule.ranges) {
      const std::uint32_t r1 = std::min(r.start_row, r.end_row);
      const std::uint32_t c1 = std::min(r.start_col, r.end_col);
      const std::uint32_t r2 = std::min(std::max(r.start_row, r.end_row), rows - 1);
      const std::uint32_t c2 = std::min(std::max(r.start_col, r.end_col), cols - 1);
      if (r1 > r2 || c1 > c2) continue;
      ranges.push_back({r.sheet, r1, c1, r2, c2});
    }
    if (ranges.empty()) continue;
    cf::CfEvalRule kept{rule.kind, std::move(ranges), rule.style, rule.priority, rule.stop_if_true};
    clipped.push_back(std::move(kept));
  }
  const MirrorCfSource source(mirror, sheet);
  return cf::evaluate_cf_rules(source, clipped, today_utc());
}

std::vector<cf::CfCellResult> eval_cf_request(const StorageEngine& engine, SheetId sheet,
                                              std::vector<cf::CFRuleWire> rules) {
  const std::vector<cf::CfEvalRule> converted = cf::convert_cf_rules(std::move(rules));
  return evaluate_cf_rules(engine.mirror(), sheet, converted);
}

}  // namespace vek::engine

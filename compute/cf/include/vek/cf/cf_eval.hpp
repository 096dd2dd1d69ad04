#pragma once
// Evaluating conditional-format rules: what one rule lends one cell (a
// merged style, a colour-scale colour, a data bar, an icon), the statistics
// of a rule's range, and the pass over a sheet's cells that feeds them.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "vek/cf/cf_rule.hpp"
#include "vek/json/value.hpp"
#include "vek/types/cell_value.hpp"

namespace vek::cf {

using types::CellValue;

// The statistics of the computed values of a rule's cells.
struct CfRangeStats {
  struct Impl;

  std::vector<double> sorted_numbers;  // ascending
  std::size_t count = 0;
  double min = 0;
  double max = 0;
  double mean = 0;
  double std_dev = 0;  // sample deviation; 0 with fewer than two numbers

  CfRangeStats();
  ~CfRangeStats();
  CfRangeStats(CfRangeStats&&) noexcept;
  CfRangeStats& operator=(CfRangeStats&&) noexcept;

  // Adds one cell's value; finish() once after the last.
  void add(const CellValue& value);
  void finish();

  // How many cells hold the number (-0 counts as 0, every NaN as one key),
  // the lower-cased text, the boolean; how many texts read as the number.
  std::size_t number_count(double x) const;
  std::size_t text_count(std::string_view lower_text) const;
  std::size_t bool_count(bool b) const;
  std::size_t numeric_text_count(double x) const;

 private:
  std::unique_ptr<Impl> impl_;
};

struct CfDataBarResult {
  double fill_percent = 0;    // 0 to 100
  double axis_position = 0;   // 0 to 100
  std::uint32_t color = 0;
  std::optional<std::uint32_t> negative_color;
  std::optional<std::uint32_t> border_color;
  std::optional<std::uint32_t> negative_border_color;
  std::optional<std::uint32_t> axis_color;
  bool is_negative = false;
  bool show_axis = false;
  bool show_value = true;
  bool show_border = false;
  bool gradient = false;
  CfDataBarDirection direction = CfDataBarDirection::LeftToRight;
  friend bool operator==(const CfDataBarResult&, const CfDataBarResult&) = default;
};

struct CfIconResult {
  CfIconSetKind set = CfIconSetKind::ThreeArrows;
  std::uint8_t icon_index = 0;
  bool show_value = true;
  friend bool operator==(const CfIconResult&, const CfIconResult&) = default;
};

// What the rules lend one cell, accumulated rule by rule.
struct CfCellResult {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::optional<CfRenderStyle> style;
  std::optional<std::uint32_t> color_scale;  // 0xAARRGGBB
  std::optional<CfDataBarResult> data_bar;
  std::optional<CfIconResult> icon;
  bool style_stopped = false;
  bool visuals_stopped = false;

  bool empty() const noexcept { return !style && !color_scale && !data_bar && !icon; }
  friend bool operator==(const CfCellResult&, const CfCellResult&) = default;
};

// A cell's outcome as the host receives it: `row`, `col`, then `style`,
// `dataBar`, `colorScale` and `icon` when present; colours as "#rrggbb"
// ("#aarrggbb" when not opaque).
json::Value cf_cell_result_to_json(const CfCellResult& result);

// Folds what `rule` lends the cell into `acc`. `formula_result` is the
// result of an expression rule's formula at the cell (none when it failed);
// `has_record` says the position holds a cell record of its own.
void evaluate_cf_rule_for_cell(CfCellResult& acc, const CellValue& value, const CfEvalRule& rule,
                               const CfRangeStats& stats, const std::optional<CellValue>& formula_result,
                               std::chrono::year_month_day today, bool has_record);

// The interpolated percentile of ascending values at a fraction (0 for none).
double cf_percentile(std::span<const double> ascending, double fraction);
// Each property of `acc` that is set stays; the others come from `rule`.
CfRenderStyle merge_cf_style(const std::optional<CfRenderStyle>& acc, const CfRenderStyle& rule);
// Channel by channel, rounded half away from zero; t clamped to 0..1.
std::uint32_t lerp_color(std::uint32_t a, std::uint32_t b, double t);
// The same day m months on, clamped to the month's last day; none outside
// the calendar's range.
std::optional<std::chrono::year_month_day> add_months_clamped(std::chrono::year_month_day date, std::int32_t months);
std::optional<std::chrono::year_month_day> last_day_of_quarter(std::chrono::year_month_day date);

// One cell of a rule's range as the pass reads it.
struct CfCell {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  CellValue value;
  bool has_record = false;
};

// Where the pass reads a sheet's computed values.
class CfCellSource {
 public:
  virtual ~CfCellSource() = default;
  // Appends the cells of the rectangle (rows and columns inclusive): every
  // position when `dense` (empty ones as empty values), else only the cells
  // holding a value.
  virtual void collect(std::uint32_t first_row, std::uint32_t first_col, std::uint32_t last_row,
                       std::uint32_t last_col, bool dense, std::vector<CfCell>& out) const = 0;
  // The result of an expression rule's formula (a text starting with "="),
  // written for the anchor cell, evaluated at a cell; none when it does not
  // parse or evaluate.
  virtual std::optional<CellValue> evaluate_formula(std::string_view formula, std::uint32_t anchor_row,
                                                    std::uint32_t anchor_col, std::uint32_t row,
                                                    std::uint32_t col) const = 0;
};

// A rectangle of at most this many cells is walked whole, a larger one only
// over the cells present.
inline constexpr std::uint64_t kCfDenseCellLimit = 1'000'000;

// Evaluates the rules over their cells: rules by ascending priority (stable),
// each rule's statistics once over the values of all its ranges, each cell
// of a rule once however many of its ranges hold it; an expression rule is
// written for the top-left cell of its first range. The result lists the
// cells with a non-empty outcome by row, then column.
std::vector<CfCellResult> evaluate_cf_rules(const CfCellSource& source, std::span<const CfEvalRule> rules,
                                            std::chrono::year_month_day today);

}  // namespace vek::cf

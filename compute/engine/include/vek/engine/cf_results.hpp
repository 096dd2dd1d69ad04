#pragma once
// A sheet's stored conditional formats on their way to the viewports: the
// stored rules translated into rule descriptions for the evaluator, the
// evaluation over the computed values, and the per-cell outcome kept until
// the next refresh of the sheet.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vek/cf/cf_eval.hpp"
#include "vek/cf/cf_rule_spec.hpp"
#include "vek/document/cf_records.hpp"
#include "vek/engine/mirror.hpp"

namespace vek::engine {

class StorageEngine;

// Each sheet's conditional-format outcome per cell, as its last refresh
// computed it from the stored rules and the computed values of that moment.
// A refresh replaces a sheet's entry whole, or removes it when the sheet
// has no usable rule.
class CfResultCache {
 public:
  CfResultCache();
  ~CfResultCache();
  CfResultCache(CfResultCache&&) noexcept;
  CfResultCache& operator=(CfResultCache&&) noexcept;

  bool empty() const noexcept;
  bool has_sheet(SheetId sheet) const;
  // A copy of the sheet's outcomes, in no particular order.
  std::vector<cf::CfCellResult> sheet_results(SheetId sheet) const;
  // The cell's outcome; none when the cell has none or the sheet no entry.
  const cf::CfCellResult* at(SheetId sheet, std::uint32_t row, std::uint32_t col) const;
  // A later result for a cell replaces an earlier one.
  void replace_sheet(SheetId sheet, std::vector<cf::CfCellResult> results);
  void remove_sheet(SheetId sheet);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// "#" and lower-case hex digits, rrggbb when opaque, else aarrggbb, of a
// colour text trimmed of white space; none when it does not parse.
std::optional<std::string> normalize_hex_color_text(std::string_view text);
// The stored style as the evaluator applies it.
cf::CfRenderStyle cf_style_to_render_style(const document::CFStyle& style);
cf::CfPointSpec cf_color_point_to_spec(const document::CFColorPoint& point);
// As above, with the point's own colour normalised, else the bar's colour.
cf::CfPointSpec data_bar_point_to_spec(const document::CFColorPoint& point, std::string_view bar_color);
// The position of a cell in the mirror's index of the sheet; none when a
// text is no id or the mirror does not know the cell there.
std::optional<std::pair<std::uint32_t, std::uint32_t>> resolve_cell_id_position(const Mirror& mirror,
                                                                               std::string_view sheet_id,
                                                                               std::string_view cell_id);

// The description of one stored rule over the given rectangles.
cf::CfRuleSpec cf_rule_spec_from_stored(const document::CFRule& rule, std::vector<cf::CfRange> ranges);

// Evaluates the rules over the sheet's computed values: each range cut to
// the sheet's extent (a rule left without one produces nothing), ranges of
// more than a million cells read only where values are stored. Empty for a
// sheet the mirror does not hold.
std::vector<cf::CfCellResult> evaluate_cf_rules(const Mirror& mirror, SheetId sheet,
                                                std::span<const cf::CfEvalRule> rules);
// The host's evaluation of rules in their flat form; rules that do not
// convert are left out.
std::vector<cf::CfCellResult> eval_cf_request(const StorageEngine& engine, SheetId sheet,
                                              std::vector<cf::CFRuleWire> rules);

// Refreshes the sheet's entry of the engine's conditional-format cache from
// its stored formats and the mirror's computed values. Never fails.
void evaluate_sheet_conditional_formats(StorageEngine& engine, const Mirror& mirror, SheetId sheet);

}  // namespace vek::engine

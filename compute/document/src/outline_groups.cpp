#include "vek/document/outline_groups.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "doc_map_reader.hpp"
#include "vek/document/ids.hpp"
#include "vek/document/keys.hpp"
#include "vek/types/grid_bounds.hpp"

namespace vek::document {
namespace {

constexpr std::string_view kRowGroups = "rowGroups";
constexpr std::string_view kColumnGroups = "columnGroups";
constexpr std::string_view kSummaryRowsBelow = "summaryRowsBelow";
constexpr std::string_view kSummaryColumnsRight = "summaryColumnsRight";
constexpr std::string_view kShowOutlineSymbols = "showOutlineSymbols";
constexpr std::string_view kShowOutlineLevelButtons = "showOutlineLevelButtons";
constexpr std::string_view kId = "id";
constexpr std::string_view kSheetId = "sheetId";
constexpr std::string_view kAxis = "axis";
constexpr std::string_view kStart = "start";
constexpr std::string_view kEnd = "end";
constexpr std::string_view kLevel = "level";
constexpr std::string_view kCollapsed = "collapsed";
constexpr std::string_view kParentId = "parentId";
constexpr std::string_view kHidden = "hidden";
constexpr std::string_view kCollapsedOnMember = "collapsedOnMember";
constexpr std::string_view kColumnAxis = "column";

std::optional<OutlineGroup> read_group(const collab::Txn& txn, const collab::MapRef& map) {
  const detail::DocMapReader r{txn, map};
  auto id = r.text(kId);
  if (!id) return std::nullopt;
  OutlineGroup g;
  g.id = std::move(*id);
  g.sheet_id = r.text(kSheetId).value_or(std::string());
  g.axis = r.text(kAxis) == kColumnAxis ? OutlineAxis::Column : OutlineAxis::Row;
  g.start = r.u32(kStart).value_or(0);
  g.end = r.u32(kEnd).value_or(0);
  g.level = r.u32(kLevel).value_or(0);
  g.collapsed = r.flag(kCollapsed).value_or(false);
  g.parent_id = r.text(kParentId);
  g.hidden = r.flag(kHidden).value_or(false);
  g.collapsed_on_member = r.flag(kCollapsedOnMember).value_or(false);
  return g;
}

// The groups of a group-list map, ordered by their keys read as numbers; a
// key that is no number sorts as the count of groups accepted before it.
std::vector<OutlineGroup> read_group_list(const collab::Txn& txn, const collab::MapRef& grouping,
                                          std::string_view key) {
  auto list = get_map(txn, grouping, key);
  if (!list) return {};
  std::vector<std::pair<std::uint64_t, OutlineGroup>> keyed;
  list->for_each(txn, [&](std::string_view entry_key, const collab::Value& v) {
    if (v.kind() != collab::ValueKind::Map) return;
    auto g = read_group(txn, v.as_map());
    if (!g) return;
    keyed.emplace_back(parse_decimal_key(entry_key).value_or(keyed.size()), std::move(*g));
  });
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<OutlineGroup> out;
  out.reserve(keyed.size());
  for (auto& [k, g] : keyed) out.push_back(std::move(g));
  return out;
}

// Every index of the flagged groups up to `last`, ascending and distinct.
std::vector<std::uint32_t> collapsed_indexes(const std::vector<OutlineGroup>& groups, std::uint32_t last) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;
  for (const OutlineGroup& g : groups) {
    if (!(g.collapsed || g.hidden) || g.start > g.end || g.start > last) continue;
    spans.emplace_back(g.start, std::min(g.end, last));
  }
  std::sort(spans.begin(), spans.end());
  std::vector<std::uint32_t> out;
  for (const auto& [start, end] : spans) {
    std::uint64_t i = start;
    if (!out.empty() && out.back() >= i) i = std::uint64_t{out.back()} + 1;
    for (; i <= end; ++i) out.push_back(static_cast<std::uint32_t>(i));
  }
  return out;
}

}  // namespace

SheetGrouping read_sheet_grouping(const WorkbookDoc& wb, SheetId sheet) {
  auto txn = wb.doc->read();
  auto grouping = get_sheet_submap(txn, wb.sheets, sheet, key::kGrouping);
  if (!grouping) return {};
  if (!grouping->contains(txn, kRowGroups) && !grouping->contains(txn, kColumnGroups) &&
      !grouping->contains(txn, kSummaryRowsBelow)) {
    return {};
  }
  const detail::DocMapReader r{txn, *grouping};
  SheetGrouping out;
  out.row_groups = read_group_list(txn, *grouping, kRowGroups);
  out.column_groups = read_group_list(txn, *grouping, kColumnGroups);
  out.summary_rows_below = r.flag(kSummaryRowsBelow).value_or(true);
  out.summary_columns_right = r.flag(kSummaryColumnsRight).value_or(true);
  out.show_outline_symbols = r.flag(kShowOutlineSymbols).value_or(true);
  out.show_outline_level_buttons = r.flag(kShowOutlineLevelButtons).value_or(true);
  return out;
}

std::vector<std::uint32_t> collapsed_group_rows(const WorkbookDoc& wb, SheetId sheet) {
  return collapsed_indexes(read_sheet_grouping(wb, sheet).row_groups, types::kMaxRowIndex);
}

std::vector<std::uint32_t> collapsed_group_cols(const WorkbookDoc& wb, SheetId sheet) {
  return collapsed_indexes(read_sheet_grouping(wb, sheet).column_groups, types::kMaxColIndex);
}

}  // namespace vek::document

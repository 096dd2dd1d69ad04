#include "vek/document/format_resolution.hpp"

#include <algorithm>

namespace vek::document {

const CellFormat& default_cell_format() {
  static const auto& format = *[] {
    auto* f = new CellFormat();
    f->font_family = "Calibri";
    f->font_size = FontSize{11000};
    f->font_color = "#000000";
    f->bold = false;
    f->italic = false;
    f->strikethrough = false;
    f->underline_type = UnderlineType::None;
    f->wrap_text = false;
    f->locked = true;
    f->hidden = false;
    f->horizontal_align = HorizontalAlign::General;
    f->vertical_align = VerticalAlign::Bottom;
    return f;
  }();
  return format;
}

std::vector<std::pair<RangeFormatId, const CellFormat*>> range_formats_covering(const RangeFormatIndex& index,
                                                                                std::uint32_t row, std::uint32_t col) {
  std::vector<std::pair<RangeFormatId, const CellFormat*>> out;
  if (index.entries.empty() || index.formats.empty()) return out;
  for (const auto& e : index.entries) {
    if (row < e.first_row || row > e.last_row || col < e.first_col || col > e.last_col) continue;
    auto it = index.formats.find(e.id);
    if (it == index.formats.end()) continue;
    out.emplace_back(e.id, &it->second);
  }
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return out;
}

CellFormat apply_range_formats(const CellFormat& base, std::uint32_t row, std::uint32_t col,
                               const RangeFormatIndex* index) {
  if (index == nullptr) return base;
  const auto covering = range_formats_covering(*index, row, col);
  if (covering.empty()) return base;
  CellFormat combined;
  for (const auto& [id, format] : covering) combined = CellFormat::merge_over(combined, *format);
  return CellFormat::merge_over(base, combined);
}

}  // namespace vek::document

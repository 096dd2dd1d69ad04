#include "vek/table/table_styles.hpp"

#include <array>
#include <string>

#include "absl/container/flat_hash_map.h"
#include "vek/types/hex_color.hpp"
#include "vek/types/panic.hpp"
#include "vek/types/text.hpp"

namespace vek::table {
namespace {

constexpr std::string_view kMissingDefault = "DEFAULT_STYLE_ID must exist in BUILT_IN_STYLES";
constexpr std::string_view kBadColour = "built-in table style colour must parse";

struct StyleRow {
  const char* id;
  const char* colours[7];
};

constexpr StyleRow kRows[] = {
    {"TableStyleLight1", "#000000", "#FFFFFF", "#FFFFFF", "#F2F2F2", "#000000", "#FFFFFF", "#000000"},
    {"TableStyleLight2", "#4472C4", "#FFFFFF", "#FFFFFF", "#D6DCE5", "#000000", "#FFFFFF", "#000000"},
    {"TableStyleLight3", "#ED7D31", "#FFFFFF", "#FFFFFF", "#FCE4D6", "#000000", "#FFFFFF", "#000000"},
    {"TableStyleLight4", "#A5A5A5", "#FFFFFF", "#FFFFFF", "#EDEDED", "#000000", "#FFFFFF", "#000000"},
    {"TableStyleLight5", "#FFC000", "#000000", "#FFFFFF", "#FFF2CC", "#000000", "#FFFFFF", "#000000"},
    {"TableStyleLight6", "#5B9BD5", "#FFFFFF", "#FFFFFF", "#DDEBF7", "#000000", "#FFFFFF", "#000000"},
    {"TableStyleLight7", "#70AD47", "#FFFFFF", "#FFFFFF", "#E2EFDA", "#000000", "#FFFFFF", "#000000"},
    {"TableStyleLight8", "#FFFFFF", "#4472C4", "#FFFFFF", "#D6DCE5", "#000000", "#FFFFFF", "#4472C4"},
    {"TableStyleLight9", "#FFFFFF", "#ED7D31", "#FFFFFF", "#FCE4D6", "#000000", "#FFFFFF", "#ED7D31"},
    {"TableStyleLight10", "#FFFFFF", "#A5A5A5", "#FFFFFF", "#EDEDED", "#000000", "#FFFFFF", "#A5A5A5"},
    {"TableStyleLight11", "#FFFFFF", "#FFC000", "#FFFFFF", "#FFF2CC", "#000000", "#FFFFFF", "#FFC000"},
    {"TableStyleLight12", "#FFFFFF", "#5B9BD5", "#FFFFFF", "#DDEBF7", "#000000", "#FFFFFF", "#5B9BD5"},
    {"TableStyleLight13", "#FFFFFF", "#70AD47", "#FFFFFF", "#E2EFDA", "#000000", "#FFFFFF", "#70AD47"},
    {"TableStyleLight14", "#4472C4", "#FFFFFF", "#D6DCE5", "#B4C6E7", "#000000", "#4472C4", "#FFFFFF"},
    {"TableStyleLight15", "#ED7D31", "#FFFFFF", "#FCE4D6", "#F8CBAD", "#000000", "#ED7D31", "#FFFFFF"},
    {"TableStyleLight16", "#A5A5A5", "#FFFFFF", "#EDEDED", "#DBDBDB", "#000000", "#A5A5A5", "#FFFFFF"},
    {"TableStyleLight17", "#FFC000", "#000000", "#FFF2CC", "#FFE699", "#000000", "#FFC000", "#000000"},
    {"TableStyleLight18", "#5B9BD5", "#FFFFFF", "#DDEBF7", "#BDD7EE", "#000000", "#5B9BD5", "#FFFFFF"},
    {"TableStyleLight19", "#70AD47", "#FFFFFF", "#E2EFDA", "#C6E0B4", "#000000", "#70AD47", "#FFFFFF"},
    {"TableStyleLight20", "#9E480E", "#FFFFFF", "#FFFFFF", "#F4B183", "#000000", "#9E480E", "#FFFFFF"},
    {"TableStyleLight21", "#7030A0", "#FFFFFF", "#FFFFFF", "#E2D1F2", "#000000", "#7030A0", "#FFFFFF"},
    {"TableStyleLight22", "#4472C4", "#FFFFFF", "#FFFFFF", "#D6E4F0", "#000000", "#4472C4", "#FFFFFF"},
    {"TableStyleLight23", "#ED7D31", "#FFFFFF", "#FFFFFF", "#F8CBAD", "#000000", "#ED7D31", "#FFFFFF"},
    {"TableStyleLight24", "#A5A5A5", "#FFFFFF", "#FFFFFF", "#D9D9D9", "#000000", "#A5A5A5", "#FFFFFF"},
    {"TableStyleLight25", "#FFC000", "#FFFFFF", "#FFFFFF", "#FFE699", "#000000", "#FFC000", "#FFFFFF"},
    {"TableStyleLight26", "#5B9BD5", "#FFFFFF", "#FFFFFF", "#BDD7EE", "#000000", "#5B9BD5", "#FFFFFF"},
    {"TableStyleLight27", "#70AD47", "#FFFFFF", "#FFFFFF", "#C6EFCE", "#000000", "#70AD47", "#FFFFFF"},
    {"TableStyleLight28", "#264478", "#FFFFFF", "#FFFFFF", "#B4C6E7", "#000000", "#264478", "#FFFFFF"},
    {"TableStyleMedium1", "#FFFFFF", "#000000", "#FFFFFF", "#F2F2F2", "#000000", "#FFFFFF", "#000000"},
    {"TableStyleMedium2", "#4472C4", "#FFFFFF", "#FFFFFF", "#D6DCE5", "#000000", "#4472C4", "#FFFFFF"},
    {"TableStyleMedium3", "#ED7D31", "#FFFFFF", "#FFFFFF", "#FCE4D6", "#000000", "#ED7D31", "#FFFFFF"},
    {"TableStyleMedium4", "#A5A5A5", "#FFFFFF", "#FFFFFF", "#EDEDED", "#000000", "#A5A5A5", "#FFFFFF"},
    {"TableStyleMedium5", "#FFC000", "#000000", "#FFFFFF", "#FFF2CC", "#000000", "#FFC000", "#000000"},
    {"TableStyleMedium6", "#5B9BD5", "#FFFFFF", "#FFFFFF", "#DDEBF7", "#000000", "#5B9BD5", "#FFFFFF"},
    {"TableStyleMedium7", "#70AD47", "#FFFFFF", "#FFFFFF", "#E2EFDA", "#000000", "#70AD47", "#FFFFFF"},
    {"TableStyleMedium8", "#4472C4", "#FFFFFF", "#D6DCE5", "#B4C6E7", "#000000", "#4472C4", "#FFFFFF"},
    {"TableStyleMedium9", "#ED7D31", "#FFFFFF", "#FCE4D6", "#F8CBAD", "#000000", "#ED7D31", "#FFFFFF"},
    {"TableStyleMedium10", "#A5A5A5", "#FFFFFF", "#EDEDED", "#DBDBDB", "#000000", "#A5A5A5", "#FFFFFF"},
    {"TableStyleMedium11", "#FFC000", "#000000", "#FFF2CC", "#FFE699", "#000000", "#FFC000", "#000000"},
    {"TableStyleMedium12", "#5B9BD5", "#FFFFFF", "#DDEBF7", "#BDD7EE", "#000000", "#5B9BD5", "#FFFFFF"},
    {"TableStyleMedium13", "#70AD47", "#FFFFFF", "#E2EFDA", "#C6E0B4", "#000000", "#70AD47", "#FFFFFF"},
    {"TableStyleMedium14", "#FFFFFF", "#4472C4", "#FFFFFF", "#D6DCE5", "#000000", "#4472C4", "#FFFFFF"},
    {"TableStyleMedium15", "#FFFFFF", "#ED7D31", "#FFFFFF", "#FCE4D6", "#000000", "#ED7D31", "#FFFFFF"},
    {"TableStyleMedium16", "#FFFFFF", "#A5A5A5", "#FFFFFF", "#EDEDED", "#000000", "#A5A5A5", "#FFFFFF"},
    {"TableStyleMedium17", "#FFFFFF", "#BF8F00", "#FFFFFF", "#FFF2CC", "#000000", "#FFC000", "#000000"},
    {"TableStyleMedium18", "#FFFFFF", "#5B9BD5", "#FFFFFF", "#DDEBF7", "#000000", "#5B9BD5", "#FFFFFF"},
    {"TableStyleMedium19", "#FFFFFF", "#70AD47", "#FFFFFF", "#E2EFDA", "#000000", "#70AD47", "#FFFFFF"},
    {"TableStyleMedium20", "#FFFFFF", "#000000", "#FFFFFF", "#D9D9D9", "#000000", "#000000", "#FFFFFF"},
    {"TableStyleMedium21", "#4472C4", "#FFFFFF", "#FFFFFF", "#B4C6E7", "#000000", "#4472C4", "#FFFFFF"},
    {"TableStyleMedium22", "#ED7D31", "#FFFFFF", "#FFFFFF", "#F8CBAD", "#000000", "#ED7D31", "#FFFFFF"},
    {"TableStyleMedium23", "#A5A5A5", "#FFFFFF", "#FFFFFF", "#DBDBDB", "#000000", "#A5A5A5", "#FFFFFF"},
    {"TableStyleMedium24", "#FFC000", "#000000", "#FFFFFF", "#FFE699", "#000000", "#FFC000", "#000000"},
    {"TableStyleMedium25", "#5B9BD5", "#FFFFFF", "#FFFFFF", "#BDD7EE", "#000000", "#5B9BD5", "#FFFFFF"},
    {"TableStyleMedium26", "#70AD47", "#FFFFFF", "#FFFFFF", "#C6E0B4", "#000000", "#70AD47", "#FFFFFF"},
    {"TableStyleMedium27", "#9E480E", "#FFFFFF", "#FFFFFF", "#F4B183", "#000000", "#9E480E", "#FFFFFF"},
    {"TableStyleMedium28", "#7030A0", "#FFFFFF", "#FFFFFF", "#CDA3DE", "#000000", "#7030A0", "#FFFFFF"},
    {"TableStyleDark1", "#000000", "#FFFFFF", "#737373", "#595959", "#FFFFFF", "#000000", "#FFFFFF"},
    {"TableStyleDark2", "#4472C4", "#FFFFFF", "#8FAADC", "#6F92D2", "#FFFFFF", "#4472C4", "#FFFFFF"},
    {"TableStyleDark3", "#ED7D31", "#FFFFFF", "#F4B183", "#E9956A", "#FFFFFF", "#ED7D31", "#FFFFFF"},
    {"TableStyleDark4", "#A5A5A5", "#FFFFFF", "#C9C9C9", "#B7B7B7", "#000000", "#A5A5A5", "#FFFFFF"},
    {"TableStyleDark5", "#FFC000", "#000000", "#FFD966", "#FFC93D", "#000000", "#FFC000", "#000000"},
    {"TableStyleDark6", "#5B9BD5", "#FFFFFF", "#9DC3E6", "#7DAFE0", "#000000", "#5B9BD5", "#FFFFFF"},
    {"TableStyleDark7", "#70AD47", "#FFFFFF", "#A9D18E", "#8CC265", "#000000", "#70AD47", "#FFFFFF"},
    {"TableStyleDark8", "#4472C4", "#FFFFFF", "#4472C4", "#2F5496", "#FFFFFF", "#2F5496", "#FFFFFF"},
    {"TableStyleDark9", "#ED7D31", "#FFFFFF", "#ED7D31", "#C65911", "#FFFFFF", "#C65911", "#FFFFFF"},
    {"TableStyleDark10", "#A5A5A5", "#FFFFFF", "#A5A5A5", "#7F7F7F", "#FFFFFF", "#7F7F7F", "#FFFFFF"},
    {"TableStyleDark11", "#5B9BD5", "#FFFFFF", "#5B9BD5", "#2E75B6", "#FFFFFF", "#2E75B6", "#FFFFFF"},
};

Rgb parse(const char* text) {
  auto c = types::parse_hex_color(text);
  if (!c) panic(kBadColour);
  return Rgb{c->r, c->g, c->b};
}

const absl::flat_hash_map<std::string_view, BuiltinTableStyle>& styles() {
  static const auto& table = *[] {
    auto* map = new absl::flat_hash_map<std::string_view, BuiltinTableStyle>();
    for (const StyleRow& row : kRows) {
      map->emplace(row.id, BuiltinTableStyle{row.id, parse(row.colours[0]), parse(row.colours[1]),
                                             parse(row.colours[2]), parse(row.colours[3]), parse(row.colours[4]),
                                             parse(row.colours[5]), parse(row.colours[6])});
    }
    return map;
  }();
  return table;
}

}  // namespace

const BuiltinTableStyle* builtin_table_style(std::string_view id) {
  const auto& all = styles();
  if (auto it = all.find(id); it != all.end()) return &it->second;
  id = types::trim_white_space(id);
  struct Form {
    std::string_view prefix;
    unsigned limit;
    std::string_view canonical;
  };
  constexpr Form kForms[] = {{"light", 28, "TableStyleLight"},     {"TableStyleLight", 28, "TableStyleLight"},
                             {"medium", 28, "TableStyleMedium"},   {"TableStyleMedium", 28, "TableStyleMedium"},
                             {"dark", 11, "TableStyleDark"},       {"TableStyleDark", 11, "TableStyleDark"}};
  for (const Form& f : kForms) {
    if (!types::starts_with_ignore_ascii_case(id, f.prefix)) continue;
    const std::string_view digits = id.substr(f.prefix.size());
    if (digits.empty()) continue;
    unsigned n = 0;
    bool ok = true;
    for (char c : digits) {
      if (c < '0' || c > '9') {
        ok = false;
        break;
      }
      n = n * 10 + static_cast<unsigned>(c - '0');
      if (n > 255) {
        ok = false;
        break;
      }
    }
    if (!ok || n < 1 || n > f.limit) continue;
    const std::string canonical = std::string(f.canonical) + std::to_string(n);
    if (auto it = all.find(canonical); it != all.end()) return &it->second;
    return nullptr;
  }
  return nullptr;
}

std::optional<document::TableStyleCellStyle> table_style_cell_format(const types::TableDef& t, std::uint32_t row,
                                                                      std::uint32_t col) {
  if (!t.covers(row, col)) return std::nullopt;
  const BuiltinTableStyle* style = builtin_table_style(t.style);
  if (style == nullptr) style = builtin_table_style(kDefaultTableStyleId);
  if (style == nullptr) panic(kMissingDefault);
  document::TableStyleCellStyle out;
  if (row == t.start_row && t.has_header_row) {
    return document::TableStyleCellStyle{style->header_fill, style->header_text, true};
  }
  if (row == t.end_row && t.has_totals_row) {
    return document::TableStyleCellStyle{style->totals_fill, style->totals_text, true};
  }
  const std::uint32_t data_row = row - t.start_row - (t.has_header_row ? 1 : 0);
  const std::uint32_t k = col - t.start_col;
  const std::size_t last = t.columns.empty() ? 0 : t.columns.size() - 1;
  if (t.banded_rows) {
    out.fill = data_row % 2 == 0 ? style->band1_fill : style->band2_fill;
  } else if (t.banded_columns) {
    out.fill = k % 2 == 0 ? style->band1_fill : style->band2_fill;
  }
  out.font = style->data_text;
  if (k == last && t.emphasize_last_column) {
    out.fill = style->header_fill;
    out.font = style->header_text;
    out.bold = true;
  }
  if (k == 0 && t.emphasize_first_column) {
    out.fill = style->header_fill;
    out.font = style->header_text;
    out.bold = true;
  }
  return out;
}

}  // namespace vek::table

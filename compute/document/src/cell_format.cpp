#include "vek/document/cell_format.hpp"

namespace vek::document {

namespace {

template <class T>
void take(std::optional<T>& out, const std::optional<T>& base, const std::optional<T>& layer) {
  out = layer ? layer : base;
}

}  // namespace

std::optional<CellBorderSide> merge_border_side(const std::optional<CellBorderSide>& base,
                                                const std::optional<CellBorderSide>& overlay) {
  if (!overlay) return base;
  if (overlay->empty()) return CellBorderSide{};
  if (!base) return overlay;
  CellBorderSide out;
  take(out.style, base->style, overlay->style);
  take(out.color, base->color, overlay->color);
  take(out.color_tint, base->color_tint, overlay->color_tint);
  return out;
}

namespace {

std::optional<CellBorders> merge_borders(const std::optional<CellBorders>& base,
                                         const std::optional<CellBorders>& layer) {
  if (!layer) return base;
  if (layer->empty()) return CellBorders{};
  if (!base) return layer;
  CellBorders out;
  out.top = merge_border_side(base->top, layer->top);
  out.right = merge_border_side(base->right, layer->right);
  out.bottom = merge_border_side(base->bottom, layer->bottom);
  out.left = merge_border_side(base->left, layer->left);
  out.diagonal = merge_border_side(base->diagonal, layer->diagonal);
  take(out.diagonal_up, base->diagonal_up, layer->diagonal_up);
  take(out.diagonal_down, base->diagonal_down, layer->diagonal_down);
  out.vertical = merge_border_side(base->vertical, layer->vertical);
  out.horizontal = merge_border_side(base->horizontal, layer->horizontal);
  take(out.outline, base->outline, layer->outline);
  return out;
}

}  // namespace

bool CellBorders::empty() const {
  return !top && !right && !bottom && !left && !diagonal && !diagonal_up && !diagonal_down && !vertical &&
         !horizontal && !outline;
}

bool CellFormat::empty() const { return *this == CellFormat{}; }

void make_wrap_shrink_exclusive(CellFormat& format) {
  if (format.wrap_text == true) {
    format.shrink_to_fit = false;
  } else if (format.shrink_to_fit == true) {
    format.wrap_text = false;
  }
}

CellFormat merge_cell_format(const CellFormat& base, const CellFormat& overlay) {
  CellFormat layer = overlay;
  make_wrap_shrink_exclusive(layer);
  CellFormat out;
  take(out.font_family, base.font_family, layer.font_family);
  take(out.font_size, base.font_size, layer.font_size);
  take(out.font_color, base.font_color, layer.font_color);
  take(out.font_color_tint, base.font_color_tint, layer.font_color_tint);
  take(out.bold, base.bold, layer.bold);
  take(out.italic, base.italic, layer.italic);
  take(out.underline_type, base.underline_type, layer.underline_type);
  take(out.strikethrough, base.strikethrough, layer.strikethrough);
  take(out.superscript, base.superscript, layer.superscript);
  take(out.subscript, base.subscript, layer.subscript);
  take(out.font_outline, base.font_outline, layer.font_outline);
  take(out.font_shadow, base.font_shadow, layer.font_shadow);
  take(out.font_theme, base.font_theme, layer.font_theme);
  take(out.font_charset, base.font_charset, layer.font_charset);
  take(out.font_family_type, base.font_family_type, layer.font_family_type);
  take(out.horizontal_align, base.horizontal_align, layer.horizontal_align);
  take(out.vertical_align, base.vertical_align, layer.vertical_align);
  take(out.wrap_text, base.wrap_text, layer.wrap_text);
  take(out.indent, base.indent, layer.indent);
  take(out.text_rotation, base.text_rotation, layer.text_rotation);
  take(out.shrink_to_fit, base.shrink_to_fit, layer.shrink_to_fit);
  take(out.reading_order, base.reading_order, layer.reading_order);
  take(out.auto_indent, base.auto_indent, layer.auto_indent);
  take(out.number_format, base.number_format, layer.number_format);
  take(out.background_color, base.background_color, layer.background_color);
  take(out.background_color_tint, base.background_color_tint, layer.background_color_tint);
  take(out.pattern_type, base.pattern_type, layer.pattern_type);
  take(out.pattern_foreground_color, base.pattern_foreground_color, layer.pattern_foreground_color);
  take(out.pattern_foreground_color_tint, base.pattern_foreground_color_tint, layer.pattern_foreground_color_tint);
  take(out.gradient_fill, base.gradient_fill, layer.gradient_fill);
  out.borders = merge_borders(base.borders, layer.borders);
  take(out.locked, base.locked, layer.locked);
  take(out.hidden, base.hidden, layer.hidden);
  take(out.quote_prefix, base.quote_prefix, layer.quote_prefix);
  // Both on can only come from the base; wrap wins.
  if (out.wrap_text == true && out.shrink_to_fit == true) out.shrink_to_fit = false;
  return out;
}

}  // namespace vek::document

#include "vek/parser/parsed_expr.hpp"

#include <charconv>
#include <cmath>

#include "number_text.hpp"
#include "vek/parser/formula_flags.hpp"
#include "vek/parser/lexer.hpp"
#include "vek/parser/parse.hpp"
#include "vek/parser/reference_text.hpp"
#include "vek/types/text.hpp"

namespace vek::parser {

namespace {

constexpr std::string_view kRefError = "#REF!";
constexpr std::string_view kSheetRefErrorTail = "!#REF!";

bool has_white_space_gap(std::string_view text) {
  std::string_view t = types::trim_white_space(text);
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (types::white_space_run(t, i) > 0) return true;
  }
  return false;
}

// A decimal literal: [+-] digits [. digits] | [+-] [digits] . digits, then an
// optional exponent; the whole text. None when it is not one or not finite.
std::optional<double> decimal_literal(std::string_view v) {
  std::size_t i = 0;
  const std::size_t n = v.size();
  bool negative = false;
  if (i < n && (v[i] == '+' || v[i] == '-')) negative = v[i++] == '-';
  std::size_t body = i;
  std::size_t digits = 0;
  while (i < n && is_ascii_digit(v[i])) ++i, ++digits;
  if (i < n && v[i] == '.') {
    ++i;
    while (i < n && is_ascii_digit(v[i])) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < n && (v[i] == 'e' || v[i] == 'E')) {
    ++i;
    if (i < n && (v[i] == '+' || v[i] == '-')) ++i;
    std::size_t exp_start = i;
    while (i < n && is_ascii_digit(v[i])) ++i;
    if (i == exp_start) return std::nullopt;
  }
  if (i != n) return std::nullopt;
  double value = 0;
  auto res = std::from_chars(v.data() + body, v.data() + n, value);
  if (res.ec == std::errc::result_out_of_range) {
    value = detail::out_of_range_value(v.substr(body));
  } else if (res.ec != std::errc() || res.ptr != v.data() + n) {
    return std::nullopt;
  }
  if (!std::isfinite(value)) return std::nullopt;
  if (negative) value = -value;
  if (value == 0) value = 0;  // no negative zero
  return value;
}

// "..." with an even number of quotes inside: the text with "" made single.
std::optional<std::string> quoted_text_literal(std::string_view v) {
  if (v.size() < 2 || v.front() != '"' || v.back() != '"') return std::nullopt;
  std::string_view inner = v.substr(1, v.size() - 2);
  std::size_t quotes = 0;
  for (char c : inner) quotes += c == '"';
  if (quotes % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(inner.size());
  for (std::size_t i = 0; i < inner.size(); ++i) {
    out.push_back(inner[i]);
    if (inner[i] == '"' && i + 1 < inner.size() && inner[i + 1] == '"') ++i;
  }
  return out;
}

std::optional<types::CellValue> literal_value(std::string_view v) {
  if (auto kind = types::error_kind_from_literal(v)) return types::CellValue::error(*kind);
  if (v.size() == 1) {
    if (auto number = decimal_literal(v)) return types::CellValue::number(*number);
    return std::nullopt;
  }
  if (v.size() == 4 && types::eq_ignore_ascii_case(v, "true")) return types::CellValue::boolean(true);
  if (v.size() == 5 && types::eq_ignore_ascii_case(v, "false")) return types::CellValue::boolean(false);
  if (!v.empty() && v.front() == '"' && v.back() == '"') {
    if (auto text = quoted_text_literal(v)) return types::CellValue::from_text(*text);
    return std::nullopt;
  }
  if (auto number = decimal_literal(v)) return types::CellValue::number(*number);
  return std::nullopt;
}

}  // namespace

ParsedExpr parsed_expr_from_formula(std::string_view text) {
  auto parsed = parse_formula(text);
  std::shared_ptr<const Ast> ast;
  if (parsed) {
    ast = std::make_shared<const Ast>(std::move(parsed->ast));
  } else {
    ast = std::make_shared<const Ast>(AstArena(), ASTNode{ASTNode::Error{CellErrorKind::Na}});
  }
  return ParsedExpr{ParsedExpr::Formula{std::move(ast), std::string(text)}};
}

ParsedExpr parse_expr_literal(std::string_view text) {
  std::string_view trimmed = types::trim_white_space(text);
  if (trimmed.empty()) return ParsedExpr{ParsedExpr::Empty{}};

  std::string_view u = trimmed;
  if (u.front() == '=') u.remove_prefix(1);
  if (types::eq_ignore_ascii_case(u, kRefError)) return ParsedExpr{ParsedExpr::InvalidRef{}};
  SheetPrefixSplit split = split_sheet_prefix(u);
  if (split.sheet && types::eq_ignore_ascii_case(split.rest, kRefError)) {
    // Keep the sheet's name itself: a quoted prefix has its doubled
    // apostrophes made single, since the text form doubles them again.
    std::string sheet = u.front() == '\''
                            ? unquote_span(QuotedSpan{*split.sheet, true}, '\'')
                            : std::string(*split.sheet);
    return ParsedExpr{ParsedExpr::InvalidRef{std::move(sheet)}};
  }
  if (auto cell = parse_cell_reference(text)) return ParsedExpr{ParsedExpr::Cell{*cell}};
  if (split.sheet) {
    if (auto cell = parse_cell_reference(split.rest)) return ParsedExpr{ParsedExpr::Cell{*cell}};
  }
  if (auto range = parse_range_reference(text)) return ParsedExpr{ParsedExpr::Range{*range}};
  if (has_white_space_gap(text)) {
    if (auto ranges = parse_sqref(text)) return ParsedExpr{ParsedExpr::Sqref{std::move(*ranges)}};
  }
  if (auto value = literal_value(trimmed)) return ParsedExpr{ParsedExpr::Literal{*value}};
  return parsed_expr_from_formula(text);
}

std::string parsed_expr_text(const ParsedExpr& expr) {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, ParsedExpr::Empty>) {
          return {};
        } else if constexpr (std::is_same_v<T, ParsedExpr::InvalidRef>) {
          if (!v.sheet) return std::string(kRefError);
          std::string out;
          if (sheet_name_needs_quotes(*v.sheet)) {
            out.push_back('\'');
            for (char c : *v.sheet) {
              out.push_back(c);
              if (c == '\'') out.push_back(c);
            }
            out.push_back('\'');
          } else {
            out = *v.sheet;
          }
          return out + std::string(kSheetRefErrorTail);
        } else if constexpr (std::is_same_v<T, ParsedExpr::Cell>) {
          const auto* p = v.cell.reference.as_positional();
          if (p == nullptr) return std::string(kRefError);
          return format_cell_a1(p->row, p->col, v.cell.abs_row, v.cell.abs_col);
        } else if constexpr (std::is_same_v<T, ParsedExpr::Range>) {
          return format_range_a1(v.range);
        } else if constexpr (std::is_same_v<T, ParsedExpr::Sqref>) {
          return format_sqref(v.ranges);
        } else if constexpr (std::is_same_v<T, ParsedExpr::Literal>) {
          const types::CellValue& value = v.value;
          std::string out;
          if (value.is_number()) {
            if (std::isfinite(value.as_number())) detail::append_number_literal(value.as_number(), out);
          } else if (value.is_text()) {
            out.push_back('"');
            for (char c : value.text()) {
              out.push_back(c);
              if (c == '"') out.push_back(c);
            }
            out.push_back('"');
          } else if (value.is_boolean()) {
            out = value.as_boolean() ? "TRUE" : "FALSE";
          } else if (value.is_error()) {
            out = std::string(types::error_display_text(value.error_kind()));
          }
          return out;
        } else {
          return v.text;
        }
      },
      expr.value);
}

}  // namespace vek::parser

#include "vek/parser/reference_text.hpp"

#include <limits>

#include "vek/parser/lexer.hpp"
#include "vek/parser/parse.hpp"
#include "vek/types/panic.hpp"
#include "vek/types/text.hpp"

namespace vek::parser {

namespace {

constexpr std::string_view kRefError = "#REF!";
constexpr std::string_view kRefErrorRange = "#REF!:#REF!";
constexpr std::string_view kNotOnBoundary =
    "reference token scanner only emits UTF-8 boundary offsets";
constexpr std::string_view kUtf16Overflow = "formula UTF-16 offset fits in u32";

std::optional<ParsedFormula> parse_with_equals(std::string_view text) {
  std::expected<ParsedFormula, FormulaParseFailure> r =
      !text.empty() && text.front() == '=' ? parse_formula(text)
                                           : parse_formula("=" + std::string(text));
  if (!r) return std::nullopt;
  return std::move(*r);
}

// --- extent scanning helpers: each returns the end of what it matched, or
// npos when it does not match.
constexpr std::size_t npos = std::string_view::npos;

std::size_t skip_letters(std::string_view t, std::size_t i) noexcept {
  while (i < t.size() && is_ascii_letter(t[i])) ++i;
  return i;
}
std::size_t skip_digits(std::string_view t, std::size_t i) noexcept {
  while (i < t.size() && is_ascii_digit(t[i])) ++i;
  return i;
}
std::size_t skip_dollar(std::string_view t, std::size_t i) noexcept {
  return i < t.size() && t[i] == '$' ? i + 1 : i;
}

// [$]letters[$]digits: the end of the digits, or npos.
std::size_t cell_head(std::string_view t, std::size_t i) noexcept {
  i = skip_dollar(t, i);
  std::size_t l = skip_letters(t, i);
  if (l == i) return npos;
  std::size_t d0 = skip_dollar(t, l);
  std::size_t d = skip_digits(t, d0);
  return d == d0 ? npos : d;
}

// [$]letters:[$]letters
std::size_t column_range_at(std::string_view t, std::size_t i) noexcept {
  i = skip_dollar(t, i);
  std::size_t l = skip_letters(t, i);
  if (l == i || l >= t.size() || t[l] != ':') return npos;
  std::size_t j = skip_dollar(t, l + 1);
  std::size_t l2 = skip_letters(t, j);
  return l2 == j ? npos : l2;
}

// [$]digits:[$]digits
std::size_t row_range_at(std::string_view t, std::size_t i) noexcept {
  i = skip_dollar(t, i);
  std::size_t d = skip_digits(t, i);
  if (d == i || d >= t.size() || t[d] != ':') return npos;
  std::size_t j = skip_dollar(t, d + 1);
  std::size_t d2 = skip_digits(t, j);
  return d2 == j ? npos : d2;
}

bool ref_error_at(std::string_view t, std::size_t i) noexcept {
  return types::starts_with_ignore_ascii_case(t.substr(std::min(i, t.size())), kRefError);
}

std::size_t skip_ref_errors(std::string_view t, std::size_t i) noexcept {
  while (ref_error_at(t, i)) i += kRefError.size();
  return i;
}

bool name_start_char(char c) noexcept { return is_ascii_letter(c) || c == '_'; }

// One step of the cell extent at `s`: the extent of a cell token, or, when a
// ":#REF!" continuation follows, the position after its #REF! run (`chain`).
struct CellStep {
  ReferenceExtent extent;
  std::optional<std::size_t> chain;
};

CellStep cell_step(std::string_view t, std::size_t s) noexcept {
  std::size_t d = cell_head(t, s);
  if (d == npos) return {};
  if (d == t.size()) return {{true, d}, {}};
  char c = t[d];
  if (name_start_char(c)) return {};
  if (c != ':') return {{true, d}, {}};
  std::size_t after = d + 1;
  if (ref_error_at(t, after)) return {{}, skip_ref_errors(t, after)};
  std::size_t d2 = cell_head(t, after);
  if (d2 != npos && (d2 == t.size() || !name_start_char(t[d2]))) return {{true, d2}, {}};
  std::size_t j = skip_dollar(t, after);
  std::size_t l = skip_letters(t, j);
  if (l != j) return {{true, l}, {}};
  return {{true, d}, {}};
}

// After a run of #REF! ending at `p`: a cell extent, a column range, a row
// range, or nothing more.
std::size_t after_ref_errors(std::string_view t, std::size_t p) noexcept {
  // A cell extent here may itself continue with ":#REF!..."; follow the
  // chain iteratively.
  for (;;) {
    CellStep step = cell_step(t, p);
    if (step.chain) {
      p = *step.chain;
      continue;
    }
    if (step.extent.found) return step.extent.end;
    if (std::size_t e = column_range_at(t, p); e != npos) return e;
    if (std::size_t e = row_range_at(t, p); e != npos) return e;
    return p;
  }
}

}  // namespace

std::optional<RangeRef> parse_range_reference(std::string_view text) {
  auto parsed = parse_with_equals(text);
  if (!parsed) return std::nullopt;
  const ASTNode& root = parsed->ast.root();
  if (const auto* r = root.get_if<ASTNode::Range>()) return *r;
  if (const auto* c = root.get_if<ASTNode::CellReference>()) {
    return RangeRef{c->reference, c->reference, {}, {}, RangeType::CellRange};
  }
  return std::nullopt;
}

std::optional<CellRefNode> parse_cell_reference(std::string_view text) {
  auto parsed = parse_with_equals(text);
  if (!parsed) return std::nullopt;
  if (const auto* c = parsed->ast.root().get_if<ASTNode::CellReference>()) return *c;
  return std::nullopt;
}

std::optional<std::vector<RangeRef>> parse_sqref(std::string_view text) {
  text = types::trim_white_space(text);
  if (text.empty()) return std::nullopt;
  std::vector<RangeRef> ranges;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t start = i;
    while (i < text.size() && types::white_space_run(text, i) == 0) ++i;
    auto range = parse_range_reference(text.substr(start, i - start));
    if (!range) return std::nullopt;
    ranges.push_back(*range);
    i += types::white_space_run(text, i);
  }
  return ranges;
}

std::string format_cell_a1(std::uint32_t row, std::uint32_t col, bool abs_row, bool abs_col) {
  std::string out;
  if (abs_col) out.push_back('$');
  types::col_to_letter(col, out);
  if (abs_row) out.push_back('$');
  out += std::to_string(std::uint64_t{row} + 1);
  return out;
}

std::string format_range_a1(const RangeRef& range) {
  const auto* s = range.start.as_positional();
  const auto* e = range.end.as_positional();
  if (s == nullptr || e == nullptr) return std::string(kRefErrorRange);
  std::string out;
  switch (range.range_type) {
    case RangeType::CellRange:
      out = format_cell_a1(s->row, s->col, range.abs_start.row, range.abs_start.col);
      if (s->row != e->row || s->col != e->col || range.abs_start != range.abs_end) {
        out.push_back(':');
        out += format_cell_a1(e->row, e->col, range.abs_end.row, range.abs_end.col);
      }
      break;
    case RangeType::ColumnRange:
      if (range.abs_start.col) out.push_back('$');
      types::col_to_letter(s->col, out);
      out.push_back(':');
      if (range.abs_end.col) out.push_back('$');
      types::col_to_letter(e->col, out);
      break;
    case RangeType::RowRange:
      if (range.abs_start.row) out.push_back('$');
      out += std::to_string(std::uint64_t{s->row} + 1);
      out.push_back(':');
      if (range.abs_end.row) out.push_back('$');
      out += std::to_string(std::uint64_t{e->row} + 1);
      break;
  }
  return out;
}

std::string format_sqref(std::span<const RangeRef> ranges) {
  std::string out;
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    if (i > 0) out.push_back(' ');
    out += format_range_a1(ranges[i]);
  }
  return out;
}

SheetPrefixSplit split_sheet_prefix(std::string_view text) noexcept {
  if (text.empty()) return {std::nullopt, text};
  if (text.front() != '\'') {
    std::size_t bang = text.find('!');
    if (bang == std::string_view::npos) return {std::nullopt, text};
    return {text.substr(0, bang), text.substr(bang + 1)};
  }
  std::size_t i = 1;
  while (i < text.size()) {
    if (text[i] != '\'') {
      ++i;
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '\'') {
      i += 2;
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '!') {
      return {text.substr(1, i - 1), text.substr(i + 2)};
    }
    break;  // an apostrophe followed by anything else, or at the end
  }
  return {std::nullopt, text};
}

ReferenceExtent scan_cell_extent(std::string_view text, std::size_t start) noexcept {
  CellStep step = cell_step(text, start);
  if (step.chain) return {true, after_ref_errors(text, *step.chain)};
  return step.extent;
}

std::size_t scan_ref_error_extent(std::string_view text, std::size_t start) noexcept {
  return after_ref_errors(text, skip_ref_errors(text, start));
}

ReferenceExtent scan_reference_extent(std::string_view text, std::size_t start) noexcept {
  if (start > text.size()) return {};
  if (ref_error_at(text, start)) return {true, scan_ref_error_extent(text, start)};
  if (auto cell = scan_cell_extent(text, start); cell.found) return cell;
  if (std::size_t e = column_range_at(text, start); e != npos) return {true, e};
  if (std::size_t e = row_range_at(text, start); e != npos) return {true, e};
  if (start < text.size() && name_start_char(text[start])) {
    std::size_t i = start + 1;
    while (i < text.size() && (is_ascii_alnum(text[i]) || text[i] == '.' || text[i] == '_')) ++i;
    return {true, i};
  }
  return {};
}

std::uint32_t utf16_offset(std::string_view text, std::size_t byte_offset) {
  const std::int64_t units = types::utf16_units_before(text, byte_offset);
  if (units < 0) panic(kNotOnBoundary);
  if (static_cast<std::uint64_t>(units) > std::numeric_limits<std::uint32_t>::max()) {
    panic(kUtf16Overflow);
  }
  return static_cast<std::uint32_t>(units);
}

}  // namespace vek::parser

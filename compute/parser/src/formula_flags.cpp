#include "vek/parser/formula_flags.hpp"

#include <utility>

#include "vek/parser/ast_walk.hpp"
#include "vek/parser/lexer.hpp"
#include "vek/parser/parse.hpp"
#include "vek/types/text.hpp"

namespace vek::parser {

namespace {

constexpr std::uint64_t kMaxColumn = kMaxColIndex + 1;
constexpr std::uint64_t kMaxRow = kMaxRowIndex + 1;

// Decimal digits as a number, saturating above 2^32.
std::uint64_t digits_value(std::string_view digits) noexcept {
  std::uint64_t v = 0;
  for (char c : digits) {
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    if (v > (std::uint64_t{1} << 32)) return v;
  }
  return v;
}

std::size_t run_of_digits(std::string_view s, std::size_t i) noexcept {
  while (i < s.size() && is_ascii_digit(s[i])) ++i;
  return i;
}

bool valid_row(std::string_view digits) noexcept {
  std::uint64_t v = digits_value(digits);
  return !digits.empty() && v >= 1 && v <= kMaxRow;
}

bool reads_as_a1_cell(std::string_view name) noexcept {
  std::size_t i = 0;
  while (i < name.size() && is_ascii_letter(name[i])) ++i;
  if (i == 0) return false;
  std::size_t j = run_of_digits(name, i);
  if (j == i || j != name.size()) return false;
  auto col = letters_to_col(name.substr(0, i));
  return col && *col < kMaxColumn && valid_row(name.substr(i));
}

bool reads_as_r1c1(std::string_view name) noexcept {
  auto is = [](char c, char upper) { return types::ascii_upper(c) == upper; };
  if (name.size() == 1) return is(name[0], 'R') || is(name[0], 'C');
  if (name.size() == 2 && is(name[0], 'R') && is(name[1], 'C')) return true;
  if (is(name[0], 'C')) {
    std::size_t consumed = 0;
    auto col = r1c1_column_number(name.substr(1), consumed);
    return col && 1 + consumed == name.size();
  }
  if (is(name[0], 'R')) {
    std::size_t end = run_of_digits(name, 1);
    if (end == 1 || !valid_row(name.substr(1, end - 1))) return false;
    if (end == name.size()) return true;
    if (!is(name[end], 'C')) return false;
    if (end + 1 == name.size()) return true;
    std::size_t consumed = 0;
    auto col = r1c1_column_number(name.substr(end + 1), consumed);
    return col && end + 1 + consumed == name.size();
  }
  return false;
}

}  // namespace

void scan_formula_function_flags(const ASTNode& tree, FunctionFlags& flags) {
  std::vector<const ASTNode*> stack{&tree};
  while (!stack.empty()) {
    const ASTNode* n = stack.back();
    stack.pop_back();
    if (const auto* f = n->get_if<ASTNode::Function>()) {
      // The function table's traits of the name as written (a prefixed name
      // has none).
      if (const catalog::FunctionRow* row = f->name.exact_row()) {
        if (row->has(catalog::kDynamicArray)) flags.is_dynamic_array = true;
        if (row->is_volatile()) flags.is_volatile = true;
      }
    }
    for_each_child(*n, [&](const ASTNode& c) { stack.push_back(&c); });
  }
}

std::optional<std::vector<bool>> reference_sheet_flags(std::string_view formula,
                                                       std::size_t expected_count) {
  auto parsed = parse_formula(formula);
  if (!parsed) return std::nullopt;
  std::vector<bool> flags;
  std::vector<std::pair<const ASTNode*, bool>> stack{{&parsed->ast.root(), false}};
  std::vector<const ASTNode*> kids;
  while (!stack.empty()) {
    auto [n, qualified] = stack.back();
    stack.pop_back();
    switch (n->kind()) {
      case NodeKind::CellReference:
      case NodeKind::Range:
        flags.push_back(qualified);
        continue;
      case NodeKind::ExternalNameRef:
        flags.push_back(true);
        continue;
      case NodeKind::SheetRef:
      case NodeKind::UnresolvedSheetRef:
      case NodeKind::ThreeDRef:
      case NodeKind::UnresolvedThreeDRef:
      case NodeKind::ExternalSheetRef:
      case NodeKind::ExternalThreeDRef:
        qualified = true;
        break;
      default:
        break;
    }
    kids.clear();
    for_each_child(*n, [&](const ASTNode& c) { kids.push_back(&c); });
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back({*it, qualified});
  }
  if (flags.size() != expected_count) return std::nullopt;
  return flags;
}

std::optional<std::uint32_t> r1c1_column_number(std::string_view text,
                                                std::size_t& consumed) noexcept {
  std::uint32_t value = 0;
  std::size_t i = 0;
  for (; i < text.size() && is_ascii_digit(text[i]); ++i) {
    value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
    if (value > kMaxColumn) return std::nullopt;
  }
  consumed = i;
  if (i == 0 || value == 0) return std::nullopt;
  return value;
}

bool sheet_name_needs_quotes(std::string_view name) noexcept {
  if (name.empty()) return true;
  if (!is_ascii_letter(name[0]) && name[0] != '_') return true;
  for (std::size_t i = 1; i < name.size(); ++i) {
    if (!is_ascii_alnum(name[i]) && name[i] != '_') return true;
  }
  return reads_as_a1_cell(name) || reads_as_r1c1(name);
}

}  // namespace vek::parser

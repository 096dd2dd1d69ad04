// Malformed, random and oversized input: the parser and the text services
// around it answer with values (a tree, an error, a text), never a crash or a
// hang, and trees of any depth print, copy and compare.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tree_shape.hpp"
#include "vek/parser/formula_flags.hpp"
#include "vek/parser/identity_transform.hpp"
#include "vek/parser/normalize.hpp"
#include "vek/parser/parse.hpp"
#include "vek/parser/parsed_expr.hpp"
#include "vek/parser/printer.hpp"
#include "vek/parser/reference_text.hpp"
#include "vek/parser/structured_ref.hpp"
#include "vek/types/panic.hpp"

namespace vek::parser {
namespace {

using types::CellTarget;
using types::ColId;
using types::RowId;

const SheetId kSheet{0, 1};

// Ids encode their positions, so the resolver can find them again.
class PositionLayout : public IdentityLayout {
 public:
  CellId cell_id_at(SheetId, std::uint32_t row, std::uint32_t col) override {
    return CellId(std::uint64_t{row} + 1, std::uint64_t{col} + 1);
  }
  std::optional<RowId> row_id_at(SheetId, std::uint32_t row) override {
    if (row >= 100) return std::nullopt;
    return RowId(0, std::uint64_t{row} + 1);
  }
  std::optional<ColId> col_id_at(SheetId, std::uint32_t col) override {
    if (col >= 100) return std::nullopt;
    return ColId(0, std::uint64_t{col} + 1);
  }
  std::optional<SheetId> sheet_id_by_name(std::string_view name) override {
    if (name == "Sheet1") return kSheet;
    return std::nullopt;
  }
  SheetId current_sheet() override { return kSheet; }
};

class PositionResolver : public types::IdentityTargetResolver {
 public:
  std::optional<CellTarget> resolve_cell(CellId id) const override {
    return CellTarget{kSheet, static_cast<std::uint32_t>(id.high() - 1),
                      static_cast<std::uint32_t>(id.low() - 1)};
  }
  std::optional<types::AxisTarget> resolve_row(RowId id) const override {
    return types::AxisTarget{kSheet, static_cast<std::uint32_t>(id.low() - 1)};
  }
  std::optional<types::AxisTarget> resolve_col(ColId id) const override {
    return types::AxisTarget{kSheet, static_cast<std::uint32_t>(id.low() - 1)};
  }
  std::optional<std::string> sheet_name(SheetId sheet) const override {
    if (sheet == kSheet) return "Sheet1";
    return std::nullopt;
  }
  SheetId current_sheet() const override { return kSheet; }
};

// Runs every service of the parser library over one text.
void exercise(const std::string& text) {
  SCOPED_TRACE(::testing::Message() << "input of " << text.size() << " bytes");
  testing::FakeResolver resolver;
  resolver.sheets = {{"Sheet1", kSheet}};
  resolver.current = kSheet;
  (void)parse_formula(text, &resolver);

  if (auto parsed = parse_formula(text)) {
    const ASTNode& root = parsed->ast.root();
    std::string printed = formula_text(root);
    Ast copy = parsed->ast.clone();
    EXPECT_EQ(copy, parsed->ast);
    EXPECT_EQ(debug_text(copy), debug_text(parsed->ast));
    FunctionFlags flags;
    scan_formula_function_flags(root, flags);
    (void)reference_sheet_flags(text, 1);
    (void)parse_formula("=" + printed);
  } else {
    EXPECT_LE(parsed.error().position, text.size());
    EXPECT_EQ(parsed.error().length, text.size());
    EXPECT_FALSE(parsed.error().text().empty());
  }

  PositionLayout layout;
  PositionResolver targets;
  for (bool axis : {false, true}) {
    if (auto identity = formula_to_identity(text, layout, axis)) {
      (void)to_a1_text(*identity, targets, {}, false, {});
      (void)to_a1_text(*identity, targets, {.r1c1 = true, .base_row = 3, .base_col = 3}, true,
                       {true});
    }
  }

  const std::vector<std::string> sheets = {"My Sheet", "", "It's", "A1", "Sheet1"};
  (void)normalize_entered_formula(text, sheets);
  (void)normalize_entered_formula("=" + text, sheets);
  (void)normalize_xlsx_formula(text);
  (void)parsed_expr_text(parse_expr_literal(text));
  if (auto ranges = parse_sqref(text)) (void)format_sqref(*ranges);
  (void)split_sheet_prefix(text);
  AstArena arena;
  (void)parse_structured_ref(text, arena);
  for (std::size_t i = 0; i <= text.size(); ++i) {
    ReferenceExtent extent = scan_reference_extent(text, i);
    if (extent.found) {
      EXPECT_LE(extent.end, text.size());
      (void)utf16_offset(text, extent.end);
    }
  }
}

// Formulas that reach most branches of the grammar; the fuzzer mutates them.
const char* const kSeeds[] = {
    "=SUM(A1:B2,Sheet1!C3,'My Sheet'!$D$4)*2^-1%",
    "=IF(A1>0,\"a\"\"b\",{1,-2;TRUE,#N/A})",
    "=LAMBDA(x,[y],x+y)(1,2)(3)",
    "=(A1:B2 C3,D4:INDEX(E:E,1))",
    "=Jan:Mar!A1+[1]Sheet1!B2+'[Book.xlsx]Q1:Q4'!C3+[2]Rate",
    "=Sales[[#Headers],[Jan]:[Mar]]+Sales[@[Unit Price]]+Sales[#This Row]",
    "=#REF!A1:#REF!+A1:#REF!:B2+Sheet1!#REF!",
    "=A1#+_xlfn.XLOOKUP(1,$1:$3,A:C)",
    "=-@A1&\"x\"<>B$7<=C8>=D9",
    "=LET(a,1,b,a*2,a+b)-MAP(A1:A3,LAMBDA(v,v+1))",
};

// Characters that matter to the grammar, plus invalid UTF-8 and NUL.
const char kAlphabet[] = "=+-*/^&<>%@#!:;,.$'\"()[]{}\\ \t\nAaBbCcEeRrTtFfxX019_";
const unsigned char kOddBytes[] = {0x00, 0x80, 0xBF, 0xC0, 0xC2, 0xE2, 0xF0, 0xF4, 0xF5, 0xFF};

std::string mutate(std::string s, std::mt19937& rng) {
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  int edits = 1 + static_cast<int>(pick(4));
  for (int e = 0; e < edits; ++e) {
    std::size_t at = s.empty() ? 0 : pick(s.size() + 1);
    switch (pick(5)) {
      case 0:  // insert a grammar character
        s.insert(at, 1, kAlphabet[pick(sizeof kAlphabet - 1)]);
        break;
      case 1:  // insert an odd byte
        s.insert(at, 1, static_cast<char>(kOddBytes[pick(sizeof kOddBytes)]));
        break;
      case 2:  // delete a span
        if (!s.empty() && at < s.size()) s.erase(at, 1 + pick(4));
        break;
      case 3:  // duplicate a span
        if (!s.empty() && at < s.size()) s.insert(at, s.substr(at, 1 + pick(8)));
        break;
      default:  // cut the text short
        s.resize(at);
        break;
    }
  }
  return s;
}

std::string random_text(std::mt19937& rng) {
  std::string s = rng() % 2 == 0 ? "=" : "";
  std::size_t n = rng() % 40;
  for (std::size_t i = 0; i < n; ++i) {
    if (rng() % 16 == 0) {
      s.push_back(static_cast<char>(kOddBytes[rng() % sizeof kOddBytes]));
    } else {
      s.push_back(kAlphabet[rng() % (sizeof kAlphabet - 1)]);
    }
  }
  return s;
}

TEST(Robustness, RandomAndMutatedFormulas) {
  std::mt19937 rng(20240611);
  std::vector<std::string> inputs(std::begin(kSeeds), std::end(kSeeds));
  for (int i = 0; i < 4000; ++i) {
    inputs.push_back(mutate(kSeeds[rng() % std::size(kSeeds)], rng));
    inputs.push_back(random_text(rng));
  }
  for (const std::string& text : inputs) {
    try {
      exercise(text);
    } catch (const Panic& p) {
      FAIL() << "panic \"" << p.message() << "\" on input: " << text;
    }
  }
}

std::string repeat(std::string_view piece, std::size_t times) {
  std::string s;
  s.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) s += piece;
  return s;
}

// Texts of about 100k characters, each a worst case of one kind.
TEST(Robustness, HugeFormulas) {
  const std::size_t n = 100000;
  const std::string cases[] = {
      "=" + repeat("(", n),
      "=" + repeat("(", n) + "1" + repeat(")", n),
      "=" + repeat("SUM(", n / 4),
      "=" + repeat("-", n) + "1",
      "=" + repeat("2^", n) + "2",
      "=\"" + std::string(n, 'x'),
      "='" + std::string(n, 'x'),
      "=" + repeat("[", n),
      "=T" + repeat("[", n) + "]",
      "=T['" + repeat("[", n) + "]",
      "={" + repeat("1,", n),
      "=" + std::string(n, '9'),
      "=" + std::string(n, '9') + "e" + std::string(n, '9'),
      "=0." + std::string(n, '0') + "1",
      "=" + std::string(n, 'A') + "1",
      "=A" + std::string(n, '1'),
      "=" + repeat("#REF!", n / 5),
      "=A1:" + repeat("#REF!:", n / 6),
      "=" + repeat("A1 ", n / 3) + "A1",
      "=" + repeat("A1:", n / 3) + "A1",
      "=" + repeat("&#65;", n / 5),
      std::string(n, '\xFF'),
      "=" + repeat("\xC0\xA0", n / 2) + "1",
  };
  for (const std::string& text : cases) {
    auto r = parse_formula(text);
    (void)r;
    (void)normalize_entered_formula(text, std::vector<std::string>{"My Sheet"});
    (void)normalize_xlsx_formula(text);
    (void)parsed_expr_text(parse_expr_literal(text));
  }
}

// Left-associative chains build trees as deep as the formula is long; every
// walker of the library handles them without recursion.
TEST(Robustness, DeepTreesWalk) {
  const std::size_t n = 20000;
  const std::string chains[] = {
      "=1" + repeat("+1", n),
      "=A1" + repeat(" A1", n),
      "=A1" + repeat(":A1", n),
      "=1" + std::string(n, '%'),
      "=LAMBDA(x,x)" + repeat("(1)", n),
      "=A1" + repeat("+Sheet1!A1", n),
  };
  PositionLayout layout;
  PositionResolver targets;
  for (const std::string& text : chains) {
    auto parsed = parse_formula(text);
    ASSERT_TRUE(parsed) << text.substr(0, 20);
    const ASTNode& root = parsed->ast.root();
    std::string printed = formula_text(root);
    EXPECT_EQ(formula_text(parse_formula(printed)->ast.root()), printed);
    EXPECT_EQ(parsed->ast.clone(), parsed->ast);
    EXPECT_FALSE(debug_text(root).empty());
    FunctionFlags flags;
    scan_formula_function_flags(root, flags);
    (void)reference_sheet_flags(text, 0);
    auto identity = formula_to_identity(text, layout, true);
    ASSERT_TRUE(identity);
    EXPECT_FALSE(to_a1_text(*identity, targets, {}, false, {}).empty());
  }
}

}  // namespace
}  // namespace vek::parser

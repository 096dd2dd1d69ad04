#include "vek/parser/formula_flags.hpp"

#include <gtest/gtest.h>

#include "vek/parser/parse.hpp"

namespace vek::parser {
namespace {

TEST(FormulaFlags, FunctionFlags) {
  struct Case {
    const char* text;
    bool dynamic_array;
    bool is_volatile;
  };
  const Case cases[] = {
      {"=SORT(A1:A3)", true, false},
      {"=NOW()+1", false, true},
      {"=RANDARRAY(2)", true, true},
      {"=SUM(A1)", false, false},
      {"=LAMBDA(x,SORT(x))(A1:A3)", true, false},
      {"=A1#", true, false},
      {"=_xlfn.SORT(A1:A3)", false, false},
      {"=randbetween(1,2)", false, true},
      {"=IF(A1,{1,2},-OFFSET(A1,1,1)%)", false, true},
      {"=Sheet1!A1+(B1:B2,FILTER(C:C,D:D))", true, false},
  };
  for (const auto& c : cases) {
    auto r = parse_formula(c.text);
    ASSERT_TRUE(r) << c.text;
    FunctionFlags flags;
    scan_formula_function_flags(r->ast.root(), flags);
    EXPECT_EQ(flags, (FunctionFlags{c.dynamic_array, c.is_volatile})) << c.text;
  }
  // Flags collect over several trees.
  FunctionFlags flags;
  scan_formula_function_flags(parse_formula("=TODAY()")->ast.root(), flags);
  scan_formula_function_flags(parse_formula("=SUM(1)")->ast.root(), flags);
  EXPECT_TRUE(flags.is_volatile);
}

TEST(FormulaFlags, ReferenceSheetFlags) {
  const char* formula = "=A1+Sheet2!B1+[1]Rate+SUM(C1:C2,'My Sheet'!D4)";
  EXPECT_EQ(reference_sheet_flags(formula, 5), (std::vector<bool>{false, true, true, false, true}));
  EXPECT_EQ(reference_sheet_flags(formula, 4), std::nullopt);
  EXPECT_EQ(reference_sheet_flags("=A1+B1+C1", 2), std::nullopt);
  EXPECT_EQ(reference_sheet_flags("=Sheet2!Rate+Sales[Amount]", 0), std::vector<bool>{});
  EXPECT_EQ(reference_sheet_flags("=SUM(", 0), std::nullopt);
  EXPECT_EQ(reference_sheet_flags("=Jan:Mar!A1:B2 C3", 2), (std::vector<bool>{true, false}));
}

TEST(FormulaFlags, SheetNameNeedsQuotes) {
  struct Case {
    const char* name;
    bool quoted;
  };
  const Case cases[] = {
      {"Sheet1", false}, {"Data_2024", false}, {"_x", false},     {"XFE1", false},
      {"A0", false},     {"ABC", false},       {"RC1X", false},   {"R0", false},
      {"C0", false},     {"C16385", true},    {"R1048577", false}, {"R1C0", false},
      {"R1C16385", false}, {"My Sheet", true}, {"2024", true},    {"Données", true},
      {"A1", true},      {"xfd1048576", true}, {"R", true},       {"c", true},
      {"rc", true},      {"R1C1", true},       {"C5", true},      {"R3C", true},
      {"r10c3", true},   {"C16384", true},     {"R1048576", true}, {"", true},
      {"It's", true},    {"a.b", true},        {"-x", true},
  };
  for (const auto& c : cases) EXPECT_EQ(sheet_name_needs_quotes(c.name), c.quoted) << c.name;

  std::size_t consumed = 0;
  EXPECT_EQ(r1c1_column_number("16384x", consumed), 16384u);
  EXPECT_EQ(consumed, 5u);
  EXPECT_EQ(r1c1_column_number("16385", consumed), std::nullopt);
  EXPECT_EQ(r1c1_column_number("0", consumed), std::nullopt);
  EXPECT_EQ(r1c1_column_number("x", consumed), std::nullopt);
}

}  // namespace
}  // namespace vek::parser

#include "vek/fill/flash_fill.hpp"

#include <gtest/gtest.h>

#include "vek/types/cell_value.hpp"

namespace vek::fill {
namespace {

using K = FlashFillTokenKind;
using types::CellControlType;
using types::CellErrorKind;

FlashFillToken tok(K kind, std::string text) { return {kind, std::move(text)}; }

TEST(FlashFillTokens, SplitsIntoRuns) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<FlashFillToken> tokens;
  };
  const std::vector<Case> cases = {
      {"empty", "", {}},
      {"letters then digits", "a1", {tok(K::Letters, "a"), tok(K::Digits, "1")}},
      {"space run", "  x", {tok(K::Space, "  "), tok(K::Letters, "x")}},
      {"accented letter", "\xC3\xA9t\xC3\xA9", {tok(K::Letters, "\xC3\xA9t\xC3\xA9")}},
      {"arabic-indic digit is other", "\xD9\xA3", {tok(K::Other, "\xD9\xA3")}},
      {"each other character alone", "--", {tok(K::Other, "-"), tok(K::Other, "-")}},
      {"no-break space and tab are space", "\xC2\xA0\t", {tok(K::Space, "\xC2\xA0\t")}},
      {"feminine ordinal is a letter", "\xC2\xAA", {tok(K::Letters, "\xC2\xAA")}},
      {"full name",
       "John Smith-42",
       {tok(K::Letters, "John"), tok(K::Space, " "), tok(K::Letters, "Smith"), tok(K::Other, "-"),
        tok(K::Digits, "42")}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tokenize_flash_fill(c.text), c.tokens) << c.name;
  }
}

TEST(FlashFillProgram, RunsSteps) {
  const auto tokens = tokenize_flash_fill("john smith-42");
  struct Case {
    const char* name;
    std::vector<FlashFillStep> steps;
    std::optional<std::string> out;
  };
  const std::vector<Case> cases = {
      {"empty program", {}, ""},
      {"copy and insert",
       {FlashFillStep::copy(2), FlashFillStep::insert(", "), FlashFillStep::copy(0)},
       "smith, john"},
      {"case changes",
       {FlashFillStep::uppercase(0), FlashFillStep::lowercase(2), FlashFillStep::titlecase(2)},
       "JOHNsmithSmith"},
      {"substring", {FlashFillStep::substring(0, 1, 3)}, "oh"},
      {"token past the end", {FlashFillStep::copy(5)}, std::nullopt},
      {"empty substring", {FlashFillStep::substring(0, 1, 1)}, std::nullopt},
      {"substring past the token", {FlashFillStep::substring(4, 0, 3)}, std::nullopt},
      {"failure discards earlier output", {FlashFillStep::insert("x"), FlashFillStep::copy(9)}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run_flash_fill_program(c.steps, tokens), c.out) << c.name;
  }
  const auto two = tokenize_flash_fill("a1");
  const FlashFillStep copy2[] = {FlashFillStep::copy(2)};
  EXPECT_EQ(run_flash_fill_program(copy2, two), std::nullopt);
}

TEST(FlashFillProgram, FullCaseMappings) {
  const auto tokens = tokenize_flash_fill("stra\xC3\x9F" "e \xC3\x89" "COLE");
  const FlashFillStep upper[] = {FlashFillStep::uppercase(0)};
  EXPECT_EQ(run_flash_fill_program(upper, tokens), "STRASSE");
  const FlashFillStep lower[] = {FlashFillStep::lowercase(2)};
  EXPECT_EQ(run_flash_fill_program(lower, tokens), "\xC3\xA9" "cole");
  // Titlecase keeps only the first character of each mapping: sharp s stays one character.
  const auto sharp = tokenize_flash_fill("\xC3\x9F" "a");
  const FlashFillStep title[] = {FlashFillStep::titlecase(0)};
  EXPECT_EQ(run_flash_fill_program(title, sharp), "S" "a");
  // Substring positions count characters, not bytes.
  const FlashFillStep sub[] = {FlashFillStep::substring(2, 0, 2)};
  EXPECT_EQ(run_flash_fill_program(sub, tokens), "\xC3\x89" "C");
}

TEST(FlashFillSearch, FindsSourceToken) {
  struct Case {
    const char* name;
    FlashFillToken target;
    std::vector<FlashFillToken> sources;
    std::optional<FlashFillStep> step;
  };
  const std::vector<Case> cases = {
      {"uppercase", tok(K::Letters, "JOHN"), {tok(K::Digits, "12"), tok(K::Letters, "john")},
       FlashFillStep::uppercase(1)},
      {"titlecase", tok(K::Letters, "John"), {tok(K::Letters, "jOHN")}, FlashFillStep::titlecase(0)},
      {"first matching source decides", tok(K::Letters, "ann"), {tok(K::Letters, "ANN"), tok(K::Letters, "ann")},
       FlashFillStep::lowercase(0)},
      {"exact copy", tok(K::Letters, "Ann"), {tok(K::Letters, "Ann")}, FlashFillStep::copy(0)},
      {"hyphen matches only other", tok(K::Other, "-"), {tok(K::Letters, "-"), tok(K::Space, "-"), tok(K::Other, "-")},
       FlashFillStep::copy(2)},
      {"digits by exact text", tok(K::Digits, "42"), {tok(K::Digits, "042"), tok(K::Digits, "42")},
       FlashFillStep::copy(1)},
      {"letters never match other kinds", tok(K::Letters, "ab"), {tok(K::Other, "ab")}, std::nullopt},
      {"no source", tok(K::Space, " "), {}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(find_source_token(c.target, c.sources), c.step) << c.name;
  }
}

TEST(FlashFillSearch, FindsSubstringSource) {
  const std::vector<FlashFillToken> sources = {tok(K::Digits, "2024"), tok(K::Letters, "\xC3\xA9tienne")};
  EXPECT_EQ(find_substring_source(tok(K::Digits, "24"), sources), FlashFillStep::substring(0, 2, 4));
  EXPECT_EQ(find_substring_source(tok(K::Letters, "tie"), sources), FlashFillStep::substring(1, 1, 4));
  EXPECT_EQ(find_substring_source(tok(K::Letters, "x"), sources), std::nullopt);
}

TEST(FlashFillProgram, MatchesExamples) {
  const std::vector<FlashFillStep> steps = {FlashFillStep::copy(2), FlashFillStep::insert(" "),
                                            FlashFillStep::substring(0, 0, 1), FlashFillStep::insert(".")};
  const std::vector<FlashFillExample> good = {{"John Smith", "Smith J."}, {"ann lee", "lee a."}};
  EXPECT_TRUE(program_matches_examples(steps, good));
  const std::vector<FlashFillExample> differs = {{"John Smith", "Smith J."}, {"ann lee", "Lee A."}};
  EXPECT_FALSE(program_matches_examples(steps, differs));
  const std::vector<FlashFillExample> too_short = {{"Cher", "x"}};
  EXPECT_FALSE(program_matches_examples(steps, too_short));
  EXPECT_FALSE(program_matches_examples(steps, {}));
}

TEST(FlashFillText, OfValues) {
  struct Case {
    const char* name;
    CellValue value;
    std::optional<std::string> text;
  };
  const std::vector<Case> cases = {
      {"integer", CellValue::number(3), "3"},
      {"fraction", CellValue::number(2.5), "2.5"},
      {"quarter", CellValue::number(0.25), "0.25"},
      {"negative", CellValue::number(-0.1), "-0.1"},
      {"large written out", CellValue::number(1e21), "1000000000000000000000"},
      {"small written out", CellValue::number(1.5e-7), "0.00000015"},
      {"text", CellValue::from_text("ab c"), "ab c"},
      {"true", CellValue::boolean(true), "TRUE"},
      {"false", CellValue::boolean(false), "FALSE"},
      {"empty", CellValue(), std::nullopt},
      {"error", CellValue::error(CellErrorKind::Na), std::nullopt},
      {"checkbox", CellValue::control({CellControlType::Checkbox, true, true}), std::nullopt},
      {"array", CellValue::single_row_array({CellValue::number(1)}), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(flash_fill_value_text(c.value), c.text) << c.name;
  }
}

TEST(FlashFillStep, Descriptions) {
  EXPECT_EQ(flash_fill_step_description(FlashFillStep::copy(2)), "copy token #2");
  EXPECT_EQ(flash_fill_step_description(FlashFillStep::substring(1, 0, 3)), "substring of token #1 [0..3]");
  EXPECT_EQ(flash_fill_step_description(FlashFillStep::insert(", ")), "insert , ");
  EXPECT_EQ(flash_fill_step_description(FlashFillStep::uppercase(0)), "uppercase token #0");
  EXPECT_EQ(flash_fill_step_description(FlashFillStep::lowercase(4)), "lowercase token #4");
  EXPECT_EQ(flash_fill_step_description(FlashFillStep::titlecase(3)), "titlecase token #3");
}

}  // namespace
}  // namespace vek::fill

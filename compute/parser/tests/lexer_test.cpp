#include "vek/parser/lexer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vek::parser {
namespace {

using types::CellErrorKind;

struct NumberCase {
  const char* text;
  std::optional<double> value;
  std::size_t consumed;
};

TEST(Lexer, Numbers) {
  const NumberCase cases[] = {
      {".5", 0.5, 2},
      {"0.5", 0.5, 3},
      {"5.", 5, 1},  // the point is left over
      {"1e3", 1000, 3},
      {"1e+3", 1000, 4},
      {"1E-3", 0.001, 4},
      {"1e", 1, 1},  // the e is left over
      {"1.5e", 1.5, 3},
      {"1e+", 1, 1},
      {"123abc", 123, 3},
      {"18446744073709551615", 18446744073709551615.0, 20},
      {"18446744073709551616", 18446744073709551616.0, 20},  // past u64: decimal conversion
      {"0.1", 0.1, 3},
      {"1e400", std::numeric_limits<double>::infinity(), 5},
      {"1e-400", 0.0, 6},
      {".", std::nullopt, 0},
      {".e1", std::nullopt, 0},
      {"e1", std::nullopt, 0},
      {"-1", std::nullopt, 0},  // the sign is never part of a number
  };
  for (const auto& c : cases) {
    std::size_t pos = 0;
    auto v = scan_number(c.text, pos);
    ASSERT_EQ(v.has_value(), c.value.has_value()) << c.text;
    if (v) {
      EXPECT_EQ(*v, *c.value) << c.text;
    }
    EXPECT_EQ(pos, c.consumed) << c.text;
  }
}

TEST(Lexer, QuotedText) {
  struct Case {
    const char* text;
    char delim;
    std::optional<std::string> value;
    std::size_t consumed;
  };
  const Case cases[] = {
      {R"("a""b")", '"', "a\"b", 6},
      {R"("")", '"', "", 2},
      {R"("abc)", '"', std::nullopt, 0},
      {R"("""")", '"', "\"", 4},
      {"\"line\nbreak\"x", '"', "line\nbreak", 12},
      {"'It''s'!A1", '\'', "It's", 7},
      {"x\"a\"", '"', std::nullopt, 0},
  };
  for (const auto& c : cases) {
    std::size_t pos = 0;
    auto v = scan_quoted_text(c.text, pos, c.delim);
    EXPECT_EQ(v, c.value) << c.text;
    EXPECT_EQ(pos, c.consumed) << c.text;
  }
}

TEST(Lexer, ErrorLiterals) {
  struct Case {
    const char* text;
    std::optional<CellErrorKind> kind;
    std::size_t consumed;
  };
  const Case cases[] = {
      {"#n/a", CellErrorKind::Na, 4},
      {"#N/A", CellErrorKind::Na, 4},
      {"#N/a", CellErrorKind::Na, 4},
      {"#N/Afoo", CellErrorKind::Na, 4},
      {"#GETTING_DATA", CellErrorKind::GettingData, 13},
      {"#value!", CellErrorKind::Value, 7},
      {"#SPILL!", CellErrorKind::Spill, 7},
      {"#NULL!", CellErrorKind::Null, 6},
      {"#NAME?", CellErrorKind::Name, 6},
      {"#CALC!", CellErrorKind::Calc, 6},
      {"#DIV/0!", CellErrorKind::Div0, 7},
      {"#REF!", CellErrorKind::Ref, 5},
      {"#NUM!", CellErrorKind::Num, 5},
      {"#NUM", std::nullopt, 0},
      {"#CIRC!", std::nullopt, 0},
  };
  for (const auto& c : cases) {
    std::size_t pos = 0;
    EXPECT_EQ(scan_error_literal(c.text, pos), c.kind) << c.text;
    EXPECT_EQ(pos, c.consumed) << c.text;
  }
}

TEST(Lexer, Booleans) {
  struct Case {
    const char* text;
    std::optional<bool> value;
  };
  const Case cases[] = {
      {"true", true},   {"False", false}, {"TRUE+1", true}, {"TRUE.", true},
      {"TRUEX", std::nullopt}, {"TRUE_", std::nullopt}, {"TRUE(", std::nullopt},
      {"TRUE1", std::nullopt}, {"TRU", std::nullopt},   {"FALSEY", std::nullopt},
  };
  for (const auto& c : cases) {
    std::size_t pos = 0;
    EXPECT_EQ(scan_boolean(c.text, pos), c.value) << c.text;
    EXPECT_EQ(pos, c.value ? (*c.value ? 4u : 5u) : 0u) << c.text;
  }
}

TEST(Lexer, NamesParametersAndWhiteSpace) {
  std::size_t pos = 0;
  EXPECT_EQ(scan_name("_xlfn.CONCAT(", pos), "_xlfn.CONCAT");
  pos = 0;
  EXPECT_EQ(scan_name("\\a.b_1 x", pos), "\\a.b_1");
  pos = 0;
  EXPECT_EQ(scan_name("1abc", pos), std::nullopt);
  EXPECT_EQ(pos, 0u);

  pos = 0;
  EXPECT_EQ(scan_bracketed_parameter("[x]", pos), "x");
  EXPECT_EQ(pos, 3u);
  pos = 0;
  EXPECT_EQ(scan_bracketed_parameter("[x y]", pos), std::nullopt);
  EXPECT_EQ(pos, 0u);

  pos = 0;
  EXPECT_EQ(scan_sign("-1", pos), '-');
  EXPECT_EQ(scan_sign("1", pos = 0), std::nullopt);

  // Only space, tab, LF and CR are white space between tokens.
  std::string_view text = " \t\r\n\xC2\xA0x";
  pos = 0;
  skip_white_space(text, pos);
  EXPECT_EQ(pos, 4u);
}

}  // namespace
}  // namespace vek::parser

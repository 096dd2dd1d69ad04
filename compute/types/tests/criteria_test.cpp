#include "vek/types/criteria.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "vek/types/text.hpp"

namespace vek::types {
namespace {

CellValue N(double x) { return CellValue::number(x); }
CellValue T(std::string_view s) { return CellValue::from_text(s); }
CellValue B(bool b) { return CellValue::boolean(b); }
CellValue E(CellErrorKind k) { return CellValue::error(k); }
CellValue box(bool value) { return CellValue::control({CellControlType::Checkbox, false, value}); }
CellValue image(std::string_view source, std::optional<std::string_view> alt = std::nullopt) {
  CellImage img{SharedText(source)};
  if (alt) img.alt_text = SharedText(*alt);
  return CellValue::image(std::move(img));
}

using K = CriterionKind;

TEST(CompileCriterion, Kinds) {
  struct Case {
    const char* name;
    CellValue criterion;
    K kind;
    double number;        // number kinds
    std::string_view text;  // text kinds
  };
  const std::vector<Case> cases = {
      {"number", N(5), K::NumberEquals, 5, ""},
      {"empty", CellValue(), K::IsEmpty, 0, ""},
      {"boolean", B(true), K::BooleanEquals, 0, ""},
      {"error", E(CellErrorKind::Na), K::ErrorEquals, 0, ""},
      {"checkbox", box(true), K::BooleanOrCheckboxEquals, 0, ""},
      {"image alt text", image("src", "Alt"), K::TextEquals, 0, "Alt"},
      {"image source", image("src"), K::TextEquals, 0, "src"},
      {"array first element", CellValue::single_row_array({T(">3"), N(1)}), K::NumberGreater, 3, ""},
      {"empty array", CellValue::new_array({}, 0), K::IsEmpty, 0, ""},
      {">=", T(">=10"), K::NumberGreaterOrEqual, 10, ""},
      {"<= with blanks", T("  <=  -2.5e1 "), K::NumberLessOrEqual, -25, ""},
      {"<>", T("<>5"), K::NumberNotEquals, 5, ""},
      {"<", T("<.5"), K::NumberLess, 0.5, ""},
      {"=", T("=1."), K::NumberEquals, 1, ""},
      {">", T(">+3"), K::NumberGreater, 3, ""},
      {">= percent", T(">=10%"), K::NumberGreaterOrEqual, 0.1, ""},
      {"bare percent", T("50%"), K::NumberEquals, 0.5, ""},
      {"bare number", T("42"), K::NumberEquals, 42, ""},
      {"bare number with blank is text", T(" 42"), K::TextEquals, 0, " 42"},
      {"bare text", T("apple"), K::TextEquals, 0, "apple"},
      {"bare blank text", T("  "), K::TextEquals, 0, "  "},
      {"bare empty text", T(""), K::TextEquals, 0, ""},
      {"> text", T("> b "), K::TextGreater, 0, "b"},
      {">= text", T(">=b"), K::TextGreaterOrEqual, 0, "b"},
      {"<= text", T("<=b"), K::TextLessOrEqual, 0, "b"},
      {"< text", T("<b"), K::TextLess, 0, "b"},
      {"<> text", T("<>abc"), K::TextNotEquals, 0, "abc"},
      {"<> alone", T("<>"), K::NotEmpty, 0, ""},
      {"<> blank", T("<>  "), K::NotEmpty, 0, ""},
      {"= alone", T("="), K::TextEquals, 0, ""},
      {"= text", T("=a*"), K::TextEquals, 0, "a*"},
      {"wildcard", T("a*e"), K::WildcardMatch, 0, ""},
      {"question mark", T("a??"), K::WildcardMatch, 0, ""},
      {"percent with blank is text", T("50 %"), K::TextEquals, 0, "50 %"},
      {"two points is text", T("1.2.3"), K::TextEquals, 0, "1.2.3"},
      {"lone point is text", T("."), K::TextEquals, 0, "."},
      {"exponent without digits is text", T("1e"), K::TextEquals, 0, "1e"},
      {"thousands separator is text", T("1,000"), K::TextEquals, 0, "1,000"},
  };
  for (const Case& c : cases) {
    const CriterionMatcher m = compile_criterion(c.criterion);
    EXPECT_EQ(m.kind(), c.kind) << c.name;
    if (m.kind() == c.kind && c.kind <= K::NumberGreaterOrEqual) {
      EXPECT_EQ(m.number(), c.number) << c.name;
    }
    if (m.kind() == c.kind && c.kind >= K::TextEquals && c.kind <= K::TextGreaterOrEqual) {
      EXPECT_EQ(m.text(), c.text) << c.name;
    }
  }
}

TEST(CompileCriterion, SpecialNumberWords) {
  EXPECT_EQ(compile_criterion(T(">inf")).number(), HUGE_VAL);
  EXPECT_EQ(compile_criterion(T("<-Infinity")).number(), -HUGE_VAL);
  EXPECT_TRUE(std::isnan(compile_criterion(T("=NaN")).number()));
  EXPECT_EQ(compile_criterion(T(">1e400")).number(), HUGE_VAL);
  EXPECT_EQ(compile_criterion(T(">1e-400")).number(), 0.0);
  EXPECT_EQ(compile_criterion(T(">-1e400")).number(), -HUGE_VAL);
  EXPECT_EQ(compile_criterion(T(">1e-310")).number(), 1e-310);
}

struct MatchCase {
  const char* name;
  CellValue value;
  bool want;
};

void expect_matches(std::string_view criterion, const std::vector<MatchCase>& cases) {
  const CriterionMatcher m = compile_criterion(T(criterion));
  for (const MatchCase& c : cases) {
    EXPECT_EQ(m(c.value), c.want) << "criterion " << criterion << " on " << c.name;
  }
}

TEST(CriterionMatcher, NumberOrdering) {
  expect_matches(">5", {{"text 7", T("7"), false},
                        {"number 7", N(7), true},
                        {"number 5", N(5), false},
                        {"TRUE", B(true), false},
                        {"checkbox", box(true), false}});
  expect_matches(">=5", {{"number 5", N(5), true}, {"text 5", T("5"), false}, {"empty", CellValue(), false}});
  expect_matches("<5", {{"text 3", T("3"), true},
                        {"number 3", N(3), true},
                        {"TRUE", B(true), false},
                        {"empty", CellValue(), false},
                        {"text abc", T("abc"), false},
                        {"date text, a large serial", T("2024-01-15"), false},
                        {"number 5", N(5), false}});
  expect_matches("<=45307", {{"date text of that day", T("2024-01-15"), true}, {"padded text", T(" 4 "), true}});
}

TEST(CriterionMatcher, NumberEquality) {
  expect_matches("=5", {{"within tolerance", N(5.00000000001), true},
                        {"outside tolerance", N(5.0000001), false},
                        {"text 5", T("5"), true},
                        {"text 5.0 with blanks", T(" 5.0 "), true},
                        {"TRUE", B(true), false}});
  expect_matches("<>5", {{"text abc", T("abc"), true},
                         {"empty text", T(""), true},
                         {"blank text", T("  "), true},
                         {"number 5", N(5), false},
                         {"text 5", T("5"), false},
                         {"number 6", N(6), true},
                         {"empty cell", CellValue(), false},
                         {"TRUE", B(true), false},
                         {"error", E(CellErrorKind::Na), false},
                         {"checkbox", box(false), false},
                         {"image", image("5"), false}});
}

TEST(CriterionMatcher, NumberCriterionReadsTextCells) {
  const CriterionMatcher five = compile_criterion(N(5));
  const std::vector<MatchCase> cases = {
      {"number 5", N(5), true},
      {"within tolerance", N(5.00000000001), true},
      {"text 5", T("5"), true},
      {"text 5 between blanks", T(" 5 "), true},
      {"date text of serial 5", T("1/5/1900"), true},
      {"TRUE", B(true), false},
      {"outside tolerance", N(5.0000001), false},
      {"empty cell", CellValue(), false},
      {"percent text is no number here", T("500%"), false},
  };
  for (const MatchCase& c : cases) EXPECT_EQ(five(c.value), c.want) << c.name;
  // A text cell reads the words inf and nan as a float literal does.
  expect_matches("<0", {{"text -inf", T("-inf"), true}, {"text nan", T("nan"), false}});
  expect_matches(">0", {{"text inf is a text", T("inf"), false}});
}

TEST(CriterionMatcher, EmptyAndNotEmpty) {
  expect_matches("<>", {{"zero", N(0), true},
                        {"FALSE", B(false), true},
                        {"empty text", T(""), true},
                        {"empty cell", CellValue(), false},
                        {"error", E(CellErrorKind::Div0), false},
                        {"error with message", CellValue::error(CellErrorKind::Value, "m"), false}});
  expect_matches("=", {{"empty cell", CellValue(), true},
                       {"empty text", T(""), true},
                       {"zero", N(0), false},
                       {"FALSE", B(false), false}});
  const CriterionMatcher empty = compile_criterion(CellValue());
  EXPECT_TRUE(empty(CellValue()));
  EXPECT_FALSE(empty(T("")));
  EXPECT_FALSE(empty(N(0)));
}

TEST(CriterionMatcher, TextEquality) {
  expect_matches("apple", {{"upper", T("APPLE"), true},
                           {"mixed", T("Apple"), true},
                           {"longer", T("apples"), false},
                           {"padded", T(" apple"), false}});
  expect_matches("\xC3\xA4pple", {{"upper umlaut folds only A to Z", T("\xC3\x84PPLE"), false},
                                  {"same umlaut", T("\xC3\xA4PPLE"), true}});
  expect_matches("true", {{"TRUE", B(true), true}, {"FALSE", B(false), false}, {"checkbox true", box(true), true}});
  expect_matches("=1-2", {{"text", T("1-2"), true}, {"number", N(-1), false}});
  expect_matches("=-1E-5x", {{"number", N(-0.00001), false}});
  expect_matches("=pic", {{"image alt", image("src", "PIC"), true}, {"image source", image("pic"), true}});
  expect_matches("=abcdefghijklmnopq", {{"17 bytes upper", T("ABCDEFGHIJKLMNOPQ"), true},
                                        {"17 bytes differing", T("ABCDEFGHIJKLMNOPX"), false}});
  expect_matches("<>abc", {{"upper", T("ABC"), false},
                           {"other", T("abd"), true},
                           {"number", N(1), true},
                           {"empty cell", CellValue(), true},
                           {"error", E(CellErrorKind::Na), false},
                           {"array", CellValue::single_row_array({T("x")}), false}});
  // A picture's text may read as a number; numbers then match by their general text.
  const CriterionMatcher pic = compile_criterion(image("src", "1e-5"));
  EXPECT_TRUE(pic(N(0.00001)));
  EXPECT_FALSE(pic(N(0.0001)));
  const CriterionMatcher not_pic = compile_criterion(T("<>1-5"));
  EXPECT_TRUE(not_pic(N(-4)));
}

TEST(CriterionMatcher, TextOrdering) {
  expect_matches(">=b", {{"B", T("B"), true},
                         {"b", T("b"), true},
                         {"c", T("c"), true},
                         {"a", T("a"), false},
                         {"number 5", N(5), false},
                         {"TRUE", B(true), false}});
  expect_matches("<b", {{"A", T("A"), true},
                        {"a", T("a"), true},
                        {"a umlaut after b", T("\xC3\xA4"), false},
                        {"empty text", T(""), true},
                        {"empty cell", CellValue(), false}});
  expect_matches(">\xC3\xA4", {{"upper umlaut folds to equal", T("\xC3\x84"), false},
                               {"longer", T("\xC3\x84x"), true}});
  expect_matches("<=\xC3\xA4", {{"upper umlaut", T("\xC3\x84"), true}});
}

TEST(CriterionMatcher, Wildcards) {
  expect_matches("a*e", {{"Apple", T("Apple"), true},
                         {"Apples", T("Apples"), false},
                         {"ae", T("ae"), true},
                         {"number", N(1), false}});
  expect_matches("a??", {{"abc", T("abc"), true}, {"ab", T("ab"), false}, {"abcd", T("abcd"), false}});
  expect_matches("~*", {{"asterisk", T("*"), true}, {"other", T("a"), false}, {"two", T("**"), false}});
  expect_matches("a~?", {{"literal", T("a?"), true}, {"any", T("ab"), false}});
  expect_matches("~~*", {{"tilde first", T("~x"), true}, {"no tilde", T("x"), false}});
  expect_matches("*~x?", {{"tilde kept", T("1~xy"), true}, {"tilde needed", T("1xy"), false}});
  expect_matches("x*~", {{"trailing tilde", T("xyz~"), true}, {"no tilde", T("xyz"), false}});
  expect_matches("*a*b*", {{"backtracking", T("xxaxxaxb"), true}, {"order matters", T("bxa"), false}});
  expect_matches("*", {{"empty text", T(""), true}, {"empty cell", CellValue(), false}, {"TRUE", B(true), false}});
  expect_matches("\xC3\xA9*", {{"upper accented", T("\xC3\x89T\xC3\x89"), true}});
  expect_matches("?t?", {{"accented single characters", T("\xC3\x89T\xC3\x89"), true}});
  expect_matches("*i?", {{"dotted capital lowers to two", T("I\xC4\xB0"), true}});
  expect_matches("K*", {{"kelvin sign lowers to k", T("\xE2\x84\xAA" "elvin"), true}});
  expect_matches("a~c", {{"tilde before a letter is literal", T("a~c"), true}, {"without", T("ac"), false}});
  expect_matches("a~*c", {{"escaped star", T("a*c"), true}, {"star not a wildcard", T("abc"), false}});
  expect_matches("~", {{"single tilde", T("~"), true}, {"empty", T(""), false}, {"two", T("~~"), false}});
  expect_matches("5*", {{"text 50", T("50"), true}, {"number 50", N(50), false}});
  expect_matches("*a*a*a*a*a*a*a*a*b", {{"many stars, no match", T(std::string(2000, 'a')), false},
                                        {"many stars, match", T(std::string(2000, 'a') + "b"), true}});
  EXPECT_TRUE(WildcardPattern::from_text("").matches(""));
  EXPECT_FALSE(WildcardPattern::from_text("").matches("a"));
  EXPECT_TRUE(WildcardPattern::from_text("\xC3\x89*").matches("\xC3\xA9t\xC3\xA9"));
  EXPECT_FALSE(WildcardPattern::from_text("\xC3\x89*").is_ascii());
  expect_matches("\xFF*", {{"same invalid byte", T("\xFF" "A"), true}, {"other invalid byte", T("\xFE" "A"), false}});
}

// The wildcard rules read literally: P against T, both lower-cased.
bool reference_match(std::string_view p, std::string_view t) {
  if (p.empty()) return t.empty();
  if (p[0] == '*') {
    for (std::size_t k = 0; k <= t.size(); ++k)
      if (reference_match(p.substr(1), t.substr(k))) return true;
    return false;
  }
  if (p[0] == '~' && p.size() > 1 && (p[1] == '*' || p[1] == '?' || p[1] == '~'))
    return !t.empty() && t[0] == p[1] && reference_match(p.substr(2), t.substr(1));
  if (p[0] == '~') return !t.empty() && t[0] == '~' && reference_match(p.substr(1), t.substr(1));
  if (p[0] == '?') return !t.empty() && reference_match(p.substr(1), t.substr(1));
  return !t.empty() && t[0] == p[0] && reference_match(p.substr(1), t.substr(1));
}

TEST(WildcardPattern, AgreesWithTheRulesOnRandomTexts) {
  std::mt19937 rng(8108);
  const char pattern_chars[] = {'a', 'b', 'A', '*', '?', '~'};
  const char text_chars[] = {'a', 'b', 'A', 'B', '*', '?', '~'};
  for (int i = 0; i < 20000; ++i) {
    std::string p, t;
    for (int n = std::uniform_int_distribution<int>(0, 7)(rng); n > 0; --n)
      p += pattern_chars[std::uniform_int_distribution<std::size_t>(0, 5)(rng)];
    for (int n = std::uniform_int_distribution<int>(0, 8)(rng); n > 0; --n)
      t += text_chars[std::uniform_int_distribution<std::size_t>(0, 6)(rng)];
    std::string lp = p, lt = t;
    for (char& c : lp) c = ascii_lower(c);
    for (char& c : lt) c = ascii_lower(c);
    const bool want = reference_match(lp, lt);
    ASSERT_EQ(WildcardPattern::from_text(p).matches(t), want) << "pattern " << p << " text " << t;
    // The same text after a character beyond ASCII takes the other road.
    ASSERT_EQ(WildcardPattern::from_text("\xC3\xA9" + p).matches("\xC3\x89" + t), want) << "pattern " << p << " text " << t;
  }
}

// The first start at which the rules match some run of the text, read
// literally: every start, every run length.
std::optional<std::size_t> reference_find(std::string_view p, std::string_view t) {
  for (std::size_t start = 0; start <= t.size(); ++start)
    for (std::size_t end = start; end <= t.size(); ++end)
      if (reference_match(p, t.substr(start, end - start))) return start;
  return std::nullopt;
}

TEST(WildcardPattern, FindsTheFirstStartOfAMatchingRun) {
  struct Case {
    const char* pattern;
    std::string text;
    std::optional<std::size_t> start;
  };
  const Case cases[] = {
      {"b?d", "abcde", 1},
      {"c*", "abcde", 2},
      {"*", "abc", 0},
      {"*", "", 0},
      {"", "abc", 0},
      {"~*", "a*b", 1},
      {"x~", "ax~", 1},
      {"x~", "axy", std::nullopt},
      {"a*c", "xabxabc", 1},
      {"a?c", "abxabc", 3},
      {"?", "", std::nullopt},
      {"\xC3\xA9?", "x\xC3\x89t", 1},             // Unicode road, characters counted
      {"?x", "\xC4\xB0x", 1},                      // İ lower-cases to two characters
  };
  for (const Case& c : cases)
    EXPECT_EQ(WildcardPattern::from_text(c.pattern).find_in(c.text), c.start) << c.pattern << " in " << c.text;

  std::mt19937 rng(2718);
  const char pattern_chars[] = {'a', 'b', 'A', '*', '?', '~'};
  const char text_chars[] = {'a', 'b', 'A', 'B', '*', '?', '~'};
  for (int i = 0; i < 20000; ++i) {
    std::string p, t;
    for (int n = std::uniform_int_distribution<int>(0, 6)(rng); n > 0; --n)
      p += pattern_chars[std::uniform_int_distribution<std::size_t>(0, 5)(rng)];
    for (int n = std::uniform_int_distribution<int>(0, 9)(rng); n > 0; --n)
      t += text_chars[std::uniform_int_distribution<std::size_t>(0, 6)(rng)];
    std::string lp = p, lt = t;
    for (char& c : lp) c = ascii_lower(c);
    for (char& c : lt) c = ascii_lower(c);
    const std::optional<std::size_t> want = reference_find(lp, lt);
    ASSERT_EQ(WildcardPattern::from_text(p).find_in(t), want) << "pattern " << p << " text " << t;
    // The same with b written as an accented letter takes the other road;
    // starts count characters, so they stay the same.
    auto accented = [](const std::string& s) {
      std::string out;
      for (char c : s) out += c == 'b' ? "\xC3\xA9" : c == 'B' ? "\xC3\x89" : std::string(1, c);
      return out;
    };
    ASSERT_EQ(WildcardPattern::from_text(accented(p)).find_in(accented(t)), want) << "pattern " << p << " text " << t;
  }
}

TEST(CriterionMatcher, BooleansAndCheckboxes) {
  const CriterionMatcher t = compile_criterion(B(true));
  EXPECT_TRUE(t(B(true)));
  EXPECT_FALSE(t(B(false)));
  EXPECT_FALSE(t(box(true))) << "a checkbox does not match a boolean criterion";
  EXPECT_FALSE(t(N(1)));
  EXPECT_FALSE(t(T("TRUE")));
  const CriterionMatcher c = compile_criterion(box(true));
  EXPECT_TRUE(c(B(true)));
  EXPECT_TRUE(c(box(true)));
  EXPECT_FALSE(c(box(false)));
  EXPECT_FALSE(c(B(false)));
}

TEST(CriterionMatcher, Errors) {
  const CriterionMatcher na = compile_criterion(CellValue::error(CellErrorKind::Na, "criterion message"));
  EXPECT_TRUE(na(E(CellErrorKind::Na)));
  EXPECT_FALSE(na(CellValue::error(CellErrorKind::Na, "m"))) << "an error with a message never matches";
  EXPECT_FALSE(na(E(CellErrorKind::Ref)));
  EXPECT_FALSE(na(T("#N/A")));
}

}  // namespace
}  // namespace vek::types

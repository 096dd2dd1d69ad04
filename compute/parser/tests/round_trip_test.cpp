// Printing is the inverse of parsing: every tree the parser builds prints to
// a text that parses back to the same tree (and prints the same again).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "vek/parser/parse.hpp"
#include "vek/parser/printer.hpp"

namespace vek::parser {
namespace {

// Empty when `text` does not parse or survives the round trip; otherwise what
// went wrong.
std::string round_trip_fault(const std::string& text) {
  auto first = parse_formula(text);
  if (!first) return {};
  const std::string printed = formula_text(first->ast.root());
  auto second = parse_formula(printed);
  if (!second) return "prints " + printed + ", which fails: " + second.error().text();
  if (!(second->ast == first->ast)) {
    return "prints " + printed + ", which reads back as " + debug_text(second->ast) +
           " instead of " + debug_text(first->ast);
  }
  const std::string again = formula_text(second->ast.root());
  if (again != printed) return "prints " + printed + ", then " + again;
  return {};
}

struct Case {
  const char* text;
  const char* printed;
};

// Formulas whose printed text once read back as something else (or not at
// all), with the text they print now.
TEST(PrinterRoundTrip, ReadsBackWhatItPrinted) {
  const Case cases[] = {
      // a quoted external name keeps its quotes when it needs them
      {"=[b]'x y'", "[b]'x y'"},
      {"=[b]'A1:B2'", "[b]'A1:B2'"},
      {"=[b]'It''s'", "[b]'It''s'"},
      {"=[b]''", "[b]''"},
      {"=[b]'Rate'", "[b]Rate"},
      {"=[b]''!A1", "[b]''!A1"},
      // a column name that the bare or bracketed form would change is quoted
      {"=T[@@a]", "T[[#This Row],['@a']]"},
      {"=T[['#x']]", "T[['#x']]"},
      {"=T[[' a ']]", "T[[' a ']]"},
      {"=T[['a]]b']]", "T[['a]]b']]"},
      {"=T[['It''s']]", "T[['It''s']]"},
      {"=T[[]]", "T[[]]"},
      {"=T[['@a']:[b]]", "T[['@a']:[b]]"},
      // a range operator written with spaces keeps one where the operands
      // would otherwise run together into one reference
      {"=A1 :B", "A1 :B"},
      {"=A1:B", "A:B"},
      {"=A1 : B1", "A1 :B1"},
      {"=DT!A1:33e3:1", "DT!A1:33000 :1"},
      {"=e1:X$FA6", "E1 :X $FA6"},
      {"=Sheet1!FA:Blt1:She", "Sheet1!FA :BLT:SHE"},
      {"=A1 : SUM(B1)", "A1 :SUM(B1)"},
      {"=A1 : Sheet2!B1", "A1 :Sheet2!B1"},
      {"=A1:INDEX(B:B,1)", "A1:INDEX(B:B,1)"},
      // an intersection with a quoted sheet reference
      {"=A1 'My Sheet'!A1", "A1 'My Sheet'!A1"},
      {"=A1 R!E1", "A1 'R'!E1"},
      {"=A1 '_22'!B1", "A1 _22!B1"},
  };
  for (const Case& c : cases) {
    auto parsed = parse_formula(c.text);
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error().text();
    EXPECT_EQ(formula_text(parsed->ast.root()), c.printed) << c.text;
    EXPECT_EQ(round_trip_fault(c.text), "") << c.text;
  }
}

// A literal beyond the double range is refused, never read as another number.
TEST(PrinterRoundTrip, OverflowingLiteralIsRefused) {
  for (const char* text : {"=33E2330", "=1+1e309", "={1,-1e400}", "=1e999999999999"}) {
    auto parsed = parse_formula(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_EQ(parsed.error().error.kind, FormulaParseErrorKind::MalformedNumber) << text;
  }
  auto parsed = parse_formula("=2*33E2330");
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error().text(), "Parse error at position 3: malformed numeric literal");
  // Underflow reads as zero, which prints and reads back as zero.
  EXPECT_EQ(formula_text(parse_formula("=1e-400")->ast.root()), "0");
  EXPECT_EQ(formula_text(parse_formula("=1.7976931348623157e308")->ast.root()),
            "17976931348623157" + std::string(292, '0'));
}

// Random formulas built from the pieces of the grammar, written with odd
// spacing and odd names, then mutated.
class FormulaGenerator {
 public:
  explicit FormulaGenerator(std::uint64_t seed) : rng_(seed) {}

  std::string formula() { return "=" + expr(0); }

  std::string mutate(std::string s) {
    static const char kChars[] = " :!$'\"[]()@#,;.-+&%{}eE019AaRrCc_\xC3\xA9";
    const int edits = 1 + pick(3);
    for (int e = 0; e < edits; ++e) {
      const std::size_t at = 1 + pick(static_cast<int>(s.size()));
      switch (pick(3)) {
        case 0:
          s.insert(at, 1, kChars[pick(sizeof kChars - 1)]);
          break;
        case 1:
          if (at < s.size()) s.erase(at, 1);
          break;
        default:
          if (at < s.size()) s.insert(at, s.substr(at, 1 + pick(6)));
          break;
      }
    }
    return s;
  }

 private:
  int pick(int n) { return n <= 0 ? 0 : static_cast<int>(rng_() % static_cast<unsigned>(n)); }
  bool chance(int percent) { return pick(100) < percent; }
  template <std::size_t N>
  std::string one_of(const char* const (&items)[N]) {
    return items[pick(static_cast<int>(N))];
  }
  std::string ws() { return chance(15) ? (chance(80) ? " " : "\n ") : ""; }

  std::string letters(int max_len) {
    std::string s;
    const int n = 1 + pick(max_len);
    for (int i = 0; i < n; ++i) {
      const char c = static_cast<char>('A' + (chance(70) ? pick(6) : pick(26)));
      s.push_back(chance(20) ? static_cast<char>(c | 0x20) : c);
    }
    return s;
  }
  std::string row() {
    static const char* const kRows[] = {"1", "2", "10", "99", "1048576", "1048577", "0", "33"};
    return chance(70) ? std::to_string(1 + pick(40)) : one_of(kRows);
  }
  std::string dollar() { return chance(25) ? "$" : ""; }
  std::string cell() { return dollar() + letters(3) + dollar() + row(); }
  std::string column() { return dollar() + letters(3); }

  std::string number() {
    static const char* const kOdd[] = {"33E2330", "1e-400", "33e3", "1.5e+3", ".5", "5.",
                                       "18446744073709551616", "0.1", "1e15", "123456789012345678"};
    return chance(70) ? std::to_string(pick(50)) : one_of(kOdd);
  }

  std::string name() {
    static const char* const kNames[] = {
        "x",     "rate", "_x",    "a.b",  "LOG10", "A1B",  "TRUE1",   "e",  "\xC3\xA9",
        "caf\xC3\xA9", "\xCE\xA9mega", "\xE5\x90\x8D\xE5\x89\x8D", "e\xCC\x81", "R", "C", "Sheet1"};
    return one_of(kNames);
  }

  std::string sheet_name() {
    static const char* const kNames[] = {"Sheet1", "Data", "R", "A1", "My Sheet", "It''s",
                                         "Jan:Mar", "[x]", "2024", "Donn\xC3\xA9" "es", "FA", "a[b", ""};
    return one_of(kNames);
  }

  std::string target() {
    switch (pick(6)) {
      case 0:
        return cell();
      case 1:
        return cell() + ":" + cell();
      case 2:
        return column() + ":" + column();
      case 3:
        return dollar() + row() + ":" + dollar() + row();
      case 4:
        return name();
      default:
        return chance(50) ? "#REF!" : cell() + ":" + letters(2);
    }
  }

  std::string structured() {
    static const char* const kInsides[] = {
        "Amount",     "@Amount",        "@@a",       "#Totals",     "[#This Row],[Amount]",
        "[#Headers],[Jan]:[Mar]", "['@a']:[b]", "[' a ']", "[a]]b]",  "['It''s']",
        "[]",         "[#All]",         "@[Unit Price]", "[A],,[B]", "'#x'", "@"};
    return letters(2) + "[" + one_of(kInsides) + "]";
  }

  std::string reference() {
    switch (pick(9)) {
      case 0:
      case 1:
      case 2:
        return target();
      case 3:
        return letters(3) + "!" + target();
      case 4:
        return "'" + sheet_name() + "'!" + target();
      case 5:
        return letters(2) + ":" + letters(2) + "!" + target();
      case 6: {
        static const char* const kBooks[] = {"[1]", "[b]", "[Book.xlsx]", "[a'b]"};
        const std::string book = one_of(kBooks);
        switch (pick(4)) {
          case 0:
            return book + letters(3) + (chance(50) ? "!" + target() : "");
          case 1:
            return book + "'" + sheet_name() + "'" + (chance(50) ? "!" + target() : "");
          case 2:
            return "'" + book + sheet_name() + "'!" + target();
          default:
            return "'pre" + book + "S'!" + target();
        }
      }
      case 7:
        return chance(50) ? structured() : (chance(50) ? "#REF!" + cell() : cell() + ":#REF!");
      default:
        return "(" + reference() + "," + reference() + ")";
    }
  }

  std::string primary(int d) {
    switch (pick(11)) {
      case 0:
        return number();
      case 1: {
        static const char* const kTexts[] = {"\"\"", "\"a\"\"b\"", "\"x y\"", "\"'\""};
        return one_of(kTexts);
      }
      case 2: {
        static const char* const kLits[] = {"TRUE", "false", "#N/A", "#div/0!", "#REF!", "#NUM!"};
        return one_of(kLits);
      }
      case 3:
      case 4:
      case 5:
        return reference();
      case 6:
        return name();
      case 7:
        return "(" + ws() + expr(d + 1) + ws() + ")";
      case 8: {
        static const char* const kArrays[] = {"{1,2;3}", "{-1,\"a\";TRUE,#N/A}", "{+0.5}",
                                              "{1e-400}", "{33E2330}"};
        return one_of(kArrays);
      }
      case 9:
        return call(d);
      default:
        return one_of({"LAMBDA(x,x+1)(", "LAMBDA([y],y)(", "(LAMBDA(z,z))("}) + expr(d + 1) +
               ")";
    }
  }

  std::string call(int d) {
    static const char* const kFunctions[] = {"SUM", "sum", "INDEX", "IF", "myFunc", "LET",
                                             "_xlfn.CONCAT", "f\xC3\xA9", "TRUE"};
    std::string s = one_of(kFunctions) + ws() + "(";
    const int n = pick(4);
    for (int i = 0; i < n; ++i) {
      if (i > 0) s += ",";
      if (!chance(15)) s += ws() + expr(d + 1);
    }
    return s + ")";
  }

  std::string expr(int d) {
    if (d > 4 || chance(35)) return primary(d);
    switch (pick(7)) {
      case 0: {
        static const char* const kOps[] = {"+", "-", "*", "/", "^", "&", "=", "<>", "<=", ">="};
        return expr(d + 1) + ws() + one_of(kOps) + ws() + expr(d + 1);
      }
      case 1:
        return one_of({"-", "+", "@"}) + expr(d + 1);
      case 2:
        return expr(d + 1) + "%";
      case 3:  // intersection, also of parenthesised operands
        return (chance(80) ? reference() : "(" + reference() + ")") + ws() + " " +
               (chance(80) ? reference() : "(" + reference() + ")");
      case 4:  // range operator
        return primary(d + 1) + ws() + ":" + ws() + primary(d + 1);
      case 5:
        return "LET(" + name() + "," + expr(d + 1) + "," + name() + "+" + expr(d + 1) + ")";
      default:
        return call(d);
    }
  }

  std::mt19937_64 rng_;
};

TEST(PrinterRoundTrip, GeneratedAndMutatedFormulas) {
  FormulaGenerator gen(0x5EEDF00D);
  int parsed = 0;
  int failures = 0;
  constexpr int kFormulas = 30000;
  for (int i = 0; i < kFormulas && failures < 10; ++i) {
    std::string text = gen.formula();
    if (i % 3 == 2) text = gen.mutate(text);
    if (parse_formula(text)) ++parsed;
    std::string fault = round_trip_fault(text);
    if (!fault.empty()) {
      ++failures;
      ADD_FAILURE() << text << " " << fault;
    }
  }
  // The generator must keep producing formulas that parse.
  EXPECT_GT(parsed, kFormulas / 3);
}

}  // namespace
}  // namespace vek::parser

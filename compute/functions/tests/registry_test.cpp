#include "vek/functions/registry.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vek::functions {
namespace {

using types::CellErrorKind;
using types::CellValue;

const FunctionRegistry& reg() { return FunctionRegistry::global(); }

const RegisteredFunction& must_find(std::string_view name) {
  const RegisteredFunction* f = reg().lookup(name);
  if (f == nullptr) ADD_FAILURE() << "not found: " << name;
  static const FunctionRow kNone{"NONE", 0, 0};
  static const RegisteredFunction kMissing(kNone);
  return f != nullptr ? *f : kMissing;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

TEST(FunctionRegistry, EveryNameResolvesInAnyCaseAndWithPrefixes) {
  std::span<const RegisteredFunction> entries = reg().entries();
  ASSERT_EQ(entries.size(), kRegisteredFunctionCount);
  std::set<std::string_view> names;
  for (const RegisteredFunction& entry : entries) {
    std::string_view name = entry.name();
    EXPECT_TRUE(names.insert(name).second) << "duplicate " << name;
    for (const std::string& written :
         {std::string(name), lower(name), "_xlfn." + std::string(name), "_XLFN._xlws." + lower(name)}) {
      const RegisteredFunction* found = reg().lookup(written);
      ASSERT_NE(found, nullptr) << written;
      EXPECT_EQ(found, &entry) << written;
    }
  }
  EXPECT_EQ(&FunctionRegistry::global(), &reg());
}

TEST(FunctionRegistry, LookupEdgeCases) {
  struct Case {
    const char* written;
    const char* found;  // nullptr: not found
  };
  const Case cases[] = {
      {"_xlfn._xlws.SORT", "SORT"},
      {"_XLFN.concat", "CONCAT"},
      {"_xlfn.xlookup", "XLOOKUP"},
      {"_xlws.SORT", nullptr},           // not a prefix of its own
      {"_xlfn._xlfn.CONCAT", nullptr},   // only one prefix is removed
      {"sum", nullptr},                  // evaluated inline, not registered
      {"SUM", nullptr},
      {"isnumber", "ISNUMBER"},
      {"IsNumber", "ISNUMBER"},
      {"", nullptr},
      {"_xlfn.", nullptr},
      {"\xC4\xB1snumber", "ISNUMBER"},   // dotless i upper-cases to I
      {"\xC5\xBFin", "SIN"},             // long s upper-cases to S
      {"\xC3\xA9" "SIN", nullptr},       // e acute stays non-ASCII
      {"\xFF" "SIN", nullptr},           // not UTF-8
      {"ERROR.TYPE", "ERROR.TYPE"},
      {"t.dist.2t", "T.DIST.2T"},
  };
  for (const Case& c : cases) {
    const RegisteredFunction* f = reg().lookup(c.written);
    if (c.found == nullptr) {
      EXPECT_EQ(f, nullptr) << c.written;
    } else {
      ASSERT_NE(f, nullptr) << c.written;
      EXPECT_EQ(f->name(), c.found) << c.written;
    }
  }
}

TEST(FunctionRegistry, ArityBounds) {
  constexpr std::uint32_t kNone = 0xFFFFFFFF;
  struct Case {
    const char* name;
    std::uint32_t min;
    std::uint32_t max;  // kNone: unbounded
  };
  const Case cases[] = {
      {"TRUE", 0, 0},          {"SHEET", 0, 1},     {"RANDARRAY", 0, 5},  {"ABS", 1, 1},
      {"CELL", 1, 2},          {"UNIQUE", 1, 3},    {"SORT", 1, 4},       {"IMAGE", 1, 5},
      {"XOR", 1, kNone},       {"COUNTIF", 2, 2},   {"AVERAGEIF", 2, 3},  {"SUMIF", 2, 3},
      {"AVERAGEIFS", 3, kNone}, {"COUNTIFS", 2, kNone}, {"SUMIFS", 3, kNone}, {"MAXIFS", 3, kNone},
      {"MINIFS", 3, kNone},    {"ADDRESS", 2, 5},   {"TEXTSPLIT", 2, 6},  {"CHOOSE", 2, kNone},
      {"ARRAY_CONSTRAIN", 3, 3}, {"SUBSTITUTE", 3, 4}, {"XLOOKUP", 3, 6}, {"SWITCH", 3, kNone},
      {"SERIESSUM", 4, 4},     {"DB", 4, 5},        {"BETA.DIST", 4, 6},  {"HYPGEOM.DIST", 5, 5},
      {"YIELDMAT", 5, 6},      {"VDB", 5, 7},       {"CUMPRINC", 6, 6},   {"PRICE", 6, 7},
      {"ACCRINT", 6, 8},
  };
  for (const Case& c : cases) {
    const RegisteredFunction& f = must_find(c.name);
    EXPECT_EQ(f.min_args(), c.min) << c.name;
    EXPECT_EQ(f.max_args().value_or(kNone), c.max) << c.name;
  }
}

TEST(FunctionRegistry, ArrayResultVolatilityAndKinds) {
  const std::set<std::string_view> kArrays = {
      "ARRAY_CONSTRAIN", "CHOOSECOLS", "CHOOSEROWS", "DROP",   "EXPAND",    "FILTER",   "FLATTEN",
      "FREQUENCY",       "GROWTH",     "HSTACK",     "LINEST", "LOGEST",    "MINVERSE", "MMULT",
      "MODE.MULT",       "MUNIT",      "RANDARRAY",  "REGEXEXTRACT", "SEQUENCE", "SORT", "SORTBY",
      "SORTN",           "SPLIT",      "TAKE",       "TEXTSPLIT", "TOCOL",  "TOROW",    "TRANSPOSE",
      "TREND",           "TRIMRANGE",  "UNIQUE",     "VSTACK", "WRAPCOLS",  "WRAPROWS", "XLOOKUP",
      "XMATCH"};
  const std::set<std::string_view> kVolatile = {"RAND", "RANDARRAY", "RANDBETWEEN"};
  const std::set<std::string_view> kCriteria = {"AVERAGEIF", "AVERAGEIFS", "COUNTIF", "COUNTIFS",
                                                "MAXIFS",    "MINIFS",     "SUMIF",   "SUMIFS"};
  ASSERT_EQ(kArrays.size(), 36u);
  for (const RegisteredFunction& f : reg().entries()) {
    EXPECT_EQ(f.returns_array(), kArrays.contains(f.name())) << f.name();
    EXPECT_EQ(f.is_volatile(), kVolatile.contains(f.name())) << f.name();
    bool criteria = kCriteria.contains(f.name());
    EXPECT_EQ(f.kind() == RegisteredFunction::Kind::Criteria, criteria) << f.name();
    if (criteria) {
      // The row's own bounds agree with the argument kinds the call path reads.
      const CriteriaArgSpec& spec = f.as_criteria().arg_spec();
      EXPECT_EQ(f.row().min_args, spec.min_args) << f.name();
      EXPECT_EQ(f.row().max_args == kUnboundedArgs, !spec.max_args.has_value()) << f.name();
      EXPECT_FALSE(f.default_arg(0).has_value());
    }
  }
}

TEST(FunctionRegistry, LiftedPositions) {
  struct Case {
    const char* name;
    std::string lifted;  // one character per position 0..7: 'y' lifted, '.' not
  };
  const Case cases[] = {
      {"ABS", "yyyyyyyy"},
      {"POWER", "yyyyyyyy"},
      {"ISNUMBER", "........"},
      {"TRANSPOSE", "........"},
      {"UPPER", "........"},
      {"NETWORKDAYS", "yy......"},
      {"WORKDAY", "yy......"},
      {"NETWORKDAYS.INTL", "yyy....."},
      {"WORKDAY.INTL", "yyy....."},
      {"SWITCH", "y......."},
      {"TEXTSPLIT", "y..yyyyy"},
      {"FISHER", "yyyyyyyy"},
      {"VAR.S", "........"},
      {"COUNTIF", "..yyyyyy"},    // Range, Criteria; later positions count as Scalar
      {"SUMIFS", "........"},     // Range, then Range/Criteria pairs
      {"AVERAGEIF", "...yyyyy"},
  };
  for (const Case& c : cases) {
    const RegisteredFunction& f = must_find(c.name);
    for (std::size_t i = 0; i < c.lifted.size(); ++i)
      EXPECT_EQ(f.lifts_position(i), c.lifted[i] == 'y') << c.name << " position " << i;
  }
  EXPECT_TRUE(must_find("TEXTSPLIT").lifts_position(100));
  EXPECT_FALSE(must_find("SWITCH").lifts_position(100));
}

TEST(FunctionRegistry, CriteriaParamKinds) {
  auto kinds = [](std::string_view name, std::size_t n) {
    std::string out;
    const CriteriaArgSpec& spec = must_find(name).as_criteria().arg_spec();
    for (std::size_t i = 0; i < n; ++i) out += "RCS"[static_cast<int>(spec.kind_at(i))];
    return out;
  };
  EXPECT_EQ(kinds("SUMIF", 4), "RCRS");
  EXPECT_EQ(kinds("COUNTIF", 3), "RCS");
  EXPECT_EQ(kinds("COUNTIFS", 5), "RCRCR");
  EXPECT_EQ(kinds("SUMIFS", 6), "RRCRCR");
  EXPECT_EQ(kinds("AVERAGEIFS", 3), "RRC");
  const CriteriaArgSpec& sumif = must_find("SUMIF").as_criteria().arg_spec();
  ASSERT_EQ(sumif.params.size(), 3u);
  EXPECT_EQ(sumif.params[2].name, "sum_range");
  EXPECT_TRUE(sumif.params[2].optional);
  EXPECT_FALSE(sumif.params[0].optional);
}

TEST(FunctionRegistry, DefaultArgs) {
  const CellValue none = CellValue::error(CellErrorKind::Calc, "no default");  // marks "none"
  struct Case {
    const char* name;
    std::size_t position;
    CellValue expected;
  };
  auto n = CellValue::number;
  auto b = CellValue::boolean;
  const Case cases[] = {
      {"LOG", 0, none},          {"LOG", 1, n(10)},         {"LOG", 2, none},
      {"SORTBY", 1, none},       {"SORTBY", 2, n(1)},       {"SORTBY", 3, none},
      {"SORTBY", 4, n(1)},       {"SORTBY", 5, none},       {"SORTBY", 6, n(1)},
      {"SORTBY", 0, none},
      {"SORTN", 1, n(1)},        {"SORTN", 2, n(0)},        {"SORTN", 3, none},
      {"SORTN", 4, b(true)},     {"SORTN", 6, b(true)},     {"SORTN", 5, none},
      {"SORT", 1, n(1)},         {"SORT", 2, n(1)},         {"SORT", 3, b(false)},
      {"XLOOKUP", 3, CellValue::error(CellErrorKind::Na)}, {"XLOOKUP", 4, n(0)}, {"XLOOKUP", 5, n(1)},
      {"XLOOKUP", 2, none},
      {"BETA.DIST", 4, n(0)},    {"BETA.DIST", 5, n(1)},    {"BETA.INV", 3, n(0)},
      {"BETADIST", 4, n(1)},     {"BETAINV", 3, n(0)},      {"DB", 4, n(12)},
      {"DDB", 4, n(2)},          {"ISBETWEEN", 3, b(true)}, {"ISBETWEEN", 4, b(true)},
      {"LEFT", 1, n(1)},         {"RIGHT", 1, n(1)},        {"WEEKDAY", 1, n(1)},
      {"WEEKNUM", 1, n(1)},      {"PERCENTRANK.EXC", 2, n(3)}, {"PERCENTRANK.INC", 2, n(3)},
      {"PERCENTRANK", 2, none},  {"RATE", 5, n(0.1)},       {"TRIMRANGE", 1, n(3)},
      {"TRIMRANGE", 2, n(3)},    {"VDB", 5, n(2)},          {"VDB", 6, b(false)},
      {"MID", 1, none},          {"SUMIF", 2, none},
  };
  for (const Case& c : cases) {
    std::optional<CellValue> got = must_find(c.name).default_arg(c.position);
    if (c.expected == none) {
      EXPECT_FALSE(got.has_value()) << c.name << " " << c.position;
    } else {
      ASSERT_TRUE(got.has_value()) << c.name << " " << c.position;
      EXPECT_EQ(*got, c.expected) << c.name << " " << c.position;
    }
  }
}

TEST(FunctionRegistry, MissingBodyAnswersNameErrorWithMessage) {
  // Rows whose family has not attached a body answer a Name error naming the
  // function, whatever the arguments.
  for (const RegisteredFunction& f : reg().entries()) {
    if (f.has_body()) continue;
    CellValue result = f.eval({});
    ASSERT_TRUE(result.is_error()) << f.name();
    EXPECT_EQ(result.error_kind(), CellErrorKind::Name);
    EXPECT_EQ(result.error_message(), std::string(f.name()) + std::string(kBodyMissingSuffix));
  }
}

}  // namespace
}  // namespace vek::functions

// The lists read from the function table against the published lists of
// the functions, so that two homes for a list cannot drift apart again.
#include "vek/catalog/function_table.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace vek::catalog {
namespace {

using Names = std::set<std::string, std::less<>>;

// Names from comma-separated texts.
Names names(std::string_view list) {
  Names out;
  while (!list.empty()) {
    std::size_t comma = list.find(',');
    std::string_view name = list.substr(0, comma);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    if (!name.empty()) {
      EXPECT_TRUE(out.emplace(name).second) << "listed twice: " << name;
    }
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
  }
  return out;
}

Names rows_where(const std::function<bool(const FunctionRow&)>& keep) {
  Names out;
  for (const FunctionRow& row : function_table())
    if (keep(row)) out.emplace(row.name);
  return out;
}

constexpr std::uint16_t kAny = kUnboundedArgs;

TEST(FunctionTable, RegisteredNamesAndBounds) {
  struct Group {
    std::uint16_t min;
    std::uint16_t max;
    const char* names;
  };
  const Group groups[] = {
      {0, 0,
       "FALSE, NA, PI, RAND, TRUE"},
      {0, 1,
       "SHEET, SHEETS"},
      {0, 5,
       "RANDARRAY"},
      {1, 1,
       "ABS, ACOS, ACOSH, ACOT, ACOTH, ARABIC, AREAS, ASC, ASIN, ASINH, ATAN, ATANH, BAHTTEXT,"
       " BIN2DEC, CHAR, CLEAN, CODE, COS, COSH, COT, COTH, COUNTBLANK, CSC, CSCH, DATEVALUE, DAY,"
       " DBCS, DEGREES, ENCODEURL, ERF.PRECISE, ERFC, ERFC.PRECISE, ERROR.TYPE, EVEN, EXP, FACT,"
       " FACTDOUBLE, FISHER, FISHERINV, GAMMA, GAMMALN, GAMMALN.PRECISE, GAUSS, HEX2DEC, HOUR,"
       " IMABS, IMAGINARY, IMARGUMENT, IMCONJUGATE, IMCOS, IMCOSH, IMCOT, IMCSC, IMCSCH, IMEXP,"
       " IMLN, IMLOG10, IMLOG2, IMREAL, IMSEC, IMSECH, IMSIN, IMSINH, IMSQRT, IMTAN, INFO, INT,"
       " ISBLANK, ISDATE, ISEMAIL, ISERR, ISERROR, ISEVEN, ISLOGICAL, ISNA, ISNONTEXT, ISNUMBER,"
       " ISODD, ISOWEEKNUM, ISREF, ISTEXT, ISURL, JIS, LEN, LENB, LN, LOG10, LOWER, MDETERM,"
       " MINUTE, MINVERSE, MONTH, MUNIT, N, NORM.S.INV, NORMSDIST, NORMSINV, OCT2DEC, ODD, PHI,"
       " PHONETIC, PROPER, RADIANS, SEC, SECH, SECOND, SIGN, SIN, SINH, SQRT, SQRTPI, T, TAN, TANH,"
       " TIMEVALUE, TO_DATE, TO_DOLLARS, TO_PERCENT, TO_PURE_NUMBER, TO_TEXT, TRANSPOSE, TRIM,"
       " TYPE, UNICHAR, UNICODE, UPPER, VALUE, YEAR"},
      {1, 2,
       "ARRAYTOTEXT, BIN2HEX, BIN2OCT, CEILING.PRECISE, CELL, DEC2BIN, DEC2HEX, DEC2OCT, DELTA,"
       " DOLLAR, EPOCHTODATE, ERF, FLOOR.PRECISE, GESTEP, HEX2BIN, HEX2OCT, HYPERLINK, IRR,"
       " ISO.CEILING, LEFT, LEFTB, LOG, OCT2BIN, OCT2HEX, RIGHT, RIGHTB, ROMAN, ROUND, ROUNDDOWN,"
       " ROUNDUP, TRUNC, VALUETOTEXT, WEEKDAY, WEEKNUM"},
      {1, 3,
       "CEILING.MATH, FIXED, FLOOR.MATH, NUMBERVALUE, TOCOL, TOROW, TRIMRANGE, UNIQUE"},
      {1, 4,
       "GROWTH, LINEST, LOGEST, SEQUENCE, SORT, TREND"},
      {1, 5,
       "IMAGE"},
      {1, kAny,
       "AVEDEV, AVERAGEA, CONCAT, CONCATENATE, DEVSQ, FLATTEN, GCD, GEOMEAN, HARMEAN, HSTACK,"
       " IMPRODUCT, IMSUM, KURT, LCM, MAXA, MEDIAN, MINA, MODE, MODE.MULT, MODE.SNGL, MULTINOMIAL,"
       " PRODUCT, SKEW, SKEW.P, SORTN, STDEV, STDEV.P, STDEV.S, STDEVA, STDEVP, STDEVPA, SUMSQ,"
       " VAR, VAR.P, VAR.S, VARA, VARP, VARPA, VSTACK, XOR"},
      {2, 2,
       "ATAN2, BESSELI, BESSELJ, BESSELK, BESSELY, BITAND, BITLSHIFT, BITOR, BITRSHIFT, BITXOR,"
       " CEILING, CHIDIST, CHIINV, CHISQ.DIST.RT, CHISQ.INV, CHISQ.INV.RT, CHISQ.TEST, CHITEST,"
       " COMBIN, COMBINA, CORREL, COUNTIF, COVAR, COVARIANCE.P, COVARIANCE.S, DAYS, DECIMAL,"
       " DOLLARDE, DOLLARFR, EDATE, EFFECT, EOMONTH, EXACT, F.TEST, FLOOR, FREQUENCY, FTEST,"
       " FVSCHEDULE, IMDIV, IMPOWER, IMSUB, INTERCEPT, LARGE, MMULT, MOD, MROUND, NOMINAL,"
       " NORM.S.DIST, PEARSON, PERCENTILE, PERCENTILE.EXC, PERCENTILE.INC, PERCENTOF, PERMUT,"
       " PERMUTATIONA, POWER, QUARTILE, QUARTILE.EXC, QUARTILE.INC, QUOTIENT, RANDBETWEEN,"
       " REGEXMATCH, REPT, RSQ, SLOPE, SMALL, STEYX, SUMX2MY2, SUMX2PY2, SUMXMY2, T.DIST.2T,"
       " T.DIST.RT, T.INV, T.INV.2T, TEXT, TINV, TRIMMEAN"},
      {2, 3,
       "AVERAGEIF, BASE, COMPLEX, DAYS360, DROP, FILTER, FIND, FINDB, LOOKUP, NETWORKDAYS,"
       " PERCENTRANK, PERCENTRANK.EXC, PERCENTRANK.INC, RANK, RANK.AVG, RANK.EQ, REGEXTEST, SEARCH,"
       " SEARCHB, SUMIF, TAKE, WORKDAY, WRAPCOLS, WRAPROWS, XIRR, YEARFRAC, Z.TEST, ZTEST"},
      {2, 4,
       "EXPAND, NETWORKDAYS.INTL, REGEXEXTRACT, SPLIT, WORKDAY.INTL, XMATCH"},
      {2, 5,
       "ADDRESS"},
      {2, 6,
       "TEXTAFTER, TEXTBEFORE, TEXTSPLIT"},
      {2, kAny,
       "CHOOSE, CHOOSECOLS, CHOOSEROWS, COUNTIFS, JOIN, NPV, SORTBY"},
      {3, 3,
       "ARRAY_CONSTRAIN, BINOM.INV, CHISQ.DIST, CONFIDENCE, CONFIDENCE.NORM, CONFIDENCE.T, CONVERT,"
       " CRITBINOM, DATE, DATEDIF, DAVERAGE, DCOUNT, DCOUNTA, DGET, DMAX, DMIN, DPRODUCT, DSTDEV,"
       " DSTDEVP, DSUM, DVAR, DVARP, EXPON.DIST, EXPONDIST, F.DIST.RT, F.INV, F.INV.RT, FDIST,"
       " FINV, FORECAST, FORECAST.LINEAR, GAMMA.INV, GAMMAINV, LOGINV, LOGNORM.INV, LOGNORMDIST,"
       " MID, MIDB, MIRR, NEGBINOMDIST, NORM.INV, NORMINV, PDURATION, POISSON, POISSON.DIST, RRI,"
       " SLN, STANDARDIZE, T.DIST, TBILLEQ, TBILLPRICE, TBILLYIELD, TDIST, TIME, XNPV"},
      {3, 4,
       "BINOM.DIST.RANGE, COUPDAYBS, COUPDAYS, COUPDAYSNC, COUPNCD, COUPNUM, COUPPCD, PROB,"
       " SUBSTITUTE"},
      {3, 5,
       "BETA.INV, BETADIST, BETAINV, EUROCONVERT, FV, ISBETWEEN, NPER, PMT, PV, REGEXREPLACE"},
      {3, 6,
       "RATE, XLOOKUP"},
      {3, kAny,
       "AVERAGEIFS, MAXIFS, MINIFS, SUMIFS, SWITCH, TEXTJOIN"},
      {4, 4,
       "BINOM.DIST, BINOMDIST, F.DIST, GAMMA.DIST, GAMMADIST, HYPGEOMDIST, ISPMT, LOGNORM.DIST,"
       " NEGBINOM.DIST, NORM.DIST, NORMDIST, REPLACE, REPLACEB, SERIESSUM, SYD, T.TEST, TTEST,"
       " WEIBULL, WEIBULL.DIST"},
      {4, 5,
       "ACCRINTM, DB, DDB, DISC, INTRATE, PRICEDISC, RECEIVED, YIELDDISC"},
      {4, 6,
       "BETA.DIST, IPMT, PPMT"},
      {5, 5,
       "HYPGEOM.DIST"},
      {5, 6,
       "DURATION, MDURATION, PRICEMAT, YIELDMAT"},
      {5, 7,
       "VDB"},
      {6, 6,
       "CUMIPMT, CUMPRINC"},
      {6, 7,
       "AMORDEGRC, AMORLINC, PRICE, YIELD"},
      {6, 8,
       "ACCRINT"},
  };
  Names all;
  for (const Group& g : groups) {
    Names listed = names(g.names);
    for (const std::string& name : listed) {
      const FunctionRow* row = find_function(name);
      ASSERT_NE(row, nullptr) << name;
      EXPECT_TRUE(row->registered) << name;
      EXPECT_EQ(row->min_args, g.min) << name;
      EXPECT_EQ(row->max_args, g.max) << name;
    }
    all.merge(listed);
  }
  EXPECT_EQ(all.size(), kRegisteredFunctionCount);
  EXPECT_EQ(rows_where([](const FunctionRow& r) { return r.registered; }), all);
}

TEST(FunctionTable, RegisteredTraits) {
  EXPECT_EQ(rows_where([](const FunctionRow& r) { return r.registered && r.returns_array(); }),
            names("ARRAY_CONSTRAIN, CHOOSECOLS, CHOOSEROWS, DROP, EXPAND, FILTER, FLATTEN, FREQUENCY, GROWTH,"
      " HSTACK, LINEST, LOGEST, MINVERSE, MMULT, MODE.MULT, MUNIT, RANDARRAY, REGEXEXTRACT,"
      " SEQUENCE, SORT, SORTBY, SORTN, SPLIT, TAKE, TEXTSPLIT, TOCOL, TOROW, TRANSPOSE, TREND,"
      " TRIMRANGE, UNIQUE, VSTACK, WRAPCOLS, WRAPROWS, XLOOKUP, XMATCH"));
  EXPECT_EQ(rows_where([](const FunctionRow& r) { return r.registered && r.is_volatile(); }),
            names("RAND, RANDARRAY, RANDBETWEEN"));
  EXPECT_EQ(rows_where([](const FunctionRow& r) { return r.criteria != nullptr; }),
            names("AVERAGEIF, AVERAGEIFS, COUNTIF, COUNTIFS, MAXIFS, MINIFS, SUMIF, SUMIFS"));
  // Positions lifted over arrays: none, some, or (every other sheet function) all.
  auto lifts_nowhere = [](const FunctionRow& r) {
    return r.registered && r.criteria == nullptr && r.scalar.mask == 0 && !r.scalar.beyond;
  };
  EXPECT_EQ(rows_where(lifts_nowhere),
            names("AREAS, ARRAYTOTEXT, ARRAY_CONSTRAIN, AVEDEV, AVERAGEA, CELL, CHISQ.TEST, CHITEST, CHOOSE,"
      " CHOOSECOLS, CHOOSEROWS, CLEAN, CONCAT, CORREL, COUNTBLANK, COVAR, COVARIANCE.P,"
      " COVARIANCE.S, DAVERAGE, DCOUNT, DCOUNTA, DEVSQ, DGET, DMAX, DMIN, DPRODUCT, DROP, DSTDEV,"
      " DSTDEVP, DSUM, DVAR, DVARP, EXPAND, F.TEST, FALSE, FILTER, FLATTEN, FORECAST,"
      " FORECAST.LINEAR, FREQUENCY, FTEST, FVSCHEDULE, GCD, GEOMEAN, GROWTH, HARMEAN, HSTACK,"
      " HYPERLINK, IMPRODUCT, IMSUM, INFO, INTERCEPT, IRR, ISBLANK, ISDATE, ISEMAIL, ISERR,"
      " ISERROR, ISLOGICAL, ISNA, ISNONTEXT, ISNUMBER, ISTEXT, ISURL, JOIN, KURT, LARGE, LCM,"
      " LINEST, LOGEST, LOOKUP, LOWER, MAXA, MDETERM, MEDIAN, MINA, MINVERSE, MIRR, MMULT, MODE,"
      " MODE.MULT, MODE.SNGL, MULTINOMIAL, MUNIT, NA, NPV, PEARSON, PERCENTILE, PERCENTILE.EXC,"
      " PERCENTILE.INC, PERCENTOF, PERCENTRANK, PERCENTRANK.EXC, PERCENTRANK.INC, PI, PROB,"
      " PRODUCT, PROPER, QUARTILE, QUARTILE.EXC, QUARTILE.INC, RAND, RANDARRAY, RANDBETWEEN, RANK,"
      " RANK.AVG, RANK.EQ, REGEXEXTRACT, RSQ, SEQUENCE, SERIESSUM, SHEET, SHEETS, SKEW, SKEW.P,"
      " SLOPE, SMALL, SORT, SORTBY, SORTN, SPLIT, STDEV, STDEV.P, STDEV.S, STDEVA, STDEVP,"
      " STDEVPA, STEYX, SUMSQ, SUMX2MY2, SUMX2PY2, SUMXMY2, T.TEST, TAKE, TEXTJOIN, TOCOL, TOROW,"
      " TRANSPOSE, TREND, TRIM, TRIMMEAN, TRIMRANGE, TRUE, TTEST, UNIQUE, UPPER, VALUETOTEXT, VAR,"
      " VAR.P, VAR.S, VARA, VARP, VARPA, VSTACK, WRAPCOLS, WRAPROWS, XIRR, XLOOKUP, XMATCH, XNPV,"
      " XOR, Z.TEST, ZTEST"));
  auto lifts_some = [&](const FunctionRow& r) {
    return r.registered && r.criteria == nullptr && !lifts_nowhere(r) &&
           !(r.scalar.mask == kAllScalar.mask && r.scalar.beyond);
  };
  EXPECT_EQ(rows_where(lifts_some),
            names("NETWORKDAYS, NETWORKDAYS.INTL, SWITCH, TEXTSPLIT, WORKDAY, WORKDAY.INTL"));
  EXPECT_EQ(rows_where([](const FunctionRow& r) { return r.defaults != nullptr; }),
            names("BETA.DIST, BETA.INV, BETADIST, BETAINV, DB, DDB, ISBETWEEN, LEFT, RIGHT, WEEKDAY, WEEKNUM, LOG,"
                  "PERCENTRANK.EXC, PERCENTRANK.INC, RATE, SORT, SORTBY, SORTN, TRIMRANGE, VDB, XLOOKUP"));
}

// The flags of a formula, the sub-expression cache and the lambda memo read
// the same traits.
TEST(FunctionTable, FormulaFlagsCacheAndMemo) {
  Names volatile_names = names("NOW, RAND, TODAY, OFFSET, INDIRECT, RANDARRAY, RANDBETWEEN");
  EXPECT_EQ(rows_where([](const FunctionRow& r) { return r.is_volatile(); }), volatile_names);
  EXPECT_EQ(rows_where([](const FunctionRow& r) { return r.has(kDynamicArray); }),
            names("MAP, SORT, SCAN, BYROW, BYCOL, SPLIT, SORTBY, FILTER, UNIQUE, SEQUENCE, RANDARRAY, MAKEARRAY,"
                  "ANCHORARRAY"));
  // The calls that may spill (what ANCHORARRAY may name): the dynamic-array
  // names except SPLIT.
  EXPECT_EQ(rows_where([](const FunctionRow& r) { return r.has(kSpills); }),
            names("MAP, SORT, SCAN, BYROW, BYCOL, SORTBY, FILTER, UNIQUE, SEQUENCE, RANDARRAY, "
                  "MAKEARRAY, ANCHORARRAY"));
  // What may not be cached besides the volatile calls: the calls that read
  // the position of the formula's own cell.
  EXPECT_EQ(rows_where([](const FunctionRow& r) { return r.has(kReadsPositionBare); }), names("ROW, COLUMN"));
  EXPECT_EQ(rows_where([](const FunctionRow& r) { return r.has(kReadsPosition); }), names("SINGLE"));
  // A formula whose top-level call is one of these is an aggregate formula.
  EXPECT_EQ(rows_where([](const FunctionRow& r) { return r.has(kAggregateFormula); }), names("AGGREGATE, SUBTOTAL"));
}

TEST(FunctionTable, ParserNames) {
  EXPECT_EQ(rows_where([](const FunctionRow& r) { return r.has(kParserName); }),
            names("ABS, ADDRESS, AND, AREAS, ARRAYFORMULA, AVERAGE, AVERAGEIF, AVERAGEIFS, BAHTTEXT, BYCOL,"
      " BYROW, CEILING, CELL, CHAR, CHOOSE, CHOOSECOLS, CHOOSEROWS, CLEAN, CODE, COLUMN, COLUMNS,"
      " CONCAT, CONCATENATE, COUNT, COUNTA, COUNTBLANK, COUNTIF, COUNTIFS, DATE, DAY, DOLLAR,"
      " DROP, ENCODEURL, EPOCHTODATE, ERROR.TYPE, EXACT, EXP, EXPAND, FALSE, FILTER, FIND, FIXED,"
      " FLOOR, FORMULATEXT, GETPIVOTDATA, HLOOKUP, HOUR, HSTACK, HYPERLINK, IF, IFERROR, IFNA,"
      " IFS, INDEX, INDIRECT, INFO, INT, ISBETWEEN, ISBLANK, ISDATE, ISEMAIL, ISERROR, ISFORMULA,"
      " ISLOGICAL, ISNA, ISNUMBER, ISOMITTED, ISTEXT, ISURL, JOIN, LAMBDA, LARGE, LEFT, LEN, LET,"
      " LN, LOG, LOOKUP, LOWER, MAKEARRAY, MAP, MATCH, MAX, MAXIFS, MEDIAN, MID, MIN, MINIFS,"
      " MINUTE, MOD, MONTH, N, NA, NOT, NOW, NUMBERVALUE, OFFSET, OR, PERCENTILE, PI, POWER,"
      " PRODUCT, PROPER, RAND, RANDARRAY, RANK, REDUCE, REPLACE, REPT, RIGHT, ROUND, ROUNDDOWN,"
      " ROUNDUP, ROW, ROWS, SCAN, SEARCH, SECOND, SEQUENCE, SHEET, SHEETS, SIGN, SMALL, SORT,"
      " SORTBY, SPLIT, SQRT, STDEV, SUBSTITUTE, SUM, SUMIF, SUMIFS, SUMPRODUCT, SWITCH, T, TAKE,"
      " TEXT, TEXTJOIN, TOCOL, TODAY, TOROW, TO_DATE, TO_DOLLARS, TO_PERCENT, TO_PURE_NUMBER,"
      " TO_TEXT, TRANSPOSE, TRIM, TRUE, TYPE, UNIQUE, UPPER, VALUE, VAR, VLOOKUP, VSTACK,"
      " WRAPCOLS, WRAPROWS, XLOOKUP, XMATCH, XOR, YEAR"));
}

// The roads of the evaluator's dispatch.
TEST(FunctionTable, Roads) {
  auto body_is = [](BodyKind kind) { return [kind](const FunctionRow& r) { return r.body == kind; }; };
  EXPECT_EQ(rows_where(body_is(BodyKind::Operator)),
            names("ADD, MINUS, MULTIPLY, DIVIDE, POW, EQ, NE, LT, GT, LTE, GTE, UPLUS, UMINUS, UNARY_PERCENT"));
  EXPECT_EQ(rows_where(body_is(BodyKind::Database)),
            names("DSUM, DGET, DMAX, DMIN, DVAR, DVARP, DCOUNT, DCOUNTA, DSTDEV, DSTDEVP, DAVERAGE, DPRODUCT"));
  // The names the evaluator answers with its own routines over the argument
  // nodes, before the registry (LET and LAMBDA are evaluated earlier still).
  Names inline_names = names(
      "IF, IFERROR, IFNA, AND, OR, NOT, IFS, SUM, AVERAGE, COUNT, COUNTA, COUNTBLANK, MIN, MAX, CELL, ROW, COLUMN,"
      "ROWS, COLUMNS, SHEETS, SINGLE, ISOMITTED, ISFORMULA, MAP, REDUCE, SCAN, BYROW, BYCOL, MAKEARRAY, PERCENTILE,"
      "PERCENTILE.INC, PERCENTILE.EXC, QUARTILE, QUARTILE.INC, QUARTILE.EXC, PERCENTRANK, PERCENTRANK.INC,"
      "PERCENTRANK.EXC, MEDIAN, MODE, MODE.SNGL, SMALL, LARGE, RANK, RANK.EQ, RANK.AVG, INDEX, MATCH, XMATCH,"
      "VLOOKUP, HLOOKUP, XLOOKUP, OFFSET, INDIRECT, ANCHORARRAY, SUBTOTAL, AGGREGATE, SUMPRODUCT, GETPIVOTDATA,"
      "COUNTIFS, SUMIFS, AVERAGEIFS, MAXIFS, MINIFS, COUNTIF, SUMIF, AVERAGEIF, DSUM, DGET, DMAX, DMIN, DVAR, DVARP,"
      "DCOUNT, DCOUNTA, DSTDEV, DSTDEVP, DAVERAGE, DPRODUCT, NOW, TODAY, TABLE, AREAS, ARRAYFORMULA, FORMULATEXT");
  EXPECT_EQ(inline_names.size(), 85u);
  EXPECT_EQ(rows_where([](const FunctionRow& r) {
              return (r.body == BodyKind::SpecialForm || r.body == BodyKind::Workbook ||
                      r.body == BodyKind::Database) &&
                     r.form != SpecialForm::Let && r.form != SpecialForm::Lambda;
            }),
            inline_names);
  // The registry holds functions of some of them too: reached through a
  // prefixed name, on the database road or when a routine declines.
  EXPECT_EQ(rows_where([&](const FunctionRow& r) { return r.registered && inline_names.contains(r.name); }),
            names("COUNTBLANK, CELL, SHEETS, AREAS, XMATCH, XLOOKUP, MEDIAN, MODE, MODE.SNGL, SMALL, LARGE, RANK,"
                  "RANK.EQ, RANK.AVG, PERCENTILE, PERCENTILE.INC, PERCENTILE.EXC, QUARTILE, QUARTILE.INC,"
                  "QUARTILE.EXC, PERCENTRANK, PERCENTRANK.INC, PERCENTRANK.EXC, COUNTIFS, SUMIFS, AVERAGEIFS, MAXIFS,"
                  "MINIFS, COUNTIF, SUMIF, AVERAGEIF, DSUM, DGET, DMAX, DMIN, DVAR, DVARP, DCOUNT, DCOUNTA, DSTDEV,"
                  "DSTDEVP, DAVERAGE, DPRODUCT"));
  // Every other row is a registered function over values.
  for (const FunctionRow& row : function_table()) {
    EXPECT_EQ(row.body == BodyKind::SpecialForm, row.form != SpecialForm::None) << row.name;
    if (row.body == BodyKind::Values || row.body == BodyKind::Database) {
      EXPECT_TRUE(row.registered) << row.name;
    }
    if (row.body == BodyKind::Operator) {
      EXPECT_FALSE(row.registered) << row.name;
    }
  }
}

TEST(FunctionTable, OperatorCodesAndArity) {
  struct Case {
    const char* name;
    std::uint16_t arity;
    std::uint8_t code;
  };
  const Case cases[] = {
      {"ADD", 2, 0}, {"MINUS", 2, 1}, {"MULTIPLY", 2, 2}, {"DIVIDE", 2, 3},  {"POW", 2, 4},
      {"EQ", 2, 6},  {"NE", 2, 7},    {"LT", 2, 8},       {"GT", 2, 9},      {"LTE", 2, 10},
      {"GTE", 2, 11}, {"UPLUS", 1, 0}, {"UMINUS", 1, 1},  {"UNARY_PERCENT", 1, 2},
  };
  for (const Case& c : cases) {
    const FunctionRow* row = find_function(c.name);
    ASSERT_NE(row, nullptr) << c.name;
    EXPECT_EQ(row->min_args, c.arity) << c.name;
    EXPECT_EQ(row->max_args, c.arity) << c.name;
    EXPECT_EQ(row->op, c.code) << c.name;
  }
}

TEST(FunctionTable, CallBinding) {
  struct Case {
    const char* written;
    const char* row;  // nullptr: none
    NameMatch match;
  };
  const Case cases[] = {
      {"SUM", "SUM", NameMatch::Exact},
      {"sum", "SUM", NameMatch::Exact},
      {"randBetween", "RANDBETWEEN", NameMatch::Exact},
      {"\xC5\xBF" "um", "SUM", NameMatch::CaseMapped},  // long s upper-cases to S
      {"\xC4\xB1" "f", "IF", NameMatch::CaseMapped},    // dotless i upper-cases to I
      {"_xlfn.CONCAT", "CONCAT", NameMatch::Registry},
      {"_xlfn._xlws.sort", "SORT", NameMatch::Registry},
      {"_XLFN.IFS", nullptr, NameMatch::None},             // IFS is not registered
      {"_xlfn.SUM", nullptr, NameMatch::None},
      {"myFunc", nullptr, NameMatch::None},
      {"NEQ", nullptr, NameMatch::None},
      {"", nullptr, NameMatch::None},
  };
  for (const Case& c : cases) {
    CallBinding b = bind_call(c.written);
    EXPECT_EQ(b.match, c.match) << c.written;
    if (c.row != nullptr && b.match != NameMatch::None) {
      EXPECT_EQ(function_table()[b.row].name, c.row) << c.written;
    }
  }
  EXPECT_EQ(dispatched_name("_xlfn.ifs"), "_XLFN.IFS");
  EXPECT_EQ(dispatched_name("\xC5\xBF" "um"), "SUM");
  EXPECT_EQ(dispatched_name("a\xFF" "b"), "A\xFF" "B");
}

}  // namespace
}  // namespace vek::catalog

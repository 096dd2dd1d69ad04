// Reference values: the formula cells of a workbook saved by another
// spreadsheet program, evaluated by the engine and compared with the values
// that program cached in the file. Every cell's cached value is loaded into
// the in-memory workbook first, so a formula reads what the other program
// computed for its inputs.
//
// Numbers agree to 1e-9 relative, errors by kind, texts and booleans
// exactly. Cells calling a function without a body yet are skipped by name;
// the cells that still disagree are listed below, each with its reason.
// Later function families add their sheets to kChecks.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cached_workbook.hpp"
#include "vek/engine/testing/memory_workbook.hpp"
#include "vek/functions/registry.hpp"
#include "vek/parser/ast_walk.hpp"
#include "vek/parser/normalize.hpp"
#include "vek/parser/parse.hpp"
#include "vek/types/ids.hpp"
#include "vek/types/value_display.hpp"

namespace vek::corpus {
namespace {

using engine::testing::MemoryWorkbook;
using parser::ASTNode;
using types::CellValue;
using types::SheetId;

// The sheets checked and, for each, the functions whose cells are checked
// there (none listed: every formula cell of the sheet).
struct SheetCheck {
  std::string_view sheet;
  std::vector<std::string_view> functions;
};

const std::vector<std::string_view> kCriteriaAggregates = {"COUNTIF",    "COUNTIFS", "SUMIF",  "SUMIFS",
                                                           "AVERAGEIF",  "AVERAGEIFS", "MAXIFS", "MINIFS"};

// The math functions and the criteria aggregates of the MATH & TRIG sheet
// (the sheet checks RAND and RANDBETWEEN by comparing their results with
// their bounds).
const std::vector<std::string_view> kMathAndTrig = [] {
  std::vector<std::string_view> names = {
      "ABS", "ACOS", "ACOSH", "ACOT", "ACOTH", "ARABIC", "ASIN", "ASINH", "ATAN", "ATAN2", "ATANH", "BASE", "CEILING",
      "CEILING.MATH", "CEILING.PRECISE", "COMBIN", "COMBINA", "COS", "COSH", "COT", "COTH", "CSC", "CSCH", "DECIMAL",
      "DEGREES", "EVEN", "EXP", "FACT", "FACTDOUBLE", "FLOOR", "FLOOR.MATH", "FLOOR.PRECISE", "GCD", "INT",
      "ISO.CEILING", "LCM", "LN", "LOG", "LOG10", "MDETERM", "MINVERSE", "MMULT", "MOD", "MROUND", "MULTINOMIAL",
      "MUNIT", "ODD", "PERCENTOF", "PERMUT", "PERMUTATIONA", "PI", "POWER", "PRODUCT", "QUOTIENT", "RADIANS", "RAND",
      "RANDARRAY", "RANDBETWEEN", "ROMAN", "ROUND", "ROUNDDOWN", "ROUNDUP", "SEC", "SECH", "SERIESSUM", "SIGN", "SIN",
      "SINH", "SQRT", "SQRTPI", "SUMSQ", "SUMX2MY2", "SUMX2PY2", "SUMXMY2", "TAN", "TANH", "TRUNC"};
  names.insert(names.end(), kCriteriaAggregates.begin(), kCriteriaAggregates.end());
  return names;
}();

// The statistics of lists, ranks, percentiles, central tendency and the
// least-squares lines (the exponential smoothing forecasts have no row in
// the function table and stay unknown names).
const std::vector<std::string_view> kListStatistics = {
    "AVEDEV", "AVERAGEA", "CORREL", "COUNTBLANK", "COVAR", "COVARIANCE.P", "COVARIANCE.S", "DEVSQ", "FISHER",
    "FORECAST", "FORECAST.ETS", "FORECAST.ETS.CONFINT", "FORECAST.ETS.SEASONALITY", "FORECAST.ETS.STAT",
    "FORECAST.LINEAR", "FREQUENCY", "GEOMEAN", "GROWTH", "HARMEAN", "INTERCEPT", "KURT", "LARGE", "LINEST", "LOGEST",
    "MAXA", "MEDIAN", "MINA", "MODE", "MODE.MULT", "MODE.SNGL", "PEARSON", "PERCENTILE", "PERCENTILE.EXC",
    "PERCENTILE.INC", "PERCENTRANK", "PERCENTRANK.EXC", "PERCENTRANK.INC", "PROB", "QUARTILE", "QUARTILE.EXC",
    "QUARTILE.INC", "RANK", "RANK.AVG", "RANK.EQ", "RSQ", "SKEW", "SKEW.P", "SLOPE", "SMALL", "STDEV", "STDEV.P",
    "STDEV.S", "STDEVA", "STDEVP", "STDEVPA", "STEYX", "TREND", "TRIMMEAN", "VAR", "VAR.P", "VAR.S", "VARA", "VARP",
    "VARPA"};

// The distribution functions and the hypothesis tests.
const std::vector<std::string_view> kDistributions = {
    "BETA.DIST", "BETA.INV", "BETADIST", "BETAINV", "BINOM.DIST", "BINOM.DIST.RANGE", "BINOM.INV", "BINOMDIST",
    "CHIDIST", "CHIINV", "CHISQ.DIST", "CHISQ.DIST.RT", "CHISQ.INV", "CHISQ.INV.RT", "CHISQ.TEST", "CHITEST",
    "CONFIDENCE", "CONFIDENCE.NORM", "CONFIDENCE.T", "CRITBINOM", "EXPON.DIST", "EXPONDIST", "F.DIST", "F.DIST.RT",
    "F.INV", "F.INV.RT", "F.TEST", "FDIST", "FINV", "FISHERINV", "FTEST", "GAMMA", "GAMMA.DIST", "GAMMA.INV",
    "GAMMADIST", "GAMMAINV", "GAMMALN", "GAMMALN.PRECISE", "GAUSS", "HYPGEOM.DIST", "HYPGEOMDIST", "LOGINV",
    "LOGNORM.DIST", "LOGNORM.INV", "LOGNORMDIST", "NEGBINOM.DIST", "NEGBINOMDIST", "NORM.DIST", "NORM.INV",
    "NORM.S.DIST", "NORM.S.INV", "NORMDIST", "NORMINV", "NORMSDIST", "NORMSINV", "PHI", "POISSON", "POISSON.DIST",
    "STANDARDIZE", "T.DIST", "T.DIST.2T", "T.DIST.RT", "T.INV", "T.INV.2T", "T.TEST", "TDIST", "TINV", "TTEST",
    "WEIBULL", "WEIBULL.DIST", "Z.TEST", "ZTEST"};

// The functions that read their arguments as written: the lookups over
// ranges, the references and the range aggregates.
const std::vector<std::string_view> kRangeFunctions = {"INDEX",    "MATCH",     "VLOOKUP",  "HLOOKUP",
                                                       "OFFSET",   "INDIRECT",  "SUBTOTAL", "AGGREGATE",
                                                       "SUMPRODUCT", "XLOOKUP", "XMATCH"};

// A sheet may be listed once per family; a cell that calls functions of
// several listed families is checked once.
const std::vector<SheetCheck> kChecks = {
    {"INFORMATION", {}},
    {"LOGICAL", {}},
    {"TEXT",
     {"CHAR",        "CODE",       "EXACT",        "LEFT",         "LEFTB",      "LEN",         "LENB",
      "MID",         "MIDB",       "REPT",         "RIGHT",        "RIGHTB",     "T",           "UNICHAR",
      "UNICODE",     "FIND",       "FINDB",        "SEARCH",       "SEARCHB",    "REPLACE",     "REPLACEB",
      "SUBSTITUTE",  "TRIM",       "CLEAN",        "LOWER",        "UPPER",      "PROPER",      "CONCAT",
      "CONCATENATE", "JOIN",       "TEXTJOIN",     "TEXT",         "FIXED",      "DOLLAR",      "VALUE",
      "NUMBERVALUE", "REGEXTEST",  "REGEXMATCH",   "REGEXEXTRACT", "REGEXREPLACE", "TEXTBEFORE", "TEXTAFTER",
      "TEXTSPLIT",   "SPLIT",      "ARRAYTOTEXT",  "VALUETOTEXT",  "ASC",        "DBCS",        "JIS",
      "PHONETIC",    "ENCODEURL",  "BAHTTEXT",     "HYPERLINK"}},
    {"EXTRA", {"FIXED", "TEXT", "TEXTAFTER", "TEXTSPLIT", "REGEXEXTRACT"}},
    {"STATISTICAL", kCriteriaAggregates},
    {"MATH & TRIG", kMathAndTrig},
    {"ENGINEERING", {}},
    {"COMPATIBILITY", {"CEILING", "FLOOR"}},
    {"EXTRA", {"CONVERT", "FILTER", "INT", "TRUNC", "XMATCH"}},
    {"STATISTICAL", kListStatistics},
    {"COMPATIBILITY", {"PERCENTILE", "QUARTILE", "STDEV", "STDEV.P", "STDEVP", "VAR", "VARP"}},
    {"EXTRA", {"FREQUENCY"}},
    {"FINANCIAL", {"CUMIPMT", "FV", "IPMT", "IRR", "NPER", "NPV", "PMT", "PPMT", "PV", "RATE", "XIRR", "XNPV"}},
    {"DATE & TIME", {}},
    {"LOOKUP",
     {"ADDRESS", "AREAS", "CHOOSE", "CHOOSECOLS", "CHOOSEROWS", "DROP", "EXPAND", "FILTER", "HSTACK", "LOOKUP", "SORT",
      "SORTBY", "TAKE", "TOCOL", "TOROW", "TRANSPOSE", "TRIMRANGE", "UNIQUE", "VSTACK", "WRAPCOLS", "WRAPROWS",
      "XLOOKUP", "XMATCH"}},
    {"STATISTICAL", kDistributions},
    {"COMPATIBILITY", {"NORMDIST", "NORMSDIST", "NORMSINV", "NORM.INV"}},
    {"LOOKUP", kRangeFunctions},
    {"MATH & TRIG", kRangeFunctions},
    {"EXTRA", kRangeFunctions},
    {"CORE", kRangeFunctions},
};

// Formula cells that disagree with the cached value, and why. A cell is
// written as A1, or a run of a row as X3:AR3 (every cell of it).
struct KnownDisagreement {
  std::string_view sheet;
  std::vector<std::string_view> cells;
  std::string_view reason;
};

const std::vector<KnownDisagreement> kKnownDisagreements = {
    {"INFORMATION",
     {"AI6", "AH7", "AH8", "AO11", "AH12", "AO13", "AH14", "AO18"},
     "an IS function in an array formula whose area is larger than its range: the area past the result is #N/A "
     "here; the other program tests the cells past the range's end"},
    {"INFORMATION",
     {"AG9", "AH9", "AK9", "AO9", "AG15", "AH15", "AK15", "AO15"},
     "ISEVEN and ISODD are lifted over a range here; the other program answers #VALUE! for a range"},
    {"INFORMATION", {"AG10", "AH10"},
     "ISFORMULA of a range: the evaluator's ISFORMULA answers #VALUE!; the other program tests the range's cells"},
    {"INFORMATION", {"R17", "W17"},
     "ISREF sees values only, and any value that is not an error is TRUE; the other program is TRUE for references "
     "only"},
    {"INFORMATION", {"Z17", "AA17", "AB17", "AC17", "AD17", "AE17", "AF17", "AH17"},
     "ISREF of a reference to an error cell sees the error value (FALSE); the other program is TRUE for any "
     "reference"},
    {"INFORMATION", {"AH19"}, "N is lifted over a range here; the other program takes the range's first cell"},
    {"INFORMATION", {"AG24", "AH24", "AI24"},
     "TYPE is lifted over a range here (the codes of its cells); the other program gives 64 for a range"},
    {"INFORMATION", {"S24"},
     "the eta-reduced function _xleta.SUM is an undefined name here; the other program types it as a function "
     "(128)"},
    {"LOGICAL", {"S5", "T5", "U5", "V5", "W5", "X5", "Y5", "Z5", "AA5", "AB5", "AC5", "AE5", "AF5"},
     "the eta-reduced function _xleta.SUM is an undefined name here"},
    {"LOGICAL", {"X8"}, "IF with a text condition: the evaluator reads it as FALSE; the other program answers #VALUE!"},
    {"LOGICAL", {"AN8"},
     "IF over an array condition holding a text: the evaluator reads the text as FALSE; the other program answers "
     "#VALUE!"},
    {"LOGICAL", {"AH9", "AH10"},
     "IFERROR and IFNA with an array value and an array fallback: the evaluator puts the whole fallback into an "
     "element; the other program pairs the elements"},
    {"LOGICAL", {"R14"},
     "MAKEARRAY with a range as its row count: the evaluator answers #VALUE!; the other program lifts the count over "
     "the range"},
    {"LOGICAL", {"T15"},
     "MAKEARRAY with the text 1 as its column count: the evaluator reads it as 1; the other program answers #VALUE!"},
    {"LOGICAL", {"W18"}, "MAP with two lambdas: the evaluator answers #CALC!, the other program #VALUE!"},
    {"LOGICAL", {"R25", "AG25", "AH25"},
     "an omitted SWITCH value is the empty value, which the number 0 does not match; the other program reads it as "
     "0"},
    {"TEXT", {"AH42", "AL42", "AO42"}, "T is lifted over a range here; the other program takes the range's first cell"},
    {"TEXT", {"R3", "S3", "T3", "V3", "S4", "T4", "U4", "X4", "Y4", "AH4"},
     "ARRAYTOTEXT joins the rows of the concise text with \"; \" and braces every row of the strict one; the other "
     "program joins every cell with \", \" and braces a strict array once, rows apart by \";\""},
    {"TEXT", {"V4", "W4"},
     "ARRAYTOTEXT of one cell renders its value (an empty cell as the empty text, a text quoted and unbraced); the "
     "other program renders a one-cell array, and #VALUE! for an empty cell"},
    {"TEXT", {"AG3", "AH3", "AG4"},
     "ARRAYTOTEXT with an array as format reads no number (#VALUE!); the other program takes its first cell"},
    {"TEXT", {"R18", "U18", "V18", "W18"},
     "FIXED writes the exact decimal value of the double; the other program writes 15 significant digits, then zeros"},
    {"EXTRA", {"N4", "P4", "Q4", "R4", "P5"},
     "FIXED writes the exact decimal value of the double; the other program writes 15 significant digits, then zeros"},
    {"TEXT", {"T18"}, "FIXED writes up to 65,535 decimals; the other program refuses more than 127"},
    {"TEXT", {"R27", "U27", "V27", "W28"},
     "NUMBERVALUE reads no parentheses (and only a trailing percent sign); the other program reads parentheses as a "
     "minus sign"},
    {"TEXT", {"AB28", "AC28"},
     "NUMBERVALUE with an empty separator (an empty cell) reads the number without it; the other program answers "
     "#VALUE!"},
    {"TEXT", {"U33"},
     "REGEXTEST takes exactly 0 or 1 as case_sensitivity (1.9 gives its message); the other program truncates"},
    {"TEXT", {"Y43", "AH43"}, "TEXT renders TRUE as the number 1; the other program returns the text TRUE"},
    {"TEXT", {"T45", "V45"},
     "TEXTBEFORE is lifted over an array of delimiters (one result per delimiter); the other program takes the array "
     "as alternatives"},
    {"EXTRA", {"H33", "H34"},
     "TEXTAFTER is lifted over an array of delimiters (one result per delimiter); the other program takes the array "
     "as alternatives"},
    {"TEXT", {"T44", "V44", "X44", "X45"},
     "TEXTAFTER and TEXTBEFORE read instance_num and match_mode as numbers (a date text as its serial, any mode other "
     "than 1 as case-sensitive); the other program refuses them with #VALUE!"},
    {"TEXT", {"AH44", "AH45"},
     "lifting over arrays of 15 and of 2 or 4 columns answers #VALUE!; the other program pairs the elements it has"},
    {"TEXT", {"AH46"}, "TEXTJOIN with an array of delimiters answers #VALUE!; the other program cycles through them"},
    {"TEXT", {"V47", "W47"},
     "TEXTSPLIT with an empty column delimiter has no delimiters and returns the text; the other program answers "
     "#VALUE!"},
    {"TEXT", {"AG47", "AH47"},
     "TEXTSPLIT receives its arguments unlifted, so a range as text is #VALUE!; the other program splits each cell"},
    {"EXTRA", {"M27", "M28"},
     "TEXTSPLIT receives its arguments unlifted, so a range as text is #VALUE!; the other program splits each cell"},
    {"TEXT", {"W53", "AH53"}, "VALUE of an empty cell: \"VALUE: argument must be text\"; the other program gives 0"},
    {"TEXT", {"Y53"}, "VALUE(TRUE) is 1; the other program answers #VALUE!"},
    {"TEXT", {"Z54", "AA54", "AB54", "AC54", "AD54", "AE54", "AF54", "Z55", "AA55", "AB55", "AC55", "AD55", "AE55",
              "AF55"},
     "VALUETOTEXT of an error returns the error; the other program returns its code as text"},
    {"TEXT", {"AG54", "AH54", "AG55", "AH55"},
     "VALUETOTEXT of a range renders the whole array as one text; the other program renders each cell"},
    {"EXTRA", {"I2", "K6"},
     "REGEXEXTRACT with return_mode 1 returns the matches as a column; the other program returns a row"},
    {"EXTRA", {"J3"},
     "REGEXEXTRACT over arrays with a non-zero return_mode is the nested-arrays error; the other program returns "
     "the first match of each cell"},
    {"EXTRA", {"M3"}, "REGEXEXTRACT gives the empty text for a group that took no part; the other program #N/A"},
    {"EXTRA", {"A2", "A4", "A6", "A11", "A12", "A13", "A14", "A15", "A16", "A17", "A18", "A19", "A20", "A21", "A22",
               "A23", "A24", "A25", "A26", "A27", "A29", "A31", "A32", "A33", "A37", "A39"},
     "TEXT renders through the number-format renderer, which reads these unusual codes (several decimal points, "
     "repeated percent signs, digit placeholders split by literals or blanks, exponents with #, overlong month and "
     "year letters, an unterminated quote) differently from the other program"},
    {"STATISTICAL", {"W6", "W7", "W24", "W25", "W64", "W68"},
     "an empty cell as criterion matches the empty cells; the other program matches none"},
    {"MATH & TRIG", {"W73", "W74"}, "an empty cell as criterion matches the empty cells; the other program matches none"},
    {"STATISTICAL", {"Y6", "Y7", "Y64", "Y68"},
     "the criterion <=TRUE compares texts and matches text cells only; the other program compares booleans"},
    {"MATH & TRIG", {"Y73", "Y74"},
     "the criterion <=TRUE compares texts and matches text cells only; the other program compares booleans"},
    {"STATISTICAL", {"AG7", "AG25", "AG64", "AG68"},
     "criteria ranges of different sizes pair up by position; the other program answers #VALUE!"},
    {"MATH & TRIG", {"AG74"}, "criteria ranges of different sizes pair up by position; the other program answers #VALUE!"},
    {"MATH & TRIG",
     {"T9", "V9", "AH9"},
     "ARABIC subtracts a symbol only when it is smaller than its right-hand neighbour (IIIIIIV is 9 here); the "
     "other program subtracts the whole run before a larger symbol"},
    {"MATH & TRIG",
     {"AH16", "AH17", "AH32", "AH33"},
     "CEILING.MATH and FLOOR.MATH answer 0 for a number of 0 before they read the significance; the other program "
     "answers #VALUE! for a significance that is not a number"},
    {"MATH & TRIG",
     {"AH31", "AH45", "AH70"},
     "a range in a single-cell formula: the check reads the first element of the lifted result; the other program "
     "intersects the range with the formula's column (#VALUE! outside it)"},
    {"MATH & TRIG",
     {"AM45"},
     "MROUND lifted over a range passes an error element on; the other program answers #VALUE! across the area"},
    {"MATH & TRIG",
     {"Y31", "Y34", "Y37", "Y45", "X57", "Y70", "AR34"},
     "TRUE in a cell counts as 1 for a number argument and is skipped by GCD and LCM (whose -0.4 is then the first "
     "failure); the other program answers #VALUE!"},
    {"MATH & TRIG",
     {"W34", "W37"},
     "GCD and LCM skip an empty cell and find no number (#NUM!); the other program answers #VALUE!"},
    {"MATH & TRIG",
     {"AP37"},
     "LCM answers 0 at the first value that truncates to 0, before later values are looked at; the other program "
     "answers #NUM! for the negative value after it"},
    {"MATH & TRIG",
     {"AH39"},
     "LOG checks the base before the number (base 1: #DIV/0!); the other program answers #NUM! for the number 0"},
    {"MATH & TRIG",
     {"V41", "Y42", "U43"},
     "the matrix functions read TRUE as 1 and an empty cell as 0; the other program answers #VALUE!"},
    {"MATH & TRIG",
     {"AH47"},
     "MUNIT's argument is not lifted: a range is #VALUE!; the other program makes one identity per cell"},
    {"MATH & TRIG",
     {"W49", "X49", "Y49", "Z49", "AA49", "AB49", "AC49", "AD49", "AF49"},
     "an error among PERCENTOF's values is the result by its kind; the other program answers #NUM!"},
    {"MATH & TRIG",
     {"AH58"},
     "ROMAN(0) is #VALUE! (number must be 1-3999); the other program answers the empty text"},
    {"ENGINEERING",
     {"R3", "AH3", "AJ3", "R4", "S4", "AH4", "S5", "S6", "S11", "AH11", "S13", "AH13"},
     "an order or shift amount must be a whole number within 1e-10 (and an order at most 200); the other program "
     "truncates it"},
    {"ENGINEERING",
     {"T3", "V3", "X3", "T4", "V4", "X4", "X5", "T6", "X6"},
     "the power series of I and J and the series of Y up to 5 are exact to about 1e-15; the other program's values "
     "differ from the exact ones by up to 3e-8"},
    {"ENGINEERING",
     {"W3", "W4", "W7", "W11", "W13", "W26", "W27", "W28", "W29", "W30", "W31", "W32", "W33", "W34", "W39", "W43",
      "V44", "W45", "W46", "W47", "W48", "W49", "W50", "V51", "W53", "W54", "W55", "W56"},
     "an empty cell reads as the empty text, which is not a binary, hexadecimal or complex number, and as 0 for a "
     "number argument; the other program reads it as 0 throughout"},
    {"ENGINEERING",
     {"Y3", "Y4", "Y7", "Y8", "Y9", "X15", "Y16", "Y17", "Y18", "Y19", "Y20", "X21", "Y21", "Y22", "Y23", "Y24",
      "Y25", "Y26", "AH26", "Y27", "AH27", "Y28", "AH28", "Y29", "Y30", "Y31", "Y32", "Y33", "Y34", "Y35", "Y36",
      "Y37", "Y39", "Y40", "Y41", "Y42", "Y43", "X44", "Y45", "Y46", "Y47", "Y48", "Y49", "Y50", "Y53", "Y54", "Y55",
      "Y56"},
     "TRUE in a cell reads as 1 for a number argument and as the text TRUE for a text argument; the other program "
     "answers #VALUE!"},
    {"ENGINEERING",
     {"AG3", "AN3", "AG4", "AG5", "AG6", "AG16", "AG20", "AG21", "AG22", "AG23", "AG24", "AG25", "AG29", "AG30",
      "AG31", "AG32", "AG33", "AG34", "AG35", "AG36", "AG37", "AG38", "AG39", "AG40", "AG41", "AG42", "AG43", "AG45",
      "AG46", "AG47", "AG48", "AG49", "AG50", "AG51", "AG53", "AL3", "AH5", "AH6", "AG15", "AH15", "AH16", "AH20",
      "AH21", "AH22", "AH23", "AH24", "AH25", "AH29", "AH30", "AH31", "AH32", "AH33", "AH34", "AH35", "AH36", "AH37",
      "AH38", "AH39", "AH40", "AH41", "AH42", "AH43", "AH45", "AH46", "AH47", "AH48", "AH49", "AH50", "AH51", "AH53"},
     "every argument of these functions is lifted over a range, element by element; the other program answers "
     "#VALUE! for a range"},
    {"ENGINEERING",
     {"AG44", "AH44", "R52", "V52", "W52", "X52", "AA52", "AB52", "AC52", "AD52", "AE52", "AF52", "AG52", "AH52"},
     "IMSUM and IMPRODUCT take one complex number per argument: a range is #VALUE!; the other program sums or "
     "multiplies its cells"},
    {"ENGINEERING",
     {"T38", "U38", "T51", "U51"},
     "mixed suffixes i and j are #VALUE! with the mismatch message; the other program answers #NUM!"},
    {"ENGINEERING",
     {"R33", "S33", "T33", "U33", "V33", "R34", "S34", "T34", "U34", "V34", "R35", "S35", "T35", "U35", "V35", "R36",
      "S36", "T36", "U36", "V36", "R37", "S37", "T37", "U37", "V37", "R38", "S38", "R39", "S39", "T39", "U39", "V39",
      "R40", "S40", "T40", "U40", "V40", "R41", "S41", "T41", "U41", "V41", "R42", "S42", "T42", "U42", "V42", "R43",
      "S43", "T43", "U43", "V43", "S44", "R46", "S46", "T46", "U46", "V46", "R47", "S47", "T47", "U47", "V47", "R48",
      "S48", "T48", "U48", "V48", "R49", "S49", "T49", "U49", "V49", "R50", "S50", "T50", "U50", "V50", "R53", "S53",
      "T53", "U53", "V53"},
     "the parts of a complex result are written with the shortest digits that read back (30.300000000000004); the "
     "other program writes 15 significant digits"},
    {"EXTRA",
     {"X3:AR3", "X4:AR4", "X6:AR6", "X7:AR7", "X8:AR8", "X9:AR9", "X10:AR10", "X11:AR11", "X13:AR13", "X14:AR14",
      "X15:AR15", "X16:AR16", "X17:AR17", "X20:AR20", "X21:AR21", "X22:AJ22", "AL22:AR22", "X23:AR23", "X24:AR24",
      "X26:AR26", "X32:AR32", "X33:AR33", "X49:AR49", "X50:AR50", "X55:AR55", "X63:AR63", "X64:AR64", "X67:AR67",
      "X68:AR68", "X69:AR69", "X71:AR71", "X72:AE72", "AG72:AR72", "X73:AR73", "X89:AR89", "X91:AR91", "X92:AR92",
      "X93:AR93", "X94:AR94", "X95:AR95", "X97:AR97", "X98:AR98", "X99:AR99", "X100:AR100", "X106:AR106",
      "X108:AR108", "X109:AR109", "X110:AR110", "X111:AR111", "X112:AR112", "X113:AR113", "X116:AR116", "X117:AR117",
      "X118:AR118", "X119:AR119", "X120:AR120", "X121:AR121", "X126:AR126", "X127:AR127", "X129:AR129", "X134:AR134",
      "X135:AR135", "X136:AR136", "X137:AR137", "X138:AR138", "X139:AR139", "X140:AR140", "X143:AR143", "X144:AR144",
      "X145:AR145", "X146:AR146", "X147:AR147", "X152:AR152", "X153:AR153"},
     "a prefix on a unit that is not metric (lbm, mi, in, gal, BTU, HP, ...) is accepted here, as for every unit of "
     "a prefixable category; the other program answers #N/A"},
    {"EXTRA",
     {"C24", "C34", "C44", "C54"},
     "TRUNC cuts the stored double (-0.7999999999999998 to one place is -0.7); the other program first rounds it to "
     "15 digits"},
    {"EXTRA",
     {"U5:AR5"},
     "the atomic mass unit u is 1.6605402e-24 g here; the other program uses 1.660538782e-24"},
    {"EXTRA",
     {"U12:W12", "U37:W37", "U42:AR42", "U90:W90", "U164:W164", "Z164:AR164"},
     "hweight, d, s, tspm and mph are not unit symbols here; the other program knows them"},
    {"EXTRA",
     {"U30:AR30", "U31:AR31", "U122:AR122", "U123:AR123", "U124:AR124", "U125:AR125", "U148:AR148", "U149:AR149",
      "U150:AR150", "U151:AR151"},
     "Pica and Picapt are the pica (1/6 inch), as pica is, and their squares and cubes follow; the other program "
     "makes them the point (1/72 inch)"},
    {"EXTRA",
     {"X41:AR41", "X84:AR84", "X85:AR85"},
     "units of time and temperature take no prefix here; the other program accepts one"},
    {"EXTRA",
     {"U47:AR47"},
     "at is the technical atmosphere (98066.5 Pa) here; the other program makes it the standard atmosphere"},
    {"EXTRA",
     {"U48:AR48"},
     "mmHg is 133.322387415 Pa here; the other program uses 133.322"},
    {"EXTRA",
     {"U59:AR59"},
     "c is the international calorie (4.1868 J) here; the other program uses 4.184"},
    {"EXTRA",
     {"U61:AR61", "U62:AR62"},
     "the electronvolt is 1.60217733e-19 J here; the other program uses 1.602176487e-19"},
    {"EXTRA",
     {"U107:AR107"},
     "the bushel is 0.03523907 cubic metres here; the other program uses 0.03523907016688"},
    {"EXTRA",
     {"U130:AR130"},
     "us_acre is the acre (4046.8564224 square metres) here; the other program uses the survey acre"},
    {"EXTRA",
     {"U158:AR158", "U159:AR159", "U162:AR162", "U163:AR163"},
     "m/h and m/hr are miles per hour here (0.44704 m/s), metres per hour in the other program; prefixed knots and "
     "metres per second are accepted here"},
    {"STATISTICAL",
     {"S3",   "T3",   "S5",   "T5",   "S28",  "T28",  "S50",  "T50",  "S53",  "T53",  "S56",  "T56",  "S63",
      "T63",  "S65",  "T65",  "S67",  "T67",  "T69",  "AH69", "S92",  "T92",  "S93",  "T93",  "R97",  "S97",
      "T97",  "R98",  "S98",  "T98",  "S99",  "T99",  "S100", "T100", "R116", "S116", "T116", "R117", "S117",
      "T117", "S118", "T118", "S119", "T119"},
     "a text written as an argument of a list statistic counts by its kind alone, as in a range (skipped, or 0 or "
     "its float reading in the A forms); the other program reads it as a number or date and answers #VALUE! for an "
     "unreadable one"},
    {"COMPATIBILITY", {"R34", "S34", "T34", "R35", "S35", "T35", "R39", "S39", "T39", "R40", "S40", "T40"},
     "a text written as an argument of a list statistic counts by its kind alone, as in a range; the other program "
     "reads it as a number or date and answers #VALUE! for an unreadable one"},
    {"STATISTICAL", {"AG69"},
     "an omitted last argument of MODE.MULT is the empty value and is skipped; the other program answers #VALUE!"},
    {"STATISTICAL", {"X35", "AH35", "S37", "W42", "Y42", "X80", "X81", "X86", "X115"},
     "the text 29/02/1900 as a number argument: read month first it is no date here (#VALUE!); the other program "
     "read it day first as the serial 60"},
    {"STATISTICAL",
     {"AG37", "AH37", "AG42", "AH42", "AG57", "AH57", "AH78", "AH79", "AG86", "AH86", "AH87", "AH88", "AG89",
      "AH89", "AG90", "AH90", "AG95", "AH95", "AG115", "AH115"},
     "a range given for a number parameter (x, k, quart, number, limit, percent) is not lifted, these functions "
     "declare no lifted position, and gives #VALUE!; the other program answers element by element"},
    {"COMPATIBILITY", {"AH29", "AH32"},
     "a range given for the position of PERCENTILE or QUARTILE is not lifted and gives #VALUE!; the other program "
     "answers element by element"},
    {"STATISTICAL", {"AD20", "S77", "S91", "W91", "S101", "W101"},
     "two arrays of different sizes are paired up to the shorter one; the other program answers #N/A"},
    {"STATISTICAL", {"AD26", "AD27", "AD55", "AD77", "AD91", "AD94", "AD101"},
     "the first error among the pairs (the first argument's before the second's) is the result; the other program "
     "answers #NUM!"},
    {"STATISTICAL", {"AF78", "AF79", "AF87", "AF88"},
     "a position out of range is reported (#NUM!) before an error inside the data; the other program gives the "
     "data's #REF!"},
    {"COMPATIBILITY", {"AF29", "AF32"},
     "a position out of range is reported (#NUM!) before an error inside the data; the other program gives the "
     "data's #REF!"},
    {"STATISTICAL",
     {"U58", "V58", "X58", "Z58", "AB58", "AC58", "AD58", "AE58", "AF58", "U59", "V59", "X59", "Z59", "AB59", "AC59",
      "AD59", "AE59", "AF59", "AA51", "AB51", "AC51", "AD51", "AE51", "AF51", "AA113", "AB113", "AC113", "AD113",
      "AE113", "AF113"},
     "the least-squares fits skip texts and empty cells and match the lists by length (the length message, #N/A), "
     "and an error value in the data, new_xs or a flag is returned by its kind; the other program answers #VALUE!"},
    {"STATISTICAL", {"T58", "T59"},
     "known_ys and known_xs of different lengths: #N/A with the length message; the other program answers #REF!"},
    {"STATISTICAL", {"W43"},
     "an empty cell is no bin of FREQUENCY (every number counts above the last bin); the other program takes it as a "
     "bin of 0"},
    {"EXTRA", {"J50"},
     "empty cells are no bins of FREQUENCY (every number counts above the last bin); the other program takes an empty "
     "bins range as one bin of 0"},
    {"EXTRA", {"H50", "I50", "H56"},
     "FREQUENCY answers in the order of the sorted bins (a repeated bin counts nothing); the other program keeps the "
     "order in which the bins are given"},
    {"FINANCIAL", {"Y13", "Y54", "Z54", "Y55", "Z56"},
     "TRUE in a cell or written as an argument reads as 1 for a number argument; the other program answers #VALUE!"},
    {"FINANCIAL", {"AG13", "AH13"},
     "a range in a single-cell formula: the check reads the first element of the lifted result; the other program "
     "intersects the range with the formula's column (#VALUE! outside it)"},
    {"FINANCIAL", {"AG26", "AH26", "AH27", "AG33", "AH33"},
     "IRR's guess and NPV's rate are not lifted (neither function declares a lifted position), so a range there is "
     "#VALUE!; the other program takes the range's first cell"},
    {"FINANCIAL", {"X26"},
     "IRR checks the signs of the cash flows before it reads the guess; the other program refuses the text guess first"},
    {"FINANCIAL", {"Z26", "AB26", "AC26", "AD26", "AE26", "AF26", "Z27"},
     "an error among IRR's values is the result by its kind; the other program answers #VALUE!"},
    {"FINANCIAL", {"U54", "V54"},
     "XIRR pairs values with dates in order and meets the value's error before its date's; the other program reports "
     "the date's"},
    {"FINANCIAL", {"S54"},
     "XIRR pairs one value with five dates, the missing values being cash flows of 0, and finds no positive flow; the "
     "other program answers #VALUE! for lists of different lengths"},
    {"FINANCIAL", {"AF54", "AG54"},
     "a numeric text among XIRR's values is read as its number (and a TRUE date skips its pair); the other program "
     "answers #VALUE!"},
    {"FINANCIAL", {"X54"},
     "the text 26/08/1987 as a guess: read month first it is no date here (#VALUE!); the other program read it day "
     "first"},
    {"FINANCIAL", {"R54", "AD54", "AE54", "AH54", "T55", "V55", "X55"},
     "XIRR: Newton's method (from the guess, or from a starting rate where that run fails) converges with a step "
     "below 1e-14 to 0.59931975575305, where XNPV is 0 to double precision; the other program stops with XNPV still "
     "about 4e-9, its answer moving with the guess by up to 1e-8"},
    {"FINANCIAL", {"S55"},
     "XIRR with the guess -0.1 goes on from the starting rates when Newton's method from the guess fails and finds the "
     "root; the other program answers #NUM!"},
    {"FINANCIAL", {"S40", "U40", "V40"},
     "PPMT is the payment less the interest, both near 20,000 at these rates, so a principal part below 1e-9 is the "
     "rounding of that difference and differs from the other program's in every digit"},
    {"STATISTICAL", {"R92", "AH92", "R93", "AH93"},
     "symmetric data: the skewness is zero within rounding, 0 or about 2e-16 here, about -1e-15 in the other "
     "program"},
    {"LOOKUP", {"S3", "AG3", "AH3"}, "ADDRESS with an empty sheet text writes no sheet; the other program writes the \"!\""},
    {"LOOKUP", {"T3"}, "ADDRESS inserts the sheet text as it is; the other program quotes it"},
    {"LOOKUP", {"T4", "V4", "W4"},
     "AREAS over intersections: an intersection with a union counts as one area here, the other program counts each "
     "intersected area (4), and answers #NULL! where the areas do not overlap"},
    {"LOOKUP", {"AG5", "AH5", "AI6", "AK6", "AO6", "AI9", "AL9", "AE16", "AF16", "AE123", "AF123", "AG126", "AH126",
                "AG130", "AH130", "O155", "O156", "AH162"},
     "a range where a count, index or mode is read is not lifted here (#VALUE!); the other program lifts the call over "
     "it"},
    {"EXTRA", {"L73", "H76"},
     "a range where a mode is read is not lifted here (#VALUE!); the other program lifts the call over it"},
    {"LOOKUP", {"AK140", "AK142", "AS142"},
     "a range as UNIQUE's flag leaves the flag unset; the other program answers #VALUE! or lifts the call"},
    {"LOOKUP", {"U16", "U123", "Y123", "R140"},
     "TAKE, DROP and UNIQUE answer #CALC! when nothing is kept, and an empty rows argument of TAKE keeps every row; "
     "the other program answers #VALUE!"},
    {"LOOKUP", {"W22", "X22", "AA22", "AB22", "AC22", "AD22", "AE22", "AF22"},
     "FILTER: only TRUE and numbers other than 0 select; errors in the include array select nothing and are not "
     "passed on, and an empty result is #CALC!; the other program passes the errors on and answers #VALUE! for an "
     "empty include value"},
    {"EXTRA", {"M15", "I20"},
     "FILTER: a text in the include array selects nothing and an empty result is #CALC!; the other program answers "
     "#VALUE!"},
    {"LOOKUP", {"X56", "Y56", "V57", "X57", "Y57", "AG57", "V58", "X58", "Y58", "AG58", "X59", "Y59", "X60", "Y60",
                "AG60", "X61", "Y61", "AG61", "X62", "Y62", "AG62", "X63", "Y63", "Y64"},
     "LOOKUP compares values of every kind in the one value order (texts above numbers, booleans above texts) and "
     "bisects unsorted data as it finds it; the other program matches only values of the lookup value's kind"},
    {"LOOKUP", {"AH56", "AH57", "AH58", "AH59", "AH60", "AH61", "AH62", "AH63", "AH64"},
     "a range as LOOKUP's lookup value is one array value, above every other value; the other program takes the "
     "cell in the formula's column"},
    {"LOOKUP", {"AN117", "AN120", "AH140", "AO140"},
     "UNIQUE reads empty cells as 0, so a column of empty cells and a column of zeros are the same; the other program "
     "tells them apart"},
    {"LOOKUP", {"U118", "U119"},
     "SORT keeps errors, equal in the value order, in their input order; the other program orders them by kind"},
    {"LOOKUP", {"W120", "Y121"},
     "SORTBY sorts columns only for a single-row array, so keys as long as a row of a taller array are of the wrong "
     "length; the other program sorts the columns"},
    {"LOOKUP", {"R126", "U126", "R130", "U132"},
     "TOCOL and TOROW keep every value for an ignore code outside 1 to 3; the other program answers #VALUE!"},
    {"LOOKUP", {"Z135"}, "TRIMRANGE truncates a fractional mode (2.3 is 2); the other program answers #VALUE!"},
    {"LOOKUP", {"Z136"}, "TRIMRANGE of a blank range is #CALC!; the other program answers #REF!"},
    {"LOOKUP", {"W168", "W169", "W171", "W172", "W173", "W176", "W177", "W178", "W185", "W186", "W189",
                "W190", "W191", "W192", "W193", "W194", "W195", "W196", "W197"},
     "an empty lookup value is below every other value in the value order (the next larger value is the smallest, "
     "the next smaller none); the other program reads it as 0"},
    {"LOOKUP", {"W45", "W46", "W144"},
     "an empty lookup value with an approximate VLOOKUP or HLOOKUP is #N/A; the other program reads it as 0"},
    {"LOOKUP", {"AH44", "R46", "R145", "S145", "T145", "U145", "V145", "W145", "X145", "Y145"},
     "VLOOKUP's and HLOOKUP's column or row number is one number: an array there is #VALUE!; the other program lifts "
     "the lookup over it"},
    {"LOOKUP", {"AK52", "AO52", "AN54"},
     "INDEX over an array with an array of row numbers and no column number selects a whole row per element; the "
     "other program takes one cell per element"},
    {"LOOKUP", {"AQ52", "AS52", "AT52", "AB54"},
     "INDEX takes two or three arguments (no area number), so four are #VALUE!; the other program reads the area "
     "number"},
    {"LOOKUP", {"R53"},
     "INDEX(area, n) of an area of several rows and columns is row n as an array, whose first element the check "
     "reads; the other program intersects that row with the formula's column (#REF! outside it)"},
    {"LOOKUP", {"W65", "T68", "S69", "T69", "U69", "V69", "S70", "T70", "U70", "V70", "W70", "X70", "S71", "T71",
                "U71", "V71", "S83", "T83", "T84", "U84", "V84", "W84", "T85", "U85", "V85", "W85", "Y85", "W86",
                "W87", "W88", "X88", "W89", "W90"},
     "MATCH's approximate search bisects only the items of the lookup value's own kind (an empty value and the empty "
     "text only with each other) and lands where the data's order leads it; the other program reads an empty value "
     "as 0, compares across kinds and answers #N/A on data out of order"},
    {"EXTRA", {"M78"}, "MATCH with a match type other than 1, 0 and -1 is #VALUE!; the other program answers #N/A"},
    {"CORE", {"F9"},
     "the check's workbook defines names by formula text alone, and INDIRECT reads a name's cells only through the "
     "references a name keeps (a name of other formula text is #NAME?)"},
    {"CORE", {"P16"}, "a reference into another workbook ([2]!A) is not read by the formula parser"},
    {"CORE", {"F25"}, "a defined name holding backslashes is not read by the formula parser"},
    {"LOOKUP", {"V168", "V169", "V175", "V176", "V178", "X178"},
     "a binary search over data of mixed kinds, or not sorted, gives what the bisection finds in the one value "
     "order; the other program compares only values of the lookup value's kind"},
    {"EXTRA", {"K79", "K82", "N81", "L84", "L93", "L94"},
     "a binary search over data of mixed kinds, or not sorted, gives what the bisection finds in the one value "
     "order; the other program compares only values of the lookup value's kind"},
    {"LOOKUP", {"R183", "S183", "T183", "U183", "V183", "W183", "X183", "Y183", "R184", "S184", "T184", "U184",
                "V184", "W184", "X184", "Y184"},
     "a wildcard match searches first to last whatever the binary search mode; the other program answers #VALUE!"},
    {"EXTRA", {"L75"},
     "texts compare by their full lower-case forms, in which \u00df stays \u00df; the other program takes it for ss"},
    {"DATE & TIME", {"T3"}, "DATE returns serials of 0 and below as they are; the other program answers #NUM!"},
    {"DATE & TIME", {"T6", "AH6"},
     "DAY counts on past 9999-12-31 into the year 10000 up to serial 3,000,000; the other program answers #NUM!"},
    {"DATE & TIME", {"U9", "Y9", "U10", "Y10", "Y23", "U27", "Y27"},
     "a boolean given as a date or count reads as 1 or 0; the other program answers #VALUE!"},
    {"DATE & TIME", {"V9", "V10"},
     "EDATE and EOMONTH refuse a result on serial 0 (31 December 1899) as before the epoch; the other program "
     "answers it"},
    {"DATE & TIME", {"W10"},
     "serial 0.7 is 31 December 1899 as a date, so months count from December 1899; the other program counts from "
     "January 1900"},
    {"DATE & TIME", {"AG9", "AH9", "AG10", "AH10", "AG23", "AH23", "AG27", "AH27"},
     "a range where a single value is read is lifted over here; the other program takes the cell in the formula's "
     "column (#VALUE! where there is none)"},
    {"DATE & TIME", {"S11", "AH11", "S13", "AH13", "S18", "AH18"},
     "HOUR, MINUTE and SECOND read a negative serial by its fraction of a day; the other program answers #NUM!"},
    {"DATE & TIME", {"U12", "V12", "W12", "AH12"}, "ISOWEEKNUM of a serial below 1 is 1; the other program gives 52"},
    {"DATE & TIME", {"X20", "AG20", "AH20"},
     "TIMEVALUE reads a time alone, so a date followed by a time is #VALUE!; the other program reads its time"},
    {"DATE & TIME", {"U22", "V22", "W22", "AH22"},
     "WEEKDAY refuses serials below 1 (#NUM!); the other program gives 7 for them"},
    {"DATE & TIME", {"U23", "V23", "W23"},
     "WEEKNUM refuses serials from 0 up to 1, whose year has no 1 January in the 1900 date system; the other "
     "program gives 0"},
    {"DATE & TIME", {"S27", "T27"},
     "YEARFRAC counts the actual days on the real calendar, without the fictitious 29 February 1900; the other "
     "program counts it"},
    {"DATE & TIME", {"Z27", "AA27", "AB27", "AC27", "AD27", "AE27"},
     "YEARFRAC returns an error among its dates before one in the basis; the other program returns the basis's "
     "first"},
    {"STATISTICAL",
     {"X8", "Y8", "AH8", "X9", "X10", "Y10", "AH10", "X11", "Y11", "AH11", "X12", "AH12", "X13", "Y13",
     "AH13", "X14", "Y14", "AH14", "X15", "AH15", "X16", "AH16", "X18", "Y18", "AH18", "X19", "Y19", "X29",
     "Y29", "AH29", "X30", "Y30", "AH30", "X31", "Y31", "AH31", "X32", "AH32", "X33", "AH33", "X36", "AH36",
     "X44", "AH44", "X45", "Y45", "AH45", "X46", "AH46", "X47", "AH47", "X48", "AH48", "X49", "AH49", "X54",
     "Y54", "X60", "Y60", "AH60", "X61", "AH61", "X72", "Y72", "AH72", "X73", "Y73", "AH73", "X74", "AH74",
     "X75", "AH75", "X76", "AH76", "X85", "Y85", "AH85", "X102", "Y102", "AH102", "X103", "Y103", "AH103",
     "X104", "Y104", "AH104", "X105", "AH105", "X106", "AH106", "X120", "Y120", "AH120"},
     "a text date in day/month/year order (29/02/1900, 13/01/1900) is no number here (#VALUE!); the other "
     "program read it as a date"},
    {"COMPATIBILITY",
     {"X25", "AH25", "X26", "Y26", "AH26", "X27", "AH27", "X28", "AH28"},
     "a text date in day/month/year order (29/02/1900, 13/01/1900) is no number here (#VALUE!); the other "
     "program read it as a date"},
    {"STATISTICAL",
     {"R9", "W9", "AG9", "AH9"},
     "BETA.INV of probability 0 is A (0 here); the other program answers #NUM!"},
    {"STATISTICAL",
     {"R17", "AG17"},
     "CHISQ.TEST is 1 minus the cumulative chi-squared probability, which rounds to 0 here; the other program "
     "computes the right tail itself"},
    {"STATISTICAL",
     {"T17", "V17"},
     "CHISQ.TEST collects the numbers of each range on its own and compares the counts (#N/A); the other program "
     "pairs the cells"},
    {"STATISTICAL",
     {"U17"},
     "CHISQ.TEST of one value against one value uses 1 degree of freedom; the other program answers #N/A"},
    {"STATISTICAL",
     {"AD17", "AD34", "AB121"},
     "the first error value met among the data decides the error here; the other program reports another one"},
    {"STATISTICAL",
     {"V19", "AG19", "AH19"},
     "CONFIDENCE.T with a size below 2 is #NUM! with its message; the other program answers #DIV/0!"},
    {"STATISTICAL",
     {"AH54"},
     "HYPGEOM.DIST with sample_s above number_sample is #NUM! with its message; the other program gives the "
     "cumulative 1"},
    {"STATISTICAL",
     {"R85", "W85"},
     "POISSON.DIST with mean 0 is refused (invalid distribution parameters); the other program answers 1"},
    {"STATISTICAL",
     {"R102"},
     "T.DIST with 0 degrees of freedom is #NUM! with its message; the other program answers #DIV/0!"},
    {"STATISTICAL",
     {"V121"},
     "Z.TEST of one number with a sigma is computed here; the other program answers #DIV/0!"},
    {"STATISTICAL",
     {"R107", "S107", "T107", "U107", "V107", "Y107", "AA107", "AB107", "AC107", "AD107", "AE107", "AF107",
     "AG107", "AH107"},
     "T.TEST takes its tails and type whole, so arrays there are #VALUE!; the other program lifts them"},
    {"STATISTICAL",
     {"AG121", "AH121"},
     "Z.TEST with a range as x is #VALUE! here; the other program reads a value of the range"},
};

std::string corpus_path() { return std::string(VEK_CORPUS_DIR) + "/excel-cached/test.xlsx"; }

std::string a1(std::uint32_t row, std::uint32_t col) {
  std::string out;
  types::col_to_letter(col, out);
  return out + std::to_string(row + 1);
}

std::string show(const CellValue& v) {
  if (v.is_text()) return "\"" + std::string(v.text()) + "\"";
  if (v.is_null()) return "<empty>";
  if (v.is_error()) {
    std::string s(types::error_display_text(v.error_kind()));
    if (auto m = v.error_message()) s += "(" + std::string(*m) + ")";
    return s;
  }
  return types::display_text(v);
}

// The cells of "A1", or of a run of one row "X3:AR3".
std::vector<std::string> run_of_cells(std::string_view cells) {
  const std::size_t colon = cells.find(':');
  if (colon == std::string_view::npos) return {std::string(cells)};
  auto split = [](std::string_view cell) {
    std::size_t digits = cell.find_first_of("0123456789");
    return std::pair{parser::letters_to_col(cell.substr(0, digits)).value_or(0), std::string(cell.substr(digits))};
  };
  const auto [first, row] = split(cells.substr(0, colon));
  const auto [last, last_row] = split(cells.substr(colon + 1));
  EXPECT_EQ(row, last_row) << cells << ": a run stays in one row";
  std::vector<std::string> out;
  for (std::uint32_t col = first; col <= last; ++col) {
    std::string cell;
    types::col_to_letter(col, cell);
    out.push_back(cell + row);
  }
  return out;
}

bool same_number(double want, double got) {
  if (want == got) return true;
  return std::fabs(want - got) <= 1e-9 * std::max(std::fabs(want), std::fabs(got));
}

// Whether a computed value agrees with the cached one. A formula that gives
// an empty value is stored as 0 (or as the empty text in a text context).
bool agrees(const CellValue& want, const CellValue& got) {
  if (got.is_null()) return want.is_null() || (want.is_number() && want.as_number() == 0) ||
                            (want.is_text() && want.text().empty());
  if (want.kind() != got.kind()) return false;
  switch (want.kind()) {
    case CellValue::Kind::Number:
      return same_number(want.as_number(), got.as_number());
    case CellValue::Kind::Text:
      return want.text() == got.text();
    case CellValue::Kind::Boolean:
      return want.as_boolean() == got.as_boolean();
    case CellValue::Kind::Error:
      return types::error_display_text(want.error_kind()) == types::error_display_text(got.error_kind());
    default:
      return false;
  }
}

// The value an array formula shows in the cell (r, c) of its area: a row or
// column of one stretches across the area, places beyond the result are #N/A.
CellValue area_element(const CellValue& result, std::uint32_t r, std::uint32_t c) {
  if (!result.is_array()) return result;
  const types::CellArray& array = result.as_array();
  const std::size_t rows = array.rows();
  const std::size_t cols = array.cols();
  const std::size_t rr = rows == 1 ? 0 : r;
  const std::size_t cc = cols == 1 ? 0 : c;
  if (rr >= rows || cc >= cols) return CellValue::error(types::CellErrorKind::Na);
  return array.data()[rr * cols + cc];
}

// The names a formula calls that have no body yet, and every name it calls.
struct Calls {
  std::set<std::string> names;
  std::set<std::string> not_built;
};

bool has_body(const catalog::FunctionRow& row) {
  const functions::FunctionRegistry& registry = functions::FunctionRegistry::global();
  if (row.body == catalog::BodyKind::Workbook && registry.node_body(row) != nullptr) return true;
  if (!row.registered) return row.body == catalog::BodyKind::SpecialForm || row.body == catalog::BodyKind::Operator;
  const functions::RegisteredFunction* entry = registry.entry(row);
  return entry != nullptr && entry->has_body();
}

Calls calls_of(const ASTNode& root) {
  Calls out;
  std::vector<const ASTNode*> stack{&root};
  while (!stack.empty()) {
    const ASTNode* n = stack.back();
    stack.pop_back();
    if (const auto* f = n->get_if<ASTNode::Function>()) {
      const catalog::FunctionRow* row = f->name.row();
      std::string name = row != nullptr ? std::string(row->name) : catalog::dispatched_name(f->name.text());
      if (f->name.match() == catalog::NameMatch::None || row == nullptr || !has_body(*row)) out.not_built.insert(name);
      out.names.insert(std::move(name));
    }
    parser::for_each_child(*n, [&](const ASTNode& child) { stack.push_back(&child); });
  }
  return out;
}

struct Tally {
  std::size_t formulas = 0;
  std::size_t checked = 0;
  std::size_t agreed = 0;
  std::map<std::string, std::size_t> skipped;  // by the first name without a body
  std::vector<std::string> disagreements;      // "SHEET!A1: ..."
  std::set<std::string> disagreeing_cells;     // "SHEET!A1"
};

TEST(ReferenceValues, CachedFormulaResults) {
  if (!std::filesystem::exists(corpus_path())) GTEST_SKIP() << "reference workbook not found: " << corpus_path();
  auto book = read_cached_workbook(corpus_path());
  ASSERT_TRUE(book) << book.error();

  MemoryWorkbook wb;
  std::map<std::string, SheetId> ids;
  for (const CachedSheet& sheet : book->sheets) ids[sheet.name] = wb.add_sheet(sheet.name);
  std::map<std::pair<std::string, std::pair<std::uint32_t, std::uint32_t>>, CellValue> cached;
  for (const CachedSheet& sheet : book->sheets) {
    for (const CachedCell& cell : sheet.cells) {
      cached[{sheet.name, {cell.row, cell.col}}] = cell.value;
      if (!cell.value.is_null()) wb.set_at(ids[sheet.name], types::GridPosition{cell.row, cell.col}, cell.value);
      if (!cell.formula.empty()) wb.set_formula_record(ids[sheet.name], a1(cell.row, cell.col), "=" + cell.formula);
    }
  }
  for (const CachedName& name : book->names)
    wb.define_name(engine::NameScope::workbook(), name.name, "=" + parser::strip_function_prefixes(name.formula));

  Tally tally;
  std::set<std::string> visited;
  for (const SheetCheck& check : kChecks) {
    const CachedSheet* sheet = nullptr;
    for (const CachedSheet& s : book->sheets)
      if (s.name == check.sheet) sheet = &s;
    ASSERT_NE(sheet, nullptr) << check.sheet;
    for (const CachedCell& cell : sheet->cells) {
      if (cell.formula.empty()) continue;
      const std::string place = std::string(check.sheet) + "!" + a1(cell.row, cell.col);
      const std::string formula = "=" + parser::strip_function_prefixes(cell.formula);
      wb.at(ids[sheet->name], a1(cell.row, cell.col));
      auto parsed = wb.parse(formula);
      if (!parsed) {
        tally.disagreements.push_back(place + ": " + formula + " does not parse: " + std::string(parsed.error().text()));
        tally.disagreeing_cells.insert(place);
        continue;
      }
      const Calls calls = calls_of(parsed->ast.root());
      if (!check.functions.empty() &&
          std::none_of(check.functions.begin(), check.functions.end(),
                       [&](std::string_view f) { return calls.names.contains(std::string(f)); }))
        continue;
      if (!visited.insert(place).second) continue;
      if (!calls.not_built.empty()) {
        ++tally.skipped[*calls.not_built.begin()];
        continue;
      }
      ++tally.formulas;
      const auto result = engine::sync_block_on(parsed->ast.root(), wb);
      const CellValue got = result ? *result : CellValue::error(types::CellErrorKind::Calc);
      bool all_agree = true;
      std::string detail;
      for (std::uint32_t r = 0; r < cell.area_rows; ++r) {
        for (std::uint32_t c = 0; c < cell.area_cols; ++c) {
          const auto it = cached.find({sheet->name, {cell.row + r, cell.col + c}});
          const CellValue want = it == cached.end() ? CellValue() : it->second;
          const CellValue shown = cell.array_formula ? area_element(got, r, c) : area_element(got, 0, 0);
          ++tally.checked;
          if (agrees(want, shown)) {
            ++tally.agreed;
          } else if (all_agree) {
            all_agree = false;
            detail = a1(cell.row + r, cell.col + c) + " cached " + show(want) + ", computed " + show(shown);
          }
        }
      }
      if (!all_agree) {
        tally.disagreements.push_back(place + ": " + formula + ": " + detail +
                                      (result ? "" : " (" + result.error().to_string() + ")"));
        tally.disagreeing_cells.insert(place);
      }
    }
  }

  std::size_t skipped = 0;
  std::string by_name;
  for (const auto& [name, count] : tally.skipped) {
    skipped += count;
    by_name += " " + name + " " + std::to_string(count);
  }
  std::cout << "reference values: " << tally.formulas << " formulas checked (" << tally.checked << " cells, "
            << tally.agreed << " agree), " << tally.disagreeing_cells.size() << " formulas disagree, " << skipped
            << " formulas skipped (no body yet:" << by_name << ")\n";

  std::set<std::string> known;
  for (const KnownDisagreement& k : kKnownDisagreements)
    for (std::string_view cells : k.cells)
      for (const std::string& cell : run_of_cells(cells)) known.insert(std::string(k.sheet) + "!" + cell);
  for (const std::string& d : tally.disagreements)
    if (!known.contains(d.substr(0, d.find(':')))) ADD_FAILURE() << "disagrees: " << d;
  for (const std::string& k : known)
    EXPECT_TRUE(tally.disagreeing_cells.contains(k)) << k << " is listed as disagreeing but agrees now";
}

}  // namespace
}  // namespace vek::corpus

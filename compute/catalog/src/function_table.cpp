// The function table: first the names the evaluator answers itself, then
// every registered function in registration order (family by family). A row
// gives the name, the least and greatest argument counts, the traits, the
// positions lifted over arrays, the omitted-argument values, a criteria
// function's argument spec and the road a call takes. Bodies are attached by
// name in compute/functions (family_bodies.cpp), special forms by the
// evaluator.
#include <iterator>

#include "vek/catalog/function_table.hpp"

namespace vek::catalog {
namespace {

constexpr std::uint16_t kAny = kUnboundedArgs;
constexpr BodyKind kWorkbook = BodyKind::Workbook;
constexpr BodyKind kDatabase = BodyKind::Database;
constexpr BodyKind kSpecialForm = BodyKind::SpecialForm;

// A name the registry does not hold, evaluated by the evaluator's own form.
constexpr FunctionRow special_form(std::string_view name, SpecialForm form, Traits traits = kNoTraits) {
  FunctionRow row{name, 0, kAny, traits};
  row.body = BodyKind::SpecialForm;
  row.form = form;
  row.registered = false;
  return row;
}

// A name the registry does not hold, whose body reads its argument nodes and
// the workbook.
constexpr FunctionRow reads_workbook(std::string_view name, Traits traits = kNoTraits) {
  FunctionRow row{name, 0, kAny, traits};
  row.body = BodyKind::Workbook;
  row.registered = false;
  return row;
}

// An operator written as a function of its operands: the code of a binary
// operator (arity 2) or of a prefix or postfix one (arity 1).
constexpr FunctionRow operator_alias(std::string_view name, std::uint8_t arity, std::uint8_t code) {
  FunctionRow row{name, arity, arity};
  row.body = BodyKind::Operator;
  row.op = code;
  row.registered = false;
  return row;
}

// Operator codes.
constexpr std::uint8_t kAdd = 0, kSub = 1, kMul = 2, kDiv = 3, kPow = 4, kEq = 6, kNeq = 7, kLt = 8, kGt = 9,
                       kLte = 10, kGte = 11;
constexpr std::uint8_t kPlus = 0, kMinus = 1, kPercent = 2;

// Lifted positions of the functions that lift only some.
constexpr ScalarPositions kScalar01{0b011u, false};         // NETWORKDAYS, WORKDAY
constexpr ScalarPositions kScalar012{0b0111u, false};       // NETWORKDAYS.INTL, WORKDAY.INTL
constexpr ScalarPositions kScalarFirst{0b1u, false};        // SWITCH
constexpr ScalarPositions kScalarTextSplit{~0b110u, true};  // TEXTSPLIT: all but 1 and 2

constexpr DefaultValue num(double x) { return {DefaultValue::Kind::Number, x}; }
constexpr DefaultValue kTrue{DefaultValue::Kind::Boolean, 1};
constexpr DefaultValue kFalse{DefaultValue::Kind::Boolean, 0};
constexpr DefaultValue kNa{DefaultValue::Kind::NaError, 0};

constexpr DefaultSlot kBetaDistSlots[] = {{4, num(0)}, {5, num(1)}};
constexpr DefaultSlot kBetaInvSlots[] = {{3, num(0)}, {4, num(1)}};
constexpr DefaultSlot kDbSlots[] = {{4, num(12)}};
constexpr DefaultSlot kDdbSlots[] = {{4, num(2)}};
constexpr DefaultSlot kIsBetweenSlots[] = {{3, kTrue}, {4, kTrue}};
constexpr DefaultSlot kOneAt1Slots[] = {{1, num(1)}};
constexpr DefaultSlot kLogSlots[] = {{1, num(10)}};
constexpr DefaultSlot kPercentRankSlots[] = {{2, num(3)}};
constexpr DefaultSlot kRateSlots[] = {{5, num(0.1)}};
constexpr DefaultSlot kSortSlots[] = {{1, num(1)}, {2, num(1)}, {3, kFalse}};
constexpr DefaultSlot kSortNSlots[] = {{1, num(1)}, {2, num(0)}};
constexpr DefaultSlot kTrimRangeSlots[] = {{1, num(3)}, {2, num(3)}};
constexpr DefaultSlot kVdbSlots[] = {{5, num(2)}, {6, kFalse}};
constexpr DefaultSlot kXlookupSlots[] = {{3, kNa}, {4, num(0)}, {5, num(1)}};

constexpr DefaultArgs kBetaDistDefaults{kBetaDistSlots};
constexpr DefaultArgs kBetaInvDefaults{kBetaInvSlots};  // BETA.INV, BETADIST, BETAINV
constexpr DefaultArgs kDbDefaults{kDbSlots};
constexpr DefaultArgs kDdbDefaults{kDdbSlots};
constexpr DefaultArgs kIsBetweenDefaults{kIsBetweenSlots};
constexpr DefaultArgs kOneAt1Defaults{kOneAt1Slots};  // LEFT, RIGHT, WEEKDAY, WEEKNUM
constexpr DefaultArgs kLogDefaults{kLogSlots};
constexpr DefaultArgs kPercentRankDefaults{kPercentRankSlots};
constexpr DefaultArgs kRateDefaults{kRateSlots};
constexpr DefaultArgs kSortDefaults{kSortSlots};
constexpr DefaultArgs kSortByDefaults{{}, 2, num(1)};
constexpr DefaultArgs kSortNDefaults{kSortNSlots, 4, kTrue};
constexpr DefaultArgs kTrimRangeDefaults{kTrimRangeSlots};
constexpr DefaultArgs kVdbDefaults{kVdbSlots};
constexpr DefaultArgs kXlookupDefaults{kXlookupSlots};

constexpr CriteriaParamKind kRangeThenCriteria[] = {CriteriaParamKind::Range, CriteriaParamKind::Criteria};
constexpr std::span<const CriteriaParamKind> kPairs{kRangeThenCriteria};

constexpr CriteriaParam kAverageIfParams[] = {{"range", CriteriaParamKind::Range, false},
                                              {"criteria", CriteriaParamKind::Criteria, false},
                                              {"average_range", CriteriaParamKind::Range, true}};
constexpr CriteriaParam kAverageIfsParams[] = {{"average_range", CriteriaParamKind::Range, false}};
constexpr CriteriaParam kCountIfParams[] = {{"range", CriteriaParamKind::Range, false},
                                            {"criteria", CriteriaParamKind::Criteria, false}};
constexpr CriteriaParam kMaxIfsParams[] = {{"max_range", CriteriaParamKind::Range, false}};
constexpr CriteriaParam kMinIfsParams[] = {{"min_range", CriteriaParamKind::Range, false}};
constexpr CriteriaParam kSumIfParams[] = {{"range", CriteriaParamKind::Range, false},
                                          {"criteria", CriteriaParamKind::Criteria, false},
                                          {"sum_range", CriteriaParamKind::Range, true}};
constexpr CriteriaParam kSumIfsParams[] = {{"sum_range", CriteriaParamKind::Range, false}};

constexpr CriteriaArgSpec kAverageIfSpec{3, kAverageIfParams, std::nullopt, 2};
constexpr CriteriaArgSpec kAverageIfsSpec{std::nullopt, kAverageIfsParams, kPairs, 3};
constexpr CriteriaArgSpec kCountIfSpec{2, kCountIfParams, std::nullopt, 2};
constexpr CriteriaArgSpec kCountIfsSpec{std::nullopt, {}, kPairs, 2};
constexpr CriteriaArgSpec kMaxIfsSpec{std::nullopt, kMaxIfsParams, kPairs, 3};
constexpr CriteriaArgSpec kMinIfsSpec{std::nullopt, kMinIfsParams, kPairs, 3};
constexpr CriteriaArgSpec kSumIfSpec{3, kSumIfParams, std::nullopt, 2};
constexpr CriteriaArgSpec kSumIfsSpec{std::nullopt, kSumIfsParams, kPairs, 3};

// name, min_args, max_args, traits[, lifted positions, defaults, criteria spec, road, form]
constexpr FunctionRow kFunctionTable[] = {
    // Operators written as functions of their operands
    operator_alias("ADD", 2, kAdd),
    operator_alias("MINUS", 2, kSub),
    operator_alias("MULTIPLY", 2, kMul),
    operator_alias("DIVIDE", 2, kDiv),
    operator_alias("POW", 2, kPow),
    operator_alias("EQ", 2, kEq),
    operator_alias("NE", 2, kNeq),
    operator_alias("LT", 2, kLt),
    operator_alias("GT", 2, kGt),
    operator_alias("LTE", 2, kLte),
    operator_alias("GTE", 2, kGte),
    operator_alias("UPLUS", 1, kPlus),
    operator_alias("UMINUS", 1, kMinus),
    operator_alias("UNARY_PERCENT", 1, kPercent),
    // Local names, lambdas and the functions that apply them
    special_form("LET", SpecialForm::Let, kParserName),
    special_form("LAMBDA", SpecialForm::Lambda, kParserName),
    special_form("MAP", SpecialForm::Map, kDynamicArray | kSpills | kParserName),
    special_form("REDUCE", SpecialForm::Reduce, kParserName),
    special_form("SCAN", SpecialForm::Scan, kDynamicArray | kSpills | kParserName),
    special_form("BYROW", SpecialForm::ByRow, kDynamicArray | kSpills | kParserName),
    special_form("BYCOL", SpecialForm::ByCol, kDynamicArray | kSpills | kParserName),
    special_form("MAKEARRAY", SpecialForm::MakeArray, kDynamicArray | kSpills | kParserName),
    special_form("ISOMITTED", SpecialForm::IsOmitted, kParserName),
    // Conditions
    special_form("IF", SpecialForm::If, kParserName),
    special_form("IFS", SpecialForm::Ifs, kParserName),
    special_form("IFERROR", SpecialForm::IfError, kParserName),
    special_form("IFNA", SpecialForm::IfNa, kParserName),
    special_form("AND", SpecialForm::And, kParserName),
    special_form("OR", SpecialForm::Or, kParserName),
    special_form("NOT", SpecialForm::Not, kParserName),
    // Aggregates over arguments (COUNTBLANK, registered too, is with the statistics)
    special_form("SUM", SpecialForm::Sum, kParserName),
    special_form("AVERAGE", SpecialForm::Average, kParserName),
    special_form("COUNT", SpecialForm::Count, kParserName),
    special_form("COUNTA", SpecialForm::CountA, kParserName),
    special_form("MIN", SpecialForm::Min, kParserName),
    special_form("MAX", SpecialForm::Max, kParserName),
    // Values as written and the position of the formula's own cell
    special_form("ARRAYFORMULA", SpecialForm::ArrayFormula, kParserName),
    special_form("SINGLE", SpecialForm::Single, kReadsPosition),
    reads_workbook("ROW", kParserName | kReadsPositionBare),
    reads_workbook("COLUMN", kParserName | kReadsPositionBare),
    reads_workbook("ROWS", kParserName),
    reads_workbook("COLUMNS", kParserName),
    reads_workbook("ISFORMULA", kParserName),
    reads_workbook("FORMULATEXT", kParserName),
    reads_workbook("TABLE"),
    // The clock
    reads_workbook("NOW", kVolatile | kParserName),
    reads_workbook("TODAY", kVolatile | kParserName),
    // Lookups and range functions
    reads_workbook("INDEX", kParserName),
    reads_workbook("MATCH", kParserName),
    reads_workbook("VLOOKUP", kParserName),
    reads_workbook("HLOOKUP", kParserName),
    reads_workbook("OFFSET", kVolatile | kParserName),
    reads_workbook("INDIRECT", kVolatile | kParserName),
    special_form("ANCHORARRAY", SpecialForm::AnchorArray, kDynamicArray | kSpills),
    reads_workbook("SUBTOTAL", kAggregateFormula),
    reads_workbook("AGGREGATE", kAggregateFormula),
    reads_workbook("SUMPRODUCT", kParserName),
    reads_workbook("GETPIVOTDATA", kParserName),

    // The registered functions, in registration order.
    // Basic arithmetic and sums
    {"ABS", 1, 1, kParserName},
    {"SIGN", 1, 1, kParserName},
    {"PRODUCT", 1, kAny, kParserName, kNoScalar},
    {"QUOTIENT", 2, 2},
    {"MOD", 2, 2, kParserName},
    {"SUMSQ", 1, kAny, kNoTraits, kNoScalar},
    {"SUMX2MY2", 2, 2, kNoTraits, kNoScalar},
    {"SUMX2PY2", 2, 2, kNoTraits, kNoScalar},
    {"SUMXMY2", 2, 2, kNoTraits, kNoScalar},
    {"SERIESSUM", 4, 4, kNoTraits, kNoScalar},
    {"PERCENTOF", 2, 2, kNoTraits, kNoScalar},
    {"GCD", 1, kAny, kNoTraits, kNoScalar},
    {"LCM", 1, kAny, kNoTraits, kNoScalar},
    // Rounding and integer division
    {"ROUND", 1, 2, kParserName},
    {"ROUNDDOWN", 1, 2, kParserName},
    {"ROUNDUP", 1, 2, kParserName},
    {"TRUNC", 1, 2},
    {"INT", 1, 1, kParserName},
    {"CEILING", 2, 2, kParserName},
    {"CEILING.MATH", 1, 3},
    {"CEILING.PRECISE", 1, 2},
    {"ISO.CEILING", 1, 2},
    {"FLOOR", 2, 2, kParserName},
    {"FLOOR.MATH", 1, 3},
    {"FLOOR.PRECISE", 1, 2},
    {"MROUND", 2, 2},
    {"EVEN", 1, 1},
    {"ODD", 1, 1},
    // Trigonometry
    {"PI", 0, 0, kParserName, kNoScalar},
    {"SIN", 1, 1},
    {"COS", 1, 1},
    {"TAN", 1, 1},
    {"ASIN", 1, 1},
    {"ACOS", 1, 1},
    {"ATAN", 1, 1},
    {"ATAN2", 2, 2},
    {"COT", 1, 1},
    {"ACOT", 1, 1},
    {"SEC", 1, 1},
    {"CSC", 1, 1},
    {"DEGREES", 1, 1},
    {"RADIANS", 1, 1},
    // Logarithms and powers
    {"EXP", 1, 1, kParserName},
    {"LN", 1, 1, kParserName},
    {"LOG", 1, 2, kParserName, kAllScalar, &kLogDefaults},
    {"LOG10", 1, 1},
    {"POWER", 2, 2, kParserName},
    {"SQRT", 1, 1, kParserName},
    {"SQRTPI", 1, 1},
    // Hyperbolic functions
    {"SINH", 1, 1},
    {"COSH", 1, 1},
    {"TANH", 1, 1},
    {"ASINH", 1, 1},
    {"ACOSH", 1, 1},
    {"ATANH", 1, 1},
    {"COTH", 1, 1},
    {"ACOTH", 1, 1},
    {"SECH", 1, 1},
    {"CSCH", 1, 1},
    // Factorials and combinatorics
    {"FACT", 1, 1},
    {"FACTDOUBLE", 1, 1},
    {"COMBIN", 2, 2},
    {"COMBINA", 2, 2},
    {"PERMUT", 2, 2},
    {"PERMUTATIONA", 2, 2},
    {"MULTINOMIAL", 1, kAny, kNoTraits, kNoScalar},
    // Number systems
    {"BASE", 2, 3},
    {"DECIMAL", 2, 2},
    {"ROMAN", 1, 2},
    {"ARABIC", 1, 1},
    // Matrices
    {"MDETERM", 1, 1, kNoTraits, kNoScalar},
    {"MINVERSE", 1, 1, kArrayResult, kNoScalar},
    {"MMULT", 2, 2, kArrayResult, kNoScalar},
    {"MUNIT", 1, 1, kArrayResult, kNoScalar},
    // Random numbers
    {"RAND", 0, 0, kVolatile | kParserName, kNoScalar},
    {"RANDBETWEEN", 2, 2, kVolatile, kNoScalar},
    {"RANDARRAY", 0, 5, kVolatile | kArrayResult | kDynamicArray | kSpills | kParserName,
     kNoScalar},
    // Text
    {"ARRAYTOTEXT", 1, 2, kNoTraits, kNoScalar},
    {"ASC", 1, 1},
    {"BAHTTEXT", 1, 1, kParserName},
    {"CHAR", 1, 1, kParserName},
    {"CLEAN", 1, 1, kParserName, kNoScalar},
    {"CODE", 1, 1, kParserName},
    {"CONCAT", 1, kAny, kParserName, kNoScalar},
    {"CONCATENATE", 1, kAny, kParserName},
    {"DBCS", 1, 1},
    {"DOLLAR", 1, 2, kParserName},
    {"ENCODEURL", 1, 1, kParserName},
    {"EXACT", 2, 2, kParserName},
    {"FIND", 2, 3, kParserName},
    {"FINDB", 2, 3},
    {"FIXED", 1, 3, kParserName},
    {"HYPERLINK", 1, 2, kParserName, kNoScalar},
    {"JIS", 1, 1},
    {"JOIN", 2, kAny, kParserName, kNoScalar},
    {"LEFT", 1, 2, kParserName, kAllScalar, &kOneAt1Defaults},
    {"LEFTB", 1, 2},
    {"LEN", 1, 1, kParserName},
    {"LENB", 1, 1},
    {"LOWER", 1, 1, kParserName, kNoScalar},
    {"MID", 3, 3, kParserName},
    {"MIDB", 3, 3},
    {"NUMBERVALUE", 1, 3, kParserName},
    {"PHONETIC", 1, 1},
    {"PROPER", 1, 1, kParserName, kNoScalar},
    {"REGEXEXTRACT", 2, 4, kArrayResult, kNoScalar},
    {"REGEXMATCH", 2, 2},
    {"REGEXREPLACE", 3, 5},
    {"REGEXTEST", 2, 3},
    {"REPLACE", 4, 4, kParserName},
    {"REPLACEB", 4, 4},
    {"REPT", 2, 2, kParserName},
    {"RIGHT", 1, 2, kParserName, kAllScalar, &kOneAt1Defaults},
    {"RIGHTB", 1, 2},
    {"SEARCH", 2, 3, kParserName},
    {"SEARCHB", 2, 3},
    {"SPLIT", 2, 4, kArrayResult | kDynamicArray | kParserName, kNoScalar},
    {"SUBSTITUTE", 3, 4, kParserName},
    {"T", 1, 1, kParserName},
    {"TEXT", 2, 2, kParserName},
    {"TEXTAFTER", 2, 6},
    {"TEXTBEFORE", 2, 6},
    {"TEXTJOIN", 3, kAny, kParserName, kNoScalar},
    {"TEXTSPLIT", 2, 6, kArrayResult, kScalarTextSplit},
    {"TO_DATE", 1, 1, kParserName},
    {"TO_DOLLARS", 1, 1, kParserName},
    {"TO_PERCENT", 1, 1, kParserName},
    {"TO_PURE_NUMBER", 1, 1, kParserName},
    {"TO_TEXT", 1, 1, kParserName},
    {"TRIM", 1, 1, kParserName, kNoScalar},
    {"UNICHAR", 1, 1},
    {"UNICODE", 1, 1},
    {"UPPER", 1, 1, kParserName, kNoScalar},
    {"VALUE", 1, 1, kParserName},
    {"VALUETOTEXT", 1, 2, kNoTraits, kNoScalar},
    // Logical and first information functions
    {"TRUE", 0, 0, kParserName, kNoScalar},
    {"FALSE", 0, 0, kParserName, kNoScalar},
    {"NA", 0, 0, kParserName, kNoScalar},
    {"ISERROR", 1, 1, kParserName, kNoScalar},
    {"ISNA", 1, 1, kParserName, kNoScalar},
    {"ISBLANK", 1, 1, kParserName, kNoScalar},
    {"ISNUMBER", 1, 1, kParserName, kNoScalar},
    {"ISTEXT", 1, 1, kParserName, kNoScalar},
    {"SWITCH", 3, kAny, kParserName, kScalarFirst},
    {"XOR", 1, kAny, kParserName, kNoScalar},
    // Lookup and dynamic arrays
    {"ADDRESS", 2, 5, kParserName},
    {"AREAS", 1, 1, kParserName, kNoScalar, nullptr, nullptr, kWorkbook},
    {"ARRAY_CONSTRAIN", 3, 3, kArrayResult, kNoScalar},
    {"CHOOSE", 2, kAny, kParserName, kNoScalar},
    {"CHOOSECOLS", 2, kAny, kArrayResult | kParserName, kNoScalar},
    {"CHOOSEROWS", 2, kAny, kArrayResult | kParserName, kNoScalar},
    {"DROP", 2, 3, kArrayResult | kParserName, kNoScalar},
    {"EXPAND", 2, 4, kArrayResult | kParserName, kNoScalar},
    {"FILTER", 2, 3, kArrayResult | kDynamicArray | kSpills | kParserName, kNoScalar},
    {"FLATTEN", 1, kAny, kArrayResult, kNoScalar},
    {"HSTACK", 1, kAny, kArrayResult | kParserName, kNoScalar},
    {"LOOKUP", 2, 3, kParserName, kNoScalar},
    {"SEQUENCE", 1, 4, kArrayResult | kDynamicArray | kSpills | kParserName, kNoScalar},
    {"SORT", 1, 4, kArrayResult | kDynamicArray | kSpills | kParserName, kNoScalar, &kSortDefaults},
    {"SORTBY", 2, kAny, kArrayResult | kDynamicArray | kSpills | kParserName, kNoScalar,
     &kSortByDefaults},
    {"SORTN", 1, kAny, kArrayResult, kNoScalar, &kSortNDefaults},
    {"TAKE", 2, 3, kArrayResult | kParserName, kNoScalar},
    {"TOCOL", 1, 3, kArrayResult | kParserName, kNoScalar},
    {"TOROW", 1, 3, kArrayResult | kParserName, kNoScalar},
    {"TRANSPOSE", 1, 1, kArrayResult | kParserName, kNoScalar},
    {"TRIMRANGE", 1, 3, kArrayResult, kNoScalar, &kTrimRangeDefaults},
    {"UNIQUE", 1, 3, kArrayResult | kDynamicArray | kSpills | kParserName, kNoScalar},
    {"VSTACK", 1, kAny, kArrayResult | kParserName, kNoScalar},
    {"WRAPCOLS", 2, 3, kArrayResult | kParserName, kNoScalar},
    {"WRAPROWS", 2, 3, kArrayResult | kParserName, kNoScalar},
    {"XLOOKUP", 3, 6, kArrayResult | kParserName, kNoScalar, &kXlookupDefaults, nullptr, kWorkbook},
    {"XMATCH", 2, 4, kArrayResult | kParserName, kNoScalar, nullptr, nullptr, kWorkbook},
    // Criteria functions
    {"SUMIF", 2, 3, kParserName, kNoScalar, nullptr, &kSumIfSpec, kWorkbook},
    {"COUNTIF", 2, 2, kParserName, kNoScalar, nullptr, &kCountIfSpec, kWorkbook},
    {"AVERAGEIF", 2, 3, kParserName, kNoScalar, nullptr, &kAverageIfSpec, kWorkbook},
    {"SUMIFS", 3, kAny, kParserName, kNoScalar, nullptr, &kSumIfsSpec, kWorkbook},
    {"COUNTIFS", 2, kAny, kParserName, kNoScalar, nullptr, &kCountIfsSpec, kWorkbook},
    {"AVERAGEIFS", 3, kAny, kParserName, kNoScalar, nullptr, &kAverageIfsSpec, kWorkbook},
    {"MAXIFS", 3, kAny, kParserName, kNoScalar, nullptr, &kMaxIfsSpec, kWorkbook},
    {"MINIFS", 3, kAny, kParserName, kNoScalar, nullptr, &kMinIfsSpec, kWorkbook},
    // Statistics and distributions
    {"AVEDEV", 1, kAny, kNoTraits, kNoScalar},
    {"AVERAGEA", 1, kAny, kNoTraits, kNoScalar},
    {"BETA.DIST", 4, 6, kNoTraits, kAllScalar, &kBetaDistDefaults},
    {"BETA.INV", 3, 5, kNoTraits, kAllScalar, &kBetaInvDefaults},
    {"BETADIST", 3, 5, kNoTraits, kAllScalar, &kBetaInvDefaults},
    {"BETAINV", 3, 5, kNoTraits, kAllScalar, &kBetaInvDefaults},
    {"BINOM.DIST", 4, 4},
    {"BINOM.DIST.RANGE", 3, 4},
    {"BINOM.INV", 3, 3},
    {"BINOMDIST", 4, 4},
    {"CHIDIST", 2, 2},
    {"CHIINV", 2, 2},
    {"CHISQ.DIST", 3, 3},
    {"CHISQ.DIST.RT", 2, 2},
    {"CHISQ.INV", 2, 2},
    {"CHISQ.INV.RT", 2, 2},
    {"CHISQ.TEST", 2, 2, kNoTraits, kNoScalar},
    {"CHITEST", 2, 2, kNoTraits, kNoScalar},
    {"CONFIDENCE", 3, 3},
    {"CONFIDENCE.NORM", 3, 3},
    {"CONFIDENCE.T", 3, 3},
    {"CORREL", 2, 2, kNoTraits, kNoScalar},
    {"COUNTBLANK", 1, 1, kParserName, kNoScalar, nullptr, nullptr, kSpecialForm,
     SpecialForm::CountBlank},
    {"COVAR", 2, 2, kNoTraits, kNoScalar},
    {"COVARIANCE.P", 2, 2, kNoTraits, kNoScalar},
    {"COVARIANCE.S", 2, 2, kNoTraits, kNoScalar},
    {"CRITBINOM", 3, 3},
    {"DEVSQ", 1, kAny, kNoTraits, kNoScalar},
    {"EXPON.DIST", 3, 3},
    {"EXPONDIST", 3, 3},
    {"F.DIST", 4, 4},
    {"F.DIST.RT", 3, 3},
    {"F.INV", 3, 3},
    {"F.INV.RT", 3, 3},
    {"F.TEST", 2, 2, kNoTraits, kNoScalar},
    {"FDIST", 3, 3},
    {"FINV", 3, 3},
    {"FISHER", 1, 1},
    {"FISHERINV", 1, 1},
    {"FORECAST", 3, 3, kNoTraits, kNoScalar},
    {"FORECAST.LINEAR", 3, 3, kNoTraits, kNoScalar},
    {"FREQUENCY", 2, 2, kArrayResult, kNoScalar},
    {"FTEST", 2, 2, kNoTraits, kNoScalar},
    {"GAMMA", 1, 1},
    {"GAMMA.DIST", 4, 4},
    {"GAMMA.INV", 3, 3},
    {"GAMMADIST", 4, 4},
    {"GAMMAINV", 3, 3},
    {"GAMMALN", 1, 1},
    {"GAMMALN.PRECISE", 1, 1},
    {"GAUSS", 1, 1},
    {"GEOMEAN", 1, kAny, kNoTraits, kNoScalar},
    {"GROWTH", 1, 4, kArrayResult, kNoScalar},
    {"HARMEAN", 1, kAny, kNoTraits, kNoScalar},
    {"HYPGEOM.DIST", 5, 5},
    {"HYPGEOMDIST", 4, 4},
    {"INTERCEPT", 2, 2, kNoTraits, kNoScalar},
    {"KURT", 1, kAny, kNoTraits, kNoScalar},
    {"LARGE", 2, 2, kParserName, kNoScalar, nullptr, nullptr, kWorkbook},
    {"LINEST", 1, 4, kArrayResult, kNoScalar},
    {"LOGEST", 1, 4, kArrayResult, kNoScalar},
    {"LOGINV", 3, 3},
    {"LOGNORM.DIST", 4, 4},
    {"LOGNORM.INV", 3, 3},
    {"LOGNORMDIST", 3, 3},
    {"MAXA", 1, kAny, kNoTraits, kNoScalar},
    {"MEDIAN", 1, kAny, kParserName, kNoScalar, nullptr, nullptr, kWorkbook},
    {"MINA", 1, kAny, kNoTraits, kNoScalar},
    {"MODE", 1, kAny, kNoTraits, kNoScalar, nullptr, nullptr, kWorkbook},
    {"MODE.MULT", 1, kAny, kArrayResult, kNoScalar},
    {"MODE.SNGL", 1, kAny, kNoTraits, kNoScalar, nullptr, nullptr, kWorkbook},
    {"NEGBINOM.DIST", 4, 4},
    {"NEGBINOMDIST", 3, 3},
    {"NORM.DIST", 4, 4},
    {"NORM.INV", 3, 3},
    {"NORM.S.DIST", 2, 2},
    {"NORM.S.INV", 1, 1},
    {"NORMDIST", 4, 4},
    {"NORMINV", 3, 3},
    {"NORMSDIST", 1, 1},
    {"NORMSINV", 1, 1},
    {"PEARSON", 2, 2, kNoTraits, kNoScalar},
    {"PERCENTILE", 2, 2, kParserName, kNoScalar, nullptr, nullptr, kWorkbook},
    {"PERCENTILE.EXC", 2, 2, kNoTraits, kNoScalar, nullptr, nullptr, kWorkbook},
    {"PERCENTILE.INC", 2, 2, kNoTraits, kNoScalar, nullptr, nullptr, kWorkbook},
    {"PERCENTRANK", 2, 3, kNoTraits, kNoScalar, nullptr, nullptr, kWorkbook},
    {"PERCENTRANK.EXC", 2, 3, kNoTraits, kNoScalar, &kPercentRankDefaults, nullptr, kWorkbook},
    {"PERCENTRANK.INC", 2, 3, kNoTraits, kNoScalar, &kPercentRankDefaults, nullptr, kWorkbook},
    {"PHI", 1, 1},
    {"POISSON", 3, 3},
    {"POISSON.DIST", 3, 3},
    {"PROB", 3, 4, kNoTraits, kNoScalar},
    {"QUARTILE", 2, 2, kNoTraits, kNoScalar, nullptr, nullptr, kWorkbook},
    {"QUARTILE.EXC", 2, 2, kNoTraits, kNoScalar, nullptr, nullptr, kWorkbook},
    {"QUARTILE.INC", 2, 2, kNoTraits, kNoScalar, nullptr, nullptr, kWorkbook},
    {"RANK", 2, 3, kParserName, kNoScalar, nullptr, nullptr, kWorkbook},
    {"RANK.AVG", 2, 3, kNoTraits, kNoScalar, nullptr, nullptr, kWorkbook},
    {"RANK.EQ", 2, 3, kNoTraits, kNoScalar, nullptr, nullptr, kWorkbook},
    {"RSQ", 2, 2, kNoTraits, kNoScalar},
    {"SKEW", 1, kAny, kNoTraits, kNoScalar},
    {"SKEW.P", 1, kAny, kNoTraits, kNoScalar},
    {"SLOPE", 2, 2, kNoTraits, kNoScalar},
    {"SMALL", 2, 2, kParserName, kNoScalar, nullptr, nullptr, kWorkbook},
    {"STANDARDIZE", 3, 3},
    {"STDEV", 1, kAny, kParserName, kNoScalar},
    {"STDEV.P", 1, kAny, kNoTraits, kNoScalar},
    {"STDEV.S", 1, kAny, kNoTraits, kNoScalar},
    {"STDEVA", 1, kAny, kNoTraits, kNoScalar},
    {"STDEVP", 1, kAny, kNoTraits, kNoScalar},
    {"STDEVPA", 1, kAny, kNoTraits, kNoScalar},
    {"STEYX", 2, 2, kNoTraits, kNoScalar},
    {"T.DIST", 3, 3},
    {"T.DIST.2T", 2, 2},
    {"T.DIST.RT", 2, 2},
    {"T.INV", 2, 2},
    {"T.INV.2T", 2, 2},
    {"T.TEST", 4, 4, kNoTraits, kNoScalar},
    {"TDIST", 3, 3},
    {"TINV", 2, 2},
    {"TREND", 1, 4, kArrayResult, kNoScalar},
    {"TRIMMEAN", 2, 2, kNoTraits, kNoScalar},
    {"TTEST", 4, 4, kNoTraits, kNoScalar},
    {"VAR", 1, kAny, kParserName, kNoScalar},
    {"VAR.P", 1, kAny, kNoTraits, kNoScalar},
    {"VAR.S", 1, kAny, kNoTraits, kNoScalar},
    {"VARA", 1, kAny, kNoTraits, kNoScalar},
    {"VARP", 1, kAny, kNoTraits, kNoScalar},
    {"VARPA", 1, kAny, kNoTraits, kNoScalar},
    {"WEIBULL", 4, 4},
    {"WEIBULL.DIST", 4, 4},
    {"Z.TEST", 2, 3, kNoTraits, kNoScalar},
    {"ZTEST", 2, 3, kNoTraits, kNoScalar},
    // Dates and times
    {"DATE", 3, 3, kParserName},
    {"DATEDIF", 3, 3},
    {"DATEVALUE", 1, 1},
    {"DAY", 1, 1, kParserName},
    {"DAYS", 2, 2},
    {"DAYS360", 2, 3},
    {"EDATE", 2, 2},
    {"EOMONTH", 2, 2},
    {"EPOCHTODATE", 1, 2, kParserName},
    {"HOUR", 1, 1, kParserName},
    {"ISOWEEKNUM", 1, 1},
    {"MINUTE", 1, 1, kParserName},
    {"MONTH", 1, 1, kParserName},
    {"NETWORKDAYS", 2, 3, kNoTraits, kScalar01},
    {"NETWORKDAYS.INTL", 2, 4, kNoTraits, kScalar012},
    {"SECOND", 1, 1, kParserName},
    {"TIME", 3, 3},
    {"TIMEVALUE", 1, 1},
    {"WEEKDAY", 1, 2, kNoTraits, kAllScalar, &kOneAt1Defaults},
    {"WEEKNUM", 1, 2, kNoTraits, kAllScalar, &kOneAt1Defaults},
    {"WORKDAY", 2, 3, kNoTraits, kScalar01},
    {"WORKDAY.INTL", 2, 4, kNoTraits, kScalar012},
    {"YEAR", 1, 1, kParserName},
    {"YEARFRAC", 2, 3},
    // Financial functions
    {"ACCRINT", 6, 8},
    {"ACCRINTM", 4, 5},
    {"AMORDEGRC", 6, 7},
    {"AMORLINC", 6, 7},
    {"COUPDAYBS", 3, 4},
    {"COUPDAYS", 3, 4},
    {"COUPDAYSNC", 3, 4},
    {"COUPNCD", 3, 4},
    {"COUPNUM", 3, 4},
    {"COUPPCD", 3, 4},
    {"CUMIPMT", 6, 6},
    {"CUMPRINC", 6, 6},
    {"DB", 4, 5, kNoTraits, kAllScalar, &kDbDefaults},
    {"DDB", 4, 5, kNoTraits, kAllScalar, &kDdbDefaults},
    {"DISC", 4, 5},
    {"DOLLARDE", 2, 2},
    {"DOLLARFR", 2, 2},
    {"DURATION", 5, 6},
    {"EFFECT", 2, 2},
    {"EUROCONVERT", 3, 5},
    {"FV", 3, 5},
    {"FVSCHEDULE", 2, 2, kNoTraits, kNoScalar},
    {"INTRATE", 4, 5},
    {"IPMT", 4, 6},
    {"IRR", 1, 2, kNoTraits, kNoScalar},
    {"ISPMT", 4, 4},
    {"MDURATION", 5, 6},
    {"MIRR", 3, 3, kNoTraits, kNoScalar},
    {"NOMINAL", 2, 2},
    {"NPER", 3, 5},
    {"NPV", 2, kAny, kNoTraits, kNoScalar},
    {"PDURATION", 3, 3},
    {"PMT", 3, 5},
    {"PPMT", 4, 6},
    {"PRICE", 6, 7},
    {"PRICEDISC", 4, 5},
    {"PRICEMAT", 5, 6},
    {"PV", 3, 5},
    {"RATE", 3, 6, kNoTraits, kAllScalar, &kRateDefaults},
    {"RECEIVED", 4, 5},
    {"RRI", 3, 3},
    {"SLN", 3, 3},
    {"SYD", 4, 4},
    {"TBILLEQ", 3, 3},
    {"TBILLPRICE", 3, 3},
    {"TBILLYIELD", 3, 3},
    {"VDB", 5, 7, kNoTraits, kAllScalar, &kVdbDefaults},
    {"XIRR", 2, 3, kNoTraits, kNoScalar},
    {"XNPV", 3, 3, kNoTraits, kNoScalar},
    {"YIELD", 6, 7},
    {"YIELDDISC", 4, 5},
    {"YIELDMAT", 5, 6},
    // Engineering
    {"BESSELI", 2, 2},
    {"BESSELJ", 2, 2},
    {"BESSELK", 2, 2},
    {"BESSELY", 2, 2},
    {"BIN2DEC", 1, 1},
    {"BIN2HEX", 1, 2},
    {"BIN2OCT", 1, 2},
    {"BITAND", 2, 2},
    {"BITLSHIFT", 2, 2},
    {"BITOR", 2, 2},
    {"BITRSHIFT", 2, 2},
    {"BITXOR", 2, 2},
    {"COMPLEX", 2, 3},
    {"CONVERT", 3, 3},
    {"DEC2BIN", 1, 2},
    {"DEC2HEX", 1, 2},
    {"DEC2OCT", 1, 2},
    {"DELTA", 1, 2},
    {"ERF", 1, 2},
    {"ERF.PRECISE", 1, 1},
    {"ERFC", 1, 1},
    {"ERFC.PRECISE", 1, 1},
    {"GESTEP", 1, 2},
    {"HEX2BIN", 1, 2},
    {"HEX2DEC", 1, 1},
    {"HEX2OCT", 1, 2},
    {"IMABS", 1, 1},
    {"IMAGINARY", 1, 1},
    {"IMARGUMENT", 1, 1},
    {"IMCONJUGATE", 1, 1},
    {"IMCOS", 1, 1},
    {"IMCOSH", 1, 1},
    {"IMCOT", 1, 1},
    {"IMCSC", 1, 1},
    {"IMCSCH", 1, 1},
    {"IMDIV", 2, 2},
    {"IMEXP", 1, 1},
    {"IMLN", 1, 1},
    {"IMLOG10", 1, 1},
    {"IMLOG2", 1, 1},
    {"IMPOWER", 2, 2},
    {"IMPRODUCT", 1, kAny, kNoTraits, kNoScalar},
    {"IMREAL", 1, 1},
    {"IMSEC", 1, 1},
    {"IMSECH", 1, 1},
    {"IMSIN", 1, 1},
    {"IMSINH", 1, 1},
    {"IMSQRT", 1, 1},
    {"IMSUB", 2, 2},
    {"IMSUM", 1, kAny, kNoTraits, kNoScalar},
    {"IMTAN", 1, 1},
    {"OCT2BIN", 1, 2},
    {"OCT2DEC", 1, 1},
    {"OCT2HEX", 1, 2},
    // Database functions
    {"DAVERAGE", 3, 3, kNoTraits, kNoScalar, nullptr, nullptr, kDatabase},
    {"DCOUNT", 3, 3, kNoTraits, kNoScalar, nullptr, nullptr, kDatabase},
    {"DCOUNTA", 3, 3, kNoTraits, kNoScalar, nullptr, nullptr, kDatabase},
    {"DGET", 3, 3, kNoTraits, kNoScalar, nullptr, nullptr, kDatabase},
    {"DMAX", 3, 3, kNoTraits, kNoScalar, nullptr, nullptr, kDatabase},
    {"DMIN", 3, 3, kNoTraits, kNoScalar, nullptr, nullptr, kDatabase},
    {"DPRODUCT", 3, 3, kNoTraits, kNoScalar, nullptr, nullptr, kDatabase},
    {"DSTDEV", 3, 3, kNoTraits, kNoScalar, nullptr, nullptr, kDatabase},
    {"DSTDEVP", 3, 3, kNoTraits, kNoScalar, nullptr, nullptr, kDatabase},
    {"DSUM", 3, 3, kNoTraits, kNoScalar, nullptr, nullptr, kDatabase},
    {"DVAR", 3, 3, kNoTraits, kNoScalar, nullptr, nullptr, kDatabase},
    {"DVARP", 3, 3, kNoTraits, kNoScalar, nullptr, nullptr, kDatabase},
    // Remaining information functions
    {"ISERR", 1, 1, kNoTraits, kNoScalar},
    {"ISEVEN", 1, 1},
    {"ISODD", 1, 1},
    {"ISLOGICAL", 1, 1, kParserName, kNoScalar},
    {"ISNONTEXT", 1, 1, kNoTraits, kNoScalar},
    {"ISBETWEEN", 3, 5, kParserName, kAllScalar, &kIsBetweenDefaults},
    {"ISDATE", 1, 1, kParserName, kNoScalar},
    {"ISEMAIL", 1, 1, kParserName, kNoScalar},
    {"ISURL", 1, 1, kParserName, kNoScalar},
    {"ISREF", 1, 1},
    {"N", 1, 1, kParserName},
    {"TYPE", 1, 1, kParserName},
    {"ERROR.TYPE", 1, 1, kParserName},
    {"CELL", 1, 2, kParserName, kNoScalar, nullptr, nullptr, kWorkbook},
    {"INFO", 1, 1, kParserName, kNoScalar},
    {"SHEET", 0, 1, kParserName, kNoScalar},
    {"SHEETS", 0, 1, kParserName, kNoScalar, nullptr, nullptr, kWorkbook},
    // Pictures
    {"IMAGE", 1, 5},
};

constexpr std::size_t count_registered() {
  std::size_t n = 0;
  for (const FunctionRow& row : kFunctionTable) n += row.registered ? 1 : 0;
  return n;
}
static_assert(count_registered() == kRegisteredFunctionCount);
static_assert(std::size(kFunctionTable) < 0xFFFF, "a row's position fits a call binding");

}  // namespace

namespace detail {
constinit const std::span<const FunctionRow> kFunctionRows{kFunctionTable};
}  // namespace detail

}  // namespace vek::catalog

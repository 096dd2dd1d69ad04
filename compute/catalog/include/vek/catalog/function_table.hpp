#pragma once
// The function table: one row for every name a formula can call, with what
// is known of the function before any body runs. A row gives the argument
// bounds and the traits of the function (volatility, an array result, the
// positions lifted over arrays, the values of omitted arguments, the layout
// of a criteria function's arguments, the flags a formula that calls it
// carries) and the kind of its body: which road the evaluator takes for a
// call. Every other list of function names (the parser's static names, the
// volatile and dynamic-array names, what may be cached, what the lambda memo
// leaves alone, the registry's entries) is read from these rows.
//
// The bodies themselves live with their families in compute/functions (and
// the special forms in the evaluator); they are attached to the rows there.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>


namespace vek::types {
class CellValue;
}  // namespace vek::types

namespace vek::catalog {

// How a criteria function treats one argument position. Bit 0 set: an error
// value given there reaches the function; clear: it becomes the result.
enum class CriteriaParamKind : std::uint8_t {
  Range = 0,     // a range of values; an error value here is the result, kind only
  Criteria = 1,  // a criterion; error values pass so that they can be matched
  Scalar = 2,    // lifted over arrays like a scalar position of a sheet function
};

struct CriteriaParam {
  std::string_view name;
  CriteriaParamKind kind = CriteriaParamKind::Range;
  bool optional = false;
};

// The argument layout of a criteria function.
struct CriteriaArgSpec {
  std::optional<std::uint32_t> max_args;  // none: no upper bound
  std::span<const CriteriaParam> params;  // one per leading position
  // The kinds of the positions after `params`, cycled.
  std::optional<std::span<const CriteriaParamKind>> repeat;
  std::uint32_t min_args = 0;

  // The kind of position i: from `params`, else cycled from `repeat`, else Scalar.
  CriteriaParamKind kind_at(std::size_t position) const noexcept;
};

// A value that stands for an argument written as omitted.
struct DefaultValue {
  enum class Kind : std::uint8_t { Number, Boolean, NaError };
  Kind kind = Kind::Number;
  double number = 0;  // Number: the value; Boolean: nonzero is TRUE

  types::CellValue to_value() const noexcept;
};

struct DefaultSlot {
  std::uint8_t position = 0;
  DefaultValue value;
};

// The omitted-argument values of one function: fixed positions, and
// optionally every even position from `even_from` on.
struct DefaultArgs {
  std::span<const DefaultSlot> slots;
  std::uint8_t even_from = 0;  // 0: no repeating default
  DefaultValue even_value;

  std::optional<types::CellValue> at(std::size_t position) const noexcept;
};

// The positions at which an array is lifted element by element: bit i of
// `mask` for positions below 32, `beyond` for every later position.
struct ScalarPositions {
  std::uint32_t mask = 0;
  bool beyond = false;

  constexpr bool at(std::size_t position) const noexcept {
    return position < 32 ? ((mask >> position) & 1u) != 0 : beyond;
  }
};

inline constexpr ScalarPositions kAllScalar{0xFFFFFFFFu, true};
inline constexpr ScalarPositions kNoScalar{0, false};

// max_args of a function without an upper bound.
inline constexpr std::uint16_t kUnboundedArgs = 0xFFFF;

// The number of rows the function registry holds.
inline constexpr std::size_t kRegisteredFunctionCount = 472;

// The traits of a function, a set of bits.
using Traits = std::uint16_t;
inline constexpr Traits kNoTraits = 0;
// Its value may change from one evaluation to the next: a formula that calls
// it is volatile, and neither the sub-expression cache nor the lambda memo
// keeps its result.
inline constexpr Traits kVolatile = 1u << 0;
// The registered function answers an array, so its arguments are never lifted.
inline constexpr Traits kArrayResult = 1u << 1;
// A formula that calls it is flagged as a dynamic array.
inline constexpr Traits kDynamicArray = 1u << 2;
// The parser keeps the name as a static name (its canonical upper-case text).
inline constexpr Traits kParserName = 1u << 3;
// Its value depends on the position of the formula's own cell...
inline constexpr Traits kReadsPosition = 1u << 4;
// ...or does so when it is called without arguments.
inline constexpr Traits kReadsPositionBare = 1u << 5;
// A formula whose top-level expression calls it is an aggregate formula
// (the subtotals over a range leave such cells out).
inline constexpr Traits kAggregateFormula = 1u << 6;
// A call of it may spill, so ANCHORARRAY may name a cell whose formula is
// such a call.
inline constexpr Traits kSpills = 1u << 7;

// The road the evaluator takes for a call of the name as written.
enum class BodyKind : std::uint8_t {
  // Every argument evaluated to a value (an omitted one completed from the
  // defaults), then the registered body through the call path.
  Values,
  // Every argument evaluated to a value as written (an omitted one is
  // empty), then the registered body through the call path.
  Database,
  // Evaluated by the evaluator itself over the argument nodes (`form`).
  SpecialForm,
  // A body over the argument nodes that reads the workbook through the
  // evaluation interface. While no such body is attached, the call takes the
  // registry road.
  Workbook,
  // An operator written as a function of its operands (`op`).
  Operator,
};

// The special forms the evaluator evaluates over their argument nodes.
enum class SpecialForm : std::uint8_t {
  None,
  Let,
  Lambda,
  If,
  IfError,
  IfNa,
  Ifs,
  And,
  Or,
  Not,
  Sum,
  Average,
  Count,
  CountA,
  CountBlank,
  Min,
  Max,
  Map,
  Reduce,
  Scan,
  ByRow,
  ByCol,
  MakeArray,
  IsOmitted,
  Single,
  ArrayFormula,
  AnchorArray,
};

// One row of the function table.
struct FunctionRow {
  std::string_view name;  // upper case
  // The bounds of the registered function's call path; of an operator, its
  // arity. The other rows check their arguments in their bodies.
  std::uint16_t min_args = 0;
  std::uint16_t max_args = kUnboundedArgs;
  Traits traits = kNoTraits;
  ScalarPositions scalar = kAllScalar;
  const DefaultArgs* defaults = nullptr;      // nullptr: no position has a default
  const CriteriaArgSpec* criteria = nullptr;  // set for the criteria functions only
  BodyKind body = BodyKind::Values;
  SpecialForm form = SpecialForm::None;  // the form of a SpecialForm row
  std::uint8_t op = 0;                   // an Operator row's operator code
  // Whether the registry holds the function (its lookup finds it, a values
  // body may be attached); false for the evaluator's own forms and routines.
  bool registered = true;

  constexpr bool has(Traits t) const noexcept { return (traits & t) == t; }
  constexpr bool is_volatile() const noexcept { return has(kVolatile); }
  constexpr bool returns_array() const noexcept { return has(kArrayResult); }
};

namespace detail {
extern const std::span<const FunctionRow> kFunctionRows;
}  // namespace detail

// Every row, registered functions in registration order (family by family).
inline std::span<const FunctionRow> function_table() noexcept { return detail::kFunctionRows; }

// The position of a row of function_table() in it.
inline std::uint16_t row_index(const FunctionRow& row) noexcept {
  return static_cast<std::uint16_t>(&row - detail::kFunctionRows.data());
}

// The row of an upper-case name, compared byte for byte; nullptr when there
// is none.
const FunctionRow* find_function(std::string_view upper_name) noexcept;

// The registered row of a name as written in a formula: one "_xlfn._xlws."
// or "_xlfn." prefix (ASCII case ignored) is dropped, then the name is
// matched as given and, failing that, upper-cased. nullptr when the registry
// holds no such function.
const FunctionRow* find_registered(std::string_view written);

// The name as the evaluator dispatches it: every character upper-cased with
// its simple mapping; bytes that are not UTF-8 pass unchanged.
std::string dispatched_name(std::string_view written);

// How a name written in a call relates to its row.
enum class NameMatch : std::uint8_t {
  None,        // no row: an unknown function
  Exact,       // with ASCII letters upper-cased the name is the row's
  CaseMapped,  // upper-cased character by character (not ASCII) it is the row's
  Registry,    // only the registry's lookup finds the row (a prefixed name)
};

// The row of a call, found once when the call's tree is built.
struct CallBinding {
  std::uint16_t row = 0;  // position in function_table(); meaningless with None
  NameMatch match = NameMatch::None;
};

CallBinding bind_call(std::string_view written);

}  // namespace vek::catalog

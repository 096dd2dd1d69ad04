#pragma once
// The function registry: one table row per spreadsheet function (its name,
// argument bounds, volatility, whether it returns an array, the values of
// omitted arguments and the positions lifted over arrays), and the lookup of
// a function by the name written in a formula.
//
// The registry is built once per process on the first call of
// FunctionRegistry::global() and is read without locks afterwards; it is
// never freed, so the references it hands out stay valid for the life of the
// process.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "vek/types/cell_value.hpp"

namespace vek::functions {

// The computation of one function: the evaluated argument list in (already
// completed for omitted arguments), one value out. Failures are error values;
// a body never throws.
using FunctionBody = types::CellValue (*)(std::span<const types::CellValue> args);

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

  bool at(std::size_t position) const noexcept {
    return position < 32 ? ((mask >> position) & 1u) != 0 : beyond;
  }
};

inline constexpr ScalarPositions kAllScalar{0xFFFFFFFFu, true};
inline constexpr ScalarPositions kNoScalar{0, false};

// The number of registered functions.
inline constexpr std::size_t kRegisteredFunctionCount = 472;

// max_args of a function without an upper bound.
inline constexpr std::uint16_t kUnboundedArgs = 0xFFFF;

// One row of the function table: everything the registry knows of a function.
struct FunctionDef {
  std::string_view name;  // upper case, as registered
  std::uint16_t min_args = 0;
  std::uint16_t max_args = kUnboundedArgs;
  bool is_volatile = false;
  bool returns_array = false;
  ScalarPositions scalar = kAllScalar;
  const DefaultArgs* defaults = nullptr;        // nullptr: no position has a default
  const CriteriaArgSpec* criteria = nullptr;    // set for the criteria functions only
  FunctionBody body = nullptr;                  // nullptr: the body is not available yet
};

// Suffix of the message of a registered function whose body is not available
// yet: a Name error "<NAME>: function not available yet".
inline constexpr std::string_view kBodyMissingSuffix = ": function not available yet";

// A registered sheet function, seen through its trait operations.
class SheetFunction {
 public:
  explicit SheetFunction(const FunctionDef& def) noexcept : def_(&def) {}
  types::CellValue eval(std::span<const types::CellValue> args) const;
  std::string_view name() const noexcept { return def_->name; }
  std::uint32_t min_args() const noexcept { return def_->min_args; }
  std::optional<std::uint32_t> max_args() const noexcept;
  bool is_volatile() const noexcept { return def_->is_volatile; }
  bool returns_array() const noexcept { return def_->returns_array; }
  std::optional<types::CellValue> default_arg(std::size_t position) const noexcept;
  bool arg_is_scalar(std::size_t position) const noexcept { return def_->scalar.at(position); }

 private:
  const FunctionDef* def_;
};

// A registered criteria function (SUMIF and its kin): arity and the treatment
// of each position come from its spec.
class CriteriaFunction {
 public:
  explicit CriteriaFunction(const FunctionDef& def) noexcept : def_(&def) {}
  types::CellValue eval(std::span<const types::CellValue> args) const;
  std::string_view name() const noexcept { return def_->name; }
  const CriteriaArgSpec& arg_spec() const noexcept { return *def_->criteria; }
  bool is_volatile() const noexcept { return false; }
  bool returns_array() const noexcept { return false; }
  std::optional<types::CellValue> default_arg(std::size_t) const noexcept { return std::nullopt; }

 private:
  const FunctionDef* def_;
};

// One registry entry, a sheet or a criteria function, with the operations
// every caller uses regardless of the kind.
class RegisteredFunction {
 public:
  enum class Kind : std::uint8_t { Sheet, Criteria };

  explicit RegisteredFunction(const FunctionDef& def) noexcept : def_(&def) {}

  Kind kind() const noexcept { return def_->criteria != nullptr ? Kind::Criteria : Kind::Sheet; }
  SheetFunction as_sheet() const noexcept { return SheetFunction(*def_); }
  CriteriaFunction as_criteria() const noexcept { return CriteriaFunction(*def_); }
  const FunctionDef& def() const noexcept { return *def_; }

  // Calls the body once with the arguments as given (no lifting, no checks).
  // A function whose body is not available yet answers a Name error.
  types::CellValue eval(std::span<const types::CellValue> args) const;
  std::string_view name() const noexcept { return def_->name; }
  std::uint32_t min_args() const noexcept;
  std::optional<std::uint32_t> max_args() const noexcept;
  bool is_volatile() const noexcept;
  bool returns_array() const noexcept;
  std::optional<types::CellValue> default_arg(std::size_t position) const noexcept;
  // Whether an array at this position is lifted element by element: a scalar
  // position of a sheet function, a Scalar position of a criteria function.
  bool lifts_position(std::size_t position) const noexcept;
  bool has_body() const noexcept { return def_->body != nullptr; }

 private:
  const FunctionDef* def_;
};

class FunctionRegistry {
 public:
  // The process-wide registry, built on first use (thread-safe) and never freed.
  static const FunctionRegistry& global();

  // The function of a name as written in a formula: one "_xlfn._xlws." or
  // "_xlfn." prefix (ASCII case ignored) is dropped, then the name is matched
  // as given and, failing that, upper-cased. nullptr when none is registered.
  const RegisteredFunction* lookup(std::string_view name) const;

  // Every entry in registration order.
  std::span<const RegisteredFunction> entries() const noexcept;

  FunctionRegistry(const FunctionRegistry&) = delete;
  FunctionRegistry& operator=(const FunctionRegistry&) = delete;

 private:
  struct Impl;
  FunctionRegistry();
  const Impl* impl_;
};

// The rows of every registered function in registration order, without their
// bodies (472 rows).
std::span<const FunctionDef> function_table() noexcept;

}  // namespace vek::functions

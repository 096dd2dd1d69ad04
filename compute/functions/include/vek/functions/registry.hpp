#pragma once
// The function registry: the rows of the function table that name a
// registered spreadsheet function, each with its body, and the lookup of a
// function by the name written in a formula.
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

#include "vek/catalog/function_table.hpp"
#include "vek/functions/eval_access.hpp"
#include "vek/types/cell_value.hpp"

namespace vek::functions {

using catalog::CriteriaArgSpec;
using catalog::CriteriaParam;
using catalog::CriteriaParamKind;
using catalog::DefaultArgs;
using catalog::DefaultSlot;
using catalog::DefaultValue;
using catalog::FunctionRow;
using catalog::kAllScalar;
using catalog::kNoScalar;
using catalog::kRegisteredFunctionCount;
using catalog::kUnboundedArgs;
using catalog::ScalarPositions;

// The computation of one function: the evaluated argument list in (already
// completed for omitted arguments), one value out. Failures are error values;
// a body never throws.
using FunctionBody = types::CellValue (*)(std::span<const types::CellValue> args);

// Suffix of the message of a registered function whose body is not available
// yet: a Name error "<NAME>: function not available yet".
inline constexpr std::string_view kBodyMissingSuffix = ": function not available yet";

// A registered sheet function, seen through its trait operations.
class SheetFunction {
 public:
  SheetFunction(const FunctionRow& row, FunctionBody body) noexcept : row_(&row), body_(body) {}
  types::CellValue eval(std::span<const types::CellValue> args) const;
  std::string_view name() const noexcept { return row_->name; }
  std::uint32_t min_args() const noexcept { return row_->min_args; }
  std::optional<std::uint32_t> max_args() const noexcept;
  bool is_volatile() const noexcept { return row_->is_volatile(); }
  bool returns_array() const noexcept { return row_->returns_array(); }
  std::optional<types::CellValue> default_arg(std::size_t position) const noexcept;
  bool arg_is_scalar(std::size_t position) const noexcept { return row_->scalar.at(position); }

 private:
  const FunctionRow* row_;
  FunctionBody body_;
};

// A registered criteria function (SUMIF and its kin): arity and the treatment
// of each position come from its spec.
class CriteriaFunction {
 public:
  CriteriaFunction(const FunctionRow& row, FunctionBody body) noexcept : row_(&row), body_(body) {}
  types::CellValue eval(std::span<const types::CellValue> args) const;
  std::string_view name() const noexcept { return row_->name; }
  const CriteriaArgSpec& arg_spec() const noexcept { return *row_->criteria; }
  bool is_volatile() const noexcept { return false; }
  bool returns_array() const noexcept { return false; }
  std::optional<types::CellValue> default_arg(std::size_t) const noexcept { return std::nullopt; }

 private:
  const FunctionRow* row_;
  FunctionBody body_;
};

// One registry entry, a sheet or a criteria function, with the operations
// every caller uses regardless of the kind.
class RegisteredFunction {
 public:
  enum class Kind : std::uint8_t { Sheet, Criteria };

  explicit RegisteredFunction(const FunctionRow& row, FunctionBody body = nullptr) noexcept
      : row_(&row), body_(body) {}

  Kind kind() const noexcept { return row_->criteria != nullptr ? Kind::Criteria : Kind::Sheet; }
  SheetFunction as_sheet() const noexcept { return SheetFunction(*row_, body_); }
  CriteriaFunction as_criteria() const noexcept { return CriteriaFunction(*row_, body_); }
  const FunctionRow& row() const noexcept { return *row_; }

  // Calls the body once with the arguments as given (no lifting); a count
  // outside the function's bounds is a broken invariant (the call path
  // checks it first).
  // A function whose body is not available yet answers a Name error.
  types::CellValue eval(std::span<const types::CellValue> args) const;
  std::string_view name() const noexcept { return row_->name; }
  std::uint32_t min_args() const noexcept;
  std::optional<std::uint32_t> max_args() const noexcept;
  bool is_volatile() const noexcept;
  bool returns_array() const noexcept;
  std::optional<types::CellValue> default_arg(std::size_t position) const noexcept;
  // Whether an array at this position is lifted element by element: a scalar
  // position of a sheet function, a Scalar position of a criteria function.
  bool lifts_position(std::size_t position) const noexcept;
  bool has_body() const noexcept { return body_ != nullptr; }

 private:
  const FunctionRow* row_;
  FunctionBody body_;
};

class FunctionRegistry {
 public:
  // The process-wide registry, built on first use (thread-safe) and never freed.
  static const FunctionRegistry& global();

  // The function of a name as written in a formula: one "_xlfn._xlws." or
  // "_xlfn." prefix (ASCII case ignored) is dropped, then the name is matched
  // as given and, failing that, upper-cased. nullptr when none is registered.
  const RegisteredFunction* lookup(std::string_view name) const;

  // The entry of a row of the function table; nullptr for a row the
  // registry does not hold.
  const RegisteredFunction* entry(const FunctionRow& row) const noexcept;

  // The body over argument nodes of a row whose road reads the workbook;
  // nullptr while none is attached.
  NodeBody node_body(const FunctionRow& row) const noexcept;

  // Every entry in registration order.
  std::span<const RegisteredFunction> entries() const noexcept;

  FunctionRegistry(const FunctionRegistry&) = delete;
  FunctionRegistry& operator=(const FunctionRegistry&) = delete;

 private:
  struct Impl;
  FunctionRegistry();
  const Impl* impl_;
};

}  // namespace vek::functions

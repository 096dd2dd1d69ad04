#include "vek/functions/registry.hpp"

#include <absl/container/flat_hash_map.h>

#include <string>
#include <vector>

#include "family_bodies.hpp"
#include "vek/types/panic.hpp"

namespace vek::functions {

using types::CellValue;

namespace {

std::optional<std::uint32_t> bound(std::uint16_t max_args) {
  if (max_args == kUnboundedArgs) return std::nullopt;
  return max_args;
}

CellValue eval_body(const FunctionRow& row, FunctionBody body, std::span<const CellValue> args) {
  if (body == nullptr) {
    std::string message(row.name);
    message += kBodyMissingSuffix;
    return CellValue::error(types::CellErrorKind::Name, message);
  }
  // Bodies read their arguments by position within the function's bounds;
  // the call path checks the count before any body runs.
  const std::uint32_t min = row.criteria != nullptr ? row.criteria->min_args : row.min_args;
  const std::optional<std::uint32_t> max = row.criteria != nullptr ? row.criteria->max_args : bound(row.max_args);
  if (args.size() < min || (max && args.size() > *max))
    vek::panic(std::string("function body called with an argument count outside its bounds: ") +
               std::string(row.name));
  return body(args);
}

}  // namespace

CellValue SheetFunction::eval(std::span<const CellValue> args) const { return eval_body(*row_, body_, args); }

std::optional<std::uint32_t> SheetFunction::max_args() const noexcept { return bound(row_->max_args); }

std::optional<CellValue> SheetFunction::default_arg(std::size_t position) const noexcept {
  if (row_->defaults == nullptr) return std::nullopt;
  return row_->defaults->at(position);
}

CellValue CriteriaFunction::eval(std::span<const CellValue> args) const { return eval_body(*row_, body_, args); }

CellValue RegisteredFunction::eval(std::span<const CellValue> args) const { return eval_body(*row_, body_, args); }

std::uint32_t RegisteredFunction::min_args() const noexcept {
  return kind() == Kind::Criteria ? row_->criteria->min_args : row_->min_args;
}

std::optional<std::uint32_t> RegisteredFunction::max_args() const noexcept {
  return kind() == Kind::Criteria ? row_->criteria->max_args : bound(row_->max_args);
}

bool RegisteredFunction::is_volatile() const noexcept {
  return kind() == Kind::Criteria ? false : row_->is_volatile();
}

bool RegisteredFunction::returns_array() const noexcept {
  return kind() == Kind::Criteria ? false : row_->returns_array();
}

std::optional<CellValue> RegisteredFunction::default_arg(std::size_t position) const noexcept {
  return kind() == Kind::Criteria ? std::nullopt : as_sheet().default_arg(position);
}

bool RegisteredFunction::lifts_position(std::size_t position) const noexcept {
  if (kind() == Kind::Criteria) return row_->criteria->kind_at(position) == CriteriaParamKind::Scalar;
  return row_->scalar.at(position);
}

// ---------------------------------------------------------------------------
// The registry

struct FunctionRegistry::Impl {
  std::vector<RegisteredFunction> entries;
  // Position in `entries` of each row of the function table; -1: not registered.
  std::vector<std::int16_t> by_row;
  // The body over argument nodes of each row of the function table.
  std::vector<NodeBody> node_bodies;
};

FunctionRegistry::FunctionRegistry() {
  auto* impl = new Impl();
  std::span<const FunctionRow> table = catalog::function_table();
  impl->entries.reserve(kRegisteredFunctionCount);
  impl->by_row.assign(table.size(), -1);
  impl->node_bodies.assign(table.size(), nullptr);

  absl::flat_hash_map<std::string_view, FunctionBody> bodies;
  for (std::span<const detail::BodyRow> family : detail::family_bodies()) {
    for (const detail::BodyRow& row : family) {
      if (row.nodes != nullptr) {
        const FunctionRow* target = catalog::find_function(row.name);
        if (target == nullptr || target->body != catalog::BodyKind::Workbook)
          vek::panic(std::string("function body over nodes for a row that reads no workbook: ") +
                     std::string(row.name));
        NodeBody& slot = impl->node_bodies[catalog::row_index(*target)];
        if (slot != nullptr) vek::panic(std::string("function body given twice: ") + std::string(row.name));
        slot = row.nodes;
      }
      if (row.body == nullptr) continue;
      if (!bodies.emplace(row.name, row.body).second)
        vek::panic(std::string("function body given twice: ") + std::string(row.name));
    }
  }

  for (const FunctionRow& row : table) {
    if (!row.registered) continue;
    FunctionBody body = nullptr;
    if (auto it = bodies.find(row.name); it != bodies.end()) {
      body = it->second;
      bodies.erase(it);
    }
    impl->by_row[catalog::row_index(row)] = static_cast<std::int16_t>(impl->entries.size());
    impl->entries.emplace_back(row, body);
  }
  if (!bodies.empty())
    vek::panic(std::string("function body for an unregistered name: ") + std::string(bodies.begin()->first));
  impl_ = impl;
}

const FunctionRegistry& FunctionRegistry::global() {
  // Built once under the guard of a function-local static, never freed:
  // detached engine threads may still read it during process exit.
  static const FunctionRegistry& registry = *new FunctionRegistry();
  return registry;
}

const RegisteredFunction* FunctionRegistry::lookup(std::string_view name) const {
  const FunctionRow* row = catalog::find_registered(name);
  return row == nullptr ? nullptr : entry(*row);
}

const RegisteredFunction* FunctionRegistry::entry(const FunctionRow& row) const noexcept {
  std::size_t index = catalog::row_index(row);
  if (index >= impl_->by_row.size()) return nullptr;
  std::int16_t at = impl_->by_row[index];
  return at < 0 ? nullptr : &impl_->entries[static_cast<std::size_t>(at)];
}

NodeBody FunctionRegistry::node_body(const FunctionRow& row) const noexcept {
  std::size_t index = catalog::row_index(row);
  return index < impl_->node_bodies.size() ? impl_->node_bodies[index] : nullptr;
}

std::span<const RegisteredFunction> FunctionRegistry::entries() const noexcept { return impl_->entries; }

}  // namespace vek::functions

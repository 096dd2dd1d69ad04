#pragma once
// EvalDataAccess: the operations through which formula evaluation reads
// cells, ranges, names, tables and the sheet order. The computed-value and
// the override contexts implement it; every read completes at once.
#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "vek/engine/eval_mirror.hpp"
#include "vek/parser/ast.hpp"
#include "vek/types/cell_value.hpp"

namespace vek::engine {

using parser::ASTNode;
using parser::CellRef;
using parser::RangeType;

struct EvalState;
class SortedRangeCache;

// A sheet and an inclusive 0-based rectangle.
struct Area {
  SheetId sheet;
  std::uint32_t start_row = 0;
  std::uint32_t start_col = 0;
  std::uint32_t end_row = 0;
  std::uint32_t end_col = 0;
  friend bool operator==(const Area&, const Area&) = default;
};

// What a defined name stands for.
struct NameTarget {
  struct Value {
    CellValue value;
  };
  struct Error {
    CellErrorKind kind;
  };
  struct Cell {
    SheetId sheet;
    std::uint32_t row = 0;
    std::uint32_t col = 0;
  };
  struct Range {
    SheetId sheet;
    std::uint32_t start_row = 0;
    std::uint32_t start_col = 0;
    std::uint32_t end_row = 0;
    std::uint32_t end_col = 0;
  };
  struct FormulaText {
    std::string text;
  };
  std::variant<Value, Error, Cell, Range, FormulaText> value;

  static NameTarget ref_error() { return NameTarget{Error{CellErrorKind::Ref}}; }
};

// A table as structured references see it: its sheet, its whole area
// (header row included when it has one), its header and total rows and
// its column names left to right.
struct TableInfo {
  std::string name;
  Area area;
  bool has_header_row = true;
  bool has_total_row = false;
  std::vector<std::string> columns;
};

// The ascending numbers of an argument, shared read-only, or the kind of the
// first error among its values.
using SortedNumbers = std::expected<std::shared_ptr<const std::vector<double>>, CellErrorKind>;

// cell id -> formula text
using FormulaTextMap = absl::flat_hash_map<CellId, std::string>;

class EvalDataAccess {
 public:
  virtual ~EvalDataAccess() = default;

  // The value of one cell; Empty where the sheet has no cell there.
  virtual CellValue cell_value(const CellRef& ref) const = 0;
  // A rectangle's values as an array, cut at the sheet's used extent; an
  // error kind when the range cannot be read.
  virtual std::expected<CellValue, CellErrorKind> range_values(const CellRef& start, const CellRef& end,
                                                               RangeType type) const = 0;
  // The sheets a 3-D reference covers.
  virtual std::vector<SheetId> sheet_span(SheetId first, SheetId last) const = 0;
  virtual SheetId current_sheet() const = 0;
  virtual CellId current_cell() const = 0;
  virtual const Mirror& mirror() const = 0;
  // The values of an area of a table, as rows of equal length.
  virtual std::vector<std::vector<CellValue>> table_area_values(const Area& area) const = 0;
  virtual std::span<const TableInfo> tables() const { return {}; }
  // The two cell-to-formula-text maps FORMULATEXT searches, in order.
  virtual const FormulaTextMap* formula_texts() const { return nullptr; }
  virtual const FormulaTextMap* pending_formula_texts() const { return nullptr; }
  // A target that is not formula text, read through this context.
  virtual CellValue name_value(EvalState& state, const NameTarget& target) const;
  // The ascending numbers of one argument of an order statistic.
  virtual SortedNumbers sorted_numbers_of_arg(const ASTNode& node, std::span<const CellValue> values) const;
  // The stored computed values of one column (recalculation context only).
  virtual const std::vector<CellValue>* direct_column_values(SheetId sheet, std::uint32_t col) const;
  // A stamp of everything this context reads (cells, names, tables, formula
  // texts): reads under one stamp give one answer, and the stamp changes with
  // any change of them. Stamps come from new_data_epoch(), so contexts over
  // different data never share one. 0 promises nothing: the per-thread caches
  // of results are then bypassed.
  virtual std::uint64_t data_epoch() const noexcept { return 0; }

  // A stamp never handed out before in this process (never 0).
  static std::uint64_t new_data_epoch() noexcept {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
  }
};

}  // namespace vek::engine

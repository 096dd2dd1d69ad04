#pragma once
// The evaluation interface: what a function body reads of the running
// evaluation. EvalDataAccess answers the workbook's cells, rectangles,
// names, tables and formulas and the position of the formula's own cell;
// the engine's evaluation contexts implement it (over the computed values,
// or over overrides). A body that reads its arguments as nodes receives an
// Evaluation, through which it evaluates an argument as every argument is
// evaluated, and reaches the workbook.
#include <atomic>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vek/functions/stat_values.hpp"
#include "vek/parser/ast.hpp"
#include "vek/types/cell_value.hpp"
#include "vek/types/compute_error.hpp"
#include "vek/types/shared_text.hpp"
#include "vek/types/table_def.hpp"

namespace vek::functions {

using parser::ASTNode;
using parser::CellRef;
using parser::NodeList;
using parser::RangeType;
using types::CellErrorKind;
using types::CellId;
using types::CellValue;
using types::ComputeError;
using types::SheetId;

// An engine error raised by an evaluation: a compact form of the four
// ComputeError variants the evaluator produces, converted at the entry.
class EvalFailure {
 public:
  enum class Kind : std::uint8_t { OperationLimit, DepthLimit, DeadlineExceeded, Eval };

  static EvalFailure operation_limit() noexcept { return EvalFailure(Kind::OperationLimit); }
  static EvalFailure depth_limit() noexcept { return EvalFailure(Kind::DepthLimit); }
  static EvalFailure deadline_exceeded() noexcept { return EvalFailure(Kind::DeadlineExceeded); }
  static EvalFailure eval(std::string_view text) {
    EvalFailure f(Kind::Eval);
    f.text_ = types::SharedText(text);
    return f;
  }

  Kind kind() const noexcept { return kind_; }
  std::string_view text() const noexcept { return text_.view(); }
  ComputeError to_compute_error() const;
  friend bool operator==(const EvalFailure& a, const EvalFailure& b) noexcept {
    return a.kind_ == b.kind_ && a.text_ == b.text_;
  }

 private:
  explicit EvalFailure(Kind kind) noexcept : kind_(kind) {}
  Kind kind_;
  types::SharedText text_;
};

template <class T>
using EvalResult = std::expected<T, EvalFailure>;

// A cell's sheet and 0-based position.
struct CellLocation {
  SheetId sheet;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
};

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

// The answer of a lookup index: Unavailable (the caller scans), NotFound, or
// Found with the row (column, for a row index) found.
struct IndexAnswer {
  enum class Code : std::uint8_t { Unavailable = 0, NotFound = 1, Found = 2 };
  Code code = Code::Unavailable;
  std::uint32_t row = 0;

  static IndexAnswer unavailable() noexcept { return {}; }
  static IndexAnswer not_found() noexcept { return {Code::NotFound, 0}; }
  static IndexAnswer found(std::uint32_t row) noexcept { return {Code::Found, row}; }
  friend bool operator==(const IndexAnswer&, const IndexAnswer&) = default;
};

// Index query modes, with MATCH's codes: exact (0), the largest value not
// greater (1), the smallest value not less (-1).
inline constexpr std::int32_t kIndexExact = 0;
inline constexpr std::int32_t kIndexAtMost = 1;
inline constexpr std::int32_t kIndexAtLeast = -1;

class CriteriaBitsetCache;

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
  virtual std::size_t sheet_count() const = 0;
  // Where a cell id stands: its sheet (the current sheet for an id the
  // workbook does not file under a sheet) and position; none when that sheet
  // has no position for it.
  virtual std::optional<CellLocation> locate_cell(CellId cell) const = 0;
  // The formula text of the cell at a place: #REF! when the workbook has no
  // such sheet, #N/A when no cell or no formula stands there. The text stays
  // valid while the evaluation runs.
  virtual std::expected<std::string_view, CellErrorKind> formula_text_at(const CellLocation& at) const = 0;
  // Whether a formula stands in the cell at a place.
  virtual bool has_formula_at(const CellLocation& at) const = 0;
  // What a defined name stands for, looked up in the current sheet's scope
  // and then the workbook's; none when it is not defined.
  virtual std::optional<NameTarget> defined_name_target(std::string_view name) const = 0;
  // The values of an area of a table, as rows of equal length.
  virtual std::vector<std::vector<CellValue>> table_area_values(const Area& area) const = 0;
  // The workbook's tables, as structured references see them.
  virtual std::span<const types::TableDef> tables() const { return {}; }
  // A target that is not formula text, read through this context.
  virtual CellValue name_value(const NameTarget& target) const;
  // The ascending numbers of one argument of an order statistic (whose
  // flattened values are given), or the kind of the first error among them.
  virtual std::expected<SortedNumbers, CellErrorKind> sorted_numbers_of_arg(const ASTNode& node,
                                                                            std::span<const CellValue> values) const;
  // The stored computed values of one column, indexed by row (recalculation
  // context only).
  virtual std::optional<std::span<const CellValue>> direct_column_values(SheetId sheet, std::uint32_t col) const;
  // The recalculation pass's index of a whole stored column, asked for a
  // number or text under a mode; Unavailable where the context has none.
  virtual IndexAnswer lookup_column(SheetId sheet, std::uint32_t col, const CellValue& value,
                                    std::int32_t mode) const;
  // The first row of the stored column whose text matches the pattern.
  virtual IndexAnswer lookup_column_wildcard(SheetId sheet, std::uint32_t col, std::string_view pattern) const;
  // An index of one header row (the non-empty stored values of columns
  // first_col..last_col at `row`), built for one query: the column of the
  // value (exact) or of the largest value not greater; Unavailable where
  // the context builds none or a column has no stored values.
  virtual IndexAnswer lookup_header_row(SheetId sheet, std::uint32_t row, std::uint32_t first_col,
                                        std::uint32_t last_col, const CellValue& value, bool exact) const;
  // The sheet a name names (case folded; then the name with its quotes
  // removed), none when no sheet does.
  virtual std::optional<SheetId> sheet_by_name(std::string_view name) const;
  // The used extent of a sheet (rows, columns): rectangle reads are cut to
  // it; none for a sheet the workbook does not have.
  virtual std::optional<std::pair<std::uint32_t, std::uint32_t>> used_extent(SheetId sheet) const;
  // Whether the sheet hides the row.
  virtual bool row_is_hidden(SheetId sheet, std::uint32_t row) const;
  // Whether the cell at a place holds a formula whose outermost call is
  // SUBTOTAL or AGGREGATE.
  virtual bool formula_calls_subtotal(const CellLocation& at) const;

  // The criteria bitset cache of a recalculation pass; none elsewhere.
  virtual const CriteriaBitsetCache* criteria_bitsets() const noexcept { return nullptr; }
  // The version of a column's stored values (0 for a column never written,
  // and wherever the context keeps no versions).
  virtual std::uint64_t column_version(SheetId sheet, std::uint32_t col) const;

  // A stamp of everything this context reads (cells, names, tables, formula
  // texts): reads under one stamp give one answer, and the stamp changes with
  // any change of them. Stamps come from new_data_epoch(), so contexts over
  // different data never share one. 0 promises nothing: the per-thread caches
  // of results are then bypassed.
  virtual std::uint64_t data_epoch() const noexcept { return 0; }
  // The stamp of the SUMIFS group maps pre-built for this evaluation (served,
  // never built under it); 0 for none.
  virtual std::uint64_t sumifs_stamp() const noexcept { return 0; }

  // A stamp never handed out before in this process (never 0).
  static std::uint64_t new_data_epoch() noexcept {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
  }

  // Where a reference points: its own place, or where its cell id stands.
  std::optional<CellLocation> resolve_cell_ref(const CellRef& ref) const;
  // The place of the formula's own cell.
  std::optional<CellLocation> caller_position() const { return locate_cell(current_cell()); }
};

// The running evaluation, as a body that reads its argument nodes sees it.
class Evaluation {
 public:
  // The plain value of an argument node, evaluated as every argument is
  // (within the evaluation's step, depth and time budgets); a lambda or the
  // marker of an omitted parameter gives #CALC!.
  virtual EvalResult<CellValue> value(const ASTNode& node) = 0;
  // The workbook the formula reads.
  virtual const EvalDataAccess& workbook() const noexcept = 0;
  // The rectangle a node in reference position denotes: references, ranges,
  // sheet qualifiers, parentheses, intersections and the reference forms of
  // INDEX and OFFSET; anything else is an evaluation failure with its
  // message.
  virtual EvalResult<Area> reference_area(const ASTNode& node) = 0;
  // Charges one evaluation step (the step budget and the deadline).
  virtual std::optional<EvalFailure> count_step() = 0;
  // Reads the clock when a deadline is set: the poll of work that grows
  // with the size of what is read rather than with the steps taken.
  virtual std::optional<EvalFailure> check_deadline() const = 0;

 protected:
  ~Evaluation() = default;
};

// The values of argument nodes in order, each evaluated through the
// evaluation, arrays flattened into their elements row by row.
EvalResult<std::vector<CellValue>> collect_argument_values(Evaluation& evaluation, NodeList args);

// A body over the argument nodes of a call (of the function of `row`),
// reading the workbook through the evaluation interface.
using NodeBody = EvalResult<CellValue> (*)(Evaluation& evaluation, const catalog::FunctionRow& row, NodeList args);

}  // namespace vek::functions

#pragma once
// What a criteria-aggregate formula computes, as far as grouping formulas is
// concerned: the aggregate call (its kind, the ranges it reads and how each
// criterion is obtained) and an optional arithmetic tail. The recalculation's
// aggregate pre-pass recognises these patterns and shares their group sums;
// the SUMIFS result cache keeps group maps under them. Also the recalculation
// counter that stamps what the pre-pass computed.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "vek/functions/criteria_keys.hpp"
#include "vek/types/ids.hpp"

namespace vek::functions {

using types::SheetId;

// The process-wide recalculation counter, advanced at the start of every
// recalculation and pass; the pre-pass stamps its group maps with it.
inline std::atomic<std::uint64_t> RECALC_EPOCH{0};

enum class AggregateKind : std::uint8_t { CountIf, CountIfs, SumIf, SumIfs, AverageIf, AverageIfs, MaxIfs, MinIfs };

// A range of one column of one sheet, rows first_row to end_row - 1.
struct ColumnRange {
  // end_row of a whole-column range.
  static constexpr std::uint32_t kOpenEnd = 0xFFFFFFFFu;

  SheetId sheet;
  std::uint32_t column = 0;
  std::uint32_t first_row = 0;
  std::uint32_t end_row = 0;

  friend bool operator==(const ColumnRange&, const ColumnRange&) = default;
  template <typename H>
  friend H AbslHashValue(H h, const ColumnRange& r) {
    return H::combine(std::move(h), r.sheet, r.column, r.first_row, r.end_row);
  }
};

// One criterion of a call and how its value is obtained.
struct CriterionPattern {
  // Equality with the cell of a column in the formula's own row.
  struct RelativeCell {
    SheetId sheet;
    std::uint32_t column = 0;
    friend bool operator==(const RelativeCell&, const RelativeCell&) = default;
  };
  // Equality with a constant.
  struct StaticKey {
    CriteriaKey key;
    friend bool operator==(const StaticKey&, const StaticKey&) = default;
  };
  // A constant text matched by the compiled criterion.
  struct CompiledText {
    std::string text;
    friend bool operator==(const CompiledText&, const CompiledText&) = default;
  };
  // A text prefix joined to a relative cell reference (">="&B2).
  struct DynamicWithPrefix {
    std::string prefix;
    SheetId sheet;
    std::uint32_t column = 0;
    friend bool operator==(const DynamicWithPrefix&, const DynamicWithPrefix&) = default;
  };
  // Equality with the current value of one fixed cell.
  struct FixedCell {
    SheetId sheet;
    std::uint32_t row = 0;
    std::uint32_t column = 0;
    friend bool operator==(const FixedCell&, const FixedCell&) = default;
  };

  std::variant<RelativeCell, StaticKey, CompiledText, DynamicWithPrefix, FixedCell> how;
  ColumnRange range;  // the criterion's criteria range

  friend bool operator==(const CriterionPattern&, const CriterionPattern&) = default;
  template <typename H>
  friend H AbslHashValue(H h, const CriterionPattern& c) {
    h = H::combine(std::move(h), c.how.index(), c.range);
    return std::visit([&h](const auto& p) { return hash_payload(std::move(h), p); }, c.how);
  }

 private:
  template <typename H>
  static H hash_payload(H h, const RelativeCell& p) {
    return H::combine(std::move(h), p.sheet, p.column);
  }
  template <typename H>
  static H hash_payload(H h, const StaticKey& p) {
    return H::combine(std::move(h), p.key);
  }
  template <typename H>
  static H hash_payload(H h, const CompiledText& p) {
    return H::combine(std::move(h), p.text);
  }
  template <typename H>
  static H hash_payload(H h, const DynamicWithPrefix& p) {
    return H::combine(std::move(h), p.prefix, p.sheet, p.column);
  }
  template <typename H>
  static H hash_payload(H h, const FixedCell& p) {
    return H::combine(std::move(h), p.sheet, p.row, p.column);
  }
};

// One call of a criteria aggregate.
struct AggregateCall {
  AggregateKind kind = AggregateKind::CountIf;
  std::optional<ColumnRange> value_range;  // absent for COUNTIF and COUNTIFS
  std::vector<CriterionPattern> criteria;  // in argument order

  friend bool operator==(const AggregateCall&, const AggregateCall&) = default;
  template <typename H>
  friend H AbslHashValue(H h, const AggregateCall& c) {
    h = H::combine(std::move(h), c.kind, c.value_range.has_value(), c.criteria);
    if (c.value_range) h = H::combine(std::move(h), *c.value_range);
    return h;
  }
};

// The cell of a cell tail.
struct TailCell {
  SheetId sheet;
  std::uint32_t row = 0;
  std::uint32_t column = 0;
  friend bool operator==(const TailCell&, const TailCell&) = default;
};

// An aggregate call with an optional arithmetic tail (SUMIFS(...)*$B$1).
// Two patterns are the same when their calls are and their tails are of one
// kind with the same operator and operand (the operand of the other kind of
// tail does not count).
struct AggregatePattern {
  enum class TailKind : std::uint8_t { None, Number, Cell };

  AggregateCall call;
  TailKind tail_kind = TailKind::None;
  std::uint8_t tail_op = 0;  // add, subtract, multiply, divide: 0 to 3
  double tail_number = 0;
  TailCell tail_cell;

  friend bool operator==(const AggregatePattern& a, const AggregatePattern& b) {
    if (!(a.call == b.call) || a.tail_kind != b.tail_kind) return false;
    switch (a.tail_kind) {
      case TailKind::None:
        return true;
      case TailKind::Number:
        return a.tail_op == b.tail_op && a.tail_number == b.tail_number;
      case TailKind::Cell:
        return a.tail_op == b.tail_op && a.tail_cell == b.tail_cell;
    }
    return false;
  }
  template <typename H>
  friend H AbslHashValue(H h, const AggregatePattern& p) {
    h = H::combine(std::move(h), p.call, p.tail_kind);
    switch (p.tail_kind) {
      case TailKind::None:
        return h;
      case TailKind::Number:  // 0 and -0 are the same operand
        return H::combine(std::move(h), p.tail_op, p.tail_number == 0 ? 0.0 : p.tail_number);
      case TailKind::Cell:
        return H::combine(std::move(h), p.tail_op, p.tail_cell.sheet,
                          p.tail_cell.row, p.tail_cell.column);
    }
    return h;
  }
};

}  // namespace vek::functions

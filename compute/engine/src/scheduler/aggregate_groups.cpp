#include "aggregate_groups.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>
#include <limits>

#include "absl/container/flat_hash_map.h"
#include "absl/container/inlined_vector.h"
#include "oneapi/tbb/parallel_for.h"
#include "oneapi/tbb/task_arena.h"
#include "vek/functions/criteria_aggregates.hpp"
#include "vek/functions/criteria_keys.hpp"
#include "vek/functions/stat_values.hpp"
#include "vek/graph/mirror_lookup.hpp"
#include "vek/types/criteria.hpp"
#include "vek/types/panic.hpp"
#include "vek/types/text.hpp"

namespace vek::engine {
namespace {

using functions::AggregateKind;
using functions::ColumnRange;
using functions::CriteriaKey;
using functions::CriterionPattern;
using parser::ASTNode;

constexpr std::size_t kMinGroup = 8;
constexpr std::size_t kClosureCap = 9'999;

struct Place {
  SheetId sheet;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
};

std::optional<Place> place_of(const parser::CellRef& ref, const Mirror& mirror, std::optional<SheetId> sheet_override) {
  if (const auto* p = ref.as_positional()) return Place{sheet_override.value_or(p->sheet), p->row, p->col};
  const std::optional<graph::CellPlace> at = graph::locate_cell(mirror, ref.as_resolved()->cell);
  if (!at) return std::nullopt;
  return Place{sheet_override.value_or(at->sheet), at->row, at->col};
}

std::optional<ColumnRange> resolve_column_range(const ASTNode::Range& r, const Mirror& mirror,
                                                std::optional<SheetId> sheet) {
  auto a = place_of(r.start, mirror, sheet);
  auto b = place_of(r.end, mirror, sheet);
  if (!a || !b || a->col != b->col) return std::nullopt;
  if (r.range_type == parser::RangeType::CellRange)
    return ColumnRange{a->sheet, a->col, a->row, b->row + 1};
  if (r.range_type == parser::RangeType::ColumnRange) return ColumnRange{a->sheet, a->col, 0, ColumnRange::kOpenEnd};
  return std::nullopt;
}

std::optional<ColumnRange> resolve_range_argument(const ASTNode& node, const Mirror& mirror) {
  if (const auto* r = node.get_if<ASTNode::Range>()) return resolve_column_range(*r, mirror, std::nullopt);
  if (const auto* s = node.get_if<ASTNode::SheetRef>())
    if (const auto* r = s->inner->get_if<ASTNode::Range>()) return resolve_column_range(*r, mirror, s->sheet);
  return std::nullopt;
}

using How = decltype(CriterionPattern::how);

std::optional<How> static_criterion(const ASTNode& node) {
  if (const auto* n = node.get_if<ASTNode::Number>()) {
    const CellValue v = std::isfinite(n->value) ? CellValue::number(n->value) : CellValue::error(CellErrorKind::Num);
    return How{CriterionPattern::StaticKey{functions::criteria_key_of(v)}};
  }
  if (const auto* t = node.get_if<ASTNode::Text>()) {
    const CellValue v = CellValue::from_text(t->value);
    if (functions::criterion_is_plain_equality(v)) return How{CriterionPattern::StaticKey{functions::criteria_key_of(v)}};
    return How{CriterionPattern::CompiledText{std::string(t->value)}};
  }
  if (const auto* b = node.get_if<ASTNode::Boolean>())
    return How{CriterionPattern::StaticKey{functions::criteria_key_of(CellValue::boolean(b->value))}};
  return std::nullopt;
}

std::optional<How> text_criterion(std::string text) {
  ASTNode node{ASTNode::Text{text}};
  auto out = static_criterion(node);
  // The compiled text must own its characters.
  if (out)
    if (auto* c = std::get_if<CriterionPattern::CompiledText>(&*out)) c->text = std::move(text);
  return out;
}

std::string number_text(double x) {
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

std::optional<How> classify_criterion(const ASTNode& node, const Mirror& mirror) {
  auto reference = [&](const ASTNode::CellReference& c, std::optional<SheetId> sheet) -> std::optional<How> {
    auto at = place_of(c.reference, mirror, sheet);
    if (!at) return std::nullopt;
    if (c.abs_row) return How{CriterionPattern::FixedCell{at->sheet, at->row, at->col}};
    return How{CriterionPattern::RelativeCell{at->sheet, at->col}};
  };
  if (const auto* c = node.get_if<ASTNode::CellReference>()) return reference(*c, std::nullopt);
  if (const auto* s = node.get_if<ASTNode::SheetRef>()) {
    if (const auto* c = s->inner->get_if<ASTNode::CellReference>()) return reference(*c, s->sheet);
    return static_criterion(*s->inner);
  }
  if (const auto* b = node.get_if<ASTNode::BinaryOp>(); b != nullptr && b->op == parser::BinaryOperator::Concat) {
    const auto* prefix = b->left->get_if<ASTNode::Text>();
    if (prefix == nullptr) return std::nullopt;
    const ASTNode& right = *b->right;
    if (const auto* n = right.get_if<ASTNode::Number>()) return text_criterion(std::string(prefix->value) + number_text(n->value));
    if (const auto* t = right.get_if<ASTNode::Text>()) return text_criterion(std::string(prefix->value) + std::string(t->value));
    if (const auto* bo = right.get_if<ASTNode::Boolean>())
      return text_criterion(std::string(prefix->value) + (bo->value ? "TRUE" : "FALSE"));
    auto dynamic = [&](const ASTNode::CellReference& c, std::optional<SheetId> sheet) -> std::optional<How> {
      if (c.abs_row) return std::nullopt;
      auto at = place_of(c.reference, mirror, sheet);
      if (!at) return std::nullopt;
      return How{CriterionPattern::DynamicWithPrefix{std::string(prefix->value), at->sheet, at->col}};
    };
    if (const auto* c = right.get_if<ASTNode::CellReference>()) return dynamic(*c, std::nullopt);
    if (const auto* s = right.get_if<ASTNode::SheetRef>())
      if (const auto* c = s->inner->get_if<ASTNode::CellReference>()) return dynamic(*c, s->sheet);
    return std::nullopt;
  }
  return static_criterion(node);
}

std::optional<AggregateKind> kind_of(std::string_view name) {
  // Every name of the family is 5 to 10 letters long and ends in IF or IFS.
  if (name.size() < 5 || name.size() > 10) return std::nullopt;
  const char last = types::ascii_upper(name.back());
  if (last != 'F' && last != 'S' && types::is_ascii(name)) return std::nullopt;
  const std::string upper = types::is_ascii(name) ? std::string(name) : types::unicode_uppercase(name);
  static constexpr std::pair<std::string_view, AggregateKind> kNames[] = {
      {"COUNTIF", AggregateKind::CountIf},     {"COUNTIFS", AggregateKind::CountIfs},
      {"SUMIF", AggregateKind::SumIf},         {"SUMIFS", AggregateKind::SumIfs},
      {"AVERAGEIF", AggregateKind::AverageIf}, {"AVERAGEIFS", AggregateKind::AverageIfs},
      {"MAXIFS", AggregateKind::MaxIfs},       {"MINIFS", AggregateKind::MinIfs}};
  for (const auto& [n, k] : kNames)
    if (types::eq_ignore_ascii_case(upper, n)) return k;
  return std::nullopt;
}

bool is_count(AggregateKind k) { return k == AggregateKind::CountIf || k == AggregateKind::CountIfs; }

// Sheet, used rows, and a column's stored values.
std::optional<std::uint32_t> used_rows(const Mirror& mirror, SheetId sheet) {
  if (!mirror.has_sheet(sheet)) return std::nullopt;
  return mirror.row_extent(sheet).value_or(0);
}

std::span<const CellValue> column_of(const Mirror& mirror, SheetId sheet, std::uint32_t col) {
  return mirror.column_values(sheet, col).value_or(std::span<const CellValue>());
}

const CellValue& at_row(std::span<const CellValue> column, std::uint32_t row) {
  static const CellValue kEmpty;
  return row < column.size() ? column[row] : kEmpty;
}

bool is_pending(const StorageEngine& engine, const CellSet& fresh, CellId cell) {
  return engine.formulas().parsed_formulas.contains(cell) && !fresh.contains(cell);
}

bool range_has_pending_formula(const StorageEngine& engine, const CellSet& fresh, SheetId sheet, std::uint32_t col,
                               std::uint32_t first, std::uint32_t end) {
  const Mirror& mirror = engine.mirror();
  const std::optional<std::uint32_t> used = used_rows(mirror, sheet);
  if (!used) return true;
  for (std::uint32_t r = first; r < std::min(end, *used); ++r) {
    const std::optional<CellId> id = mirror.cell_id_or_virtual_at(sheet, r, col);
    if (id && is_pending(engine, fresh, *id)) return true;
  }
  return false;
}

struct Accumulator {
  std::uint64_t count = 0;
  double sum = 0;
  double compensation = 0;
  double extreme = 0;
};

CellValue finish_number(double x) {
  if (!std::isfinite(x)) return CellValue::error(CellErrorKind::Num);
  return CellValue::number(x == 0 ? 0.0 : x);
}

using KeyTuple = absl::InlinedVector<CriteriaKey, 4>;


using GroupResults = std::vector<std::pair<CellId, CellValue>>;

// The comparison of a bound prefix joined to a cell of the formula's row.
enum class BoundOp : std::uint8_t { AtLeast, AtMost, Above, Below, None };

std::optional<BoundOp> bound_op(std::string_view prefix) {
  static constexpr std::pair<std::string_view, BoundOp> kOps[] = {
      {">=", BoundOp::AtLeast}, {"<=", BoundOp::AtMost}, {">", BoundOp::Above}, {"<", BoundOp::Below}};
  for (const auto& [text, op] : kOps)
    if (prefix == text) return op;
  return std::nullopt;
}

struct Bound {
  BoundOp op = BoundOp::None;
  SheetId sheet;
  std::uint32_t column = 0;
};

// What the sorted-range index answers: the shared bound range, a lower and
// an upper bound, and the constant criteria (by position) that filter rows
// once for every formula.
struct SortedRangeRequest {
  ColumnRange bound_range;
  Bound lower, upper;
  std::vector<std::size_t> others;
};

struct SortedRangeEntry {
  double number = 0;  // the bound range's value
  double value = 0;   // the value range's number, 0 when none
  std::uint32_t row = 0;
  bool value_is_number = false;
};

// Whether every range of the call covers the rows of the first criteria
// range: the indexes read all columns at one row index, while the functions
// pair ranges by their position; ranges that start or end elsewhere decline.
bool rows_align(const AggregateCall& call) {
  const ColumnRange& first = call.criteria.front().range;
  auto same_rows = [&](const ColumnRange& r) { return r.first_row == first.first_row && r.end_row == first.end_row; };
  return std::all_of(call.criteria.begin(), call.criteria.end(), [&](const CriterionPattern& c) { return same_rows(c.range); }) &&
         (!call.value_range || same_rows(*call.value_range));
}

std::optional<SortedRangeRequest> sorted_range_request(const AggregateCall& call) {
  std::optional<SortedRangeRequest> out;
  std::vector<std::size_t> others;
  Bound lower, upper;
  std::optional<ColumnRange> bound_range;
  for (std::size_t i = 0; i < call.criteria.size(); ++i) {
    const CriterionPattern& c = call.criteria[i];
    if (std::holds_alternative<CriterionPattern::RelativeCell>(c.how)) return std::nullopt;
    const auto* dp = std::get_if<CriterionPattern::DynamicWithPrefix>(&c.how);
    if (dp == nullptr) {
      others.push_back(i);
      continue;
    }
    const std::optional<BoundOp> op = bound_op(dp->prefix);
    if (!op || (bound_range && *bound_range != c.range)) return std::nullopt;
    bound_range = c.range;
    Bound& side = *op == BoundOp::AtLeast || *op == BoundOp::Above ? lower : upper;
    if (side.op != BoundOp::None) return std::nullopt;
    side = Bound{*op, dp->sheet, dp->column};
  }
  if (!bound_range) return std::nullopt;
  return SortedRangeRequest{*bound_range, lower, upper, std::move(others)};
}

// Every formula of the group against the entries sorted by their number;
// none when a bound column is missing.
std::optional<GroupResults> sorted_range_aggregate(const PatternGroup& group, const SortedRangeRequest& request,
                                                   std::span<const SortedRangeEntry> entries, const Mirror& mirror) {
  const AggregateKind kind = group.pattern.call.kind;
  const bool average = kind == AggregateKind::AverageIf || kind == AggregateKind::AverageIfs;
  std::optional<std::span<const CellValue>> lower_column, upper_column;
  for (auto [bound, column] : {std::pair{&request.lower, &lower_column}, std::pair{&request.upper, &upper_column}}) {
    if (bound->op == BoundOp::None) continue;
    *column = mirror.has_sheet(bound->sheet) ? mirror.column_values(bound->sheet, bound->column) : std::nullopt;
    if (!*column) return std::nullopt;
  }
  auto below = [&](double bound) {  // entries whose number is < bound
    return static_cast<std::size_t>(std::lower_bound(entries.begin(), entries.end(), bound,
                                                     [](const SortedRangeEntry& e, double b) { return e.number < b; }) -
                                    entries.begin());
  };
  auto at_most = [&](double bound) {  // entries whose number is <= bound
    return static_cast<std::size_t>(std::upper_bound(entries.begin(), entries.end(), bound,
                                                     [](double b, const SortedRangeEntry& e) { return b < e.number; }) -
                                    entries.begin());
  };
  GroupResults out;
  out.reserve(group.cells.size());
  for (std::uint32_t j = 0; j < group.cells.size(); ++j) {
    const std::uint32_t r = group.first_row + j;
    std::size_t k = 0;
    std::size_t m = entries.size();
    bool numeric = true;
    for (const auto& column : {lower_column, upper_column})
      if (column && at_row(*column, r).is_text()) return std::nullopt;  // read as a criterion text by the functions
    if (lower_column) {
      const CellValue& b = at_row(*lower_column, r);
      numeric = b.is_number();
      if (numeric) k = request.lower.op == BoundOp::AtLeast ? below(b.as_number()) : at_most(b.as_number());
    }
    if (upper_column && numeric) {
      const CellValue& b = at_row(*upper_column, r);
      numeric = b.is_number();
      if (numeric) m = request.upper.op == BoundOp::AtMost ? at_most(b.as_number()) : below(b.as_number());
    }
    CellValue v;
    if (!numeric) {
      v = average ? CellValue::error(CellErrorKind::Div0) : CellValue::number(0);
    } else {
      const std::span<const SortedRangeEntry> slice =
          k < m ? entries.subspan(k, m - k) : std::span<const SortedRangeEntry>();
      functions::KahanSum sum;
      std::uint64_t numbers = 0;
      double extreme = 0;
      for (const SortedRangeEntry& e : slice) {
        if (kind == AggregateKind::SumIf || kind == AggregateKind::SumIfs) sum.add(e.value);
        if (!e.value_is_number) continue;
        if (average) sum.add(e.value);
        if (numbers == 0 || (kind == AggregateKind::MaxIfs ? e.value > extreme : e.value < extreme)) extreme = e.value;
        ++numbers;
      }
      switch (kind) {
        case AggregateKind::CountIf:
        case AggregateKind::CountIfs:
          v = finish_number(static_cast<double>(slice.size()));
          break;
        case AggregateKind::SumIf:
        case AggregateKind::SumIfs:
          v = finish_number(sum.sum);
          break;
        case AggregateKind::AverageIf:
        case AggregateKind::AverageIfs:
          v = numbers > 0 ? finish_number(sum.sum / static_cast<double>(numbers)) : CellValue::error(CellErrorKind::Div0);
          break;
        default:
          v = finish_number(numbers > 0 ? extreme : 0.0);
      }
    }
    out.emplace_back(group.cells[j], v);
  }
  for (auto& [cell, value] : out) value = apply_arithmetic_tail(value, group.pattern, mirror);
  return out;
}

// Groups whose criteria bound a number by cells of the formula's own row
// (">="&D2): the rows that pass the constant criteria are sorted once by
// their number, and each formula takes the slice between its bounds.
std::optional<GroupResults> evaluate_sorted_range(const PatternGroup& group, const Mirror& mirror) {
  const AggregateCall& call = group.pattern.call;
  const std::optional<SortedRangeRequest> request = sorted_range_request(call);
  if (!request || !rows_align(call)) return std::nullopt;
  std::vector<std::span<const CellValue>> columns;
  std::size_t longest = 0;
  auto read = [&](const ColumnRange& r) -> std::optional<std::span<const CellValue>> {
    if (!mirror.has_sheet(r.sheet)) return std::nullopt;
    const std::span<const CellValue> column = column_of(mirror, r.sheet, r.column);
    longest = std::max(longest, column.size());
    return column;
  };
  for (const CriterionPattern& c : call.criteria) {
    auto column = read(c.range);
    if (!column) return std::nullopt;
    columns.push_back(*column);
  }
  std::span<const CellValue> values;
  if (call.value_range) {
    auto column = read(*call.value_range);
    if (!column) return std::nullopt;
    values = *column;
  }
  const std::optional<std::span<const CellValue>> bounded = read(request->bound_range);
  if (!bounded) return std::nullopt;
  const ColumnRange& first = call.criteria.front().range;
  std::uint64_t end = longest;
  if (first.end_row != ColumnRange::kOpenEnd) end = std::min<std::uint64_t>(end, first.end_row);

  std::vector<std::optional<types::CriterionMatcher>> matchers(call.criteria.size());
  std::vector<std::optional<CriteriaKey>> keys(call.criteria.size());
  for (std::size_t i : request->others) {
    const How& how = call.criteria[i].how;
    if (const auto* t = std::get_if<CriterionPattern::CompiledText>(&how)) {
      matchers[i] = types::compile_criterion(CellValue::from_text(t->text));
    } else if (const auto* sk = std::get_if<CriterionPattern::StaticKey>(&how)) {
      keys[i] = sk->key;
    } else if (const auto* fc = std::get_if<CriterionPattern::FixedCell>(&how)) {
      const CellValue* v = mirror.get_value_at(fc->sheet, fc->row, fc->column);
      keys[i] = functions::criteria_key_of(v == nullptr ? CellValue() : *v);
    }
  }
  std::vector<SortedRangeEntry> entries;
  CriteriaKey key;
  for (std::uint64_t r = first.first_row; r < end; ++r) {
    const auto row = static_cast<std::uint32_t>(r);
    bool pass = true;
    for (std::size_t i : request->others) {
      const CellValue& v = at_row(columns[i], row);
      if (matchers[i]) {
        pass = matchers[i]->matches(v);
      } else {
        functions::assign_criteria_key(key, v);
        pass = key == *keys[i];
      }
      if (!pass) break;
    }
    const CellValue& number = at_row(*bounded, row);
    // The criteria functions read a number out of a text; such columns are
    // left to them.
    if (number.is_text()) return std::nullopt;
    if (!pass || !number.is_number()) continue;
    const CellValue& v = at_row(values, row);
    entries.push_back(SortedRangeEntry{number.as_number(), v.is_number() ? v.as_number() : 0.0, row, v.is_number()});
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const SortedRangeEntry& a, const SortedRangeEntry& b) { return a.number < b.number; });
  return sorted_range_aggregate(group, *request, entries, mirror);
}
}  // namespace

std::optional<AggregateCall> recognize_aggregate_call(const ASTNode& node, const Mirror& mirror) {
  const auto* f = node.get_if<ASTNode::Function>();
  if (f == nullptr) return std::nullopt;
  const std::optional<AggregateKind> kind = kind_of(f->name.text());
  if (!kind) return std::nullopt;
  const std::size_t n = f->args.size();
  std::size_t first_pair = 0;
  switch (*kind) {
    case AggregateKind::CountIf:
      if (n != 2) return std::nullopt;
      break;
    case AggregateKind::CountIfs:
      if (n < 2 || n % 2 != 0) return std::nullopt;
      break;
    case AggregateKind::SumIf:
    case AggregateKind::AverageIf:
      if (n != 2 && n != 3) return std::nullopt;
      break;
    default:
      if (n < 3 || n % 2 == 0) return std::nullopt;
      first_pair = 1;
  }
  AggregateCall call;
  call.kind = *kind;
  if (first_pair == 1) {
    call.value_range = resolve_range_argument(f->args[0], mirror);
    if (!call.value_range) return std::nullopt;
  }
  const bool one_pair = *kind == AggregateKind::CountIf || *kind == AggregateKind::SumIf ||
                        *kind == AggregateKind::AverageIf;
  for (std::size_t i = first_pair; i + 1 < n; i += 2) {
    const std::optional<ColumnRange> range = resolve_range_argument(f->args[i], mirror);
    if (!range) return std::nullopt;
    std::optional<How> how = classify_criterion(f->args[i + 1], mirror);
    if (!how) return std::nullopt;
    call.criteria.push_back(CriterionPattern{std::move(*how), *range});
    if (one_pair) break;
  }
  if (*kind == AggregateKind::SumIf || *kind == AggregateKind::AverageIf) {
    if (n == 3) {
      call.value_range = resolve_range_argument(f->args[2], mirror);
      if (!call.value_range) return std::nullopt;
    } else {
      call.value_range = call.criteria.front().range;
    }
  }
  return call;
}

std::optional<AggregatePattern> match_aggregate_pattern(const ASTNode& tree, const Mirror& mirror) {
  if (auto call = recognize_aggregate_call(tree, mirror)) return AggregatePattern{std::move(*call)};
  const auto* b = tree.get_if<ASTNode::BinaryOp>();
  if (b == nullptr || static_cast<std::uint8_t>(b->op) >= 4) return std::nullopt;
  auto call = recognize_aggregate_call(*b->left, mirror);
  if (!call) return std::nullopt;
  AggregatePattern p{std::move(*call)};
  p.tail_op = static_cast<std::uint8_t>(b->op);
  const ASTNode& right = *b->right;
  auto cell_tail = [&](const ASTNode::CellReference& c, std::optional<SheetId> sheet) -> std::optional<AggregatePattern> {
    if (!c.abs_row || !c.abs_col) return std::nullopt;
    auto at = place_of(c.reference, mirror, sheet);
    if (!at) return std::nullopt;
    p.tail_kind = AggregatePattern::TailKind::Cell;
    p.tail_cell = functions::TailCell{at->sheet, at->row, at->col};
    return p;
  };
  if (const auto* n = right.get_if<ASTNode::Number>()) {
    p.tail_kind = AggregatePattern::TailKind::Number;
    p.tail_number = n->value;
    return p;
  }
  if (const auto* c = right.get_if<ASTNode::CellReference>()) return cell_tail(*c, std::nullopt);
  if (const auto* s = right.get_if<ASTNode::SheetRef>())
    if (const auto* c = s->inner->get_if<ASTNode::CellReference>()) return cell_tail(*c, s->sheet);
  return std::nullopt;
}

namespace {

struct Candidate {
  AggregatePattern pattern;
  CellId cell;
  SheetId sheet;
  std::uint32_t row, col;
};

// The cell as a candidate of a group, when its formula has a group's shape.
void add_candidate(const Mirror& mirror, CellId cell, const FormulaRecord& record, std::vector<Candidate>& out) {
  std::optional<AggregatePattern> p = match_aggregate_pattern(record.tree->root(), mirror);
  if (!p) return;
  const std::optional<graph::CellPlace> at = graph::locate_cell(mirror, cell);
  if (at) out.push_back(Candidate{std::move(*p), cell, at->sheet, at->row, at->col});
}

// The runs among the candidates; they are sorted first, so the order they
// come in does not matter, and a cell that comes twice counts once.
std::vector<PatternGroup> group_candidates(std::vector<Candidate> candidates) {
  std::vector<PatternGroup> groups;
  if (candidates.empty()) return groups;
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    if (a.sheet != b.sheet) return a.sheet < b.sheet;
    if (a.col != b.col) return a.col < b.col;
    return a.row != b.row ? a.row < b.row : a.cell < b.cell;
  });
  candidates.erase(std::unique(candidates.begin(), candidates.end(),
                               [](const Candidate& a, const Candidate& b) { return a.cell == b.cell; }),
                   candidates.end());
  for (std::size_t i = 0; i < candidates.size();) {
    std::size_t j = i + 1;
    while (j < candidates.size() && candidates[j].sheet == candidates[i].sheet && candidates[j].col == candidates[i].col &&
           candidates[j].pattern == candidates[i].pattern && candidates[j].row == candidates[j - 1].row + 1)
      ++j;
    if (j - i >= kMinGroup) {
      PatternGroup g{candidates[i].pattern, candidates[i].sheet, {}, candidates[i].col, candidates[i].row,
                     candidates[j - 1].row + 1};
      for (std::size_t k = i; k < j; ++k) g.cells.push_back(candidates[k].cell);
      groups.push_back(std::move(g));
    }
    i = j;
  }
  return groups;
}

// Formulas per chunk of the parallel candidate search.
constexpr std::size_t kDetectChunk = 16'384;

}  // namespace

std::vector<PatternGroup> detect_pattern_groups(const StorageEngine& engine, const CellSet& cells) {
  const Mirror& mirror = engine.mirror();
  const FormulaMap& formulas = engine.formulas().parsed_formulas;
  std::vector<Candidate> candidates;
  for (CellId c : cells)
    if (auto it = formulas.find(c); it != formulas.end()) add_candidate(mirror, c, it->second, candidates);
  return group_candidates(std::move(candidates));
}

std::vector<PatternGroup> detect_pattern_groups(const StorageEngine& engine, std::span<const FormulaEntry> cells) {
  const Mirror& mirror = engine.mirror();
  // The search only reads; the grouping sorts, so the chunks' order is free.
  const std::size_t chunks = (cells.size() + kDetectChunk - 1) / kDetectChunk;
  std::vector<std::vector<Candidate>> found(chunks);
  auto search = [&](std::size_t k) {
    const std::size_t end = std::min(cells.size(), (k + 1) * kDetectChunk);
    for (std::size_t i = k * kDetectChunk; i < end; ++i) add_candidate(mirror, cells[i].first, *cells[i].second, found[k]);
  };
  if (chunks == 1) {
    search(0);
  } else if (chunks > 1) {
    tbb::this_task_arena::isolate([&] { tbb::parallel_for(std::size_t{0}, chunks, search); });
  }
  std::vector<Candidate> candidates;
  for (std::vector<Candidate>& part : found) {
    candidates.insert(candidates.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    part = {};
  }
  return group_candidates(std::move(candidates));
}

std::vector<CellId> collect_group_precedents(const StorageEngine& engine, const CellSet& group_cells,
                                             const CellSet& excluded) {
  const Mirror& mirror = engine.mirror();
  const FormulaMap& formulas = engine.formulas().parsed_formulas;
  absl::flat_hash_set<ColumnRange> ranges;
  for (const PatternGroup& g : detect_pattern_groups(engine, group_cells)) {
    for (const CriterionPattern& c : g.pattern.call.criteria) ranges.insert(c.range);
    if (g.pattern.call.value_range) ranges.insert(*g.pattern.call.value_range);
  }
  CellSet visited;
  std::vector<CellId> out;
  auto take = [&](CellId c) {
    if (!formulas.contains(c) || excluded.contains(c) || !visited.insert(c).second) return false;
    out.push_back(c);
    return true;
  };
  for (const ColumnRange& r : ranges) {
    const std::optional<std::uint32_t> used = used_rows(mirror, r.sheet);
    if (!used) continue;
    for (std::uint32_t row = r.first_row; row < std::min(r.end_row, *used); ++row)
      if (auto id = mirror.cell_id_or_virtual_at(r.sheet, row, r.column)) take(*id);
  }
  std::deque<CellId> queue(out.begin(), out.end());
  while (!queue.empty()) {
    const CellId c = queue.front();
    queue.pop_front();
    if (visited.size() > kClosureCap) break;
    const std::vector<graph::Precedent>* list = engine.formulas().graph.precedents_of(c);
    if (list == nullptr) continue;
    for (const graph::Precedent& p : *list) {
      if (p.is_cell()) {
        if (take(p.cell)) queue.push_back(p.cell);
        continue;
      }
      const graph::RangeKey& k = p.range;
      const std::optional<std::uint32_t> used = used_rows(mirror, k.sheet);
      if (!used) continue;
      for (std::uint32_t col = k.start_col;; ++col) {
        for (std::uint32_t row = k.start_row; row <= k.end_row && row < *used; ++row)
          if (auto id = mirror.cell_id_or_virtual_at(k.sheet, row, col); id && take(*id)) queue.push_back(*id);
        if (col == k.end_col) break;
      }
    }
  }
  return out;
}

CellValue apply_arithmetic_tail(const CellValue& value, const AggregatePattern& p, const Mirror& mirror) {
  if (p.tail_kind == AggregatePattern::TailKind::None || !value.is_number()) return value;
  double operand = p.tail_number;
  if (p.tail_kind == AggregatePattern::TailKind::Cell) {
    const CellValue* v = mirror.get_value_at(p.tail_cell.sheet, p.tail_cell.row, p.tail_cell.column);
    if (v == nullptr || !v->is_number()) return CellValue::error(CellErrorKind::Value);
    operand = v->as_number();
  }
  const double x = value.as_number();
  switch (p.tail_op) {
    case 0:
      return finish_number(x + operand);
    case 1:
      return finish_number(x - operand);
    case 2:
      return finish_number(x * operand);
    default:
      if (operand == 0) return CellValue::error(CellErrorKind::Div0);
      return finish_number(x / operand);
  }
}

std::optional<std::vector<std::pair<CellId, CellValue>>> evaluate_pattern_group(const StorageEngine& engine,
                                                                               const PatternGroup& group,
                                                                               const CellSet& fresh) {
  const Mirror& mirror = engine.mirror();
  const AggregateCall& call = group.pattern.call;
  const std::uint32_t n = static_cast<std::uint32_t>(group.cells.size());
  // Every value the group reads must be final.
  auto range_final = [&](const ColumnRange& r) {
    const std::optional<std::uint32_t> used = used_rows(mirror, r.sheet);
    if (!used) return false;
    const std::uint32_t end = r.end_row == ColumnRange::kOpenEnd ? *used : r.end_row;
    return !range_has_pending_formula(engine, fresh, r.sheet, r.column, r.first_row, end);
  };
  for (const CriterionPattern& c : call.criteria)
    if (!range_final(c.range)) return std::nullopt;
  if (call.value_range && !range_final(*call.value_range)) return std::nullopt;
  auto position_final = [&](SheetId sheet, std::uint32_t row, std::uint32_t col) {
    if (const auto id = mirror.cell_id_or_virtual_at(sheet, row, col); id && is_pending(engine, fresh, *id)) return false;
    if (const auto hit = mirror.find_projection_at(sheet, row, col); hit && !fresh.contains(hit->anchor)) return false;
    return true;
  };
  for (const CriterionPattern& c : call.criteria) {
    std::optional<SheetId> sheet;
    std::uint32_t col = 0;
    if (const auto* rc = std::get_if<CriterionPattern::RelativeCell>(&c.how)) {
      sheet = rc->sheet;
      col = rc->column;
    } else if (const auto* dp = std::get_if<CriterionPattern::DynamicWithPrefix>(&c.how)) {
      sheet = dp->sheet;
      col = dp->column;
    } else if (const auto* fc = std::get_if<CriterionPattern::FixedCell>(&c.how)) {
      const std::optional<std::uint32_t> used = used_rows(mirror, fc->sheet);
      if (!used) return std::nullopt;
      if (fc->row < *used && !position_final(fc->sheet, fc->row, fc->column)) return std::nullopt;
      continue;
    } else {
      continue;
    }
    const std::optional<std::uint32_t> used = used_rows(mirror, *sheet);
    if (!used) return std::nullopt;
    for (std::uint32_t r = group.first_row; r < group.first_row + n && r < *used; ++r)
      if (!position_final(*sheet, r, col)) return std::nullopt;
  }

  // The criteria ranges must share their rows, and bounds that change from
  // row to row (a prefix joined to a cell of the row) are not hashed: such
  // groups go to the sorted-range index.
  const ColumnRange& first = call.criteria.front().range;
  for (const CriterionPattern& c : call.criteria) {
    if (c.range.first_row != first.first_row || c.range.end_row != first.end_row) return evaluate_sorted_range(group, mirror);
    if (!mirror.has_sheet(c.range.sheet)) return evaluate_sorted_range(group, mirror);
  }
  if (call.value_range && !rows_align(call)) return std::nullopt;
  std::vector<std::span<const CellValue>> columns;
  std::size_t longest = 0;
  for (const CriterionPattern& c : call.criteria) {
    columns.push_back(column_of(mirror, c.range.sheet, c.range.column));
    longest = std::max(longest, columns.back().size());
  }
  std::span<const CellValue> values;
  if (call.value_range) {
    values = column_of(mirror, call.value_range->sheet, call.value_range->column);
    longest = std::max(longest, values.size());
  }
  std::uint64_t end = longest;
  if (first.end_row != ColumnRange::kOpenEnd) end = std::min<std::uint64_t>(end, first.end_row);
  const bool has_span = end > first.first_row;
  const bool dynamic = std::any_of(call.criteria.begin(), call.criteria.end(), [](const CriterionPattern& c) {
    return std::holds_alternative<CriterionPattern::DynamicWithPrefix>(c.how);
  });
  if (dynamic) return has_span ? evaluate_sorted_range(group, mirror) : std::nullopt;

  absl::flat_hash_map<KeyTuple, Accumulator> index;
  if (has_span) {
    std::vector<std::optional<types::CriterionMatcher>> matchers;
    for (const CriterionPattern& c : call.criteria) {
      if (const auto* t = std::get_if<CriterionPattern::CompiledText>(&c.how)) {
        matchers.emplace_back(types::compile_criterion(CellValue::from_text(t->text)));
      } else {
        matchers.emplace_back();
      }
    }
    KeyTuple tuple(call.criteria.size());
    for (std::uint32_t r = first.first_row; r < end; ++r) {
      bool pass = true;
      for (std::size_t i = 0; i < call.criteria.size() && pass; ++i)
        if (matchers[i]) pass = matchers[i]->matches(at_row(columns[i], r));
      if (!pass) continue;
      for (std::size_t i = 0; i < call.criteria.size(); ++i) {
        if (matchers[i]) {
          tuple[i] = CriteriaKey();
        } else {
          functions::assign_criteria_key(tuple[i], at_row(columns[i], r));
        }
      }
      Accumulator& acc = index[tuple];
      const CellValue& v = at_row(values, r);
      if (is_count(call.kind)) {
        ++acc.count;
      } else if (call.value_range && v.is_number()) {
        const double x = v.as_number();
        switch (call.kind) {
          case AggregateKind::MaxIfs:
            if (acc.count == 0 || x > acc.extreme) acc.extreme = x;
            break;
          case AggregateKind::MinIfs:
            if (acc.count == 0 || x < acc.extreme) acc.extreme = x;
            break;
          default:
            functions::kahan_add(acc.sum, acc.compensation, x);
        }
        ++acc.count;
      }
    }
  }

  for (const CriterionPattern& c : call.criteria)
    if (const auto* rc = std::get_if<CriterionPattern::RelativeCell>(&c.how))
      if (!mirror.has_sheet(rc->sheet) || !mirror.column_values(rc->sheet, rc->column)) return std::nullopt;
  std::vector<std::pair<CellId, CellValue>> out;
  out.reserve(n);
  KeyTuple tuple(call.criteria.size());
  for (std::uint32_t j = 0; j < n; ++j) {
    const std::uint32_t r = group.first_row + j;
    for (std::size_t i = 0; i < call.criteria.size(); ++i) {
      const How& how = call.criteria[i].how;
      if (const auto* rc = std::get_if<CriterionPattern::RelativeCell>(&how)) {
        functions::assign_criteria_key(tuple[i], at_row(column_of(mirror, rc->sheet, rc->column), r));
      } else if (const auto* sk = std::get_if<CriterionPattern::StaticKey>(&how)) {
        tuple[i] = sk->key;
      } else if (const auto* fc = std::get_if<CriterionPattern::FixedCell>(&how)) {
        const CellValue* v = mirror.get_value_at(fc->sheet, fc->row, fc->column);
        functions::assign_criteria_key(tuple[i], v == nullptr ? CellValue() : *v);
      } else {
        tuple[i] = CriteriaKey();
      }
    }
    auto it = index.find(tuple);
    const Accumulator* acc = it == index.end() ? nullptr : &it->second;
    CellValue v;
    switch (call.kind) {
      case AggregateKind::CountIf:
      case AggregateKind::CountIfs:
        v = finish_number(acc ? static_cast<double>(acc->count) : 0.0);
        break;
      case AggregateKind::SumIf:
      case AggregateKind::SumIfs:
        v = finish_number(acc ? acc->sum : 0.0);
        break;
      case AggregateKind::AverageIf:
      case AggregateKind::AverageIfs:
        v = acc && acc->count > 0 ? finish_number(acc->sum / static_cast<double>(acc->count))
                                  : CellValue::error(CellErrorKind::Div0);
        break;
      default:
        v = finish_number(acc && acc->count > 0 ? acc->extreme : 0.0);
    }
    out.emplace_back(group.cells[j], apply_arithmetic_tail(v, group.pattern, mirror));
  }
  return out;
}

void collect_sumifs_calls(const ASTNode& node, const Mirror& mirror, absl::flat_hash_set<AggregatePattern>& seen,
                          std::vector<AggregatePattern>& calls) {
  if (const auto* b = node.get_if<ASTNode::BinaryOp>()) {
    collect_sumifs_calls(*b->left, mirror, seen, calls);
    collect_sumifs_calls(*b->right, mirror, seen, calls);
    return;
  }
  if (const auto* p = node.get_if<ASTNode::Paren>()) return collect_sumifs_calls(*p->inner, mirror, seen, calls);
  const auto* f = node.get_if<ASTNode::Function>();
  if (f == nullptr) return;
  const std::string_view name = f->name.text();
  const std::size_t n = f->args.size();
  if (types::eq_ignore_ascii_case(name, "IF")) {
    for (const ASTNode& a : f->args) collect_sumifs_calls(a, mirror, seen, calls);
    return;
  }
  if (types::eq_ignore_ascii_case(name, "IFERROR") || types::eq_ignore_ascii_case(name, "IFNA")) {
    if (n > 0) collect_sumifs_calls(f->args[0], mirror, seen, calls);
    return;
  }
  std::optional<ColumnRange> value;
  std::vector<ColumnRange> criteria;
  if (types::eq_ignore_ascii_case(name, "SUMIF") && (n == 2 || n == 3)) {
    auto range = resolve_range_argument(f->args[0], mirror);
    value = n == 3 ? resolve_range_argument(f->args[2], mirror) : range;
    if (!range || !value) return;
    criteria.push_back(*range);
  } else if (types::eq_ignore_ascii_case(name, "SUMIFS") && n >= 3 && n % 2 == 1) {
    value = resolve_range_argument(f->args[0], mirror);
    if (!value) return;
    for (std::size_t i = 1; i < n; i += 2) {
      auto range = resolve_range_argument(f->args[i], mirror);
      if (!range) return;
      criteria.push_back(*range);
    }
  } else {
    return;
  }
  AggregatePattern call = functions::sumifs_columns_pattern(*value, criteria);
  if (seen.insert(call).second) calls.push_back(std::move(call));
}

namespace {

// A column's part under a range, as the criteria functions cut it: from the
// range's first row to its end or the column's end.
std::span<const CellValue> range_slice(std::span<const CellValue> column, const ColumnRange& r) {
  const std::size_t end = std::min<std::size_t>(column.size(), r.end_row);
  return end > r.first_row ? column.subspan(r.first_row, end - r.first_row) : std::span<const CellValue>();
}

std::uint64_t range_rows(const ColumnRange& r) {
  return r.end_row == ColumnRange::kOpenEnd ? (std::uint64_t{1} << 32) - r.first_row : r.end_row - r.first_row;
}

// Builds, in the calling thread's cache, the group map the criteria
// functions look up for the call; nothing when a range holds a formula the
// pass has still to evaluate, or a column is not stored.
void prebuild_sumifs(const StorageEngine& engine, const CellSet& fresh, const AggregatePattern& call,
                     std::uint64_t stamp) {
  const Mirror& mirror = engine.mirror();
  std::vector<ColumnRange> ranges;
  for (const CriterionPattern& c : call.call.criteria) ranges.push_back(c.range);
  ranges.push_back(*call.call.value_range);
  std::vector<std::span<const CellValue>> slices;
  for (const ColumnRange& r : ranges) {
    const std::optional<std::uint32_t> used = used_rows(mirror, r.sheet);
    if (!used) return;
    const std::uint32_t end = r.end_row == ColumnRange::kOpenEnd ? *used : r.end_row;
    if (range_has_pending_formula(engine, fresh, r.sheet, r.column, r.first_row, end)) return;
    const std::optional<std::span<const CellValue>> column = mirror.column_values(r.sheet, r.column);
    if (!column) return;
    slices.push_back(range_slice(*column, r));
  }
  // The functions pair ranges of one row count only.
  for (const ColumnRange& r : ranges)
    if (&r != &ranges.back() && range_rows(r) != range_rows(ranges.front())) return;
  std::uint64_t n = 0;
  for (std::span<const CellValue> s : slices) n = std::max<std::uint64_t>(n, s.size());
  n = std::min(n, range_rows(ranges.front()));
  if (n == 0) return;
  const std::span<const CellValue> values = slices.back();
  slices.pop_back();
  const std::vector<CriteriaKey> keys(slices.size());
  functions::sumifs_cached_sum(call, stamp, slices, values, static_cast<std::uint32_t>(n), keys);
}

}  // namespace

PrepassOutput prepass_group_values(const StorageEngine& engine, const CellSet& pending, const CellSet& fresh,
                                   bool detect_groups) {
  PrepassOutput out;
  CellSet computed;
  const std::vector<PatternGroup> groups =
      detect_groups ? detect_pattern_groups(engine, pending) : std::vector<PatternGroup>{};
  for (const PatternGroup& g : groups) {
    if (auto values = evaluate_pattern_group(engine, g, fresh)) {
      for (const auto& [cell, value] : *values) computed.insert(cell);
      out.results.insert(out.results.end(), std::make_move_iterator(values->begin()),
                         std::make_move_iterator(values->end()));
    }
  }
  const std::optional<EpochStamp>& epoch = engine.formulas().epoch_stamp;
  if (!epoch) return out;
  const Mirror& mirror = engine.mirror();
  const FormulaMap& formulas = engine.formulas().parsed_formulas;
  absl::flat_hash_set<AggregatePattern> seen;
  std::vector<AggregatePattern> calls;
  for (CellId c : pending) {
    if (computed.contains(c)) continue;
    auto it = formulas.find(c);
    if (it == formulas.end() || !graph::locate_cell(mirror, c)) continue;
    const ASTNode& root = it->second.tree->root();
    if (match_aggregate_pattern(root, mirror)) continue;
    collect_sumifs_calls(root, mirror, seen, calls);
  }
  if (calls.empty()) return out;
  const std::uint64_t stamp = functions::sumifs_recalc_stamp(epoch->epoch);
  for (const AggregatePattern& call : calls) prebuild_sumifs(engine, fresh, call, stamp);
  std::vector<functions::SumifsCacheEntry> entries = functions::sumifs_cache_take(stamp);
  if (!entries.empty()) out.sumifs = SumifsResultSet{*epoch, std::move(entries)};
  return out;
}

}  // namespace vek::engine

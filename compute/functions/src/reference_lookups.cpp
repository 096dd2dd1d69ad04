// The lookups that read their arguments as written: INDEX, MATCH, VLOOKUP,
// HLOOKUP, OFFSET and INDIRECT. A lookup over a range written as such first
// asks the context's index (which only a recalculation pass offers, and
// which compares numbers exactly and texts by their full lower-case forms);
// otherwise it evaluates the range and searches it with the lookups' own
// comparisons (numbers to 15 digits, ASCII case folded). Each answer stands
// in its context. Errors made here carry no message.
#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

#include "family_bodies.hpp"
#include "vek/functions/bool_coercion.hpp"
#include "vek/functions/flatten.hpp"
#include "vek/functions/reference_forms.hpp"
#include "vek/functions/value_search.hpp"
#include "vek/parser/reference_text.hpp"
#include "vek/types/array_access.hpp"
#include "vek/types/criteria.hpp"
#include "vek/types/number_conversion.hpp"
#include "vek/types/text.hpp"
#include "vek/types/value_coercion.hpp"

namespace vek::functions {

namespace {

using catalog::FunctionRow;
using parser::NodeKind;
using types::CellArray;

CellValue err(CellErrorKind kind) { return CellValue::error(kind); }

bool omitted(const ASTNode& n) { return n.is<ASTNode::Omitted>(); }

// A range argument's rectangle as written, without evaluating it.
std::optional<Area> range_span(const EvalDataAccess& wb, const ASTNode& node) {
  auto r = written_range(wb, node);
  if (!r) return std::nullopt;
  return r->area;
}

CellValue read_cell(const EvalDataAccess& wb, SheetId sheet, std::uint32_t row, std::uint32_t col) {
  return wb.cell_value(CellRef::positional(sheet, row, col));
}

CellValue read_rect(const EvalDataAccess& wb, const Area& a) {
  auto v = wb.range_values(CellRef::positional(a.sheet, a.start_row, a.start_col),
                           CellRef::positional(a.sheet, a.end_row, a.end_col), RangeType::CellRange);
  if (!v) return err(v.error());
  return std::move(*v);
}

// ---------------------------------------------------------------------------
// INDEX

// An index number: errors and values that are no number give their kind, a
// negative number Value; otherwise truncated, saturating.
std::expected<std::uint64_t, CellErrorKind> index_number(const CellValue& v) {
  if (v.is_error()) return std::unexpected(v.error_kind());
  auto n = types::coerce_to_number(v);
  if (!n) return std::unexpected(n.error());
  if (*n < 0) return std::unexpected(CellErrorKind::Value);
  return types::trunc_to_u64(*n);
}

struct Position {
  std::uint64_t row;
  std::uint64_t col;
};

Position position_rule(std::uint64_t r, std::uint64_t c, bool col_flag, std::uint64_t height, std::uint64_t width) {
  if (col_flag) return {r, c};
  if (height == 1) return {1, r};
  if (width == 1) return {r, 1};
  return {r, 0};
}

CellValue index_area_select(const EvalDataAccess& wb, const Area& a, Position p) {
  const std::uint64_t height = std::uint64_t{a.end_row} - a.start_row + 1;
  const std::uint64_t width = std::uint64_t{a.end_col} - a.start_col + 1;
  if (p.row >= 1 && p.col >= 1) {
    if (p.row > height || p.col > width) return err(CellErrorKind::Ref);
    return read_cell(wb, a.sheet, static_cast<std::uint32_t>(a.start_row + p.row - 1),
                     static_cast<std::uint32_t>(a.start_col + p.col - 1));
  }
  if (p.row >= 1) {
    if (p.row > height) return err(CellErrorKind::Ref);
    const auto row = static_cast<std::uint32_t>(a.start_row + p.row - 1);
    return read_rect(wb, Area{a.sheet, row, a.start_col, row, a.end_col});
  }
  if (p.col >= 1) {
    if (p.col > width) return err(CellErrorKind::Ref);
    const auto col = static_cast<std::uint32_t>(a.start_col + p.col - 1);
    return read_rect(wb, Area{a.sheet, a.start_row, col, a.end_row, col});
  }
  return read_rect(wb, a);
}

// The element numbers of an index array: (row, column) pairs up to the
// shorter array, or each row with the single column number.
struct IndexPairs {
  std::vector<std::expected<Position, CellErrorKind>> items;
  std::size_t width = 1;
};

std::expected<IndexPairs, CellErrorKind> index_pairs(const CellValue& rows, const std::optional<CellValue>& cols) {
  const CellArray& ra = rows.as_array();
  IndexPairs out;
  out.width = std::max<std::size_t>(ra.cols(), 1);
  std::uint64_t single_col = 0;
  const CellArray* ca = nullptr;
  if (cols) {
    if (cols->is_array()) {
      ca = &cols->as_array();
    } else {
      auto c = index_number(*cols);
      if (!c) return std::unexpected(c.error());
      single_col = *c;
    }
  }
  const std::size_t n = ca != nullptr ? std::min(ra.size(), ca->size()) : ra.size();
  for (std::size_t i = 0; i < n; ++i) {
    auto r = index_number(ra.data()[i]);
    if (!r) {
      out.items.emplace_back(std::unexpected(r.error()));
      continue;
    }
    std::uint64_t c = single_col;
    if (ca != nullptr) {
      auto cc = index_number(ca->data()[i]);
      if (!cc) {
        out.items.emplace_back(std::unexpected(cc.error()));
        continue;
      }
      c = *cc;
    }
    out.items.emplace_back(Position{*r, c});
  }
  return out;
}

CellValue shaped(std::vector<CellValue> values, std::size_t width) {
  if (values.empty()) return CellValue::from_array(CellArray());
  if (values.size() % width != 0) width = 1;
  return CellValue::new_array(std::move(values), width);
}

// One result per element of an index array, in its shape: an element that
// does not read as an index gives its error kind.
template <class Select>
CellValue select_each(const IndexPairs& pairs, Select select) {
  std::vector<CellValue> out;
  out.reserve(pairs.items.size());
  for (const auto& item : pairs.items) out.push_back(item ? select(*item) : err(item.error()));
  return shaped(std::move(out), pairs.width);
}

EvalResult<CellValue> index_body(Evaluation& e, const FunctionRow&, NodeList args) {
  if (args.size() != 2 && args.size() != 3) return err(CellErrorKind::Value);
  const EvalDataAccess& wb = e.workbook();
  const bool col_flag = args.size() == 3 && !omitted(args[2]);
  auto area = e.reference_area(args[0]);
  if (area) {
    auto rv = e.value(args[1]);
    if (!rv) return rv;
    std::optional<CellValue> cv;
    if (col_flag) {
      auto c = e.value(args[2]);
      if (!c) return c;
      if (c->is_error()) return err(c->error_kind());
      cv = std::move(*c);
    }
    if (rv->is_error()) return err(rv->error_kind());
    const std::uint64_t height = std::uint64_t{area->end_row} - area->start_row + 1;
    const std::uint64_t width = std::uint64_t{area->end_col} - area->start_col + 1;
    if (rv->is_array()) {
      auto pairs = index_pairs(*rv, cv);
      if (!pairs) return err(pairs.error());
      return select_each(*pairs, [&](const Position& item) {
        const Position p = position_rule(item.row, item.col, col_flag, height, width);
        if (p.row == 0 || p.col == 0) return err(CellErrorKind::Ref);
        return index_area_select(wb, *area, p);
      });
    }
    auto r = index_number(*rv);
    if (!r) return err(r.error());
    std::uint64_t c = 0;
    if (cv) {
      if (cv->is_array()) return err(CellErrorKind::Value);
      auto cc = index_number(*cv);
      if (!cc) return err(cc.error());
      c = *cc;
    }
    return index_area_select(wb, *area, position_rule(*r, c, col_flag, height, width));
  }
  if (area.error().kind() != EvalFailure::Kind::Eval) return std::unexpected(area.error());

  auto av = e.value(args[0]);
  if (!av) return av;
  auto rv = e.value(args[1]);
  if (!rv) return rv;
  if (rv->is_error()) return err(rv->error_kind());
  if (rv->is_array()) {
    if (av->is_error()) return err(av->error_kind());
    if (!av->is_array()) return err(CellErrorKind::Ref);
    std::optional<CellValue> cv;
    if (col_flag) {
      auto c = e.value(args[2]);
      if (!c) return c;
      cv = std::move(*c);
    }
    auto pairs = index_pairs(*rv, cv);
    if (!pairs) return err(pairs.error());
    return select_each(*pairs, [&](const Position& item) {
      return types::index_array(av->as_array(), item.row, item.col, col_flag);
    });
  }
  auto r = index_number(*rv);
  if (!r) return err(r.error());
  std::uint64_t c = 0;
  if (col_flag) {
    auto cv = e.value(args[2]);
    if (!cv) return cv;
    auto cc = index_number(*cv);
    if (!cc) return err(cc.error());
    c = *cc;
  }
  if (av->is_error()) return err(av->error_kind());
  if (av->is_array()) return types::index_array(av->as_array(), *r, c, col_flag);
  if (*r <= 1 && c <= 1) return std::move(*av);
  return err(CellErrorKind::Ref);
}

// ---------------------------------------------------------------------------
// MATCH

// The items MATCH searches: a one-row array's elements, else the first
// column; any other value is one item.
ValueList match_vector(const CellValue& v) {
  if (!v.is_array()) return ValueList(&v, 1, 1);
  const CellArray& a = v.as_array();
  if (a.cols() == 0 || a.rows() == 0) return ValueList();
  if (a.rows() == 1) return ValueList(a.data().data(), 1, a.cols());
  return ValueList(a.data().data(), a.cols(), a.rows());
}

CellValue match_position(const CellValue& value, ValueList items, std::int32_t type) {
  std::optional<std::size_t> found;
  switch (type) {
    case 1:
      found = approximate_search(value, items, SearchDirection::Ascending);
      break;
    case -1:
      found = approximate_search(value, items, SearchDirection::Descending);
      if (found) {
        while (*found > 0) {
          const auto o = compare_same_kind(items[*found - 1], items[*found]);
          if (!o || *o != 0) break;
          --*found;
        }
      }
      break;
    case 0:
      if (text_has_wildcards(value)) {
        const types::WildcardPattern pattern = types::WildcardPattern::from_text(value.text());
        for (std::size_t i = 0; i < items.size() && !found; ++i)
          if (items[i].is_text() && pattern.matches(items[i].text())) found = i;
      } else if (value.is_null()) {
        for (std::size_t i = 0; i < items.size() && !found; ++i)
          if (items[i].is_null()) found = i;
      } else {
        for (std::size_t i = 0; i < items.size() && !found; ++i)
          if (!items[i].is_null() && compare_lookup_values(value, items[i]) == 0) found = i;
      }
      break;
    default:
      return err(CellErrorKind::Value);
  }
  if (!found) return err(CellErrorKind::Na);
  return CellValue::number(static_cast<double>(*found + 1));
}

// The index's answer for a single-column range written as such; none when
// the index does not decide.
std::optional<CellValue> match_by_index(const EvalDataAccess& wb, const ASTNode& range, const CellValue& value,
                                        std::int32_t type) {
  auto span = range_span(wb, range);
  if (!span || span->start_col != span->end_col) return std::nullopt;
  IndexAnswer answer;
  if (type == 0 && text_has_wildcards(value)) {
    answer = wb.lookup_column_wildcard(span->sheet, span->start_col, value.text());
  } else {
    answer = wb.lookup_column(span->sheet, span->start_col, value, type);
  }
  if (answer.code == IndexAnswer::Code::NotFound) return err(CellErrorKind::Na);
  if (answer.code == IndexAnswer::Code::Found && answer.row >= span->start_row && answer.row <= span->end_row)
    return CellValue::number(static_cast<double>(answer.row - span->start_row + 1));
  return std::nullopt;
}

EvalResult<CellValue> match_body(Evaluation& e, const FunctionRow&, NodeList args) {
  if (args.size() != 2 && args.size() != 3) return err(CellErrorKind::Value);
  auto value = e.value(args[0]);
  if (!value) return value;
  std::int32_t type = 1;
  if (args.size() == 3) {
    auto t = e.value(args[2]);
    if (!t) return t;
    if (t->is_error()) return err(t->error_kind());
    if (!t->is_null()) {
      auto n = types::coerce_to_number(*t);
      if (!n) return err(n.error());
      type = types::trunc_to_i32(*n);
    }
  }
  if (value->is_error()) return err(value->error_kind());
  if (value->is_array()) {
    auto table = e.value(args[1]);
    if (!table) return table;
    const ValueList items = match_vector(*table);
    const CellArray& values = value->as_array();
    std::vector<CellValue> out;
    out.reserve(values.size());
    for (const CellValue& v : values.data())
      out.push_back(v.is_error() ? err(v.error_kind()) : match_position(v, items, type));
    return shaped(std::move(out), std::max<std::size_t>(values.cols(), 1));
  }
  if (type >= -1 && type <= 1)
    if (auto answer = match_by_index(e.workbook(), args[1], *value, type)) return std::move(*answer);
  auto table = e.value(args[1]);
  if (!table) return table;
  return match_position(*value, match_vector(*table), type);
}

// ---------------------------------------------------------------------------
// VLOOKUP and HLOOKUP

enum class Orientation : std::uint8_t { Vertical, Horizontal };

EvalResult<CellValue> classic_lookup(Evaluation& e, NodeList args, Orientation o) {
  const bool vertical = o == Orientation::Vertical;
  if (args.size() < 3 || args.size() > 4) return err(CellErrorKind::Value);
  auto value = e.value(args[0]);
  if (!value) return value;
  if (value->is_error()) return err(value->error_kind());
  auto index = e.value(args[2]);
  if (!index) return index;
  if (index->is_error()) return err(index->error_kind());
  auto n = types::coerce_to_number(*index);
  if (!n) return err(n.error());
  if (*n < 1) return err(CellErrorKind::Value);
  const std::uint64_t offset = types::trunc_to_u64(*n) - 1;
  bool exact = false;
  if (args.size() == 4) {
    auto r = e.value(args[3]);
    if (!r) return r;
    if (r->is_error()) return err(r->error_kind());
    if (!r->is_null()) {
      auto b = coerce_to_bool(*r);
      if (!b) return err(b.error());
      exact = !*b;
    }
  }
  const auto search = [&](const CellValue& v, const CellArray& table) {
    return vertical ? vlookup_in_array(v, table, offset, exact) : hlookup_in_array(v, table, offset, exact);
  };
  const auto evaluate_table = [&]() -> EvalResult<CellValue> {
    auto t = e.value(args[1]);
    if (!t) return t;
    if (t->is_error()) return err(t->error_kind());
    if (!t->is_array()) return err(CellErrorKind::Value);
    return t;
  };
  if (value->is_array()) {
    const CellArray& values = value->as_array();
    if (values.cols() > 1 && values.rows() > 1) return err(CellErrorKind::Value);
    auto t = evaluate_table();
    if (!t || !t->is_array()) return t;
    std::vector<CellValue> out;
    out.reserve(values.size());
    for (const CellValue& v : values.data()) {
      if (v.is_error()) out.push_back(err(v.error_kind()));
      else if (v.is_null() && !exact) out.push_back(err(CellErrorKind::Na));
      else out.push_back(search(v, t->as_array()));
    }
    return shaped(std::move(out), std::max<std::size_t>(values.cols(), 1));
  }
  if (value->is_null() && !exact) return err(CellErrorKind::Na);

  const EvalDataAccess& wb = e.workbook();
  if (auto span = range_span(wb, args[1])) {
    const std::uint64_t first = vertical ? span->start_col : span->start_row;
    const std::uint64_t last = vertical ? span->end_col : span->end_row;
    if (offset > last - first) return err(CellErrorKind::Ref);
    if (vertical) {
      IndexAnswer answer;
      if (exact && text_has_wildcards(*value)) {
        answer = wb.lookup_column_wildcard(span->sheet, span->start_col, value->text());
      } else {
        answer = wb.lookup_column(span->sheet, span->start_col, *value, exact ? kIndexExact : kIndexAtMost);
      }
      if (answer.code == IndexAnswer::Code::NotFound) return err(CellErrorKind::Na);
      if (answer.code == IndexAnswer::Code::Found && answer.row >= span->start_row && answer.row <= span->end_row)
        return read_cell(wb, span->sheet, answer.row, static_cast<std::uint32_t>(span->start_col + offset));
    } else if (value->is_number() || (value->is_text() && !(exact && text_has_wildcards(*value)))) {
      const IndexAnswer answer =
          wb.lookup_header_row(span->sheet, span->start_row, span->start_col, span->end_col, *value, exact);
      if (answer.code == IndexAnswer::Code::NotFound) return err(CellErrorKind::Na);
      if (answer.code == IndexAnswer::Code::Found)
        return read_cell(wb, span->sheet, static_cast<std::uint32_t>(span->start_row + offset), answer.row);
    }
  }
  auto t = evaluate_table();
  if (!t || !t->is_array()) return t;
  return search(*value, t->as_array());
}

EvalResult<CellValue> vlookup_body(Evaluation& e, const FunctionRow&, NodeList args) {
  return classic_lookup(e, args, Orientation::Vertical);
}

EvalResult<CellValue> hlookup_body(Evaluation& e, const FunctionRow&, NodeList args) {
  return classic_lookup(e, args, Orientation::Horizontal);
}

// ---------------------------------------------------------------------------
// OFFSET (value form)

EvalResult<CellValue> offset_body(Evaluation& e, const FunctionRow&, NodeList args) {
  auto rect = offset_rectangle(e, args);
  if (!rect) {
    if (rect.error().failure) return std::unexpected(*rect.error().failure);
    return err(rect.error().kind);
  }
  const EvalDataAccess& wb = e.workbook();
  if (rect->start_row == rect->end_row && rect->start_col == rect->end_col)
    return read_cell(wb, rect->sheet, rect->start_row, rect->start_col);
  return read_rect(wb, *rect);
}

// ---------------------------------------------------------------------------
// INDIRECT

constexpr std::string_view kIndirectEmpty = "Empty reference in INDIRECT";

CellValue invalid_reference(std::string_view text) {
  return CellValue::error(CellErrorKind::Ref, fmt::format("Invalid reference '{}' in INDIRECT", text));
}

// A text read as one positional cell reference.
std::optional<std::pair<std::uint32_t, std::uint32_t>> cell_of_text(std::string_view text) {
  std::string_view t = types::trim_white_space(text);
  if (t.starts_with('=')) t.remove_prefix(1);
  auto cell = parser::parse_cell_reference(t);
  if (!cell) return std::nullopt;
  const auto* p = cell->reference.as_positional();
  if (p == nullptr) return std::nullopt;
  return std::pair{p->row, p->col};
}

CellValue indirect_reference(const EvalDataAccess& wb, std::string_view text) {
  SheetId sheet;
  if (auto own = wb.caller_position()) sheet = own->sheet;
  std::string_view t = types::trim_white_space(text);
  if (t.empty()) return CellValue::error(CellErrorKind::Ref, kIndirectEmpty);
  if (const std::size_t bang = t.find('!'); bang != std::string_view::npos) {
    std::string_view name = t.substr(0, bang);
    while (name.starts_with('\'')) name.remove_prefix(1);
    while (name.ends_with('\'')) name.remove_suffix(1);
    auto found = wb.sheet_by_name(name);
    if (!found)
      return CellValue::error(CellErrorKind::Ref, fmt::format("Sheet '{}' not found in INDIRECT", name));
    sheet = *found;
    t = t.substr(bang + 1);
  }
  if (const std::size_t colon = t.find(':'); colon != std::string_view::npos) {
    const std::string_view start_text = t.substr(0, colon);
    const std::string_view end_text = t.substr(colon + 1);
    auto start = cell_of_text(start_text);
    if (!start) return invalid_reference(start_text);
    auto end = cell_of_text(end_text);
    if (!end) return invalid_reference(end_text);
    auto v = wb.range_values(CellRef::positional(sheet, start->first, start->second),
                             CellRef::positional(sheet, end->first, end->second), RangeType::CellRange);
    if (!v) return err(v.error());
    const CellArray& a = v->as_array();
    if (a.rows() == 1 && a.cols() == 1) return a.data().front();
    return std::move(*v);
  }
  auto cell = cell_of_text(t);
  if (!cell) return invalid_reference(t);
  return read_cell(wb, sheet, cell->first, cell->second);
}

EvalResult<CellValue> indirect_body(Evaluation& e, const FunctionRow&, NodeList args) {
  if (args.empty() || args.size() > 2) return err(CellErrorKind::Value);
  auto ref = e.value(args[0]);
  if (!ref) return ref;
  if (ref->is_error()) return err(ref->error_kind());
  auto text = types::coerce_to_text(*ref);
  if (!text) return err(text.error());
  if (args.size() == 2 && !omitted(args[1])) {
    auto a1 = e.value(args[1]);
    if (!a1) return a1;
    if (a1->is_error()) return err(a1->error_kind());
    auto b = coerce_to_bool(*a1);
    if (!b) return err(b.error());
    if (!*b) return err(CellErrorKind::Ref);
  }
  const EvalDataAccess& wb = e.workbook();
  CellValue result = indirect_reference(wb, *text);
  if (result.is_error() && result.error_kind() == CellErrorKind::Ref) {
    if (auto target = wb.defined_name_target(*text)) return wb.name_value(*target);
  }
  return result;
}

// ---------------------------------------------------------------------------
// XLOOKUP and XMATCH: the index of a recalculation pass first, then the
// evaluated arguments to the one body over values.

// A match or search mode argument: empty gives the default, an error its
// kind, otherwise the number truncated to 32 bits.
std::expected<std::int32_t, CellValue> mode_argument(Evaluation& e, NodeList args, std::size_t i,
                                                     std::int32_t fallback, std::optional<EvalFailure>& failure) {
  if (args.size() <= i || omitted(args[i])) return fallback;
  auto v = e.value(args[i]);
  if (!v) {
    failure = v.error();
    return std::unexpected(CellValue());
  }
  if (v->is_null()) return fallback;
  if (v->is_error()) return std::unexpected(err(v->error_kind()));
  auto n = types::coerce_to_number(*v);
  if (!n) return std::unexpected(err(n.error()));
  return types::trunc_to_i32(*n);
}

struct IndexedModes {
  std::int32_t match = 0;
  std::int32_t search = 1;
};

// The match and search modes at their positions: the modes, or the error
// value or the evaluation failure that ends the call.
std::expected<IndexedModes, EvalResult<CellValue>> read_modes(Evaluation& e, NodeList args, std::size_t match_at) {
  std::optional<EvalFailure> failure;
  auto match = mode_argument(e, args, match_at, 0, failure);
  if (failure) return std::unexpected(EvalResult<CellValue>(std::unexpected(*failure)));
  if (!match) return std::unexpected(match.error());
  auto search = mode_argument(e, args, match_at + 1, 1, failure);
  if (failure) return std::unexpected(EvalResult<CellValue>(std::unexpected(*failure)));
  if (!search) return std::unexpected(search.error());
  return IndexedModes{*match, *search};
}

// What the index says of the value in a single-column range as written:
// undecided (scan), not found (final), or found at a position in the range.
struct IndexedPosition {
  enum class Kind : std::uint8_t { Undecided, NotFound, Found };
  Kind kind = Kind::Undecided;
  std::uint32_t position = 0;
};

IndexedPosition x_index_position(const EvalDataAccess& wb, const ASTNode& range, const CellValue& value,
                                 IndexedModes m) {
  if (m.search != 1 && m.search != -1) return {};
  auto span = range_span(wb, range);
  if (!span || span->start_col != span->end_col) return {};
  IndexAnswer answer;
  if (m.match == 2 || (m.match == 0 && text_has_wildcards(value))) {
    auto text = types::coerce_to_text(value);
    if (!text) return {};
    answer = wb.lookup_column_wildcard(span->sheet, span->start_col, *text);
  } else {
    const std::int32_t mode = m.match == 0 ? kIndexExact : m.match == 1 ? kIndexAtLeast : kIndexAtMost;
    answer = wb.lookup_column(span->sheet, span->start_col, value, mode);
  }
  if (answer.code == IndexAnswer::Code::NotFound) return {IndexedPosition::Kind::NotFound, 0};
  if (answer.code == IndexAnswer::Code::Found && answer.row >= span->start_row && answer.row <= span->end_row)
    return {IndexedPosition::Kind::Found, answer.row - span->start_row};
  return {};
}

// Whether a range argument is written as whole columns or whole rows (A:A,
// 1:1), looked through one parenthesis or sheet qualifier.
bool whole_lines(const ASTNode& node) {
  const ASTNode* n = &node;
  if (const auto* p = n->get_if<ASTNode::Paren>()) n = p->inner;
  else if (const auto* q = n->get_if<ASTNode::SheetRef>()) n = q->inner;
  const auto* r = n->get_if<ASTNode::Range>();
  return r != nullptr && (r->range_type == RangeType::ColumnRange || r->range_type == RangeType::RowRange);
}

bool given(NodeList args, std::size_t i) { return args.size() > i && !omitted(args[i]); }

// The part of XLOOKUP's return value at a found position: out of its range
// an empty value.
CellValue xlookup_take(const CellValue& value, std::size_t i) {
  if (!value.is_array()) return i == 0 ? value : CellValue();
  const CellArray& a = value.as_array();
  if (a.cols() > 0 && ((a.rows() == 1 && i >= a.cols()) || (a.rows() > 1 && i >= a.rows()))) return CellValue();
  return types::row_at(value, i);
}

// The return cell at position p of a single-column return range, read from
// the stored column; none when the range is not such a column.
std::optional<CellValue> stored_return_cell(const EvalDataAccess& wb, const ASTNode& node, std::uint32_t p) {
  auto target = range_span(wb, node);
  if (!target || target->start_col != target->end_col) return std::nullopt;
  const std::uint64_t r = std::uint64_t{target->start_row} + p;
  if (r > target->end_row) return CellValue();
  auto column = wb.direct_column_values(target->sheet, target->start_col);
  if (!column) return std::nullopt;
  return r < column->size() ? (*column)[r] : CellValue();
}

// XLOOKUP's answer when nothing matched: an empty value for an empty lookup
// value over whole columns or rows, else if_not_found when given, else #N/A.
EvalResult<CellValue> xlookup_missing(Evaluation& e, NodeList args, const CellValue& value) {
  if (value.is_null() && whole_lines(args[1])) return CellValue();
  if (given(args, 3)) return e.value(args[3]);
  return err(CellErrorKind::Na);
}

// Puts if_not_found's value in place of every #N/A of the results, when
// some element was not found and the argument is given.
std::optional<EvalFailure> fill_not_found(Evaluation& e, NodeList args, std::vector<CellValue>& results) {
  if (!given(args, 3)) return std::nullopt;
  auto fill = e.value(args[3]);
  if (!fill) return fill.error();
  for (CellValue& v : results)
    if (v.is_error() && v.error_kind() == CellErrorKind::Na) v = *fill;
  return std::nullopt;
}

// The array form through the pass's column index: one result per element,
// or none when some element is not answered by the index (the whole array
// is then scanned).
std::optional<std::vector<CellValue>> xlookup_each_by_index(const EvalDataAccess& wb, NodeList args,
                                                            const CellArray& values, IndexedModes m,
                                                            bool& missing) {
  if (m.match == 2) return std::nullopt;
  std::vector<CellValue> out;
  out.reserve(values.size());
  for (const CellValue& v : values.data()) {
    const IndexedPosition at = x_index_position(wb, args[1], v, m);
    if (at.kind == IndexedPosition::Kind::Undecided) return std::nullopt;
    if (at.kind == IndexedPosition::Kind::NotFound) {
      if (v.is_null() && whole_lines(args[1])) {
        out.emplace_back();
      } else {
        out.push_back(err(CellErrorKind::Na));
        missing = true;
      }
      continue;
    }
    auto cell = stored_return_cell(wb, args[2], at.position);
    if (!cell) return std::nullopt;
    out.push_back(std::move(*cell));
  }
  return out;
}

EvalResult<CellValue> xlookup_each(Evaluation& e, NodeList args, const CellArray& values, IndexedModes m) {
  if (values.cols() > 1 && values.rows() > 1) return err(CellErrorKind::Value);
  const std::size_t shape = std::max<std::size_t>(values.cols(), 1);
  bool missing = false;
  if (auto indexed = xlookup_each_by_index(e.workbook(), args, values, m, missing)) {
    if (missing)
      if (auto failed = fill_not_found(e, args, *indexed)) return std::unexpected(*failed);
    return shaped(std::move(*indexed), shape);
  }
  auto lookup = e.value(args[1]);
  if (!lookup) return lookup;
  if (lookup->is_error()) return err(lookup->error_kind());
  auto ret = e.value(args[2]);
  if (!ret) return ret;
  const std::span<const CellValue> items = value_elements(*lookup);
  const bool rows = ret->is_array() && ret->as_array().rows() > 1;
  const std::size_t w = rows && ret->as_array().cols() >= 2 ? ret->as_array().cols() : 1;
  std::vector<CellValue> out;
  out.reserve(values.size() * w);
  missing = false;
  for (const CellValue& v : values.data()) {
    auto found = find_match(v, items, static_cast<MatchMode>(m.match), static_cast<SearchMode>(m.search),
                            LinearComparison::RangeScan);
    if (!found || !*found) {
      out.insert(out.end(), w, err(CellErrorKind::Na));
      missing = true;
      continue;
    }
    const std::size_t i = **found;
    if (!ret->is_array()) {
      out.insert(out.end(), w, i == 0 ? *ret : CellValue());
      continue;
    }
    const CellArray& a = ret->as_array();
    if (a.cols() == 0) {
      out.push_back(types::row_at(*ret, i));
    } else if (rows ? i >= a.rows() : i >= a.cols()) {
      out.insert(out.end(), w, CellValue());
    } else if (rows) {
      for (std::size_t c = 0; c < w; ++c) out.push_back(a.data()[i * a.cols() + c]);
    } else {
      out.push_back(a.data()[i]);
    }
  }
  if (missing)
    if (auto failed = fill_not_found(e, args, out)) return std::unexpected(*failed);
  return shaped(std::move(out), w > 1 ? w : shape);
}

EvalResult<CellValue> xlookup_body(Evaluation& e, const FunctionRow&, NodeList args) {
  if (args.size() < 3 || args.size() > 6) return err(CellErrorKind::Value);
  auto value = e.value(args[0]);
  if (!value) return value;
  if (value->is_error()) return err(value->error_kind());
  auto modes = read_modes(e, args, 4);
  if (!modes) return modes.error();
  if (modes->search != 1 && modes->search != -1 && modes->search != 2 && modes->search != -2)
    return err(CellErrorKind::Value);
  if (modes->match < -1 || modes->match > 2) return err(CellErrorKind::Value);
  if (value->is_array()) return xlookup_each(e, args, value->as_array(), *modes);
  const EvalDataAccess& wb = e.workbook();
  const IndexedPosition at = x_index_position(wb, args[1], *value, *modes);
  if (at.kind == IndexedPosition::Kind::NotFound) return xlookup_missing(e, args, *value);
  if (at.kind == IndexedPosition::Kind::Found) {
    if (auto cell = stored_return_cell(wb, args[2], at.position)) return std::move(*cell);
    auto result = e.value(args[2]);
    if (!result) return result;
    return xlookup_take(*result, at.position);
  }
  auto lookup = e.value(args[1]);
  if (!lookup) return lookup;
  if (lookup->is_error()) return err(lookup->error_kind());
  auto ret = e.value(args[2]);
  if (!ret) return ret;
  auto found = find_match(*value, value_elements(*lookup), static_cast<MatchMode>(modes->match),
                          static_cast<SearchMode>(modes->search), LinearComparison::RangeScan);
  if (found && *found) return xlookup_take(*ret, **found);
  return xlookup_missing(e, args, *value);
}

EvalResult<CellValue> xmatch_body(Evaluation& e, const FunctionRow&, NodeList args) {
  if (args.size() < 2 || args.size() > 4) return err(CellErrorKind::Value);
  auto value = e.value(args[0]);
  if (!value) return value;
  if (value->is_error()) return err(value->error_kind());
  auto modes = read_modes(e, args, 2);
  if (!modes) return modes.error();
  if (modes->search != 1 && modes->search != -1 && modes->search != 2 && modes->search != -2)
    return err(CellErrorKind::Value);
  if (modes->match < -1 || modes->match > 2) return err(CellErrorKind::Value);
  if (!value->is_array()) {
    const IndexedPosition at = x_index_position(e.workbook(), args[1], *value, *modes);
    if (at.kind == IndexedPosition::Kind::NotFound) return err(CellErrorKind::Na);
    if (at.kind == IndexedPosition::Kind::Found) return CellValue::number(static_cast<double>(at.position) + 1);
  }
  auto lookup = e.value(args[1]);
  if (!lookup) return lookup;
  // The body over values with the modes as read, as many as were written.
  std::vector<CellValue> values{std::move(*value), std::move(*lookup)};
  if (args.size() >= 3) values.push_back(CellValue::number(modes->match));
  if (args.size() >= 4) values.push_back(CellValue::number(modes->search));
  return xmatch(values);
}

constexpr detail::BodyRow kBodies[] = {
    detail::over_nodes("INDEX", index_body),       detail::over_nodes("MATCH", match_body),
    detail::over_nodes("VLOOKUP", vlookup_body),   detail::over_nodes("HLOOKUP", hlookup_body),
    detail::over_nodes("OFFSET", offset_body),     detail::over_nodes("INDIRECT", indirect_body),
    detail::over_nodes("XLOOKUP", xlookup_body),   detail::over_nodes("XMATCH", xmatch_body),
};

// The value an OFFSET number argument reads as.
std::expected<std::int64_t, OffsetFailure> offset_number(Evaluation& e, const ASTNode& node, std::string_view what) {
  auto v = e.value(node);
  if (!v) return std::unexpected(OffsetFailure{v.error(), CellErrorKind::Ref, {}});
  if (v->is_error())
    return std::unexpected(OffsetFailure{std::nullopt, v->error_kind(), fmt::format("OFFSET: error in {}", what)});
  auto n = types::coerce_to_number(*v);
  if (!n)
    return std::unexpected(
        OffsetFailure{std::nullopt, CellErrorKind::Value, fmt::format("OFFSET: {} not numeric", what)});
  return types::trunc_to_i64(*n);
}

OffsetFailure offset_fails(CellErrorKind kind, std::string message) {
  return OffsetFailure{std::nullopt, kind, std::move(message)};
}

}  // namespace

std::optional<WrittenRange> written_range(const EvalDataAccess& wb, const ASTNode& node) {
  const ASTNode* n = &node;
  if (const auto* p = n->get_if<ASTNode::Paren>()) n = p->inner;
  else if (const auto* s = n->get_if<ASTNode::SheetRef>()) n = s->inner;
  const auto* r = n->get_if<ASTNode::Range>();
  if (r == nullptr) return std::nullopt;
  auto a = wb.resolve_cell_ref(r->start);
  auto b = wb.resolve_cell_ref(r->end);
  if (!a || !b || a->sheet != b->sheet) return std::nullopt;
  return WrittenRange{Area{a->sheet, std::min(a->row, b->row), std::min(a->col, b->col), std::max(a->row, b->row),
                           std::max(a->col, b->col)},
                      r->range_type};
}

std::expected<Area, OffsetFailure> offset_rectangle(Evaluation& e, NodeList args) {
  if (args.size() < 3 || args.size() > 5)
    return std::unexpected(offset_fails(CellErrorKind::Value, "OFFSET: expected 3-5 arguments"));
  const EvalDataAccess& wb = e.workbook();
  const ASTNode* base = &args[0];
  if (const auto* sr = base->get_if<ASTNode::SheetRef>()) base = sr->inner;
  CellLocation at;
  std::int64_t height = 1;
  std::int64_t width = 1;
  const auto unresolved = [](std::string_view m) { return OffsetFailure{EvalFailure::eval(m), CellErrorKind::Ref, {}}; };
  if (const auto* c = base->get_if<ASTNode::CellReference>()) {
    auto p = wb.resolve_cell_ref(c->reference);
    if (!p) return std::unexpected(unresolved("OFFSET: cannot resolve base reference"));
    at = *p;
  } else if (const auto* r = base->get_if<ASTNode::Range>()) {
    auto p = wb.resolve_cell_ref(r->start);
    if (!p) return std::unexpected(unresolved("OFFSET: cannot resolve range start"));
    auto q = wb.resolve_cell_ref(r->end);
    if (!q) return std::unexpected(unresolved("OFFSET: cannot resolve range end"));
    if (p->sheet != q->sheet) return std::unexpected(offset_fails(CellErrorKind::Ref, "OFFSET: cross-sheet range"));
    at = CellLocation{p->sheet, std::min(p->row, q->row), std::min(p->col, q->col)};
    height = std::int64_t{std::max(p->row, q->row)} - at.row + 1;
    width = std::int64_t{std::max(p->col, q->col)} - at.col + 1;
  } else {
    return std::unexpected(offset_fails(CellErrorKind::Ref, "OFFSET: first argument must be a reference"));
  }
  auto rows = offset_number(e, args[1], "rows");
  if (!rows) return std::unexpected(rows.error());
  auto cols = offset_number(e, args[2], "cols");
  if (!cols) return std::unexpected(cols.error());
  for (std::size_t i : {std::size_t{3}, std::size_t{4}}) {
    if (args.size() <= i || omitted(args[i])) continue;
    const std::string_view what = i == 3 ? "height" : "width";
    auto n = offset_number(e, args[i], what);
    if (!n) return std::unexpected(n.error());
    if (*n == 0) return std::unexpected(offset_fails(CellErrorKind::Ref, fmt::format("OFFSET: {} is zero", what)));
    (i == 3 ? height : width) = *n;
  }
  // Exact corners: offsets and sizes saturate at the 64-bit ends.
  const auto span = [](__int128 anchor, std::int64_t size) {
    return size > 0 ? std::pair<__int128, __int128>{anchor, anchor + size - 1}
                    : std::pair<__int128, __int128>{anchor + size + 1, anchor};
  };
  const auto [r0, r1] = span(static_cast<__int128>(at.row) + *rows, height);
  const auto [c0, c1] = span(static_cast<__int128>(at.col) + *cols, width);
  constexpr __int128 kLast = 4294967295;
  if (r0 < 0 || c0 < 0 || r1 > kLast || c1 > kLast)
    return std::unexpected(offset_fails(CellErrorKind::Ref, "OFFSET: out of bounds"));
  return Area{at.sheet, static_cast<std::uint32_t>(r0), static_cast<std::uint32_t>(c0),
              static_cast<std::uint32_t>(r1), static_cast<std::uint32_t>(c1)};
}

namespace detail {
std::span<const BodyRow> reference_lookups_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions

#include "vek/types/identity_formula.hpp"

#include <cstdint>

#include "fmt/format.h"
#include "vek/types/cell_error_kind.hpp"

namespace vek::types {

namespace {

void append_decimal(std::string& out, std::int64_t value) { fmt::format_to(std::back_inserter(out), "{}", value); }

// A1 row part: "$" when absolute, then the 1-based row.
void a1_row(std::string& out, std::uint32_t row, bool absolute) {
  if (absolute) out += '$';
  append_decimal(out, std::int64_t{row} + 1);
}

void a1_col(std::string& out, std::uint32_t col, bool absolute) {
  if (absolute) out += '$';
  col_to_letter(col, out);
}

// R1C1 part: the letter, then the 1-based index when absolute, else the
// offset from the base in brackets (nothing for no offset).
void r1c1_part(std::string& out, char letter, std::uint32_t index, std::uint32_t base, bool absolute) {
  out += letter;
  if (absolute) {
    append_decimal(out, std::int64_t{index} + 1);
    return;
  }
  const std::int64_t d = std::int64_t{index} - std::int64_t{base};
  if (d == 0) return;
  out += '[';
  append_decimal(out, d);
  out += ']';
}

void row_part(std::string& out, std::uint32_t row, bool absolute, const IdentityDisplayOptions& o) {
  if (o.r1c1) {
    r1c1_part(out, 'R', row, o.base_row, absolute);
  } else {
    a1_row(out, row, absolute);
  }
}

void col_part(std::string& out, std::uint32_t col, bool absolute, const IdentityDisplayOptions& o) {
  if (o.r1c1) {
    r1c1_part(out, 'C', col, o.base_col, absolute);
  } else {
    a1_col(out, col, absolute);
  }
}

void cell_text(std::string& out, std::uint32_t row, std::uint32_t col, bool row_abs, bool col_abs,
               const IdentityDisplayOptions& o) {
  if (o.r1c1) {
    row_part(out, row, row_abs, o);
    col_part(out, col, col_abs, o);
  } else {
    col_part(out, col, col_abs, o);
    row_part(out, row, row_abs, o);
  }
}

struct RectAxes {
  AxisTarget start_row, start_col, end_row, end_col;
};

std::optional<RectAxes> resolve_rect(const IdentityRectRangeRef& ref, const IdentityTargetResolver& resolver) {
  auto start_row = resolver.resolve_row(ref.start_row_id);
  auto end_row = resolver.resolve_row(ref.end_row_id);
  auto start_col = resolver.resolve_col(ref.start_col_id);
  auto end_col = resolver.resolve_col(ref.end_col_id);
  if (!start_row || !end_row || !start_col || !end_col) return std::nullopt;
  for (const AxisTarget* t : {&*start_row, &*end_row, &*start_col, &*end_col}) {
    if (t->sheet != ref.sheet_id) return std::nullopt;
  }
  return RectAxes{*start_row, *start_col, *end_row, *end_col};
}

}  // namespace

void write_ref_error(std::string& out) { out += error_display_text(CellErrorKind::Ref); }

void write_cell_target(const IdentityCellRef& ref, const IdentityTargetResolver& resolver,
                       const IdentityDisplayOptions& options, std::string& out) {
  auto cell = resolver.resolve_cell(ref.id);
  if (!cell) return write_ref_error(out);
  cell_text(out, cell->row, cell->col, ref.row_absolute, ref.col_absolute, options);
}

void write_range_target(const IdentityRangeRef& ref, const IdentityTargetResolver& resolver,
                        const IdentityDisplayOptions& options, std::string& out) {
  auto start = resolver.resolve_cell(ref.start_id);
  auto end = resolver.resolve_cell(ref.end_id);
  if (!start || !end) return write_ref_error(out);
  cell_text(out, start->row, start->col, ref.start_row_absolute, ref.start_col_absolute, options);
  out += ':';
  cell_text(out, end->row, end->col, ref.end_row_absolute, ref.end_col_absolute, options);
}

void write_rect_range_target(const IdentityRectRangeRef& ref, const IdentityTargetResolver& resolver,
                             const IdentityDisplayOptions& options, std::string& out) {
  auto rect = resolve_rect(ref, resolver);
  if (!rect) return write_ref_error(out);
  cell_text(out, rect->start_row.index, rect->start_col.index, ref.start_row_absolute, ref.start_col_absolute,
            options);
  out += ':';
  cell_text(out, rect->end_row.index, rect->end_col.index, ref.end_row_absolute, ref.end_col_absolute, options);
}

void write_full_row_target(const IdentityFullRowRef& ref, const IdentityTargetResolver& resolver,
                           const IdentityDisplayOptions& options, std::string& out) {
  auto row = resolver.resolve_row(ref.row_id);
  if (!row) return write_ref_error(out);
  row_part(out, row->index, ref.absolute, options);
  out += ':';
  row_part(out, row->index, ref.absolute, options);
}

void write_row_range_target(const IdentityRowRangeRef& ref, const IdentityTargetResolver& resolver,
                            const IdentityDisplayOptions& options, std::string& out) {
  auto start = resolver.resolve_row(ref.start_row_id);
  auto end = resolver.resolve_row(ref.end_row_id);
  if (!start || !end) return write_ref_error(out);
  row_part(out, start->index, ref.start_absolute, options);
  out += ':';
  row_part(out, end->index, ref.end_absolute, options);
}

void write_full_col_target(const IdentityFullColRef& ref, const IdentityTargetResolver& resolver,
                           const IdentityDisplayOptions& options, std::string& out) {
  auto col = resolver.resolve_col(ref.col_id);
  if (!col) return write_ref_error(out);
  col_part(out, col->index, ref.absolute, options);
  out += ':';
  col_part(out, col->index, ref.absolute, options);
}

void write_col_range_target(const IdentityColRangeRef& ref, const IdentityTargetResolver& resolver,
                            const IdentityDisplayOptions& options, std::string& out) {
  auto start = resolver.resolve_col(ref.start_col_id);
  auto end = resolver.resolve_col(ref.end_col_id);
  if (!start || !end) return write_ref_error(out);
  col_part(out, start->index, ref.start_absolute, options);
  out += ':';
  col_part(out, end->index, ref.end_absolute, options);
}

std::optional<SheetId> rect_range_sheet(const IdentityRectRangeRef& ref, const IdentityTargetResolver& resolver) {
  if (!resolve_rect(ref, resolver)) return std::nullopt;
  return ref.sheet_id;
}

}  // namespace vek::types

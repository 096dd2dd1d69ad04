#include "vek/table/structured_ref.hpp"

#include <algorithm>
#include <utility>

#include "vek/types/text.hpp"

namespace vek::table {

namespace {

struct Interval {
  std::uint32_t first;
  std::uint32_t last;
};

// The row bounds of a table, header and totals rows taken off its data.
struct RowBounds {
  std::uint32_t top;
  std::uint32_t bottom;
  std::uint64_t first_data;  // wide: a header on the grid's last row has its data past it
  std::uint64_t last_data;
  bool has_data() const noexcept { return first_data <= last_data; }
};

RowBounds row_bounds(const types::TableDef& t) {
  RowBounds b{};
  b.top = std::min(t.start_row, t.end_row);
  b.bottom = std::max(t.start_row, t.end_row);
  b.first_data = t.has_header_row ? std::uint64_t{b.top} + 1 : b.top;
  b.last_data = t.has_totals_row && b.bottom > 0 ? b.bottom - 1 : b.bottom;
  return b;
}

std::optional<std::uint32_t> column_position(const types::TableDef& t, std::string_view name) {
  for (std::size_t i = 0; i < t.columns.size(); ++i)
    if (types::eq_ignore_ascii_case(t.columns[i].name, name)) return static_cast<std::uint32_t>(i);
  return std::nullopt;
}

std::vector<Interval> merge_intervals(std::vector<Interval> in) {
  std::sort(in.begin(), in.end(), [](const Interval& a, const Interval& b) {
    return a.first != b.first ? a.first < b.first : a.last < b.last;
  });
  std::vector<Interval> out;
  for (const Interval& i : in) {
    if (!out.empty() && static_cast<std::uint64_t>(i.first) <= static_cast<std::uint64_t>(out.back().last) + 1) {
      out.back().last = std::max(out.back().last, i.last);
    } else {
      out.push_back(i);
    }
  }
  return out;
}

}  // namespace

std::optional<std::vector<StructuredArea>> resolve_structured_ref(std::span<const StructuredSpecifier> specifiers,
                                                                  const types::TableDef& table,
                                                                  std::optional<std::uint32_t> current_row) {
  if (specifiers.empty()) return std::nullopt;
  std::vector<const StructuredSpecifier*> column_specs;
  std::vector<SpecialItem> items;
  bool this_row = false;
  for (const StructuredSpecifier& s : specifiers) {
    if (std::holds_alternative<StructuredSpecifier::ThisRow>(s.value)) {
      this_row = true;
    } else if (const auto* sp = std::get_if<StructuredSpecifier::Special>(&s.value)) {
      items.push_back(sp->item);
    } else {
      column_specs.push_back(&s);
    }
  }

  const RowBounds b = row_bounds(table);
  std::vector<Interval> rows;
  if (this_row) {
    if (!current_row) return std::nullopt;
    rows.push_back({*current_row, *current_row});
  } else if (items.empty()) {
    if (!b.has_data()) return std::vector<StructuredArea>{};
    rows.push_back({static_cast<std::uint32_t>(b.first_data), static_cast<std::uint32_t>(b.last_data)});
  } else if (std::find(items.begin(), items.end(), SpecialItem::All) != items.end()) {
    rows.push_back({b.top, b.bottom});
  } else {
    for (SpecialItem item : items) {
      switch (item) {
        case SpecialItem::Data:
          if (b.has_data()) rows.push_back({static_cast<std::uint32_t>(b.first_data), static_cast<std::uint32_t>(b.last_data)});
          break;
        case SpecialItem::Headers:
          if (table.has_header_row) rows.push_back({b.top, b.top});
          break;
        case SpecialItem::Totals:
          if (table.has_totals_row) rows.push_back({b.bottom, b.bottom});
          break;
        case SpecialItem::ThisRow:
          if (!current_row) return std::nullopt;
          rows.push_back({*current_row, *current_row});
          break;
        case SpecialItem::All:
          break;
      }
    }
    if (rows.empty()) return std::vector<StructuredArea>{};
    rows = merge_intervals(std::move(rows));
  }

  std::vector<std::uint32_t> columns;
  if (column_specs.empty()) {
    for (std::uint64_t c = table.start_col; c <= table.end_col; ++c) columns.push_back(static_cast<std::uint32_t>(c));
  } else {
    auto add = [&](std::uint32_t i) {
      const std::uint32_t c = table.start_col + i;
      if (std::find(columns.begin(), columns.end(), c) == columns.end()) columns.push_back(c);
    };
    for (const StructuredSpecifier* s : column_specs) {
      if (const auto* c = std::get_if<StructuredSpecifier::Column>(&s->value)) {
        auto i = column_position(table, c->name);
        if (!i) return std::nullopt;
        add(*i);
      } else if (const auto* r = std::get_if<StructuredSpecifier::ColumnRange>(&s->value)) {
        auto i = column_position(table, r->start);
        auto j = column_position(table, r->end);
        if (!i || !j) return std::nullopt;
        for (std::uint32_t k = std::min(*i, *j); k <= std::max(*i, *j); ++k) add(k);
      }
    }
  }

  std::vector<StructuredArea> out;
  out.reserve(rows.size());
  for (const Interval& i : rows) out.push_back(StructuredArea{columns, i.first, i.last});
  return out;
}

}  // namespace vek::table

#include "vek/table/structured_ref.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vek::table {
namespace {

using S = StructuredSpecifier;
using Areas = std::vector<StructuredArea>;

S col(std::string_view n) { return S{S::Column{n}}; }
S cols(std::string_view a, std::string_view b) { return S{S::ColumnRange{a, b}}; }
S this_row() { return S{S::ThisRow{}}; }
S special(SpecialItem i) { return S{S::Special{i}}; }

types::TableDef table(std::uint32_t top, std::uint32_t bottom, bool header, bool totals) {
  types::TableDef t;
  t.name = "Tbl";
  t.start_row = top;
  t.end_row = bottom;
  t.start_col = 2;
  t.end_col = 6;
  t.has_header_row = header;
  t.has_totals_row = totals;
  for (const char* n : {"Id", "Region", "Amount", "Qty", "Tax"}) {
    types::TableColumn c;
    c.name = n;
    t.columns.push_back(c);
  }
  return t;
}

StructuredArea area(std::vector<std::uint32_t> c, std::uint32_t a, std::uint32_t b) { return {std::move(c), a, b}; }
const std::vector<std::uint32_t> kAll{2, 3, 4, 5, 6};

TEST(ResolveStructuredRef, Cases) {
  const types::TableDef t = table(0, 10, true, true);
  struct Case {
    std::string what;
    types::TableDef table;
    std::vector<S> specs;
    std::optional<std::uint32_t> row;
    std::optional<Areas> want;
  };
  const std::vector<Case> cases = {
      {"one column: the data rows", t, {col("Amount")}, std::nullopt, Areas{area({4}, 1, 9)}},
      {"#All with a column", t, {special(SpecialItem::All), col("Amount")}, std::nullopt, Areas{area({4}, 0, 10)}},
      {"headers and data merge", t, {special(SpecialItem::Headers), special(SpecialItem::Data)}, std::nullopt,
       Areas{area(kAll, 0, 9)}},
      {"headers and totals stay apart", t, {special(SpecialItem::Headers), special(SpecialItem::Totals)},
       std::nullopt, Areas{area(kAll, 0, 0), area(kAll, 10, 10)}},
      {"totals of a table without them", table(0, 10, true, false), {special(SpecialItem::Totals)}, std::nullopt,
       Areas{}},
      {"headers of a table without them", table(0, 10, false, false), {special(SpecialItem::Headers)},
       std::nullopt, Areas{}},
      {"#All wins wherever it stands", t, {special(SpecialItem::Data), special(SpecialItem::All)}, std::nullopt,
       Areas{area(kAll, 0, 10)}},
      {"header-only table has no data", table(5, 5, true, false), {col("Id")}, std::nullopt, Areas{}},
      {"totals-only table at row 0 keeps row 0", table(0, 0, false, true), {col("Id")}, std::nullopt,
       Areas{area({2}, 0, 0)}},
      {"this row is not bounds-checked", t, {this_row(), col("Amount")}, 42u, Areas{area({4}, 42, 42)}},
      {"this row without a current row", t, {this_row(), col("Amount")}, std::nullopt, std::nullopt},
      {"this row wins over special items", t, {this_row(), special(SpecialItem::Headers)}, 3u,
       Areas{area(kAll, 3, 3)}},
      {"special this row apart from headers", t,
       {special(SpecialItem::ThisRow), special(SpecialItem::Headers)}, 3u, Areas{area(kAll, 0, 0), area(kAll, 3, 3)}},
      {"special this row next to headers merges", t,
       {special(SpecialItem::ThisRow), special(SpecialItem::Headers)}, 1u, Areas{area(kAll, 0, 1)}},
      {"special this row without a current row", t, {special(SpecialItem::ThisRow)}, std::nullopt, std::nullopt},
      {"a range written backwards", t, {cols("Tax", "Amount")}, std::nullopt, Areas{area({4, 5, 6}, 1, 9)}},
      {"duplicates keep first appearance", t, {col("Amount"), cols("Id", "Amount")}, std::nullopt,
       Areas{area({4, 2, 3}, 1, 9)}},
      {"ASCII case folds", t, {col("amount")}, std::nullopt, Areas{area({4}, 1, 9)}},
      {"unknown column", t, {col("Nope")}, std::nullopt, std::nullopt},
      {"no specifiers", t, {}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(resolve_structured_ref(c.specs, c.table, c.row), c.want) << c.what;
}

TEST(ResolveStructuredRef, OnlyAsciiLettersFold) {
  types::TableDef t = table(0, 4, true, false);
  t.columns[0].name = "\xC3\xA4mount";                                          // "ämount"
  EXPECT_EQ(resolve_structured_ref(std::vector<S>{col("\xC3\x84mount")}, t, std::nullopt), std::nullopt);  // "Ämount"
  types::TableDef bare = table(0, 4, true, false);
  bare.columns.clear();
  EXPECT_EQ(resolve_structured_ref(std::vector<S>{col("Id")}, bare, std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace vek::table

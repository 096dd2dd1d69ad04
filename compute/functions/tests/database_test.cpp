#include "vek/functions/database.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "function_test_support.hpp"
#include "vek/types/panic.hpp"

namespace vek::functions {
namespace {

using types::CellErrorKind;
using types::CellValue;

CellValue N(double x) { return CellValue::number(x); }
CellValue T(std::string_view s) { return CellValue::from_text(s); }
CellValue B(bool b) { return CellValue::boolean(b); }
CellValue E(CellErrorKind k) { return CellValue::error(k); }
CellValue grid(std::vector<std::vector<CellValue>> rows) { return CellValue::array_from_rows(std::move(rows)); }

const CellValue& people() {
  static const CellValue& db = *new CellValue(grid({
      {T("Name"), T("Age"), T("City")},
      {T("Ann"), N(30), T("Oslo")},
      {T("Bob"), N(40), T("Rome")},
      {T("Cy"), N(35), T("Oslo")},
  }));
  return db;
}

// The failure of read_database_arguments as (kind, message).
std::pair<CellErrorKind, std::optional<std::string>> failure(const CellValue& database, const CellValue& field,
                                                              const CellValue& criteria) {
  const CellValue args[] = {database, field, criteria};
  const auto r = read_database_arguments(args);
  if (r.has_value()) return {CellErrorKind::Calc, "parsed"};
  const auto message = r.error().error_message();
  return {r.error().error_kind(), message ? std::optional<std::string>(*message) : std::nullopt};
}

TEST(ReadDatabaseArguments, Failures) {
  const CellValue criteria = grid({{T("Age")}});
  using F = std::pair<CellErrorKind, std::optional<std::string>>;
  const F bad_db{CellErrorKind::Value, "invalid database range"};
  const F bad_field{CellErrorKind::Value, "field not found in database headers"};
  const F bad_criteria{CellErrorKind::Value, "invalid criteria range"};
  struct Case {
    const char* name;
    CellValue database, field, criteria;
    F want;
  };
  const std::vector<Case> cases = {
      {"number database", N(1), N(1), criteria, bad_db},
      {"empty database", CellValue::new_array({}, 0), N(1), criteria, bad_db},
      {"an error argument whole, before other checks", N(1), N(1), CellValue::error(CellErrorKind::Na, "m"),
       F{CellErrorKind::Na, "m"}},
      {"first error wins", E(CellErrorKind::Div0), E(CellErrorKind::Na), criteria, F{CellErrorKind::Div0, std::nullopt}},
      {"field 0", people(), N(0), criteria, bad_field},
      {"field -1", people(), N(-1), criteria, bad_field},
      {"field past the columns", people(), N(4), criteria, bad_field},
      {"huge negative field", people(), N(-1e300), criteria, bad_field},
      {"field with trailing blank", people(), T("Age "), criteria, bad_field},
      {"boolean field", grid({{T("TRUE")}, {N(1)}}), B(true), criteria, bad_field},
      {"empty field", people(), CellValue(), criteria, bad_field},
      {"text criteria", people(), N(1), T("Age"), bad_criteria},
      {"empty criteria", people(), N(1), CellValue::new_array({}, 0), bad_criteria},
  };
  for (const Case& c : cases) EXPECT_EQ(failure(c.database, c.field, c.criteria), c.want) << c.name;
}

TEST(ReadDatabaseArguments, Fields) {
  const CellValue criteria = grid({{T("Age")}});
  const CellValue numbered = grid({{N(2024), B(true), CellValue(), T("\xC3\x84rea")}, {N(1), N(2), N(3), N(4)}});
  struct Case {
    const char* name;
    CellValue database, field;
    std::size_t want;
  };
  const std::vector<Case> cases = {
      {"number", people(), N(1), 0},
      {"fraction truncates", people(), N(2.9), 1},
      {"text ignores case", people(), T("AGE"), 1},
      {"last column", people(), N(3), 2},
      {"number header by its text", numbered, T("2024"), 0},
      {"non-ascii header lower-cased", numbered, T("\xC3\xA4REA"), 3},
  };
  for (const Case& c : cases) {
    const CellValue args[] = {c.database, c.field, criteria};
    const auto r = read_database_arguments(args);
    ASSERT_TRUE(r.has_value()) << c.name;
    EXPECT_EQ(r->field_column, c.want) << c.name;
  }
  const CellValue args[] = {numbered, N(1), criteria};
  const auto r = read_database_arguments(args);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->headers, (std::vector<std::string>{"2024", "true", "", "\xC3\xA4rea"}));
  EXPECT_EQ(r->records.size(), 1u);
  EXPECT_EQ(r->criteria_rows, (std::vector<std::vector<CellValue>>{{}})) << "header-only criteria: one empty row";

  const CellValue two[] = {people(), N(1)};
  EXPECT_THROW(read_database_arguments(two), Panic);
}

std::vector<CellValue> select(const CellValue& database, const CellValue& field, const CellValue& criteria) {
  const CellValue args[] = {database, field, criteria};
  const auto r = read_database_arguments(args);
  EXPECT_TRUE(r.has_value());
  return r ? select_database_records(*r) : std::vector<CellValue>{};
}

TEST(SelectDatabaseRecords, Criteria) {
  using V = std::vector<CellValue>;
  struct Case {
    const char* name;
    CellValue criteria;
    V want;
  };
  const std::vector<Case> cases = {
      {"header only selects all", grid({{T("Age")}}), V{T("Ann"), T("Bob"), T("Cy")}},
      {"one condition", grid({{T("Age")}, {T(">32")}}), V{T("Bob"), T("Cy")}},
      {"conditions of a row all hold", grid({{T("Age"), T("City")}, {T(">35"), T("Oslo")}}), V{}},
      {"any criteria row", grid({{T("Age"), T("City")}, {T(">35"), CellValue()}, {CellValue(), T("Oslo")}}),
       V{T("Ann"), T("Bob"), T("Cy")}},
      {"headers ignore case", grid({{T("CITY")}, {T("rome")}}), V{T("Bob")}},
      {"unknown header ignored", grid({{T("Zip")}, {T("123")}}), V{T("Ann"), T("Bob"), T("Cy")}},
      {"blank cell ignored", grid({{T("City")}, {T("   ")}}), V{T("Ann"), T("Bob"), T("Cy")}},
      {"empty criteria row holds", grid({{T("City")}, {CellValue()}, {T("Rome")}}), V{T("Ann"), T("Bob"), T("Cy")}},
      {"wildcard", grid({{T("Name")}, {T("?o*")}}), V{T("Bob")}},
      {"number criterion", grid({{T("Age")}, {N(35)}}), V{T("Cy")}},
      {"two conditions", CellValue::new_array({T("City"), T("Age"), T("Oslo"), T(">31")}, 2), V{T("Cy")}},
  };
  for (const Case& c : cases) EXPECT_EQ(select(people(), T("Name"), c.criteria), c.want) << c.name;
}

TEST(SelectDatabaseRecords, FieldValuesPassThrough) {
  const CellValue db = grid({{T("k"), T("v")}, {N(1), E(CellErrorKind::Div0)}, {N(2), N(5)}, {N(1), CellValue()}});
  const auto got = select(db, T("v"), grid({{T("k")}, {N(1)}}));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(got[0].is_error());
  EXPECT_EQ(got[0].error_kind(), CellErrorKind::Div0);
  EXPECT_TRUE(got[1].is_null());

  // Rows shorter than the field or the condition's column read as empty.
  DatabaseArguments args;
  args.headers = {"k", "v"};
  args.records = {{N(1)}, {N(2), N(3)}};
  args.field_column = 1;
  args.criteria_headers = {"v"};
  args.criteria_rows = {{T("=")}};
  EXPECT_EQ(select_database_records(args), (std::vector<CellValue>{CellValue()}));
  args.criteria_rows = {};
  EXPECT_EQ(select_database_records(args), (std::vector<CellValue>{CellValue(), N(3)}));
}

}  // namespace
}  // namespace vek::functions

namespace vek::functions::testing {
namespace {

using K = CellErrorKind;

// Item, Price, Qty.
const CellValue& fruit() {
  static const CellValue& db = *new CellValue(grid({
      {T("Item"), T("Price"), T("Qty")},
      {T("Apple"), N(12), N(3)},
      {T("Pear"), N(8), T("4")},
      {T("Apple"), N(5), B(true)},
      {T("Plum"), N(20), Empty()},
  }));
  return db;
}

CellValue by_item(std::string_view item) { return grid({{T("Item")}, {T(item)}}); }

TEST(DatabaseFunctions, Aggregates) {
  const CellValue all = grid({{T("Item")}});
  const CellValue apples = by_item("Apple");
  const CellValue none = by_item("Kiwi");
  expect_calls({
      {"DSUM by header text, any case", call("DSUM", {fruit(), T("price"), apples}), N(17)},
      {"DSUM by number 2.9", call("DSUM", {fruit(), N(2.9), apples}), N(17)},
      {"DSUM of nothing is +0", call("DSUM", {fruit(), T("Price"), none}), N(0)},
      {"DAVERAGE", call("DAVERAGE", {fruit(), T("Price"), apples}), N(8.5)},
      {"DAVERAGE of nothing", call("DAVERAGE", {fruit(), T("Price"), none}),
       E(K::Div0, "DAVERAGE: no numeric values in matching rows")},
      {"DPRODUCT", call("DPRODUCT", {fruit(), T("Price"), apples}), N(60)},
      {"DPRODUCT of nothing", call("DPRODUCT", {fruit(), T("Price"), none}), N(0)},
      {"DMAX", call("DMAX", {fruit(), T("Price"), all}), N(20)},
      {"DMIN", call("DMIN", {fruit(), T("Price"), all}), N(5)},
      {"DMAX over texts only", call("DMAX", {fruit(), T("Item"), all}), N(0)},
      {"DCOUNT counts numbers only", call("DCOUNT", {fruit(), T("Qty"), all}), N(1)},
      {"DCOUNTA leaves out empty values", call("DCOUNTA", {fruit(), T("Qty"), all}), N(3)},
      {"DSUM ignores numeric text and TRUE", call("DSUM", {fruit(), T("Qty"), all}), N(3)},
      {"DVAR", call("DVAR", {fruit(), T("Price"), apples}), N(24.5)},
      {"DVAR of one value", call("DVAR", {fruit(), T("Price"), by_item("Pear")}),
       E(K::Div0, "DVAR: need at least 2 numeric values for sample variance")},
      {"DVARP of one value", call("DVARP", {fruit(), T("Price"), by_item("Pear")}), N(0)},
      {"DVARP of nothing", call("DVARP", {fruit(), T("Price"), none}),
       E(K::Div0, "DVARP: no numeric values in matching rows")},
      {"DSTDEV", call("DSTDEV", {fruit(), T("Price"), apples}), N(std::sqrt(24.5))},
      {"DSTDEV of one value", call("DSTDEV", {fruit(), T("Price"), by_item("Plum")}),
       E(K::Div0, "DSTDEV: need at least 2 numeric values for sample standard deviation")},
      {"DSTDEVP", call("DSTDEVP", {fruit(), T("Price"), apples}), N(3.5)},
      {"DSTDEVP of nothing", call("DSTDEVP", {fruit(), T("Price"), none}),
       E(K::Div0, "DSTDEVP: no numeric values in matching rows")},
      {"DSUM overflow", call("DSUM", {grid({{T("x")}, {N(1e308)}, {N(1e308)}}), N(1), grid({{T("x")}})}), E(K::Num)},
  });
}

TEST(DatabaseFunctions, SelectionAndDget) {
  expect_calls({
      {"header-only criteria select every record", call("DCOUNTA", {fruit(), T("Item"), grid({{T("Qty")}})}), N(4)},
      {"an all-blank criteria row selects every record",
       call("DCOUNTA", {fruit(), T("Item"), grid({{T("Item"), T("Price")}, {Empty(), T("  ")}})}), N(4)},
      {"AND within a row", call("DSUM", {fruit(), T("Price"), grid({{T("Item"), T("Price")}, {T("Apple"), T(">6")}})}),
       N(12)},
      {"OR across rows",
       call("DSUM", {fruit(), T("Price"), grid({{T("Item"), T("Price")}, {T("Pear"), Empty()}, {Empty(), T(">15")}})}),
       N(28)},
      {"criteria header naming no column is ignored", call("DSUM", {fruit(), T("Price"), by_item("Zzz")}), N(0)},
      {"DGET one record", call("DGET", {fruit(), T("Qty"), by_item("Pear")}), T("4")},
      {"DGET returns an empty field as it is", call("DGET", {fruit(), T("Qty"), by_item("Plum")}), Empty()},
      {"DGET none", call("DGET", {fruit(), T("Qty"), by_item("Kiwi")}), E(K::Value, "DGET: no records match the criteria")},
      {"DGET several", call("DGET", {fruit(), T("Qty"), by_item("Apple")}),
       E(K::Num, "DGET: more than one record matches the criteria")},
      {"field 0", call("DSUM", {fruit(), N(0), by_item("Apple")}), E(K::Value, "field not found in database headers")},
      {"field -1", call("DSUM", {fruit(), N(-1), by_item("Apple")}), E(K::Value, "field not found in database headers")},
      {"field past the columns", call("DSUM", {fruit(), N(4), by_item("Apple")}),
       E(K::Value, "field not found in database headers")},
      {"a single number as database", call("DSUM", {N(1), N(1), by_item("Apple")}), E(K::Value, "invalid database range")},
      {"a text as criteria", call("DCOUNT", {fruit(), N(2), T("Item")}), E(K::Value, "invalid criteria range")},
      {"an error argument whole", call("DMAX", {fruit(), E(K::Na, "why"), E(K::Div0)}), E(K::Na, "why")},
      {"an error in the field column counts for DCOUNTA",
       call("DCOUNTA", {grid({{T("k"), T("v")}, {N(1), E(K::Ref)}}), T("v"), grid({{T("k")}})}), N(1)},
  });
}

}  // namespace
}  // namespace vek::functions::testing

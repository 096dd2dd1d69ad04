#include "vek/functions/database.hpp"

#include <gtest/gtest.h>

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

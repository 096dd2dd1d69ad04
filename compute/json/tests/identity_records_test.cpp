// JSON forms of identity formulas and compact axis stores.
#include "vek/json/identity_records.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace vek::json {
namespace {

using namespace vek::types;

constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();

std::string hex(std::uint64_t lo) { return CellId(0, lo).to_hex(); }

// One reference of every kind.
IdentityFormula every_kind() {
  IdentityFormula f;
  f.template_text = "{0}+{1}+{2}+{3}+{4}+{5}+{6}+{7}+{8}+{9}";
  f.refs = {
      IdentityCellRef{CellId(1), false, true},
      IdentityRangeRef{CellId(2), CellId(kU64Max, kU64Max), true, false, false, true},
      IdentityRectRangeRef{SheetId(3), RowId(4), ColId(5), RowId(6), ColId(7), true, true, false, false},
      IdentityFullRowRef{RowId(8), true},
      IdentityRowRangeRef{RowId(9), RowId(10), false, true},
      IdentityFullColRef{ColId(11), false},
      IdentityColRangeRef{ColId(12), ColId(13), true, false},
      ExternalCellRef{ExternalLinkId(14), ExternalSheetName{"Data"}, {4, 2}, {true, false}},
      ExternalRangeRef{ExternalLinkId(15), ExternalSheetIndex{2, "Old"}, {{0, 0}, {9, 3}}, {{false, true}, {true, false}}},
      ExternalNameRef{ExternalLinkId(16), ExternalSheetHint{{"abc"}, "Fallback"}, "Rate"},
  };
  f.is_dynamic_array = true;
  f.is_aggregate = true;
  return f;
}

TEST(IdentityFormulaJson, WrittenForm) {
  IdentityFormula f;
  f.template_text = "SUM({0})+{1}";
  f.refs = {IdentityRowRangeRef{RowId(0xab), RowId(0xac), true, false},
            ExternalNameRef{ExternalLinkId(1), std::nullopt, "Rate"}};
  f.is_volatile = true;
  EXPECT_EQ(identity_formula_to_json(f),
            R"({"template":"SUM({0})+{1}","refs":[{"RowRange":{"start_row_id":")" + hex(0xab) +
                R"(","end_row_id":")" + hex(0xac) +
                R"(","start_absolute":true,"end_absolute":false}},{"ExternalName":{"linkId":")" + hex(1) +
                R"(","name":"Rate"}}],"is_dynamic_array":false,"is_volatile":true,"is_aggregate":false})");

  const std::string keys = to_json(std::vector<ExternalSheetKey>{
      ExternalSheetName{"Q1"}, ExternalSheetIndex{3, std::nullopt}, ExternalSheetHint{{"7"}, "Q2"}});
  EXPECT_EQ(keys, R"([{"kind":"name","name":"Q1"},{"kind":"excelSheetIndex","index":3},)"
                  R"({"kind":"vekSheetHint","sheet_id_hint":{"id":"7"},"fallback_name":"Q2"}])");
  EXPECT_EQ(to_json(ExternalCellRef{ExternalLinkId(2), ExternalSheetName{"S"}, {1, 2}, {true, false}}),
            R"({"linkId":")" + hex(2) +
                R"(","sheet":{"kind":"name","name":"S"},"address":{"row":1,"col":2},"abs":{"rowAbs":true,"colAbs":false}})");
}

TEST(IdentityFormulaJson, EveryKindRoundTrips) {
  const IdentityFormula f = every_kind();
  const std::string text = identity_formula_to_json(f);
  auto back = identity_formula_from_json(text);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*back, f);
  auto tree = from_json_value<IdentityFormula>(to_json_value(f));
  ASSERT_TRUE(tree) << tree.error().message();
  EXPECT_EQ(*tree, f);
}

TEST(IdentityFormulaJson, IdsReadFromEveryUuidForm) {
  const std::string forms[] = {
      "0123456789abcdef0123456789abcdef",
      "0123456789ABCDEF0123456789ABCDEF",
      "01234567-89ab-cdef-0123-456789abcdef",
      "{01234567-89AB-CDEF-0123-456789ABCDEF}",
      "urn:uuid:01234567-89ab-cdef-0123-456789abcdef",
  };
  for (const std::string& form : forms) {
    auto f = read_json<IdentityCellRef>(R"({"id":")" + form + R"(","row_absolute":false,"col_absolute":false})");
    ASSERT_TRUE(f) << form << ": " << f.error().message();
    EXPECT_EQ(f->id, CellId(0x0123456789abcdefULL, 0x0123456789abcdefULL)) << form;
    auto link = read_json<ExternalNameRef>(R"({"linkId":")" + form + R"(","name":"x"})");
    ASSERT_TRUE(link) << form;
    EXPECT_EQ(link->link_id.value(), f->id.value());
  }
}

TEST(IdentityFormulaJson, BadInputIsAnError) {
  const char* cases[] = {
      R"({"id":"0123456789abcdef0123456789abcde","row_absolute":false,"col_absolute":false})",
      R"({"id":"01234567-89ab-cdef-0123-456789abcdef0","row_absolute":false,"col_absolute":false})",
      R"({"id":5,"row_absolute":false,"col_absolute":false})",
      R"({"id":"00000000000000000000000000000001","row_absolute":false})",
  };
  for (const char* text : cases) EXPECT_FALSE(read_json<IdentityCellRef>(text)) << text;
  const char* refs[] = {
      R"({"Cells":{"id":"00000000000000000000000000000001","row_absolute":false,"col_absolute":false}})",
      R"({"kind":"Cell"})",
      R"({"ExternalCell":{"linkId":"00000000000000000000000000000001","sheet":{"kind":"book"},"address":{"row":0,"col":0},"abs":{"rowAbs":false,"colAbs":false}}})",
      R"({"ExternalCell":{"linkId":"00000000000000000000000000000001","sheet":{"kind":"name","name":"S"},"address":{"row":4294967296,"col":0},"abs":{"rowAbs":false,"colAbs":false}}})",
  };
  for (const char* text : refs) EXPECT_FALSE(read_json<IdentityRef>(text)) << text;
  EXPECT_FALSE(identity_formula_from_json(R"({"template":"{0}","refs":[]})"));
}

TEST(IdentityFormulaJson, MissingAggregateFlagReadsAsFalse) {
  auto f = identity_formula_from_json(R"({"template":"1","refs":[],"is_dynamic_array":true,"is_volatile":false})");
  ASSERT_TRUE(f) << f.error().message();
  EXPECT_FALSE(f->is_aggregate);
  EXPECT_TRUE(f->is_dynamic_array);
  EXPECT_FALSE(identity_formula_from_json(R"({"template":"1","refs":[],"is_volatile":false})"));
}

TEST(CompactAxisStoreJson, WrittenFormAndRoundTrip) {
  CompactAxisIdentityStore store;
  store.segments = {{0, {9, kU64Max, 100, 4}}, {4, {2, 3, 0, 6}}};
  store.rebuild_reverse_index();
  const std::string text = compact_axis_store_to_json(store);
  EXPECT_EQ(text, R"({"segments":[{"positionStart":0,"run":[9,18446744073709551615,100,4]},)"
                  R"({"positionStart":4,"run":[2,3,0,6]}],)"
                  R"("reverse_index":[{"positionStart":4,"run":[2,3,0,6]},)"
                  R"({"positionStart":0,"run":[9,18446744073709551615,100,4]}]})");
  auto back = compact_axis_store_from_json(text);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*back, store);
}

TEST(CompactAxisStoreJson, ReadingChecksTheStoreAndRebuildsItsIndex) {
  // Runs in their record form; a stale reverse index is replaced.
  auto read = compact_axis_store_from_json(
      R"({"segments":[{"positionStart":0,"run":{"runId":5,"seed":7,"startOffset":0,"len":10}},)"
      R"({"positionStart":10,"run":[5,7,20,5]}],"reverse_index":[]})");
  ASSERT_TRUE(read) << read.error().message();
  ASSERT_EQ(read->reverse_index.size(), 2u);
  const AxisIdentityStore axis = AxisIdentityStore::from_compact(*read);
  const SheetId sheet(1);
  EXPECT_EQ(axis.row_position(sheet, RowId(compact_axis_id(false, sheet, 5, 7, 22))), 12u);

  struct Case {
    const char* segments;
    std::string_view reason;
  };
  const Case cases[] = {
      {R"([{"positionStart":0,"run":[281474976710656,0,0,1]}])", kRunIdOverflowMessage},
      {R"([{"positionStart":4294967295,"run":[1,0,0,1]}])", kSegmentPositionOverflowMessage},
      {R"([{"positionStart":0,"run":[1,0,4294967295,1]}])", kRunEndOffsetOverflowMessage},
      {R"([{"positionStart":5,"run":[1,0,0,5]},{"positionStart":0,"run":[1,0,5,5]}])", kSegmentOrderMessage},
  };
  for (const Case& c : cases) {
    const std::string text = std::string(R"({"segments":)") + c.segments + R"(,"reverse_index":[]})";
    auto r = compact_axis_store_from_json(text);
    ASSERT_FALSE(r) << c.segments;
    EXPECT_EQ(r.error().reason(), c.reason);
    auto tree = read_json<Value>(text);
    ASSERT_TRUE(tree);
    auto from_tree = from_json_value<CompactAxisIdentityStore>(*tree);
    ASSERT_FALSE(from_tree);
    EXPECT_EQ(from_tree.error().reason(), c.reason);
  }
  EXPECT_FALSE(compact_axis_store_from_json(R"({"segments":[{"positionStart":0,"run":[1,0,0]}],"reverse_index":[]})"));
  EXPECT_FALSE(compact_axis_store_from_json(R"({"segments":[{"positionStart":-1,"run":[1,0,0,1]}],"reverse_index":[]})"));
}

}  // namespace
}  // namespace vek::json

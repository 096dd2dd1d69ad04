// A sheet's range store: records written with their payloads, read back,
// removed; entries of another kind and unreadable texts; and the resolution
// of a range to its rectangle in the axis orders.
#include <gtest/gtest.h>

#include "vek/document/ids.hpp"
#include "vek/document/keys.hpp"
#include "vek/document/range_metadata.hpp"
#include "vek/document/workbook_doc.hpp"

namespace vek::document {
namespace {

using collab::InValue;
using types::ColId;
using types::RowId;

struct Store {
  WorkbookDoc wb = new_workbook_doc(5);
  collab::MapRef ranges, payloads, bindings;
  Store() {
    auto txn = wb.doc->write();
    collab::MapRef sheet = wb.sheets.insert_map(txn, "s");
    ranges = sheet.insert_map(txn, key::kRanges);
    payloads = sheet.insert_map(txn, key::kRangePayloads);
    bindings = sheet.insert_map(txn, key::kRangeBindings);
  }
  void write(const RangeMetadata& r, std::vector<std::uint8_t> payload) {
    auto txn = wb.doc->write();
    write_range_metadata(txn, ranges, payloads, r, payload);
  }
  std::vector<RangeData> read(std::vector<std::string>* problems = nullptr) const {
    auto txn = wb.doc->read();
    return read_ranges_map(txn, ranges, payloads, problems);
  }
  std::optional<collab::ValueKind> payload_kind(std::string_view k) const {
    auto txn = wb.doc->read();
    auto v = payloads.get(txn, k);
    if (!v) return std::nullopt;
    return v->kind();
  }
};

RangeMetadata record(std::uint64_t id, RangeKind kind = RangeKind::Data) {
  RangeMetadata r;
  r.range_id = RangeId{id};
  r.kind = kind;
  r.anchor = range_anchor::Strict{{RowId{1}, RowId{2}}, {ColId{3}}};
  r.encoding = RangeEncoding::F64Le;
  r.row_ids = {RowId{1}, RowId{2}};
  r.col_ids = {ColId{3}};
  return r;
}

TEST(RangeStore, WriteReadRewriteAndRemove) {
  Store s;
  const std::string k1 = SmallHex::from_u128(1).to_string();
  ASSERT_EQ(k1, "00000000000000000000000000000001");
  s.write(record(1), {1, 2, 3});
  s.write(record(2, RangeKind::PrintArea), {9});
  s.write(record(1), {7});  // the second write replaces both entries
  s.write(record(3), {});   // an empty payload stays as empty bytes

  auto read = s.read();
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0].metadata(), record(1));
  EXPECT_EQ(read[0].payload, (std::vector<std::uint8_t>{7}));
  EXPECT_EQ(read[1].kind, RangeKind::PrintArea);
  EXPECT_TRUE(read[2].payload.empty());
  EXPECT_EQ(s.payload_kind(SmallHex::from_u128(3).to_string()), collab::ValueKind::Bytes);

  {
    auto txn = s.wb.doc->write();
    s.bindings.insert(txn, k1, InValue::text("owner"));
    remove_range_metadata(txn, s.ranges, s.payloads, 1);
    remove_id_keyed_entry(txn, s.bindings, 1);
    remove_range_metadata(txn, s.ranges, s.payloads, 99);  // absent: no change, no error
  }
  read = s.read();
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].range_id, RangeId{2});
  EXPECT_FALSE(s.payload_kind(k1));
  auto txn = s.wb.doc->read();
  EXPECT_FALSE(s.bindings.contains(txn, k1));
}

TEST(RangeStore, ReaderSkipsOtherKindsAndNamesUnreadableTexts) {
  Store s;
  s.write(record(1), {1});
  {
    auto txn = s.wb.doc->write();
    s.ranges.insert(txn, "number", InValue::number(3));
    s.ranges.insert(txn, "bad", InValue::text("{\"rangeId\":1}"));
    s.ranges.insert(txn, SmallHex::from_u128(4).to_string(), InValue::text(range_metadata_to_json(record(4))));
    s.payloads.insert(txn, SmallHex::from_u128(4).to_string(), InValue::text("not bytes"));
  }
  std::vector<std::string> problems;
  auto read = s.read(&problems);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[1].range_id, RangeId{4});
  EXPECT_TRUE(read[1].payload.empty()) << "a payload entry that is not bytes reads as empty";
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_TRUE(problems[0].starts_with("invalid RangeMetadata for range key bad: ")) << problems[0];
}

TEST(ResolveRangeRect, ListsAndCorners) {
  const std::vector<RowId> rows = {RowId{1}, RowId{2}, RowId{3}, RowId{4}};
  const std::vector<ColId> cols = {ColId{10}, ColId{11}, ColId{12}};
  struct Case {
    const char* what;
    RangeAnchor anchor;
    std::optional<ViewRect> want;
  };
  const RangeKind k = RangeKind::Validation;
  std::vector<RowId> many_rows(20, RowId{99});
  many_rows.push_back(RowId{4});
  many_rows.push_back(RowId{2});
  const Case cases[] = {
      {"lists: smallest and largest found, unknown ids skipped",
       range_anchor::Strict{{RowId{3}, RowId{99}, RowId{2}}, {ColId{12}}}, ViewRect{7, 1, 2, 2, 2, k}},
      {"lists: no row id found", range_anchor::Strict{{RowId{98}}, {ColId{10}}}, std::nullopt},
      {"lists: many ids go through an index", range_anchor::Strict{many_rows, {ColId{11}, ColId{10}}},
       ViewRect{7, 1, 3, 0, 1, k}},
      {"corners as found, not reordered", range_anchor::Elastic{RowId{4}, RowId{2}, ColId{10}, ColId{11}},
       ViewRect{7, 3, 1, 0, 1, k}},
      {"a missing corner", range_anchor::Elastic{RowId{4}, RowId{2}, ColId{10}, ColId{13}}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(resolve_range_rect(c.anchor, 7, k, rows, cols), c.want) << c.what;
}

}  // namespace
}  // namespace vek::document

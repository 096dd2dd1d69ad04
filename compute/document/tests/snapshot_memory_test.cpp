// Reading a snapshot and building the document from it when an allocation
// fails: the operations answer with an error value that names the failure
// ("out of memory", after the reader's or parser's prefix where it arose
// inside one), whichever allocation it is, and a refused build leaves the
// document as it was, also when the allocation fails while it writes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "vek/testing/failing_allocation.hpp"
#include "vek/collab/testing/render.hpp"
#include "vek/document/snapshot.hpp"
#include "vek/document/snapshot_build.hpp"

namespace vek::document {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using vek::testing::FailingAllocation;

// Two sheets with a value, a formula in identity form, a cell beyond the
// declared size, a range and a data-table region; `last_cell_id` is the id of
// the last cell of the second sheet.
std::string snapshot_text(std::string_view last_cell_id) {
  return R"({"sheets":[{"id":"000000000000000000000000000000a1","name":"A","rows":3,"cols":2,"cells":[)"
         R"({"cellId":"000000000000000000000000000000c1","row":0,"col":0,"value":"text"},)"
         R"({"cellId":"000000000000000000000000000000c2","row":1,"col":1,"value":2,"formula":"A1+1",)"
         R"("identityFormula":{"template":"{0}+1","refs":[{"Cell":{"id":"000000000000000000000000000000c1",)"
         R"("row_absolute":false,"col_absolute":false}}],"is_dynamic_array":false,"is_volatile":false,)"
         R"("is_aggregate":true}},)"
         R"({"cellId":"000000000000000000000000000000c3","row":9,"col":0,"value":true}],)"
         R"("ranges":[{"range_id":"0000000000000000000000000000000a","kind":"Data","anchor":{"Strict":{"rowIds":[],)"
         R"("colIds":[]}},"encoding":"None","payload":[1,2],"row_ids":[],"col_ids":[]}]},)"
         R"({"id":"{00000000-0000-0000-0000-0000000000B2}","name":"B","rows":1,"cols":1,"cells":[)"
         R"({"cellId":")" +
         std::string(last_cell_id) +
         R"(","row":0,"col":0,"value":null}]}],)"
         R"("dataTableRegions":[{"sheet":"A","startRow":0,"startCol":0,"endRow":1,"endCol":1,)"
         R"("rowInputRef":null,"colInputRef":null,"ooxmlFlags":null}]})";
}

// Runs `op` with its n-th allocation failing, for n = 0, 1, ... until it
// gets through without a failure; `check(n)` looks at each failed run, and
// the number of allocations `op` makes is returned. `setup` prepares what
// each run works on, with nothing failing.
template <class Setup, class Op, class Check>
std::size_t fail_each_allocation(Setup setup, Op op, Check check) {
  for (std::size_t n = 0;; ++n) {
    auto state = setup();
    bool fired = false;
    {
      FailingAllocation failing(n);
      EXPECT_NO_THROW(op(state)) << "allocation " << n;
      fired = failing.fired();
    }
    if (!fired) return n;
    check(state, n);
  }
}

TEST(SnapshotMemory, ReadingAnswersEveryFailedAllocationWithAnError) {
  const std::string text = snapshot_text("000000000000000000000000000000c4");
  std::expected<WorkbookSnapshot, json::JsonError> got;
  const std::size_t allocations = fail_each_allocation(
      [] { return 0; }, [&](int) { got = read_workbook_snapshot(text); },
      [&](int, std::size_t n) {
        ASSERT_FALSE(got) << "allocation " << n;
        EXPECT_THAT(got.error().message(), HasSubstr("out of memory")) << "allocation " << n;
      });
  EXPECT_GT(allocations, 0u);
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(got->sheets.size(), 2u);
}

// A build with its n-th allocation failing, for every n: an error value
// naming the failure, and a document that holds nothing of the snapshot, nor
// does the update the build left; the document takes the snapshot afterwards.
TEST(SnapshotMemory, AFailedAllocationWhileBuildingLeavesNothingWritten) {
  struct Case {
    const char* name;
    std::string last_cell_id;
    bool builds;  // without a failing allocation
  };
  const Case cases[] = {
      // Every allocation of the build comes before anything would be written.
      {"an unreadable last cell id", "c4", false},
      {"a snapshot that builds", "000000000000000000000000000000c4", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto snapshot = read_workbook_snapshot(snapshot_text(c.last_cell_id));
    ASSERT_TRUE(snapshot) << snapshot.error().message();
    std::string want = "{}";
    if (c.builds) {
      const WorkbookDoc reference = new_workbook_doc(42);
      ASSERT_TRUE(build_doc_from_snapshot(reference, *snapshot));
      want = collab::testing::render_doc(*reference.doc);
    }
    std::expected<void, types::ComputeError> built;
    const std::size_t allocations = fail_each_allocation(
        [] { return new_workbook_doc(42); },
        [&](const WorkbookDoc& wb) { built = build_doc_from_snapshot(wb, *snapshot); },
        [&](const WorkbookDoc& wb, std::size_t n) {
          ASSERT_FALSE(built) << "allocation " << n;
          EXPECT_THAT(built.error().to_string(), EndsWith(": out of memory")) << "allocation " << n;
          EXPECT_EQ(collab::testing::render_doc(*wb.doc), "{}") << "allocation " << n;
          collab::Doc replica(7);
          collab::testing::apply_bytes(replica, wb.doc->read().encode_state());
          EXPECT_EQ(collab::testing::render_doc(replica), "{}") << "allocation " << n;
          EXPECT_EQ(build_doc_from_snapshot(wb, *snapshot).has_value(), c.builds) << "allocation " << n;
          EXPECT_EQ(collab::testing::render_doc(*wb.doc), want) << "allocation " << n;
        });
    EXPECT_GT(allocations, 0u);
    ASSERT_EQ(built.has_value(), c.builds);
    if (!c.builds) {
      EXPECT_EQ(built.error().to_string().substr(0, 18), "UUID parse error: ");
    }
  }
}

}  // namespace
}  // namespace vek::document

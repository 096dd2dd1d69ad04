// The order statistics take two roads: a formula's call reaches the body
// over the argument nodes, a prefixed name (and every caller outside the
// evaluator) the registered body over values. Both pick their values by one
// computation; only the messages and the order of some checks differ. Here
// both roads run over the examples of ranks, k-th values, percentiles,
// quartiles, percent ranks, MEDIAN and MODE, compared by value and error
// kind.
#include <gtest/gtest.h>

#include "test_support.hpp"

namespace vek::engine::testing {
namespace {

// An error shown by its kind alone.
std::string without_message(const std::expected<CellValue, ComputeError>& r) {
  if (r && r->is_error()) return show(CellValue::error(r->error_kind()));
  return show(r);
}

struct Case {
  const char* name;
  const char* args;
  const char* nodes;     // the result of the evaluator's road
  const char* registry;  // the registered body's, when it differs
};

TEST(OrderStatisticsRoads, AgreeOnTheExamples) {
  MemoryWorkbook wb;
  wb.add_sheet("Sheet1");
  wb.set("C1", 4);
  wb.set("C2", 2);
  wb.set("C3", 3);
  wb.set("C4", 1);
  wb.set("D1", 1);
  wb.set("D2", CellValue::error(types::CellErrorKind::Div0));
  const Case cases[] = {
      // Ranks and k-th values.
      {"RANK", "2,{1,2,2,3}", "2", nullptr},
      {"RANK", "2,{1,2,2,3},1", "2", nullptr},
      {"RANK.AVG", "2,{1,2,2,3}", "2.5", nullptr},
      {"RANK.AVG", "2,{1,2,2,3},1", "2.5", nullptr},
      {"RANK", "3,{1,2,2,3}", "1", nullptr},
      {"RANK.EQ", "3,{1,2,2,3},1", "4", nullptr},
      {"RANK", "2.00000000001,{1,2,3}", "2", nullptr},
      {"RANK", "2.5,{1,2,3}", "#N/A", nullptr},
      {"RANK.EQ", "2.5,{1,2,3}", "#N/A", nullptr},
      {"RANK", "1,{1,2},0.5", "2", nullptr},
      {"RANK", "1,{1,2},TRUE", "1", nullptr},
      {"RANK", "1,{\"1\",\"2\"}", "#N/A", nullptr},
      {"RANK", "3,C1:C4", "2", nullptr},
      {"RANK", "1,D1:D2", "#DIV/0!", nullptr},
      {"LARGE", "{3,5,1},1", "5", nullptr},
      {"LARGE", "{3,5,1},2.9", "3", nullptr},
      {"SMALL", "{3,5,1},1", "1", nullptr},
      {"SMALL", "C1:C4,3", "3", nullptr},
      {"LARGE", "{3,5,1},0", "#NUM!", nullptr},
      {"LARGE", "{3,5,1},4", "#NUM!", nullptr},
      {"LARGE", "{\"a\"},1", "#NUM!", nullptr},
      {"LARGE", "D1:D2,0", "#NUM!", nullptr},
      {"LARGE", "D1:D2,1", "#DIV/0!", nullptr},
      // Percentiles and quartiles.
      {"QUARTILE.INC", "{1,2,3,4},1", "1.75", nullptr},
      {"QUARTILE.INC", "{1,2,3,4},4", "4", nullptr},
      {"QUARTILE", "{1,2,3,4},3.9", "3.25", nullptr},
      {"QUARTILE.INC", "{1,2,3,4},4.5", "#NUM!", nullptr},
      {"QUARTILE.INC", "{1,\"x\",TRUE,3},\"2\"", "2", nullptr},
      {"PERCENTILE.INC", "{1,2,3,4},0.3", "1.9", nullptr},
      {"PERCENTILE.INC", "C1:C4,0.3", "1.9", nullptr},
      {"PERCENTILE", "5,0.7", "5", nullptr},
      {"QUARTILE.EXC", "{1,2,3,4},1", "1.25", nullptr},
      {"QUARTILE.EXC", "{1,2},1", "#NUM!", nullptr},
      {"PERCENTILE.EXC", "{1,2,3},0.1", "#NUM!", nullptr},
      {"PERCENTILE.EXC", "{1,2,3,4},1", "#NUM!", nullptr},
      {"PERCENTILE.INC", "D1:D2,0.5", "#DIV/0!", nullptr},
      {"PERCENTILE.INC", "D1:D2,2", "#NUM!", nullptr},
      // The evaluator looks at a data argument that is itself an error
      // before the position; the registered body reads the position first.
      {"PERCENTILE.INC", "1/0,2", "#DIV/0!", "#NUM!"},
      // Percent ranks.
      {"PERCENTRANK.INC", "{1,2,3,4},2.5", "0.5", nullptr},
      {"PERCENTRANK.INC", "{1,2,3},2", "0.5", nullptr},
      {"PERCENTRANK", "{1,2,4},3", "0.75", nullptr},
      {"PERCENTRANK.INC", "{1,2,4},3,1", "0.7", nullptr},
      {"PERCENTRANK.EXC", "{1,2,3},2", "0.5", nullptr},
      {"PERCENTRANK.EXC", "{1,2,3,4},1", "0.2", nullptr},
      {"PERCENTRANK.INC", "{1,2,3,4},5", "#N/A", nullptr},
      {"PERCENTRANK.EXC", "{5},5", "0.5", nullptr},
      {"PERCENTRANK.INC", "{1,2,3,4},2,0.5", "#NUM!", nullptr},
      {"PERCENTRANK.INC", "{1,2,3,4},2,FALSE", "#NUM!", nullptr},
      // One number equal to x: the evaluator ranks it 0, the registered body
      // divides by n - 1 = 0.
      {"PERCENTRANK.INC", "{5},5", "0", "#NUM!"},
      // MEDIAN and MODE.
      {"MEDIAN", "3,1,2", "2", nullptr},
      {"MEDIAN", "4,1,3,2", "2.5", nullptr},
      {"MEDIAN", "C1:C4", "2.5", nullptr},
      {"MEDIAN", "\"a\",TRUE", "#NUM!", nullptr},
      {"MEDIAN", "D1:D2,5", "#DIV/0!", nullptr},
      {"MODE", "1,2,2,3,3", "2", nullptr},
      {"MODE.SNGL", "3,3,2,2", "3", nullptr},
      {"MODE", "1,2,3", "#N/A", nullptr},
      {"MODE", "{1,2;2,1}", "1", nullptr},
  };
  for (const Case& c : cases) {
    const std::string call = std::string(c.name) + "(" + c.args + ")";
    EXPECT_EQ(without_message(wb.eval("=" + call)), c.nodes) << call << " in a formula";
    EXPECT_EQ(without_message(wb.eval("=_xlfn." + call)), c.registry ? c.registry : c.nodes)
        << call << " through the registry";
  }
  // The roads are told apart by the messages of the registered bodies.
  EXPECT_EQ(show(wb.eval("=RANK(2.5,{1,2,3})")), "#N/A");
  EXPECT_EQ(show(wb.eval("=_xlfn.RANK(2.5,{1,2,3})")), "#N/A(RANK: value 2.5 not found in data array)");
}

}  // namespace
}  // namespace vek::engine::testing

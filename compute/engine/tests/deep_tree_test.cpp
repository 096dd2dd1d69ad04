// Long operator chains nest one tree level per term. Every walk over such a
// tree (evaluation, the sub-expression cache's keys, the lambda memo's
// invariant search, the reference operators) must give the right value
// without exhausting the stack, also on a small worker stack.
#include <gtest/gtest.h>

#include <pthread.h>

#include <string>
#include <vector>

#include "test_support.hpp"

namespace vek::engine::testing {
namespace {

constexpr int kTerms = 20'000;

// head, then `terms` copies of `term` joined by `op`, then tail.
std::string chain(std::string_view head, std::string_view op, std::string_view term, int terms,
                  std::string_view tail) {
  std::string s(head);
  s.reserve(s.size() + static_cast<std::size_t>(terms) * (op.size() + term.size()) + tail.size());
  for (int i = 0; i < terms; ++i) {
    if (i > 0) s += op;
    s += term;
  }
  s += tail;
  return s;
}

// `first` followed by `terms` - 1 times "+0": the first operand is the
// deepest leaf of the tree.
std::string zeros_after(std::string_view head, std::string_view first, int terms, std::string_view tail) {
  return chain(std::string(head) + std::string(first) + "+", "+", "0", terms - 1, tail);
}

struct Case {
  const char* what;
  std::string formula;
  std::string expected;
};

// Each case is evaluated in order on one workbook: later cases may find
// what earlier ones left in the per-thread sub-expression cache.
std::vector<Case> deep_cases(int n) {
  std::string ones = chain("", "+", "1", n, "");
  auto num = [](int x) { return std::to_string(x); };
  return {
      {"SUM of a chain", "=SUM(" + ones + ")", num(n)},
      {"IF with a deep condition", "=IF(" + ones + ">1,\"big\",\"small\")", "\"big\""},
      {"IF with a deep branch", "=IF(TRUE," + ones + ")", num(n)},
      {"LET binding a chain", "=LET(x," + ones + ",x*2)", num(2 * n)},
      {"MAP over a deep lambda body", chain("=MAP({1,2},LAMBDA(x,x+", "+", "1", n, "))"),
       "{" + num(n + 1) + "," + num(n + 2) + "}"},
      {"REDUCE over a deep lambda body", chain("=REDUCE(0,{1,2},LAMBDA(a,b,a+b+", "+", "1", n, "))"),
       num(2 * n + 3)},
      {"BYROW over a deep lambda body", chain("=BYROW({1,1;2,3},LAMBDA(r,SUM(r)+", "+", "1", n, "))"),
       "{" + num(n + 2) + ";" + num(n + 5) + "}"},
      {"cell-shaped LET name at the bottom of a lambda body",
       zeros_after("=MAP({1,2},LAMBDA(x,", "LET(a1,x*10,a1)", n, "))"), "{10,20}"},
      {"cell-shaped LET name binding a deep expression",
       zeros_after("=MAP({1,2},LAMBDA(x,LET(a1,", "x*10", n, ",a1+B2)))"), "{12,22}"},
      {"deep array-valued call", zeros_after("=IF({1,1},", "1", n, ")"), "{1,1}"},
      {"same call differing only in its deepest leaf", zeros_after("=IF({1,1},", "2", n, ")"), "{2,2}"},
      {"deep array-valued call reading a local name", zeros_after("=LET(a1,3,IF({1,1},", "a1", n, "))"),
       "{3,3}"},
      {"the same with another binding", zeros_after("=LET(a1,4,IF({1,1},", "a1", n, "))"), "{4,4}"},
      {"intersection chain", chain("=SUM(", " ", "A1:B2", n, ")"), "3"},
      {"range operator chain", chain("=SUM(", ":", "A1", n, ":B2)"), "3"},
      {"implicit intersection of a range chain", chain("=@", ":", "A1", n, ""), "1"},
      {"AREAS of an intersection chain", chain("=AREAS(", " ", "A1:B2", n, ")"), "1"},
      {"AREAS of a range chain", chain("=AREAS(", ":", "A1", n, ")"), "1"},
      {"postfix percent chain", "=SUM(1" + std::string(static_cast<std::size_t>(n), '%') + ")",
       "!Depth limit exceeded"},
  };
}

struct DeepTreeTest : ::testing::Test {
  DeepTreeTest() {
    wb.add_sheet("Sheet1");
    wb.set("A1", 1);
    wb.set("B2", 2);
  }
  MemoryWorkbook wb;
};

TEST_F(DeepTreeTest, LongChainsEvaluate) {
  for (const Case& c : deep_cases(kTerms)) EXPECT_EQ(show(wb.eval(c.formula)), c.expected) << c.what;
}

// The walks are bounded by their depth, not by the stack left: they must fit
// on a 1 MiB worker stack even when the evaluator has gone as deep as it may.
TEST_F(DeepTreeTest, LongChainsOnSmallStackThread) {
  struct Job {
    MemoryWorkbook* wb;
    std::vector<std::string> results;
    std::vector<std::string> formulas;
  } job{&wb, {}, {}};
  std::vector<Case> cases = deep_cases(kTerms);
  // A recursion that ends at the depth limit, each level first evaluating a
  // call whose tree is just within the walks' limit, or beyond it.
  std::vector<Case> at_depth;
  for (int terms : {240, 1000}) {
    std::string body = chain("", "+", "1", terms, "");
    at_depth.push_back({"cache walks at the deepest evaluation", "=LET(f,LAMBDA(n,SUM(" + body + ")+f(n+1)),f(1))",
                        "!Depth limit exceeded"});
    at_depth.push_back({"memo walks at the deepest evaluation",
                        "=LET(f,LAMBDA(n,SUM(MAP({1,2},LAMBDA(x,LET(a1,x,a1+" + body + "))))+f(n+1)),f(1))",
                        "!Depth limit exceeded"});
  }
  cases.insert(cases.end(), at_depth.begin(), at_depth.end());
  for (const Case& c : cases) job.formulas.push_back(c.formula);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 1024 * 1024);
  pthread_t t;
  ASSERT_EQ(pthread_create(
                &t, &attr,
                [](void* p) -> void* {
                  auto* j = static_cast<Job*>(p);
                  for (const std::string& f : j->formulas) j->results.push_back(show(j->wb->eval(f)));
                  return nullptr;
                },
                &job),
            0);
  pthread_join(t, nullptr);
  pthread_attr_destroy(&attr);
  ASSERT_EQ(job.results.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(job.results[i], cases[i].expected) << cases[i].what;
}

}  // namespace
}  // namespace vek::engine::testing

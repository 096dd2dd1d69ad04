// The step, depth and scope limits stop runaway formulas with engine errors
// instead of exhausting the stack.
#include <gtest/gtest.h>

#include <thread>

#include "test_support.hpp"

namespace vek::engine::testing {
namespace {

// A literal wrapped in `parens` parentheses: parens + 1 open activations.
parser::Ast nested_parens(std::size_t parens) {
  parser::AstArena arena;
  ASTNode node{ASTNode::Number{7}};
  for (std::size_t i = 0; i < parens; ++i) node = ASTNode{ASTNode::Paren{arena.node(node)}};
  return parser::Ast(std::move(arena), node);
}

struct LimitsTest : ::testing::Test {
  LimitsTest() {
    wb.add_sheet("Sheet1");
    wb.set("A1", 1);
  }
  MemoryWorkbook wb;
};

TEST_F(LimitsTest, DepthLimitAtExactly512Activations) {
  EXPECT_EQ(show(sync_block_on(nested_parens(511).root(), wb)), "7");
  EXPECT_EQ(show(sync_block_on(nested_parens(512).root(), wb)), "!Depth limit exceeded");
}

TEST_F(LimitsTest, StepBudgetBoundary) {
  auto lit = parser::parse_formula("=1");
  EvalState st(wb);
  st.steps = kStepBudget - 1;
  EXPECT_TRUE(evaluate_boxed(st, lit->ast.root()).has_value());
  EXPECT_EQ(st.depth, 0u);
  auto over = evaluate_boxed(st, lit->ast.root());
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().to_compute_error().to_string(), "Operation limit exceeded");
}

TEST_F(LimitsTest, DeadlinePolledEvery1024Steps) {
  auto lit = parser::parse_formula("=1");
  EvalState st(wb);
  st.deadline = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  st.steps = 1000;
  EXPECT_TRUE(evaluate_boxed(st, lit->ast.root()).has_value());  // not a polling step
  st.steps = 1023;
  auto r = evaluate_boxed(st, lit->ast.root());
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().to_compute_error().to_string(), "Deadline exceeded");
}

// Text building looks at the clock by the bytes it builds, not by steps.
TEST_F(LimitsTest, DeadlinePolledWhileTextIsBuilt) {
  wb.set("B1", CellValue::from_text(std::string(700'000, 'x')));
  auto chain = wb.parse("=B1&B1");
  ASSERT_TRUE(chain);
  EvalState st(wb);
  st.deadline = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  auto r = evaluate_boxed(st, chain->ast.root());
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().to_compute_error().to_string(), "Deadline exceeded");
  EXPECT_LT(st.steps, kDeadlinePollInterval);
  EvalState without_deadline(wb);
  EXPECT_TRUE(evaluate_boxed(without_deadline, chain->ast.root()).has_value());
}

TEST_F(LimitsTest, ScopeLimitOnLambdaApplication) {
  auto no_capture = parser::parse_formula("=LAMBDA(x,x)");
  EvalState st(wb);
  auto plain = evaluate_boxed(st, no_capture->ast.root());
  st.scopes.resize(1);
  auto captured = evaluate_boxed(st, no_capture->ast.root());
  ASSERT_TRUE(plain && captured && captured->is_lambda());
  st.scopes.resize(511);
  CellValue arg = CellValue::number(3);
  auto ok = apply_lambda(st, *plain, std::span<const CellValue>(&arg, 1));
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(show(*ok), "3");
  EXPECT_EQ(st.scopes.size(), 511u);
  auto refused = apply_lambda(st, *captured, std::span<const CellValue>(&arg, 1));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind(), EvalFailure::Kind::DepthLimit);
  EXPECT_EQ(st.scopes.size(), 511u);
}

TEST_F(LimitsTest, RunawayFormulasStopWithEngineErrors) {
  struct Case {
    const char* formula;
    const char* expected;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"=LET(f,LAMBDA(n,f(n+1)),f(1))", "!Depth limit exceeded"},
           {"=LET(f,LAMBDA(n,1+f(n+1)),f(1))", "!Depth limit exceeded"},
           {"=LET(f,LAMBDA(g,n,IF(n=0,0,1+g(g,n-1))),f(f,100))", "100"},
           {"=LET(f,LAMBDA(g,n,IF(n=0,0,1+g(g,n-1))),f(f,100000))", "!Depth limit exceeded"},
           {"=LET(f,LAMBDA(n,LET(a,n,f(a))),f(1))", "!Depth limit exceeded"},
           {"=SUM(MAKEARRAY(1024,1024,LAMBDA(r,c,r+c+r+c+r+c)))", "!Operation limit exceeded"},
       }) {
    EXPECT_EQ(show(wb.eval(c.formula)), c.expected) << c.formula;
  }
}

// An operator over a row and a column builds rows x columns values: past the
// bound on built arrays it answers the dimensions error instead of allocating.
TEST_F(LimitsTest, OperatorBroadcastHeldToTheBound) {
  EXPECT_EQ(show(wb.eval("=SEQUENCE(1048576)+SEQUENCE(1,16384)")),
            "#CALC!(+: dimensions 1048576x16384 too large)");
  EXPECT_EQ(show(wb.eval("=ROWS(SEQUENCE(2000)*SEQUENCE(1,1000))")), "2000");
}

// Worker threads have smaller stacks; the evaluation reports DepthLimit
// before it runs out of stack there too.
TEST_F(LimitsTest, DeepRecursionOnSmallStackThread) {
  std::string result;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 1024 * 1024);
  struct Arg {
    MemoryWorkbook* wb;
    std::string* out;
  } arg{&wb, &result};
  pthread_t t;
  ASSERT_EQ(pthread_create(
                &t, &attr,
                [](void* p) -> void* {
                  auto* a = static_cast<Arg*>(p);
                  *a->out = show(a->wb->eval("=LET(f,LAMBDA(n,1+f(n+1)),f(1))"));
                  return nullptr;
                },
                &arg),
            0);
  pthread_join(t, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(result, "!Depth limit exceeded");
}

TEST_F(LimitsTest, EvaluationsShareNothing) {
  EXPECT_EQ(show(wb.eval("=LET(x,1,x)")), "1");
  EXPECT_EQ(show(wb.eval("=x")), "#NAME?(Undefined name 'x')");
}

}  // namespace
}  // namespace vek::engine::testing

// The compact writer: float text, escaping, trees.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vek/json/reader.hpp"
#include "vek/json/value_builder.hpp"
#include "vek/json/writer.hpp"
#include "vek/types/panic.hpp"

namespace vek::json {
namespace {

TEST(Writer, DoublesInShortestRoundTripText) {
  struct Case {
    double d;
    const char* text;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.0, "1.0"},
      {15.0, "15.0"},
      {-2.0, "-2.0"},
      {100.0, "100.0"},
      {12.5, "12.5"},
      {0.1, "0.1"},
      {-2.5, "-2.5"},
      {1.0 / 3.0, "0.3333333333333333"},
      {123456789.125, "123456789.125"},
      {1e15, "1000000000000000.0"},
      {9007199254740993.0, "9007199254740992.0"},
      {1234567890123456.7, "1234567890123456.8"},
      {1e16, "1e+16"},
      {-1e16, "-1e+16"},
      {2.25e20, "2.25e+20"},
      {1e21, "1e+21"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {0.001, "0.001"},
      {0.00001, "0.00001"},
      {0.000015, "0.000015"},
      {9.99e-6, "9.99e-6"},
      {1.5e-7, "1.5e-7"},
      {5e-324, "5e-324"},
      {std::nan(""), "null"},
      {inf, "null"},
      {-inf, "null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_double(c.d), c.text) << c.d;
    if (std::isfinite(c.d)) {
      auto back = parse(c.text);
      ASSERT_TRUE(back) << c.text;
      EXPECT_EQ(back->as_double(), c.d) << c.text;
      EXPECT_EQ(std::signbit(back->as_double()), std::signbit(c.d)) << c.text;
    }
  }
}

TEST(Writer, StringsAreEscapedOnlyWhereNeeded) {
  std::string out;
  append_quoted(out, "a\"b\\c/\b\f\n\r\t\x01\x1f\x7f \xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(out, "\"a\\\"b\\\\c/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f \xC3\xA9\xF0\x9F\x98\x80\"");
  std::string nul;
  append_quoted(nul, std::string_view("\0", 1));
  EXPECT_EQ(nul, "\"\\u0000\"");
}

TEST(Writer, CompactFormWithCommasPlacedByTheWriter) {
  std::string out;
  Writer w(out);
  w.begin_object();
  w.key("a");
  w.begin_array();
  w.u64(1);
  w.i64(-2);
  w.f64(3);
  w.begin_object();
  w.end_object();
  w.begin_array();
  w.end_array();
  w.end_array();
  w.key("b");
  w.null();
  w.key("c");
  w.boolean(false);
  w.key("d");
  w.string("x");
  w.end_object();
  EXPECT_EQ(w.view(), R"({"a":[1,-2,3.0,{},[]],"b":null,"c":false,"d":"x"})");
  w.flush();
  EXPECT_EQ(out, R"({"a":[1,-2,3.0,{},[]],"b":null,"c":false,"d":"x"})");
}

TEST(Writer, TreesWriteAsTheyRead) {
  const std::string text =
      R"({"z":[1,-1,1.5,-0.0,1e+16,"s\n",true,null,{}],"a":{"k":[]},"n":18446744073709551615})";
  auto v = parse(text);
  ASSERT_TRUE(v);
  EXPECT_EQ(to_text(*v), text);

  ValueBuilder b;
  b.begin_object(2);
  b.key("x");
  b.f64(std::nan(""));
  b.key("y");
  b.begin_array();
  b.string("q");
  b.end_array();
  b.key("x");  // a key given again replaces its value in place
  b.u64(2);
  b.end_object();
  EXPECT_EQ(to_text(b.take()), R"({"x":2,"y":["q"]})");
}

}  // namespace
}  // namespace vek::json

namespace vek::json {
namespace {

TEST(Messages, NameListsAndFoundValues) {
  const std::string_view one[] = {"A"};
  const std::string_view two[] = {"A", "B"};
  const std::string_view three[] = {"A", "B", "C"};
  EXPECT_EQ(msg::unknown_variant("x", one), "unknown variant `x`, expected `A`");
  EXPECT_EQ(msg::unknown_variant("x", two), "unknown variant `x`, expected `A` or `B`");
  EXPECT_EQ(msg::unknown_field("x", three), "unknown field `x`, expected one of `A`, `B`, `C`");
  EXPECT_EQ(msg::unknown_field("x", {}), "unknown field `x`, there are no fields");
  EXPECT_EQ(msg::found_float(1e16), "floating point `1e+16`");
  EXPECT_EQ(msg::found_float(0.25), "floating point `0.25`");
  EXPECT_EQ(msg::found_string("tab\there \x1b\xE2\x80\x8B"),
            "string \"tab\\there \\u{1b}\\u{200b}\"");
  EXPECT_EQ(msg::expect_struct_len("ExtensionList", 1), "struct ExtensionList with 1 element");
  EXPECT_EQ(msg::expect_in_sequence(1), "1 element in sequence");
}

}  // namespace
}  // namespace vek::json

namespace vek::json {
namespace {

TEST(Writer, BuilderRefusesUnbalancedEnds) {
  ValueBuilder b;
  b.begin_array();
  EXPECT_THROW(b.end_object(), vek::Panic);
  b.end_array();
  EXPECT_THROW(b.end_array(), vek::Panic);
}

}  // namespace
}  // namespace vek::json

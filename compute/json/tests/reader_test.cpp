// The pull reader: syntax failures with their places, number kinds, strings,
// skipping and the nesting limit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "vek/json/reader.hpp"

namespace vek::json {
namespace {

std::string parse_message(std::string_view text) {
  auto v = parse(text);
  return v ? std::string("ok") : v.error().message();
}

struct SyntaxCase {
  const char* what;
  std::string text;
  std::string message;
};

TEST(Reader, SyntaxFailuresNameThePlace) {
  const SyntaxCase cases[] = {
      {"empty text", "", "EOF while parsing a value at line 1 column 0"},
      {"blanks only", "  \n ", "EOF while parsing a value at line 2 column 1"},
      {"bare word", "abc", "expected value at line 1 column 1"},
      {"bare hex id", "ab12", "expected value at line 1 column 1"},
      {"open list", "[1,2", "EOF while parsing a list at line 1 column 4"},
      {"open object", R"({"a":1)", "EOF while parsing an object at line 1 column 6"},
      {"open object after key", R"({"a")", "EOF while parsing an object at line 1 column 4"},
      {"open string", R"("abc)", "EOF while parsing a string at line 1 column 4"},
      {"missing colon", R"({"a" 1})", "expected `:` at line 1 column 6"},
      {"missing list comma", "[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"missing object comma", R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
      {"short literal", "nul", "EOF while parsing a value at line 1 column 3"},
      {"wrong literal", "nulx", "expected ident at line 1 column 4"},
      {"wrong true", "trux", "expected ident at line 1 column 4"},
      {"bad escape", R"("\x")", "invalid escape at line 1 column 3"},
      {"bad hex escape", R"("\u12G4")", "invalid escape at line 1 column 6"},
      {"short hex escape", R"("\u12)", "EOF while parsing a string at line 1 column 5"},
      {"leading zero", "01", "invalid number at line 1 column 2"},
      {"lone minus", "-", "EOF while parsing a value at line 1 column 1"},
      {"minus letter", "-a", "invalid number at line 1 column 2"},
      {"point at end", "1.", "EOF while parsing a value at line 1 column 2"},
      {"point letter", "1.x", "invalid number at line 1 column 3"},
      {"exponent at end", "1e", "EOF while parsing a value at line 1 column 2"},
      {"exponent letter", "1ex", "invalid number at line 1 column 3"},
      {"too large", "1e400", "number out of range at line 1 column 5"},
      {"too large negative", "[-1.5e999]", "number out of range at line 1 column 9"},
      {"lone leading surrogate", R"("\uD800")", "unexpected end of hex escape at line 1 column 8"},
      {"lone trailing surrogate", R"("\uDC00")",
       "lone leading surrogate in hex escape at line 1 column 7"},
      {"unpaired surrogates", R"("\uD800\u0041")",
       "lone leading surrogate in hex escape at line 1 column 13"},
      {"control character", "\"a\x01\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"not UTF-8", "\"\xff\"", "invalid unicode code point at line 1 column 3"},
      {"number key", "{1:2}", "key must be a string at line 1 column 2"},
      {"key after comma", R"({"a":1,2:3})", "key must be a string at line 1 column 8"},
      {"list trailing comma", "[1,]", "trailing comma at line 1 column 4"},
      {"object trailing comma", R"({"a":1,})", "trailing comma at line 1 column 8"},
      {"after the value", "[1] x", "trailing characters at line 1 column 5"},
      {"second value", "1 2", "trailing characters at line 1 column 3"},
      {"lines counted", "[1,\n\n  x]", "expected value at line 3 column 3"},
      {"stray bracket", "]", "expected value at line 1 column 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_message(c.text), c.message) << c.what;
}

TEST(Reader, NestingStopsAt128Levels) {
  const std::string ok = std::string(127, '[') + std::string(127, ']');
  EXPECT_EQ(parse_message(ok), "ok");
  const std::string deep = std::string(128, '[') + std::string(128, ']');
  EXPECT_EQ(parse_message(deep), "recursion limit exceeded at line 1 column 128");
  std::string objects;
  for (int i = 0; i < 128; ++i) objects += R"({"a":)";
  EXPECT_EQ(parse_message(objects), "recursion limit exceeded at line 1 column 636");
}

TEST(Reader, NumbersKeepTheirKind) {
  struct Case {
    const char* text;
    Value::Kind kind;
  };
  const Case cases[] = {
      {"7", Value::Kind::uint},
      {"0", Value::Kind::uint},
      {"-7", Value::Kind::int_},
      {"7.0", Value::Kind::floating},
      {"-0", Value::Kind::floating},
      {"1e2", Value::Kind::floating},
      {"18446744073709551615", Value::Kind::uint},
      {"18446744073709551616", Value::Kind::floating},
      {"-9223372036854775808", Value::Kind::int_},
      {"-9223372036854775809", Value::Kind::floating},
  };
  for (const auto& c : cases) {
    auto v = parse(c.text);
    ASSERT_TRUE(v) << c.text;
    EXPECT_EQ(v->kind(), c.kind) << c.text;
  }
  EXPECT_EQ(parse("18446744073709551615")->as_uint(), 18446744073709551615ull);
  EXPECT_EQ(parse("-9223372036854775808")->as_int(), INT64_MIN);
  EXPECT_TRUE(std::signbit(parse("-0")->as_floating()));
  EXPECT_EQ(parse("1e-400")->as_floating(), 0.0);
  EXPECT_TRUE(std::signbit(parse("-1e-400")->as_floating()));
  EXPECT_EQ(parse("0.1")->as_floating(), 0.1);
  EXPECT_EQ(parse("2.2250738585072011e-308")->as_floating(), 2.2250738585072011e-308);
}

TEST(Reader, StringsAreViewsUnlessEscaped) {
  const std::string text = R"(["plain", "tab\there", "\u00e9\ud83d\ude00", "é"])";
  Reader r(text);
  r.begin_array();
  bool first = true;
  ASSERT_TRUE(r.next_element(first));
  std::string_view plain = r.read_string();
  EXPECT_EQ(plain, "plain");
  EXPECT_TRUE(plain.data() >= text.data() && plain.data() < text.data() + text.size());
  ASSERT_TRUE(r.next_element(first));
  EXPECT_EQ(r.read_string(), "tab\there");
  ASSERT_TRUE(r.next_element(first));
  EXPECT_EQ(r.read_string(), "\xC3\xA9\xF0\x9F\x98\x80");
  ASSERT_TRUE(r.next_element(first));
  EXPECT_EQ(r.read_string(), "\xC3\xA9");
  EXPECT_FALSE(r.next_element(first));
  r.end_array();
  r.finish();
}

TEST(Reader, SkippingChecksSyntaxButTakesNoLevels) {
  auto skip = [](std::string_view text) {
    auto r = read_with(text, [](Reader& rd) {
      rd.skip_value();
      return 0;
    });
    return r ? std::string("ok") : r.error().message();
  };
  EXPECT_EQ(skip(std::string(500, '[') + std::string(500, ']')), "ok");
  EXPECT_EQ(skip(R"({"a":[1,{"b":"c\n"}],"d":null})"), "ok");
  EXPECT_EQ(skip("[1,}"), "expected value at line 1 column 4");
  EXPECT_EQ(skip("[1 2]"), "expected `,` or `]` at line 1 column 4");
  EXPECT_EQ(skip(R"({"a" 1})"), "expected `:` at line 1 column 6");
  EXPECT_EQ(skip("{1:2}"), "key must be a string at line 1 column 2");
  EXPECT_EQ(skip("[1,2"), "EOF while parsing a list at line 1 column 4");
  EXPECT_EQ(skip("[01]"), "invalid number at line 1 column 3");
  EXPECT_EQ(skip(R"(["\q"])"), "invalid escape at line 1 column 4");
  EXPECT_EQ(skip("[tru]"), "expected ident at line 1 column 5");
}

TEST(Reader, ObjectsKeepOrderAndTheLastOfRepeatedKeys) {
  auto v = parse(R"({"b":1,"a":2,"b":3})");
  ASSERT_TRUE(v);
  const Object& o = v->as_object();
  ASSERT_EQ(o.size(), 2u);
  EXPECT_EQ(o[0].first, "b");
  EXPECT_EQ(o[0].second, Value(3));
  EXPECT_EQ(o[1].first, "a");

  auto kept = read_with(R"({"b":1,"a":2,"b":3})", [](Reader& r) { return r.read_value(true); });
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->as_object().size(), 3u);
}

}  // namespace
}  // namespace vek::json

// The tree: object order, replacement, duplicates and the index of large objects.
#include <gtest/gtest.h>

#include <string>

#include "vek/json/value.hpp"

namespace vek::json {
namespace {

TEST(Value, ObjectsKeepInsertionOrderAndReplaceInPlace) {
  Object o;
  o.insert("b", 1);
  o.insert("a", "x");
  o.insert("b", true);
  ASSERT_EQ(o.size(), 2u);
  EXPECT_EQ(o[0].first, "b");
  EXPECT_EQ(o[0].second, Value(true));
  EXPECT_EQ(*o.find("a"), Value("x"));
  EXPECT_EQ(o.find("c"), nullptr);
  o.append("a", 5);  // duplicates kept; lookups find the first
  EXPECT_EQ(o.size(), 3u);
  EXPECT_EQ(*o.find("a"), Value("x"));
  EXPECT_TRUE(o.erase("a"));
  EXPECT_EQ(o.size(), 1u);
  EXPECT_FALSE(o.erase("a"));
}

TEST(Value, LargeObjectsStayConsistentThroughGrowthCopiesAndErasure) {
  Object o;
  for (int i = 0; i < 300; ++i) o.insert("k" + std::to_string(i), i);
  for (int i = 0; i < 300; i += 7) o.insert("k" + std::to_string(i), -i);  // replace
  o.append("k5", 999);                                                     // duplicate
  Object copy = o;
  for (int i = 0; i < 300; i += 2) EXPECT_TRUE(copy.erase("k" + std::to_string(i)));
  for (int i = 0; i < 300; ++i) {
    const std::string k = "k" + std::to_string(i);
    const Value want = i % 7 == 0 && i ? Value(-i) : Value(i);
    ASSERT_NE(o.find(k), nullptr) << k;
    EXPECT_EQ(*o.find(k), want) << k;
    if (i % 2 == 0) {
      EXPECT_EQ(copy.find(k), nullptr) << k;
    } else {
      ASSERT_NE(copy.find(k), nullptr) << k;
      EXPECT_EQ(*copy.find(k), want) << k;
    }
  }
  EXPECT_EQ(o.size(), 301u);
  EXPECT_EQ(o[0].first, "k0");
  EXPECT_EQ(o[300].first, "k5");
}

TEST(Value, NumbersOfDifferentKindsDiffer) {
  EXPECT_EQ(Value(7).kind(), Value::Kind::uint);
  EXPECT_EQ(Value(-7).kind(), Value::Kind::int_);
  EXPECT_EQ(Value(std::int64_t{7}), Value(std::uint64_t{7}));
  EXPECT_NE(Value(7), Value(7.0));
  Array nested{Value(Object{}), Value(Array{1, 2})};
  Value a(nested);
  Value b = a;
  EXPECT_EQ(a, b);
  b.as_array()[1].as_array().push_back(3);
  EXPECT_NE(a, b);
  a = std::move(a.as_array()[1]);  // a value may take one of its own parts
  EXPECT_EQ(a, Value(Array{1, 2}));
}

}  // namespace
}  // namespace vek::json

namespace vek::json {
namespace {

TEST(Value, OptionalMemberInserts) {
  Object o;
  value_map_insert_opt_i64(o, "a", -5);
  value_map_insert_opt_i32(o, "b", std::nullopt);
  variant_map_insert_opt_string(o, "c", "x");
  value_map_insert_opt_i64(o, "a", std::nullopt);  // replaced in place
  ASSERT_EQ(o.size(), 3u);
  EXPECT_EQ(o[0].first, "a");
  EXPECT_TRUE(o[0].second.is_null());
  EXPECT_TRUE(o[1].second.is_null());
  EXPECT_EQ(o[2].second, Value("x"));
}

}  // namespace
}  // namespace vek::json

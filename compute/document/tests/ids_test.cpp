#include "vek/document/ids.hpp"

#include <gtest/gtest.h>

namespace vek::document {
namespace {

constexpr types::U128 make(std::uint64_t hi, std::uint64_t lo) { return (types::U128{hi} << 64) | lo; }

TEST(SmallHex, WritesThirtyTwoLowerCaseDigitsHighWordFirst) {
  EXPECT_EQ(SmallHex::from_u128(1).view(), "00000000000000000000000000000001");
  EXPECT_EQ(SmallHex::from_u128(make(0xABCDEF0123456789ULL, 0xFEDCBA9876543210ULL)).view(),
            "abcdef0123456789fedcba9876543210");
}

TEST(ParseHexId, DigitsAndUuidFormsGiveOneId) {
  const types::U128 want = make(0x0123456789abcdefULL, 0x0011223344556677ULL);
  for (const char* text : {"0123456789abcdef0011223344556677", "0123456789ABCDEF0011223344556677",
                           "01234567-89ab-cdef-0011-223344556677", "{01234567-89ab-cdef-0011-223344556677}",
                           "urn:uuid:01234567-89AB-CDEF-0011-223344556677"}) {
    auto got = parse_hex_id(text);
    ASSERT_TRUE(got) << text;
    EXPECT_EQ(*got, want) << text;
  }
  EXPECT_EQ(SmallHex::from_u128(*parse_hex_id("0123456789ABCDEF0011223344556677")).view(),
            "0123456789abcdef0011223344556677");
}

TEST(ParseHexId, BadCharacterReportsTheUuidReadersDescription) {
  auto got = parse_hex_id("0123456789abcdef001122334455667g");
  ASSERT_FALSE(got);
  EXPECT_NE(got.error().message.find("invalid character"), std::string::npos) << got.error().message;
  EXPECT_NE(got.error().message.find("`g` at 32"), std::string::npos) << got.error().message;
  EXPECT_FALSE(parse_hex_id("s1"));
}

TEST(ParseHexKey, PlainHexWithOptionalPlus) {
  struct Case {
    const char* text;
    std::optional<types::U128> want;
  };
  const Case cases[] = {
      {"ff", 255},
      {"+ff", 255},
      {"+00000000000000000000000000000001", 1},
      {"000000000000000000000000000000001", 1},  // 33 digits, leading zero
      {"100000000000000000000000000000000", std::nullopt},  // 33 significant digits
      {"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", ~types::U128{0}},
      {"-1", std::nullopt},
      {"+", std::nullopt},
      {"", std::nullopt},
      {"12g", std::nullopt},
      {"01234567-89ab-cdef-0011-223344556677", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_hex_key(c.text), c.want) << c.text;
}

TEST(ParseDecimalKey, DigitsWithOptionalPlusWithinSixtyFourBits) {
  struct Case {
    const char* text;
    std::optional<std::uint64_t> want;
  };
  const Case cases[] = {
      {"0", 0},
      {"+7", 7},
      {"007", 7},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-1", std::nullopt},
      {"++1", std::nullopt},
      {"1 ", std::nullopt},
      {"1e3", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_decimal_key(c.text), c.want) << c.text;
}

}  // namespace
}  // namespace vek::document

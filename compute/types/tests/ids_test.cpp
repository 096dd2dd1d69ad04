#include "vek/types/ids.hpp"

#include <absl/container/flat_hash_set.h>
#include <algorithm>
#include <gtest/gtest.h>

#include <random>
#include <type_traits>
#include <vector>

#include "vek/types/siphash.hpp"

namespace vek::types {
namespace {

U128 make(std::uint64_t hi, std::uint64_t lo) { return (static_cast<U128>(hi) << 64) | lo; }

TEST(SipHash, ReferenceVectorsOf128BitOutput) {
  // Key 00 01 .. 0f, message 00 01 .. (n-1): the authors' published vectors.
  struct Case {
    std::size_t len;
    std::array<std::uint8_t, 16> out;
  };
  const Case cases[] = {
      {0, {0xa3, 0x81, 0x7f, 0x04, 0xba, 0x25, 0xa8, 0xe6, 0x6d, 0xf6, 0x72, 0x14, 0xc7, 0x55, 0x02, 0x93}},
      {1, {0xda, 0x87, 0xc1, 0xd8, 0x6b, 0x99, 0xaf, 0x44, 0x34, 0x76, 0x59, 0x11, 0x9b, 0x22, 0xfc, 0x45}},
      {2, {0x81, 0x77, 0x22, 0x8d, 0xa4, 0xa4, 0x5d, 0xc7, 0xfc, 0xa3, 0x8b, 0xde, 0xf6, 0x0a, 0xff, 0xe4}},
      {7, {0xa1, 0xf1, 0xeb, 0xbe, 0xd8, 0xdb, 0xc1, 0x53, 0xc0, 0xb8, 0x4a, 0xa6, 0x1f, 0xf0, 0x82, 0x39}},
      {8, {0x3b, 0x62, 0xa9, 0xba, 0x62, 0x58, 0xf5, 0x61, 0x0f, 0x83, 0xe2, 0x64, 0xf3, 0x14, 0x97, 0xb4}},
      {15, {0x54, 0x93, 0xe9, 0x99, 0x33, 0xb0, 0xa8, 0x11, 0x7e, 0x08, 0xec, 0x0f, 0x97, 0xcf, 0xc3, 0xd9}},
      {16, {0x6e, 0xe2, 0xa4, 0xca, 0x67, 0xb0, 0x54, 0xbb, 0xfd, 0x33, 0x15, 0xbf, 0x85, 0x23, 0x05, 0x77}},
      {63, {0x51, 0x50, 0xd1, 0x77, 0x2f, 0x50, 0x83, 0x4a, 0x50, 0x3e, 0x06, 0x9a, 0x97, 0x3f, 0xbd, 0x7c}},
  };
  std::vector<std::uint8_t> message(64);
  for (std::size_t i = 0; i < message.size(); ++i) message[i] = static_cast<std::uint8_t>(i);
  for (const Case& c : cases) {
    SipHash128 h = siphash24_128(std::span(message.data(), c.len), 0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL);
    std::array<std::uint8_t, 16> got{};
    for (int i = 0; i < 8; ++i) {
      got[i] = static_cast<std::uint8_t>(h.first >> (8 * i));
      got[8 + i] = static_cast<std::uint8_t>(h.second >> (8 * i));
    }
    EXPECT_EQ(got, c.out) << "length " << c.len;
  }
  // Zero key, empty message.
  EXPECT_EQ(siphash24_128({}), (SipHash128{0x7de0a38047d74950ULL, 0xf4f2ced447ab0242ULL}));
}

// SipHash-1-3, zero key, over the bytes 0, 1, 2, ...: reference values of an
// independent implementation. Each message is also fed in uneven pieces and
// through the number writers, which must not change the hash.
TEST(SipHasher13, ReferenceValuesWholeAndInPieces) {
  struct Case {
    std::size_t len;
    std::uint64_t hash;
  };
  const Case cases[] = {{1, 0x68a914128e01e473ULL},  {3, 0x4d4c9a4a8ef6e0adULL},  {7, 0x2f098ab0c751325aULL},
                        {8, 0xead411e67ebe2eeaULL},  {15, 0xf30eb725bb91c9eaULL}, {16, 0x8972188433a5c5b7ULL},
                        {63, 0x385d3e39e5f37359ULL}};
  std::vector<std::uint8_t> message(64);
  for (std::size_t i = 0; i < message.size(); ++i) message[i] = static_cast<std::uint8_t>(i);
  for (const Case& c : cases) {
    SipHasher13 whole;
    whole.write(std::span(message.data(), c.len));
    EXPECT_EQ(whole.finish(), c.hash) << "length " << c.len;

    SipHasher13 pieces;
    std::size_t at = 0;
    for (std::size_t step = 1; at < c.len; ++step) {
      const std::size_t n = std::min(step, c.len - at);
      pieces.write(std::span(message.data() + at, n));
      at += n;
    }
    EXPECT_EQ(pieces.finish(), c.hash) << "length " << c.len << " in pieces";

    SipHasher13 numbers;
    at = 0;
    if (c.len >= 13) {
      numbers.write_u8(message[0]);
      numbers.write_u32(0x04030201u);
      numbers.write_u64(0x0c0b0a0908070605ULL);
      at = 13;
    }
    numbers.write(std::span(message.data() + at, c.len - at));
    EXPECT_EQ(numbers.finish(), c.hash) << "length " << c.len << " through the number writers";
  }
}

TEST(Ids, DistinctFamiliesNoConversion) {
  static_assert(!std::is_convertible_v<SheetId, CellId>);
  static_assert(!std::is_convertible_v<RowId, ColId>);
  static_assert(sizeof(CellId) == 16);
  absl::flat_hash_set<CellId> set = {CellId(1), CellId(2), CellId(1)};
  EXPECT_EQ(set.size(), 2u);
  EXPECT_LT(CellId(0, 5), CellId(1, 0));
}

TEST(Ids, KeyForm) {
  struct Case {
    U128 id;
    const char* hex;
  };
  const Case cases[] = {
      {0, "00000000000000000000000000000000"},
      {1, "00000000000000000000000000000001"},
      {~U128(0), "ffffffffffffffffffffffffffffffff"},
      {make(0x0123456789abcdefULL, 0xfedcba9876543210ULL), "0123456789abcdeffedcba9876543210"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encode_hex_id(c.id), c.hex);
    EXPECT_EQ(CellId(c.id).to_hex(), c.hex);
    EXPECT_EQ(SheetId(c.id).to_hex(), c.hex);
    EXPECT_EQ(RowId(c.id).to_hex(), c.hex);
    EXPECT_EQ(ColId(c.id).to_hex(), c.hex);
  }
  EXPECT_EQ(debug_string(CellId(1)), "CellId(00000000-0000-0000-0000-000000000001)");
  EXPECT_EQ(debug_string(SheetId(make(0x0123456789abcdefULL, 0xfedcba9876543210ULL))),
            "SheetId(01234567-89ab-cdef-fedc-ba9876543210)");
}

TEST(Ids, KeyFormRoundTrips) {
  std::mt19937_64 rng(7);
  for (int i = 0; i < 1000; ++i) {
    U128 id = make(rng(), rng());
    if (i % 3 == 0) id >>= (rng() % 128);  // short values keep their leading zeros
    auto back = parse_uuid(encode_hex_id(id));
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(*back == id);
    auto hyphenated = parse_uuid(uuid_text(id));
    ASSERT_TRUE(hyphenated.has_value());
    EXPECT_TRUE(*hyphenated == id);
  }
}

TEST(Ids, UuidTextForms) {
  const U128 id = make(0x0123456789abcdefULL, 0x0123456789abcdefULL);
  const char* accepted[] = {
      "0123456789abcdef0123456789abcdef",
      "0123456789ABCDEF0123456789ABCDEF",
      "01234567-89ab-cdef-0123-456789abcdef",
      "01234567-89AB-CDEF-0123-456789ABCDEF",
      "{01234567-89ab-cdef-0123-456789abcdef}",
      "urn:uuid:01234567-89ab-cdef-0123-456789abcdef",
  };
  for (const char* text : accepted) {
    auto got = deserialize_uuid_str(text);
    ASSERT_TRUE(got.has_value()) << text << ": " << got.error().message;
    EXPECT_TRUE(*got == id) << text;
  }
  struct Bad {
    const char* text;
    const char* message;
  };
  const Bad rejected[] = {
      {"0123456789abcdef0123456789abcde", "invalid length: expected length 32 for simple format, found 31"},
      {"0123456789abcdef0123456789abcdef0", "invalid length: expected length 32 for simple format, found 33"},
      {"", "invalid length: expected length 32 for simple format, found 0"},
      {"0123456789abcdef0123456789abcdeg",
       "invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-fA-F-], found `g` at 32"},
      {"012345678-9ab-cdef-0123-456789abcdef", "invalid group length in group 0: expected 8, found 9"},
      {"01234567-89abc-def-0123-456789abcdef", "invalid group length in group 1: expected 4, found 5"},
      {"01234567-89ab-cdef-0123456789abcdef", "invalid group count: expected 5, found 4"},
      {"01234567-89ab-cdef-0123-456789abcdef0", "invalid group length in group 4: expected 12, found 13"},
      {"{01234567-89ab-cdef-0123-456789abcdef", "invalid character: expected an optional prefix of `urn:uuid:` "
                                                "followed by [0-9a-fA-F-], found `{` at 1"},
      {"URN:UUID:01234567-89ab-cdef-0123-456789abcdef",
       "invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-fA-F-], found `U` at 1"},
      {"0123456789abcdef0123456789abcd\xc3\xa9",
       "invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-fA-F-], found `\xc3\xa9` at "
       "31"},
      {"0123456789abcdef0123456789abcd\xff\xff", "non-UTF8 input"},
  };
  for (const Bad& b : rejected) {
    auto got = parse_uuid(b.text);
    ASSERT_FALSE(got.has_value()) << b.text;
    EXPECT_EQ(got.error().message, b.message) << b.text;
  }
}

TEST(Ids, VirtualCellIds) {
  CellId v = virtual_cell_id(SheetId(1), RowId(2), ColId(3));
  EXPECT_EQ(v.to_hex(), "fffffffffffffffe180e17c6e3ead5ba");
  EXPECT_TRUE(is_virtual_cell_id(v));
  EXPECT_EQ(virtual_cell_id(SheetId(1), RowId(2), ColId(3)), v);
  EXPECT_NE(virtual_cell_id(SheetId(1), RowId(3), ColId(2)), v);
  CellId big = virtual_cell_id(SheetId(~U128(0)), RowId(make(0xA710000000000000ULL, 9)), ColId(0));
  EXPECT_EQ(big.high(), kVirtualCellIdHigh);
  EXPECT_FALSE(is_virtual_cell_id(CellId(make(5, 1))));
}

TEST(Ids, ColumnLetters) {
  struct Case {
    std::uint32_t col;
    const char* letters;
  };
  const Case cases[] = {{0, "A"},      {25, "Z"},       {26, "AA"},  {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"},
                        {18278, "AAAA"}, {4294967295u, "MWLQKWV"}};
  for (const Case& c : cases) {
    std::string out = "x!";
    col_to_letter(c.col, out);
    EXPECT_EQ(out, std::string("x!") + c.letters) << c.col;
  }
}

}  // namespace
}  // namespace vek::types

// The block scans under the reader. Reading byte by byte is the reference:
// every wider level must read every text to the same tree, the same records
// and the same failure with the same place, for strings whose escapes and
// multi-byte characters sit on 16-, 32- and 64-byte boundaries, for runs of
// whitespace, numbers at the end of the text, deep nesting and randomly
// damaged documents. Long arrays read into vectors are counted by a
// structural scan, which must find their exact length.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "vek/json/schema.hpp"

namespace vek::json::block_scan {

struct ScanCell {
  std::string id;
  std::uint32_t row = 0;
  double value = 0;
  std::optional<std::string> text;
  std::vector<std::int32_t> tags;
};
VEK_JSON_DECLARE(ScanCell);

constexpr auto json_schema(Tag<ScanCell>) {
  using namespace schema;
  return record<ScanCell>("ScanCell", field("id", &ScanCell::id), field("row", &ScanCell::row),
                          field("value", &ScanCell::value), field("text_of_the_cell", &ScanCell::text, optional),
                          field("tags", &ScanCell::tags, defaulted));
}
VEK_JSON_DEFINE(ScanCell)

namespace {

using detail::ScanLevel;

// Readers made while it lives scan at `level`.
class AtLevel {
 public:
  explicit AtLevel(ScanLevel level) : saved_(detail::scan_level()) { detail::set_scan_level(level); }
  ~AtLevel() { detail::set_scan_level(saved_); }
  AtLevel(const AtLevel&) = delete;
  AtLevel& operator=(const AtLevel&) = delete;

 private:
  ScanLevel saved_;
};

std::vector<ScanLevel> wider_levels() {
  std::vector<ScanLevel> out;
  for (ScanLevel l : {ScanLevel::sse2, ScanLevel::avx2}) {
    if (l <= detail::best_scan_level()) out.push_back(l);
  }
  return out;
}

template <class T>
std::string shown(const std::expected<T, JsonError>& r) {
  if (!r) return "error: " + r.error().message();
  if constexpr (std::is_same_v<T, Value>) {
    return to_text(*r);
  } else {
    return to_json(*r);
  }
}

// What the three ways of reading make of a text: a tree, a checked skip,
// and typed records.
std::string outcome(std::string_view text) {
  const auto skipped = read_with(text, [](Reader& r) {
    r.skip_value();
    return 0;
  });
  return shown(parse(text)) + " | " + (skipped ? std::string("skipped") : skipped.error().message()) + " | " +
         shown(read_json<std::vector<ScanCell>>(text));
}

// Each wider level reads `text` as the byte-by-byte reading does.
void expect_same_at_every_level(std::string_view text, const std::string& what) {
  std::string reference;
  {
    AtLevel at(ScanLevel::scalar);
    reference = outcome(text);
  }
  for (ScanLevel level : wider_levels()) {
    AtLevel at(level);
    EXPECT_EQ(outcome(text), reference) << what << " at level " << static_cast<int>(level);
  }
}

std::vector<ScanLevel> all_levels() {
  std::vector<ScanLevel> out{ScanLevel::scalar};
  for (ScanLevel l : wider_levels()) out.push_back(l);
  return out;
}

// ---------------------------------------------------------------- strings

struct Piece {
  const char* what;
  std::string written;  // in the JSON text
  std::string decoded;  // in the string read
};

const Piece kPieces[] = {
    {"escaped quote", R"(\")", "\""},
    {"escaped backslash", R"(\\)", "\\"},
    {"two escaped backslashes before a quote", R"(\\\\\")", "\\\\\""},
    {"escaped line feed", R"(\n)", "\n"},
    {"hex escape", R"(\u00e9)", "\xC3\xA9"},
    {"surrogate pair", R"(\ud83d\ude00)", "\xF0\x9F\x98\x80"},
    {"two-byte character", "\xC3\xA9", "\xC3\xA9"},
    {"three-byte character", "\xE6\x9D\xB1", "\xE6\x9D\xB1"},
    {"four-byte character", "\xF0\x9F\x99\x82", "\xF0\x9F\x99\x82"},
    {"brackets and commas", "],[{,}", "],[{,}"},
};

TEST(BlockScan, StringsReadAlikeWhereverTheirEscapesFall) {
  std::vector<std::size_t> places;
  for (std::size_t before = 0; before <= 70; ++before) places.push_back(before);
  for (std::size_t before : {127u, 128u, 129u, 1023u, 4096u, 10000u}) places.push_back(before);  // long strings
  for (const Piece& piece : kPieces) {
    for (std::size_t before : places) {
      const std::size_t after = before <= 70 ? 70 - before : 33;
      const std::string text = "\"" + std::string(before, 'a') + piece.written + std::string(after, 'b') + "\"";
      const std::string expected = std::string(before, 'a') + piece.decoded + std::string(after, 'b');
      for (ScanLevel level : all_levels()) {
        AtLevel at(level);
        auto v = parse(text);
        ASSERT_TRUE(v) << piece.what << " after " << before << ": " << v.error().message();
        EXPECT_EQ(v->as_string(), expected) << piece.what << " after " << before << " at level "
                                            << static_cast<int>(level);
      }
      expect_same_at_every_level("[" + text + "]", std::string(piece.what) + " after " + std::to_string(before));
    }
  }
}

TEST(BlockScan, StringFaultsAreReportedAtTheSamePlace) {
  struct Fault {
    const char* what;
    std::string piece;
    // The column of the failure for `before` bytes ahead of the piece and 70
    // bytes in all, or 0 where only agreement is checked.
    std::size_t (*column)(std::size_t before);
    std::string reason;
  };
  const Fault faults[] = {
      {"control character", "\x01", [](std::size_t before) { return before + 2; },
       "control character (\\u0000-\\u001F) found while parsing a string"},
      {"tab", "\t", [](std::size_t before) { return before + 2; },
       "control character (\\u0000-\\u001F) found while parsing a string"},
      {"byte that begins nothing", "\xFF", [](std::size_t) -> std::size_t { return 73; },
       "invalid unicode code point"},
      {"lone continuation byte", "\x80", [](std::size_t) -> std::size_t { return 73; }, "invalid unicode code point"},
      {"cut two-byte character", "\xC3z", [](std::size_t) -> std::size_t { return 74; },
       "invalid unicode code point"},
      {"overlong form", "\xE0\x80\x80", [](std::size_t) -> std::size_t { return 75; }, "invalid unicode code point"},
      {"encoded surrogate", "\xED\xA0\x80", [](std::size_t) -> std::size_t { return 75; },
       "invalid unicode code point"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", [](std::size_t) -> std::size_t { return 76; },
       "invalid unicode code point"},
      {"bad escape", "\\x", [](std::size_t before) { return before + 3; }, "invalid escape"},
      {"bad hex digit", "\\u12G4", [](std::size_t before) { return before + 6; }, "invalid escape"},
      {"lone trailing surrogate", "\\uDC00", [](std::size_t before) { return before + 7; },
       "lone leading surrogate in hex escape"},
  };
  for (const Fault& f : faults) {
    for (std::size_t before = 0; before <= 70; ++before) {
      const std::string text = "\"" + std::string(before, 'a') + f.piece + std::string(70 - before, 'b') + "\"";
      const std::string expected = f.reason + " at line 1 column " + std::to_string(f.column(before));
      for (ScanLevel level : all_levels()) {
        AtLevel at(level);
        auto v = parse(text);
        ASSERT_FALSE(v) << f.what << " after " << before;
        EXPECT_EQ(v.error().message(), expected) << f.what << " after " << before << " at level "
                                                 << static_cast<int>(level);
      }
      expect_same_at_every_level("[" + text + ",\"x\"]", std::string(f.what) + " after " + std::to_string(before));
    }
  }
}

TEST(BlockScan, TextsCutShortInsideStringsFailAlike) {
  const std::string full = "[\"" + std::string(40, 'a') + "\\\"\xC3\xA9\\u00e9\xF0\x9F\x99\x82" +
                           std::string(40, 'b') + "\",\"" + std::string(70, 'c') + "\"]";
  for (std::size_t n = 0; n <= full.size(); ++n) {
    expect_same_at_every_level(std::string_view(full).substr(0, n), "cut at " + std::to_string(n));
  }
}

// ---------------------------------------------------------------- whitespace, numbers, nesting

std::string blanks(std::size_t n) {
  static constexpr char kBlank[] = {' ', '\t', '\r', '\n', ' ', ' '};
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += kBlank[i % sizeof kBlank];
  return out;
}

TEST(BlockScan, WhitespaceRunsOfEveryLength) {
  for (std::size_t n = 0; n <= 70; ++n) {
    const std::string ok = blanks(n) + "[" + blanks(n) + "1" + blanks(n) + "," + blanks(n) + "{" + blanks(n) +
                           "\"k\"" + blanks(n) + ":" + blanks(n) + "true" + blanks(n) + "}" + blanks(n) + "]" +
                           blanks(n);
    for (ScanLevel level : all_levels()) {
      AtLevel at(level);
      auto v = parse(ok);
      ASSERT_TRUE(v) << n << ": " << v.error().message();
      EXPECT_EQ(to_text(*v), R"([1,{"k":true}])") << n;
    }
    expect_same_at_every_level(ok, "blanks " + std::to_string(n));
    // A byte that is not whitespace ends the run, wherever it falls.
    expect_same_at_every_level(blanks(n) + "\v1", "vertical tab after " + std::to_string(n));
    expect_same_at_every_level("[1" + blanks(n) + "2]", "no comma after " + std::to_string(n));
    expect_same_at_every_level("[1" + blanks(n), "end after " + std::to_string(n));
    expect_same_at_every_level("[1]" + blanks(n) + "x", "trailing after " + std::to_string(n));
  }
}

TEST(BlockScan, NumbersAtTheEndOfTheText) {
  const char* numbers[] = {"0",   "-0",  "7",   "-7",  "12345678901234567890", "1.5", "1e5", "-1.25e-3",
                           "1e400", "1e-400", "-", "1.", "1e", "1e+", "01", "-a", "0x1", "1.5.2"};
  for (const char* n : numbers) {
    for (std::size_t pad : {0u, 1u, 15u, 16u, 31u, 32u, 63u, 64u}) {
      expect_same_at_every_level(blanks(pad) + n, std::string(n) + " after " + std::to_string(pad));
      expect_same_at_every_level("[" + blanks(pad) + n, std::string("[") + n + " after " + std::to_string(pad));
    }
  }
}

TEST(BlockScan, NumbersOfEveryLength) {
  // Every length of the integer and the fraction part, with what may follow
  // them, read alike and to the correctly rounded value.
  const char* after[] = {"", ",1]", ",12345678,12345678]", "]", "]         ", " ", "x", "xxxxxxxxxx",
                         "e5", "e5        ", "E-2", ".5", ".5        ", "0"};
  for (int whole = 1; whole <= 22; ++whole) {
    for (int frac = -1; frac <= 20; ++frac) {
      std::string number;
      for (int i = 0; i < whole; ++i) number += static_cast<char>('1' + (i * 7 + frac + 3) % 9);
      if (frac >= 0) number += ".";
      for (int i = 0; i < frac; ++i) number += static_cast<char>('0' + (i * 3 + whole) % 10);
      for (const char* a : after) {
        for (const std::string& sign : {std::string(), std::string("-")}) {
          const std::string text = "[" + sign + number + a;
          expect_same_at_every_level(text, text);
          if (*a != ',' || frac < 1) continue;
          // The value is the correctly rounded one.
          auto v = parse(text);
          ASSERT_TRUE(v) << text;
          EXPECT_EQ(v->as_array()[0].as_double(), std::strtod((sign + number).c_str(), nullptr)) << text;
        }
      }
    }
  }
}

TEST(BlockScan, NestingLimitAlike) {
  for (int depth : {127, 128, 129}) {
    expect_same_at_every_level(std::string(depth, '[') + std::string(depth, ']'), "arrays " + std::to_string(depth));
    std::string objects;
    for (int i = 0; i < depth; ++i) objects += R"({"a":)";
    objects += "1" + std::string(depth, '}');
    expect_same_at_every_level(objects, "objects " + std::to_string(depth));
  }
}

// ---------------------------------------------------------------- record keys

TEST(BlockScan, RecordKeysAlike) {
  // Keys are matched against the text a block at a time: keys that only
  // begin like a field's, blanks before the colon, escaped keys, unknown
  // keys longer than a block, and keys near the end of the text.
  const std::string tail = R"("row":1,"value":2,"text_of_the_cell":"t"})";
  const std::string keys[] = {
      R"("id":"a",)",           R"("id" :"a",)",        R"("id"
:"a",)",
      R"("i":"a","id":"b",)",   R"("idx":"a","id":"b",)", R"("\u0069d":"a",)",
      R"("id":"a","identity_of_a_field_with_a_long_name":[1,{"x":2}],)",
      R"("id":"a","id":"b",)",  R"("id""a",)",          R"("id":"a" ,)",
      R"("id":"a","text_of_the_cel":"u",)", R"("id":"a","text_of_the_cell" :"u",)",
  };
  for (const std::string& k : keys) {
    const std::string record = "{" + k + tail;
    expect_same_at_every_level("[" + record + "]", record);
    expect_same_at_every_level("[" + record + "," + record + "]", record + " twice");
    for (std::size_t n = 0; n <= record.size(); ++n) {
      expect_same_at_every_level("[" + record.substr(0, n), record + " cut at " + std::to_string(n));
    }
  }
}

// ---------------------------------------------------------------- trees

TEST(BlockScan, TreeKeysWithEscapesAndRepeats) {
  // Escaped keys are decoded into the buffer the next string reuses; they
  // must survive the values read after them, and repeats are found by their
  // decoded text, in small objects and in indexed ones.
  std::string big = "{";
  for (int i = 0; i < 20; ++i) big += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  big += R"("k\u0035":"five","k19":"last"})";
  const struct {
    std::string text;
    std::string plain;
    std::string kept;
  } cases[] = {
      {R"({"a\u0062":1,"ab":2})", R"({"ab":2})", R"({"ab":1,"ab":2})"},
      {R"({"k\u0031":"v\u0032","k\u0033":{"k\u0034":"x\ty"}})", R"({"k1":"v2","k3":{"k4":"x\ty"}})",
       R"({"k1":"v2","k3":{"k4":"x\ty"}})"},
      {big,
       R"({"k0":0,"k1":1,"k2":2,"k3":3,"k4":4,"k5":"five","k6":6,"k7":7,"k8":8,"k9":9,"k10":10,"k11":11,)"
       R"("k12":12,"k13":13,"k14":14,"k15":15,"k16":16,"k17":17,"k18":18,"k19":"last"})",
       ""},
  };
  for (const auto& c : cases) {
    for (ScanLevel level : all_levels()) {
      AtLevel at(level);
      auto v = parse(c.text);
      ASSERT_TRUE(v) << c.text;
      EXPECT_EQ(to_text(*v), c.plain);
      if (c.kept.empty()) continue;
      auto kept = read_with(c.text, [](Reader& r) { return r.read_value(true); });
      ASSERT_TRUE(kept);
      EXPECT_EQ(to_text(*kept), c.kept);
    }
  }
  auto v = parse(big);
  ASSERT_TRUE(v);
  EXPECT_EQ(*v->find("k5"), Value("five"));
  EXPECT_EQ(*v->find("k19"), Value("last"));
}

// ---------------------------------------------------------------- counted arrays

// An element whose strings put quotes, escapes and brackets at shifting
// places in the blocks the count scans.
std::string tricky_string(std::size_t i) {
  std::string s = std::string(i % 67, 'x');
  switch (i % 5) {
    case 0: s += R"(\"],[{\\)"; break;
    case 1: s += R"(\\)"; break;
    case 2: s += "\xE6\x9D\xB1],"; break;
    case 3: s += R"(\\\")"; break;
    default: s += "}"; break;
  }
  return "\"" + s + "\"";
}

TEST(BlockScan, LongArraysAreCountedExactly) {
  for (std::size_t n : {31u, 32u, 33u, 64u, 65u, 200u, 1000u}) {
    std::string strings = "[";
    std::string nested = "[";
    std::string cells = "[";
    for (std::size_t i = 0; i < n; ++i) {
      const char* sep = i ? "," : "";
      strings += sep + tricky_string(i);
      nested += sep + std::string("[") + tricky_string(i) + ",[" + tricky_string(i + 1) + "]," + tricky_string(i + 2) + "]";
      cells += sep + std::string(R"({"id":)") + tricky_string(i) + R"(,"row":)" + std::to_string(i) +
               R"(,"value":1.5,"tags":[1,2,3]})";
    }
    strings += "]";
    nested += "]";
    cells += "]";
    for (ScanLevel level : all_levels()) {
      AtLevel at(level);
      auto s = read_json<std::vector<std::string>>(strings);
      ASSERT_TRUE(s) << s.error().message();
      EXPECT_EQ(s->size(), n);
      if (n >= 32) {
        EXPECT_EQ(s->capacity(), n) << "strings, level " << static_cast<int>(level);
      }
      auto t = read_json<std::vector<Value>>(nested);
      ASSERT_TRUE(t) << t.error().message();
      if (n >= 32) {
        EXPECT_EQ(t->capacity(), n) << "nested, level " << static_cast<int>(level);
      }
      auto c = read_json<std::vector<ScanCell>>(cells);
      ASSERT_TRUE(c) << c.error().message();
      if (n >= 32) {
        EXPECT_EQ(c->capacity(), n) << "records, level " << static_cast<int>(level);
      }
    }
    expect_same_at_every_level(cells, "cells " + std::to_string(n));
  }
}

TEST(BlockScan, CountedRoomIsBoundedByTheText) {
  // Many short elements of a large type that fail to read: the room set
  // aside stays within four bytes for each byte of text.
  using Big = std::optional<std::array<std::uint64_t, 32>>;
  std::string text = "[";
  for (int i = 0; i < 40; ++i) text += "null,";
  text += "0";
  for (int i = 0; i < 100000; ++i) text += ",null";
  text += "]";
  for (ScanLevel level : all_levels()) {
    AtLevel at(level);
    std::vector<Big> out;
    auto r = read_with(text, [&](Reader& rd) {
      json_read(rd, out);
      return 0;
    });
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "invalid type: integer `0`, expected an array of length 32 at line 1 column 202");
    EXPECT_LE(out.capacity() * sizeof(Big), 4 * text.size() + 64 * sizeof(Big));
  }
}

// ---------------------------------------------------------------- random damage

std::string seed_document() {
  std::string s = "[";
  for (int i = 0; i < 24; ++i) {
    if (i) s += ",";
    s += R"({"id":")" + std::string(30 + i % 7, '0' + static_cast<char>(i % 10)) + R"(","row":)" + std::to_string(i * 37) +
         R"(,"value":)" + (i % 3 ? std::to_string(i) + ".25" : std::string("-1e-3")) + R"(,"text_of_the_cell":)" +
         (i % 4 ? R"("caf\u00e9 \"q\" )" + std::string("\xE6\x9D\xB1 \xF0\x9F\x99\x82 ") + std::string(i, 'z') + "\\\\\""
                : std::string("null")) +
         R"(,"tags":[)" + std::to_string(i) + ",-" + std::to_string(i + 1) + "]}";
  }
  return s + "]";
}

TEST(BlockScan, RandomlyDamagedDocumentsFailAlike) {
  const std::string seed = seed_document();
  {
    auto cells = read_json<std::vector<ScanCell>>(seed);
    ASSERT_TRUE(cells) << cells.error().message();
    ASSERT_EQ(cells->size(), 24u);
  }
  static constexpr char kInserts[] = {'"', '\\', '[', ']', '{', '}', ',', ':', ' ', '\n', '0', '-', 'e', '.',
                                      '\x01', '\x80', '\xC3', '\xFF', 'u', 'n'};
  std::mt19937 rng(1234);
  for (int round = 0; round < 1500; ++round) {
    std::string text = seed;
    const int edits = 1 + static_cast<int>(rng() % 3);
    for (int e = 0; e < edits && !text.empty(); ++e) {
      const std::size_t at = rng() % text.size();
      switch (rng() % 5) {
        case 0: text[at] = kInserts[rng() % sizeof kInserts]; break;
        case 1: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), kInserts[rng() % sizeof kInserts]); break;
        case 2: text.erase(at, 1 + rng() % 8); break;
        case 3: text.insert(at, text.substr(rng() % text.size(), 1 + rng() % 40)); break;
        default: text.resize(at); break;
      }
    }
    expect_same_at_every_level(text, "round " + std::to_string(round));
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace vek::json::block_scan

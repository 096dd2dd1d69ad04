#include "vek/types/text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vek::types {
namespace {

TEST(AppendUtf8, LengthBoundaries) {
  struct Case {
    char32_t c;
    std::string bytes;
  };
  const Case cases[] = {
      {0x00, std::string(1, '\0')},      {0x41, "A"},
      {0x7F, "\x7F"},                    {0x80, "\xC2\x80"},
      {0xE9, "\xC3\xA9"},                {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},           {0x20AC, "\xE2\x82\xAC"},
      {0xFFFF, "\xEF\xBF\xBF"},          {0x10000, "\xF0\x90\x80\x80"},
      {0x1F600, "\xF0\x9F\x98\x80"},     {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const Case& c : cases) {
    std::string out = "x";
    append_utf8(out, c.c);
    EXPECT_EQ(out, "x" + c.bytes) << static_cast<std::uint32_t>(c.c);
  }
}

TEST(UnicodeCase, Lowercase) {
  struct Case {
    const char* name;
    std::string text;
    std::string lower;
  };
  const Case cases[] = {
      {"ascii", "AbC-1", "abc-1"},
      {"accented", "\xC3\x84PPLE", "\xC3\xA4pple"},
      {"dotted capital I gives i and a combining dot", "\xC4\xB0x", "i\xCC\x87x"},
      {"final sigma is not special", "\xCE\xA3\xCE\xA3", "\xCF\x83\xCF\x83"},
      {"invalid bytes pass through", "A\xFF\xC3(B", "a\xFF\xC3(b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(unicode_lowercase(c.text), c.lower) << c.name;
    std::string out = "x";
    append_unicode_lowercase(out, c.text);
    EXPECT_EQ(out, "x" + c.lower) << c.name;
  }
}

TEST(UnicodeCase, LowercaseTextWithFinalSigma) {
  // Σ U+03A3, σ U+03C3, ς U+03C2.
  const std::string S = "\xCE\xA3", s = "\xCF\x83", fs = "\xCF\x82";
  const std::string O = "\xCE\x9F", o = "\xCE\xBF";  // Ο ο
  const std::string acute = "\xCC\x81";              // combining, case-ignorable
  struct Case {
    const char* name;
    std::string text;
    std::string lower;
  };
  const Case cases[] = {
      {"word-final", O + S, o + fs},
      {"alone", S, s},
      {"word-initial", S + O, s + o},
      {"before a blank and a period", O + S + " " + O + S + ".", o + fs + " " + o + fs + "."},
      {"case-ignorable skipped before", O + acute + S, o + acute + fs},
      {"case-ignorable skipped after, then a letter", O + S + "'" + O, o + s + "'" + o},
      {"after a digit", "1" + S, "1" + s},
      {"after a Latin letter", "A" + S + "1", "a" + fs + "1"},
      {"other characters as in unicode_lowercase", "\xC4\xB0" + S, "i\xCC\x87" + fs},
      {"no sigma", "\xC3\x84" "B", "\xC3\xA4" "b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lowercase_text(c.text), c.lower) << c.name;
    std::string out = "x";
    append_lowercase_text(out, c.text);
    EXPECT_EQ(out, "x" + c.lower) << c.name;
  }
}

TEST(UnicodeCase, LoweredCharactersKeepTheirSources) {
  // A, dotted capital I (two lower-case characters from one), O, final Σ.
  const std::string text = "A\xC4\xB0\xCE\x9F\xCE\xA3";
  const std::vector<LoweredChar> chars = lowercase_text_chars(text);
  ASSERT_EQ(chars.size(), 5u);
  const char32_t want[] = {'a', 'i', 0x0307, 0x03BF, 0x03C2};
  const std::size_t from[] = {0, 1, 1, 3, 5};
  const std::size_t to[] = {1, 3, 3, 5, 7};
  std::string joined;
  for (std::size_t k = 0; k < chars.size(); ++k) {
    EXPECT_EQ(chars[k].c, want[k]) << k;
    EXPECT_EQ(chars[k].from, from[k]) << k;
    EXPECT_EQ(chars[k].to, to[k]) << k;
    append_utf8(joined, chars[k].c);
  }
  EXPECT_EQ(joined, lowercase_text(text));
  EXPECT_TRUE(lowercase_text_chars("").empty());
}

TEST(UnicodeCase, CasedAndCaseIgnorable) {
  struct Case {
    char32_t c;
    bool cased;
    bool ignorable;
  };
  const Case cases[] = {
      {'a', true, false},     {'Z', true, false},    {'1', false, false},    {'\'', false, true},
      {'.', false, true},     {':', false, true},    {'^', false, true},     {0x00AA, true, false},
      {0x01C5, true, false},  {0x0301, false, true}, {0x02B0, true, true},   {0x2160, true, false},
      {0x24D0, true, false},  {0x200B, false, true}, {0x4E00, false, false}, {0x2019, false, true},
      {kRawByteBase + 0xFF, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_cased(c.c), c.cased) << std::hex << static_cast<std::uint32_t>(c.c);
    EXPECT_EQ(is_case_ignorable(c.c), c.ignorable) << std::hex << static_cast<std::uint32_t>(c.c);
  }
}

TEST(UnicodeCase, EqualIgnoreCase) {
  struct Case {
    const char* name;
    std::string a;
    std::string b;
    bool equal;
  };
  const Case cases[] = {
      {"ascii", "ABC", "abc", true},
      {"ascii prefix", "abc", "abcd", false},
      {"accented", "\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9", true},
      {"dotted capital I against its two characters", "\xC4\xB0", "i\xCC\x87", true},
      {"dotted capital I against i", "\xC4\xB0", "i", false},
      {"same invalid byte", "a\xFF", "A\xFF", true},
      {"different invalid bytes", "a\xFF", "a\xFE", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(equal_ignore_case_unicode(c.a, c.b), c.equal) << c.name;
    EXPECT_EQ(equal_ignore_case_unicode(c.b, c.a), c.equal) << c.name;
  }
}

// Well-formed characters decode whole; every ill-formed byte decodes alone as
// a raw byte and is written back as that byte.
// The order of the full lower-case forms: the ASCII run compares byte by
// byte, what follows character by character.
TEST(UnicodeCase, CompareIgnoreCase) {
  struct Case {
    const char* a;
    const char* b;
    int want;
  } cases[] = {
      {"Item 12a", "item 12B", -1},
      {"ABC", "abc", 0},
      {"ab", "abc", -1},
      {"", "", 0},
      {"", "\xC3\x84", -1},
      {"x\xC3\x84y", "X\xC3\xA4Y", 0},
      {"x\xC3\x84", "xb", 1},
      {"x\xC4\xB0", "xi\xCC\x87", 0},
      {"x\xC4\xB0", "xi", 1},
      {"[", "a", -1},  // '[' sits between 'Z' and 'a': it compares with the lowered letter
      {"_", "A", -1},
      {"a\xFF", "a\xFE", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compare_ignore_case_unicode(c.a, c.b), c.want) << c.a << " vs " << c.b;
    EXPECT_EQ(compare_ignore_case_unicode(c.b, c.a), -c.want) << c.b << " vs " << c.a;
  }
}

TEST(NextChar, WellFormedAndRawBytes) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<char32_t> chars;
    bool valid;
  };
  const char32_t raw = kRawByteBase;
  const Case cases[] = {
      {"ascii", "a\x7F", {'a', 0x7F}, true},
      {"two to four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {0xE9, 0x20AC, 0x1F600}, true},
      {"stray continuation byte", "\x80" "a", {raw + 0x80, 'a'}, false},
      {"cut short", "\xE2\x82", {raw + 0xE2, raw + 0x82}, false},
      {"overlong space", "\xC0\xA0", {raw + 0xC0, raw + 0xA0}, false},
      {"overlong three bytes", "\xE0\x80\xA0", {raw + 0xE0, raw + 0x80, raw + 0xA0}, false},
      {"encoded surrogate", "\xED\xA0\x80", {raw + 0xED, raw + 0xA0, raw + 0x80}, false},
      {"past U+10FFFF", "\xF4\x90\x80\x80", {raw + 0xF4, raw + 0x90, raw + 0x80, raw + 0x80}, false},
      {"invalid lead byte", "\xFF", {raw + 0xFF}, false},
  };
  for (const Case& c : cases) {
    std::vector<char32_t> got;
    std::string written;
    for (std::size_t i = 0; i < c.text.size();) {
      got.push_back(next_char(c.text, i));
      append_utf8(written, got.back());
    }
    EXPECT_EQ(got, c.chars) << c.name;
    EXPECT_EQ(written, c.text) << c.name;
    EXPECT_EQ(is_valid_utf8(c.text), c.valid) << c.name;
  }
  // Stepping back finds the same characters.
  EXPECT_EQ(previous_char_start("a\xE2\x82\xAC", 4), 1u);
  EXPECT_EQ(previous_char_start("a\xC3\xA9", 3), 1u);
  EXPECT_EQ(previous_char_start("\xC3\xA9\x80", 3), 2u);  // a stray continuation byte
  EXPECT_EQ(previous_char_start("\xF0\x9F\x98", 3), 2u);  // cut short
  EXPECT_EQ(previous_char_start("ab", 1), 0u);
}

TEST(CharBoundaryAtOrBefore, NeverInsideAWellFormedCharacter) {
  struct Case {
    std::string_view text;
    std::size_t limit;
    std::size_t want;
  };
  const Case cases[] = {
      {"abc", 2, 2},
      {"abc", 3, 3},
      {"abc", 9, 3},
      {"a\xC3\xA9", 2, 1},               // inside é
      {"a\xC3\xA9" "b", 3, 3},             // just after é
      {"a\xE2\x82\xAC", 3, 1},           // inside €
      {"\xF0\x9F\x98\x80", 3, 0},       // inside 😀
      {"\xF0\x9F\x98\x80x", 4, 4},
      {"\x80\x80\x80\x80", 2, 2},       // stray continuation bytes stand alone
      {"\xE2\x82x\xAC", 2, 2},           // cut short: raw bytes
      {"", 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(char_boundary_at_or_before(c.text, c.limit), c.want) << c.limit;
}

TEST(CharCount, CharactersNotBytes) {
  struct Case {
    std::string_view text;
    std::size_t count;
    std::size_t offset_after_two;
  };
  const Case cases[] = {
      {"", 0, 0},
      {"abc", 3, 2},
      {"e\xCC\x81x", 3, 3},               // e and a combining accent are two
      {"\xF0\x9F\x98\x80\xC3\xA9!", 3, 6},  // emoji, é, !
      {"\x80\xE2\x82", 3, 2},             // raw bytes count one each
  };
  for (const Case& c : cases) {
    EXPECT_EQ(char_count(c.text), c.count) << c.text;
    EXPECT_EQ(char_offset(c.text, 2), c.offset_after_two) << c.text;
  }
}

TEST(WhiteSpace, PropertyAndTrim) {
  for (char32_t c : std::initializer_list<char32_t>{0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A,
                     0x2028, 0x2029, 0x202F, 0x205F, 0x3000}) {
    EXPECT_TRUE(is_white_space(c)) << static_cast<std::uint32_t>(c);
  }
  for (char32_t c : std::initializer_list<char32_t>{0x08, 0x0E, 0x1F, 'a', 0x84, 0x180E, 0x200B, 0xFEFF, kRawByteBase + 0x20}) {
    EXPECT_FALSE(is_white_space(c)) << static_cast<std::uint32_t>(c);
  }
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {" \t a b \r\n", "a b"},
      {"\xC2\xA0\xE3\x80\x80 =1 \xE2\x80\xA9", "=1"},
      {"\xE2\x80\x8B" "x", "\xE2\x80\x8B" "x"},  // U+200B is not white space
      {"   ", ""},
      {"", ""},
      {"\xC2", "\xC2"},                          // a broken byte stays
      {"x\xC2", "x\xC2"},
      {"\xC2 ", "\xC2"},
      // Ill-formed sequences are no characters, so no white space either: an
      // overlong space, an encoded surrogate, a value past U+10FFFF.
      {"\xC0\xA0=1\xC0\xA0", "\xC0\xA0=1\xC0\xA0"},
      {"\xE0\x80\xA0=1\xE0\x80\xA0", "\xE0\x80\xA0=1\xE0\x80\xA0"},
      {"\xED\xA0\x80=1\xED\xA0\x80", "\xED\xA0\x80=1\xED\xA0\x80"},
      {"\xF4\x90\x80\x80=1\xF4\x90\x80\x80", "\xF4\x90\x80\x80=1\xF4\x90\x80\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(trim_white_space(c.in), c.out) << c.in;
  EXPECT_EQ(white_space_run("a \xC2\xA0\tb", 1), 4u);
  EXPECT_EQ(white_space_run("a \xC2\xA0\tb", 0), 0u);
}

TEST(Letters, AlphabeticBeyondAscii) {
  for (char32_t c : std::initializer_list<char32_t>{'a', 'Z', 0xE9, 0x3A9, 0x540D, 0x5D0}) EXPECT_TRUE(is_alphabetic(c));
  for (char32_t c : std::initializer_list<char32_t>{'1', '_', 0x301, 0x660, 0x2000, kRawByteBase + 0xC3}) {
    EXPECT_FALSE(is_alphabetic(c)) << static_cast<std::uint32_t>(c);
  }
}

TEST(Utf16, LengthsAndOffsets) {
  const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80" "b";  // a, e acute, an emoji, b
  EXPECT_EQ(utf16_length(text), 5u);
  EXPECT_EQ(utf16_length("\xFF\xF0\x9F"), 3u);  // raw bytes count one unit each
  EXPECT_EQ(utf16_units_before(text, 0), 0);
  EXPECT_EQ(utf16_units_before(text, 3), 2);
  EXPECT_EQ(utf16_units_before(text, 7), 4);
  EXPECT_EQ(utf16_units_before(text, 8), 5);
  EXPECT_EQ(utf16_units_before(text, 2), -1);  // inside the e acute
  EXPECT_EQ(utf16_units_before(text, 9), -1);  // past the end
  bool split = true;
  EXPECT_EQ(utf16_to_byte_offset(text, 2, &split), 3u);
  EXPECT_FALSE(split);
  EXPECT_EQ(utf16_to_byte_offset(text, 3, &split), 3u);  // inside the emoji's pair
  EXPECT_TRUE(split);
  EXPECT_EQ(utf16_to_byte_offset(text, 4, &split), 7u);
  EXPECT_FALSE(split);
  EXPECT_EQ(utf16_to_byte_offset(text, 99), text.size());
}

TEST(AsciiCase, FoldsOnlyAToZ) {
  EXPECT_TRUE(starts_with_ignore_ascii_case("#n/a!", "#N/A"));
  EXPECT_FALSE(starts_with_ignore_ascii_case("#N", "#N/A"));
  EXPECT_FALSE(starts_with_ignore_ascii_case("\xC3\xA9t\xC3\xA9", "\xC3\x89T"));
  EXPECT_EQ(ascii_upper('q'), 'Q');
  EXPECT_EQ(ascii_lower('@'), '@');
  EXPECT_EQ(ascii_lower('['), '[');
  // Ordering: A-Z fold, other bytes (and the bytes of UTF-8) compare unsigned.
  struct Case {
    std::string_view a, b;
    int sign;
  };
  const Case cases[] = {
      {"abc", "ABC", 0},    {"ab", "abc", -1},
      {"b", "A", 1},        {"_", "a", -1},  // '_' sits between Z and a
      {"\xC3\xA9", "z", 1}, {"", "", 0},
  };
  for (const Case& c : cases) {
    const int r = compare_ignore_ascii_case(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
  }
}

}  // namespace
}  // namespace vek::types

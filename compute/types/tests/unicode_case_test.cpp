#include "vek/types/unicode_case.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vek::types {
namespace {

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

}  // namespace
}  // namespace vek::types

#include "vek/types/utf8.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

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

}  // namespace
}  // namespace vek::types

// Sheet-name keys: case and canonical composition fold, compatibility
// characters stay apart, capital sigma ends a word as final sigma; and
// sheet lookups by name through the keys.
#include <gtest/gtest.h>

#include <thread>

#include "mirror_fixtures.hpp"
#include "vek/engine/sheet_key.hpp"

namespace vek::engine {
namespace {

using namespace mirror_testing;

TEST(SheetKey, Keys) {
  struct Case {
    const char* what;
    std::string name;
    std::string key;
  };
  const Case cases[] = {
      {"ASCII", "Sheet1", "sheet1"},
      {"upper case", "SHEET1", "sheet1"},
      {"precomposed e acute", "Caf\u00E9", "caf\u00E9"},
      {"decomposed e acute composes", "Cafe\u0301", "caf\u00E9"},
      {"full-width letters stay", "\uFF33heet", "\uFF53heet"},
      {"final sigma", "\u039F\u0394\u039F\u03A3", "\u03BF\u03B4\u03BF\u03C2"},
      {"sigma alone", "\u03A3", "\u03C3"},
      {"sigma inside a word", "\u039F\u03A3\u039F", "\u03BF\u03C3\u03BF"},
      {"dotted capital I maps to two characters", "\u0130", "i\u0307"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SheetKey::from_name(c.name), c.key) << c.what;
    SheetKey::clear_cache();
    EXPECT_EQ(SheetKey::from_name(c.name), c.key) << c.what << " (after clearing the cache)";
  }
  // Each thread keeps its own cache.
  std::string other;
  std::thread([&] { other = SheetKey::from_name("\u039F\u0394\u039F\u03A3"); }).join();
  EXPECT_EQ(other, "\u03BF\u03B4\u03BF\u03C2");
}

TEST(SheetKey, LookupsByName) {
  const SheetId a{0, 1}, b{0, 2};
  Mirror m;
  ASSERT_TRUE(m.load_sheet_snapshot(snapshot(a, "Caf\u00E9")));
  ASSERT_TRUE(m.load_sheet_snapshot(snapshot(b, "R&D")));
  EXPECT_EQ(m.sheet_id_by_name("CAFE\u0301"), a);
  EXPECT_EQ(m.sheet_id_by_name("r&amp;d"), b) << "XML escapes are decoded on a miss";
  EXPECT_EQ(m.sheet_id_by_name("R&#x26;D"), b);
  EXPECT_EQ(m.sheet_id_by_name("\uFF32&D"), std::nullopt);
  EXPECT_EQ(unescape_xml_entities("a&lt;b&#65;&#x42;&bogus;&"), "a<bAB&bogus;&");

  m.rename_sheet(b, "Data");
  EXPECT_EQ(m.sheet_id_by_name("R&D"), std::nullopt);
  EXPECT_EQ(m.sheet_id_by_name("DATA"), b);
  m.rename_sheet(a, "data");  // takes the key over
  EXPECT_EQ(m.sheet_id_by_name("Data"), a);
  m.remove_sheet(b);
  EXPECT_EQ(m.sheet_id_by_name("Data"), std::nullopt) << "removing either sheet removes the key";
  m.rename_sheet(SheetId{0, 9}, "x");
  EXPECT_EQ(m.sheet_id_by_name("x"), std::nullopt);
}

}  // namespace
}  // namespace vek::engine

#include "vek/parser/normalize.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vek::parser {
namespace {

struct Case {
  std::string in;
  std::string out;
};

TEST(Normalize, XlsxFormula) {
  const Case cases[] = {
      {"SUM(A1:A3)", "=SUM(A1:A3)"},
      {"=A1", "=A1"},
      {"", ""},
      {"_xlfn.", "="},
      {"_xlfn.CONCAT(A1,\"_xlfn.\")", "=CONCAT(A1,\"_xlfn.\")"},
      {"_XLFN._XLWS.FILTER(A1:A9,B1:B9)", "=FILTER(A1:A9,B1:B9)"},
      {"_xlpm.x", "=x"},
      {"_xlws.SORT(A1)", "=_xlws.SORT(A1)"},
      {"LAMBDA(_xlpm.a,_xlpm.a+1)", "=LAMBDA(a,a+1)"},
      {"A1&amp;B1", "=A1&B1"},
      {"&#65;&#x42;&#+67;", "=ABC"},
      {"&#-65;", "=&#-65;"},
      {"&unknown;", "=&unknown;"},
      {"_xlfn.IFS(A1&lt;0,1)", "=IFS(A1<0,1)"},
      {"\"_xlfn.\"&_xlfn.X()", "=\"_xlfn.\"&X()"},
      // the literal rule: "" before an operator is an empty literal
      {"\"\"&_xlfn.X()", "=\"\"&X()"},
      // an unterminated literal protects the rest
      {"\"abc&_xlfn.X()", "=\"abc&_xlfn.X()"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_xlsx_formula(c.in), c.out) << c.in;
}

TEST(Normalize, XmlEntities) {
  const Case cases[] = {
      {"a &lt b", "a &lt b"},
      {"&lt;&gt;&amp;&quot;&apos;", "<>&\"'"},
      {"&LT;", "&LT;"},
      {"&#xD800;", "&#xD800;"},
      {"&#x10FFFF;", "\xF4\x8F\xBF\xBF"},
      {"&#x110000;", "&#x110000;"},
      {"&#99999999999;", "&#99999999999;"},
      {"&#x;&#;", "&#x;&#;"},
      {"&#xe9;", "\xC3\xA9"},
      {"&&amp;", "&&"},
      {"no entities", "no entities"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_xml_entities(c.in), c.out) << c.in;
}

TEST(Normalize, EnteredFormula) {
  const std::vector<std::string> sheets = {"My Sheet", "Sheet 1", "Sheet 10", "Q1 Data",
                                           "Data", "It's"};
  const Case cases[] = {
      {"", ""},
      {"A1", "A1"},
      {"sum(a1", "sum(a1"},
      {"=SUM(A1,B1", "=SUM(A1,B1)"},
      {"=(((1", "=(((1)))"},
      {"=1)", "=1)"},
      {"=LEN(\"(\")", "=LEN(\"(\")"},
      {"=\"(\"", "=\"(\""},
      {"=SUM(my sheet!A1:A3)", "=SUM('my sheet'!A1:A3)"},
      {"=Sheet 10!A1", "='Sheet 10'!A1"},
      {"=Sheet 1!A1+Sheet 10!B1", "='Sheet 1'!A1+'Sheet 10'!B1"},
      {"=q1 data!b2", "='q1 data'!B2"},
      {"=it's!A1", "='it''s'!A1"},
      {"=\"My Sheet!\"&My Sheet!A1", "=\"My Sheet!\"&'My Sheet'!A1"},
      {"=XMy Sheet!A1", "=XMy Sheet!A1"},
      {"='Data'!A1+'My Sheet'!B1", "=Data!A1+'My Sheet'!B1"},
      {"='It''s'!A1+'Data'!B1", "='It''s'!A1+Data!B1"},
      {"='A1'!B2", "='A1'!B2"},
      {"='Data'", "='Data'"},
      {"=sum(a1:b$2)", "=sum(A1:B$2)"},
      {"=log10(x)", "=LOG10(x)"},
      {"=a1b", "=a1b"},
      {"=_a1", "=_a1"},
      {"=$a$1", "=$A$1"},
      {"=abcd1", "=abcd1"},
      {"=a12345678", "=A12345678"},
      {"=\"a1\"&'b1'!c1", "=\"a1\"&'b1'!C1"},
      {"=SUM(A1:B2)", "=SUM(A1:B2)"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_entered_formula(c.in, sheets), c.out) << c.in;
  EXPECT_EQ(normalize_entered_formula("=my sheet!a1", {}), "=my sheet!A1");
  // An empty sheet name matches nowhere (it would match before every '!').
  const std::vector<std::string> with_empty = {"", "My Sheet"};
  EXPECT_EQ(normalize_entered_formula("=x!A1+(!B1", with_empty), "=x!A1+(!B1)");
}

}  // namespace
}  // namespace vek::parser

#include <gtest/gtest.h>

#include <string>

#include "function_test_support.hpp"
#include "vek/types/text.hpp"

namespace vek::functions::testing {
namespace {

using K = CellErrorKind;

std::string chars(std::initializer_list<char32_t> cs) {
  std::string out;
  for (char32_t c : cs) types::append_utf8(out, c);
  return out;
}

TEST(WidthForms, Examples) {
  const std::string full = chars({0xFF21, 0xFF22, 0xFF23, 0x3000, 0xFF11, 0xFF12, 0xFF13});  // ＡＢＣ　１２３
  expect_calls({
      {"ASC", call("ASC", {T(full)}), T("ABC 123")},
      {"DBCS", call("DBCS", {T("ABC 123")}), T(full)},
      {"JIS as DBCS", call("JIS", {T("ABC 123")}), T(full)},
      {"DBCS of TRUE", call("DBCS", {B(true)}), T(chars({0xFF34, 0xFF32, 0xFF35, 0xFF25}))},
      {"DBCS of a number", call("DBCS", {N(12.5)}), T(chars({0xFF11, 0xFF12, 0xFF0E, 0xFF15}))},
      {"ASC of ASCII", call("ASC", {T("abc")}), T("abc")},
      {"controls pass DBCS", call("DBCS", {T("\t\n\x7F")}), T("\t\n\x7F")},
      {"ASC of empty", call("ASC", {Empty()}), T("")},
      {"ASC lifted", call("ASC", {row({T(chars({0xFF21})), T(chars({0xFF22}))})}), row({T("A"), T("B")})},
      {"error whole", call("DBCS", {E(K::Na, "m")}), E(K::Na, "m")},
      {"PHONETIC of a number", call("PHONETIC", {N(123)}), T("123")},
      {"PHONETIC of kana", call("PHONETIC", {T("\xE3\x81\x8B\xE3\x81\xAA")}), T("\xE3\x81\x8B\xE3\x81\xAA")},
  });
}

// Printable ASCII and the space go to their full-width forms and back;
// katakana, full-width (U+30A0 to U+30FF) and half-width (U+FF61 to U+FF9F),
// pass both ways unchanged.
TEST(WidthForms, RoundTrips) {
  for (char32_t c = 0x20; c <= 0x7E; ++c) {
    const CellValue ascii = T(chars({c}));
    const CellValue full = call("DBCS", {ascii});
    EXPECT_EQ(full, T(chars({c == 0x20 ? char32_t{0x3000} : c + 0xFEE0}))) << static_cast<std::uint32_t>(c);
    EXPECT_EQ(call("ASC", {full}), ascii) << static_cast<std::uint32_t>(c);
  }
  std::string katakana;
  for (char32_t c = 0x30A0; c <= 0x30FF; ++c) types::append_utf8(katakana, c);
  for (char32_t c = 0xFF61; c <= 0xFF9F; ++c) types::append_utf8(katakana, c);
  for (const char* name : {"ASC", "DBCS", "JIS"}) EXPECT_EQ(call(name, {T(katakana)}), T(katakana)) << name;
  EXPECT_EQ(call("ASC", {call("DBCS", {T(katakana + "x")})}), T(katakana + "x"));
}

TEST(WebText, Encodeurl) {
  const std::string limit = "ENCODEURL: result exceeds 32767 character limit";
  expect_calls({
      {"blank and ampersand", call("ENCODEURL", {T("a b&c")}), T("a%20b%26c")},
      {"unreserved", call("ENCODEURL", {T("A-z_0.9~")}), T("A-z_0.9~")},
      {"beyond ASCII", call("ENCODEURL", {T("\xC3\xBC")}), T("%C3%BC")},
      {"number", call("ENCODEURL", {N(12.5)}), T("12.5")},
      {"TRUE", call("ENCODEURL", {B(true)}), T("TRUE")},
      {"10,922 blanks", call("ENCODEURL", {T(std::string(10922, ' '))}), T([] {
         std::string s;
         for (int i = 0; i < 10922; ++i) s += "%20";
         return s;
       }())},
      {"10,923 blanks", call("ENCODEURL", {T(std::string(10923, ' '))}), E(K::Value, limit)},
      {"error whole", call("ENCODEURL", {E(K::Na, "m")}), E(K::Na, "m")},
  });
}

TEST(WebText, Bahttext) {
  expect_calls({
      {"1234", call("BAHTTEXT", {N(1234)}), T("หนึ่งพันสองร้อยสามสิบสี่บาทถ้วน")},
      {"0", call("BAHTTEXT", {N(0)}), T("ศูนย์บาทถ้วน")},
      {"1", call("BAHTTEXT", {N(1)}), T("หนึ่งบาทถ้วน")},
      {"11", call("BAHTTEXT", {N(11)}), T("สิบเอ็ดบาทถ้วน")},
      {"21", call("BAHTTEXT", {N(21)}), T("ยี่สิบเอ็ดบาทถ้วน")},
      {"101", call("BAHTTEXT", {N(101)}), T("หนึ่งร้อยเอ็ดบาทถ้วน")},
      {"0.5", call("BAHTTEXT", {N(0.5)}), T("ศูนย์บาทห้าสิบสตางค์")},
      {"1.01", call("BAHTTEXT", {N(1.01)}), T("หนึ่งบาทหนึ่งสตางค์")},
      {"-11.21", call("BAHTTEXT", {N(-11.21)}), T("ลบสิบเอ็ดบาทยี่สิบเอ็ดสตางค์")},
      {"half satang rounds up", call("BAHTTEXT", {N(1.005)}), T("หนึ่งบาทหนึ่งสตางค์")},
      {"negative rounding to zero", call("BAHTTEXT", {N(-0.001)}), T("ศูนย์บาทถ้วน")},
      {"a million and one", call("BAHTTEXT", {N(1000001)}), T("หนึ่งล้านเอ็ดบาทถ้วน")},
      {"2,500,000", call("BAHTTEXT", {N(2500000)}), T("สองล้านห้าแสนบาทถ้วน")},
      {"a trillion", call("BAHTTEXT", {N(1e12)}), T("หนึ่งล้านล้านบาทถ้วน")},
      // Beyond 64 bits of hundredths: 999999999999999872 times 100 is the
      // double 99999999999999983616.
      {"just below the limit", call("BAHTTEXT", {N(999999999999999872.0)}),
       T("เก้าแสนเก้าหมื่นเก้าพันเก้าร้อยเก้าสิบเก้าล้านเก้าแสนเก้าหมื่นเก้าพันเก้าร้อยเก้าสิบเก้าล้าน"
         "เก้าแสนเก้าหมื่นเก้าพันแปดร้อยสามสิบหกบาทสิบหกสตางค์")},
      {"1e18", call("BAHTTEXT", {N(1e18)}), E(K::Value, "BAHTTEXT: number is too large")},
      {"2e18", call("BAHTTEXT", {N(2e18)}), E(K::Value, "BAHTTEXT: number is too large")},
      {"numeric text", call("BAHTTEXT", {T("2")}), T("สองบาทถ้วน")},
      {"word", call("BAHTTEXT", {T("x")}), E(K::Value)},
      {"error whole", call("BAHTTEXT", {E(K::Na, "m")}), E(K::Na, "m")},
  });
}

TEST(WebText, Hyperlink) {
  expect_calls({
      {"friendly name", call("HYPERLINK", {T("page1"), T("Click")}), T("Click")},
      {"link alone", call("HYPERLINK", {T("abc")}), T("abc")},
      {"link error", call("HYPERLINK", {E(K::Na, "m"), T("x")}), E(K::Na, "m")},
      {"link array ignored", call("HYPERLINK", {row({N(1), N(2)}), T("x")}), T("x")},
      {"name array", call("HYPERLINK", {T("a"), row({N(1), N(2)})}), E(K::Value)},
      {"empty name", call("HYPERLINK", {T("a"), Empty()}), T("")},
      {"number name", call("HYPERLINK", {T("a"), N(2)}), T("2")},
      {"name error whole", call("HYPERLINK", {T("a"), E(K::Ref, "r")}), E(K::Ref, "r")},
  });
}

TEST(ArrayText, ArraytotextAndValuetotext) {
  const CellValue mixed = grid({{N(1), T("a")}, {B(true), E(K::Na, "m")}});
  const CellValue empty_array = CellValue::from_array(types::CellArray());
  expect_calls({
      {"concise", call("ARRAYTOTEXT", {mixed}), T("1, a; TRUE, #N/A")},
      {"strict", call("ARRAYTOTEXT", {mixed, N(1)}), T("{{1,\"a\"};{TRUE,#N/A}}")},
      {"VALUETOTEXT concise", call("VALUETOTEXT", {mixed}), T("1,a, TRUE,")},
      {"VALUETOTEXT strict", call("VALUETOTEXT", {mixed, N(1)}), T("{1,\"a\";TRUE,}")},
      {"strict text", call("ARRAYTOTEXT", {T("x"), N(1)}), T("\"x\"")},
      {"VALUETOTEXT strict text", call("VALUETOTEXT", {T("x"), N(1)}), T("\"x\"")},
      {"VALUETOTEXT concise text", call("VALUETOTEXT", {T("x")}), T("x")},
      {"error argument", call("VALUETOTEXT", {E(K::Div0, "d")}), E(K::Div0, "d")},
      {"error cell shown", call("ARRAYTOTEXT", {row({E(K::Div0)})}), T("#DIV/0!")},
      {"format 2", call("ARRAYTOTEXT", {N(1), N(2)}), E(K::Value, "ARRAYTOTEXT: format must be 0 or 1, got 2")},
      {"format -1", call("VALUETOTEXT", {N(1), N(-1)}), E(K::Value, "VALUETOTEXT: format must be 0 or 1, got -1")},
      {"format 2.7", call("ARRAYTOTEXT", {N(1), N(2.7)}), E(K::Value, "ARRAYTOTEXT: format must be 0 or 1, got 2")},
      {"format 0.9", call("ARRAYTOTEXT", {T("x"), N(0.9)}), T("x")},
      {"format text 0", call("ARRAYTOTEXT", {T("x"), T("0")}), T("x")},
      {"format TRUE", call("ARRAYTOTEXT", {T("x"), B(true)}), T("\"x\"")},
      {"format word", call("ARRAYTOTEXT", {T("x"), T("x")}), E(K::Value)},
      {"format error", call("ARRAYTOTEXT", {T("x"), E(K::Na, "m")}), E(K::Na, "m")},
      {"inner quote stays single", call("ARRAYTOTEXT", {T("a\"b"), N(1)}), T("\"a\"b\"")},
      {"empty cell", call("ARRAYTOTEXT", {row({N(1), Empty(), N(3)})}), T("1, , 3")},
      {"no cells concise", call("ARRAYTOTEXT", {empty_array}), T("")},
      {"no cells strict", call("ARRAYTOTEXT", {empty_array, N(1)}), T("{}")},
      {"VALUETOTEXT no cells strict", call("VALUETOTEXT", {empty_array, N(1)}), T("{}")},
      {"huge format", call("VALUETOTEXT", {N(1), N(1e12)}),
       E(K::Value, "VALUETOTEXT: format must be 0 or 1, got 2147483647")},
  });
}

}  // namespace
}  // namespace vek::functions::testing

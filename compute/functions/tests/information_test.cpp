#include <gtest/gtest.h>

#include "function_test_support.hpp"

namespace vek::functions::testing {
namespace {

using K = CellErrorKind;

CellValue image(std::string_view source, const char* alt = nullptr) {
  types::CellImage img{types::SharedText(source)};
  if (alt != nullptr) img.alt_text = types::SharedText(alt);
  return CellValue::image(std::move(img));
}

TEST(InformationFunctions, TypePredicatesMapArraysElementWise) {
  const CellValue mixed = row({N(1), Empty(), T("x")});
  const CellValue kinds = row({N(0), T(""), B(true), E(K::Na, "m"), E(K::Div0), Empty(), box(true), image("a")});
  expect_calls({
      {"ISBLANK over a row", call("ISBLANK", {mixed}), row({B(false), B(true), B(false)})},
      {"ISNA of #N/A with a message", call("ISNA", {E(K::Na, "why")}), B(true)},
      {"ISERROR", call("ISERROR", {kinds}), row({B(false), B(false), B(false), B(true), B(true), B(false), B(false), B(false)})},
      {"ISERR leaves #N/A out", call("ISERR", {kinds}), row({B(false), B(false), B(false), B(false), B(true), B(false), B(false), B(false)})},
      {"ISNUMBER", call("ISNUMBER", {kinds}), row({B(true), B(false), B(false), B(false), B(false), B(false), B(false), B(false)})},
      {"ISTEXT counts the empty text", call("ISTEXT", {kinds}), row({B(false), B(true), B(false), B(false), B(false), B(false), B(false), B(false)})},
      {"ISLOGICAL: a checkbox is not", call("ISLOGICAL", {kinds}), row({B(false), B(false), B(true), B(false), B(false), B(false), B(false), B(false)})},
      {"ISNONTEXT", call("ISNONTEXT", {kinds}), row({B(true), B(false), B(true), B(true), B(true), B(true), B(true), B(true)})},
      {"one level deep: a nested array is a non-text", call("ISNONTEXT", {row({row({T("a")})})}), row({B(true)})},
      {"nested array is no number", call("ISNUMBER", {row({row({N(1)})})}), row({B(false)})},
      {"ISREF(5)", call("ISREF", {N(5)}), B(true)},
      {"ISREF of an error", call("ISREF", {E(K::Div0)}), B(false)},
      {"ISREF of the empty value", call("ISREF", {Empty()}), B(true)},
  });
}

TEST(InformationFunctions, ParityAndBetween) {
  expect_calls({
      {"ISODD(-3.5) truncates", call("ISODD", {N(-3.5)}), B(true)},
      {"ISEVEN of text 4", call("ISEVEN", {T("4")}), B(true)},
      {"ISEVEN(TRUE)", call("ISEVEN", {B(true)}), E(K::Value, "ISEVEN: boolean argument is not allowed")},
      {"ISODD(FALSE)", call("ISODD", {B(false)}), E(K::Value, "ISODD: boolean argument is not allowed")},
      {"ISODD of abc", call("ISODD", {T("abc")}), E(K::Value, "ISODD: could not convert to number")},
      {"ISEVEN of an image", call("ISEVEN", {image("a")}), E(K::Value, "ISEVEN: could not convert to number")},
      {"ISODD of the empty value", call("ISODD", {Empty()}), B(false)},
      {"ISODD of an error, reduced", call("ISODD", {E(K::Ref, "m")}), E(K::Ref)},
      {"ISODD saturates", call("ISODD", {N(1e300)}), B(true)},
      {"ISODD lifted", call("ISODD", {row({N(1), N(2)})}), row({B(true), B(false)})},
      {"ISBETWEEN(5,1,5)", call("ISBETWEEN", {N(5), N(1), N(5)}), B(true)},
      {"upper exclusive", call("ISBETWEEN", {N(5), N(1), N(5), B(true), B(false)}), B(false)},
      {"lower exclusive", call("ISBETWEEN", {N(1), N(1), N(5), B(false)}), B(false)},
      {"bounds not reordered", call("ISBETWEEN", {N(3), N(5), N(1)}), B(false)},
      {"text flag", call("ISBETWEEN", {N(1), N(1), N(5), T("true")}), B(true)},
      {"bad flag", call("ISBETWEEN", {N(3), N(1), N(5), T("maybe")}), E(K::Value, "ISBETWEEN: inclusivity flag is invalid")},
      {"error flag keeps its kind", call("ISBETWEEN", {N(3), N(1), N(5), E(K::Na)}), E(K::Na, "ISBETWEEN: inclusivity flag is invalid")},
      {"error value", call("ISBETWEEN", {E(K::Ref), N(1), N(5)}), E(K::Ref, "ISBETWEEN: could not convert argument to number")},
      {"text value", call("ISBETWEEN", {T("x"), N(1), N(5)}), E(K::Value, "ISBETWEEN: could not convert argument to number")},
      {"date text reads as its serial", call("ISBETWEEN", {T("1/5/1900"), N(5), N(5)}), B(true)},
  });
}

TEST(InformationFunctions, CodesAndConversions) {
  expect_calls({
      {"ERROR.TYPE of #NULL!", call("ERROR.TYPE", {E(K::Null)}), N(1)},
      {"ERROR.TYPE of #N/A with a message", call("ERROR.TYPE", {E(K::Na, "m")}), N(7)},
      {"ERROR.TYPE of #GETTING_DATA", call("ERROR.TYPE", {E(K::GettingData)}), N(8)},
      {"ERROR.TYPE of #SPILL!", call("ERROR.TYPE", {E(K::Spill)}), E(K::Na, "ERROR.TYPE: unrecognized error variant")},
      {"ERROR.TYPE(1)", call("ERROR.TYPE", {N(1)}), E(K::Na, "ERROR.TYPE: argument is not an error value")},
      {"TYPE lifted over a 2x2 array", call("TYPE", {grid({{N(1), T("a")}, {B(true), E(K::Na)}})}), grid({{N(1), N(2)}, {N(4), N(16)}})},
      {"TYPE of the empty value", call("TYPE", {Empty()}), N(1)},
      {"TYPE of a checkbox", call("TYPE", {box(false)}), N(4)},
      {"TYPE of an image", call("TYPE", {image("a")}), N(64)},
      {"N of a number", call("N", {N(-2.5)}), N(-2.5)},
      {"N of TRUE", call("N", {B(true)}), N(1)},
      {"N of a text", call("N", {T("7")}), N(0)},
      {"N of a checkbox", call("N", {box(true)}), N(0)},
      {"N of an error, reduced", call("N", {E(K::Div0, "m")}), E(K::Div0)},
      {"NA()", call("NA", {}), E(K::Na)},
      {"TRUE()", call("TRUE", {}), B(true)},
      {"FALSE()", call("FALSE", {}), B(false)},
  });
}

TEST(InformationFunctions, EnvironmentFacts) {
  expect_calls({
      {"SHEET()", call("SHEET", {}), N(1)},
      {"SHEET of a text", call("SHEET", {T("Other")}), N(1)},
      {"SHEETS of a range", call("SHEETS", {row({N(1), N(2)})}), N(1)},
      {"SHEETS of an error, reduced", call("SHEETS", {E(K::Ref, "m")}), E(K::Ref)},
      {"CELL type, text reference", call("CELL", {T("TYPE"), T("x")}), T("l")},
      {"CELL type alone", call("CELL", {T("type")}), T("b")},
      {"CELL type, number", call("CELL", {T("Type"), N(3)}), T("v")},
      {"CELL contents returns arrays whole", call("CELL", {T("contents"), row({N(1), N(2)})}), row({N(1), N(2)})},
      {"CELL width", call("CELL", {T("Width"), N(1)}), E(K::Na, "CELL: unsupported info_type \"width\"")},
      {"CELL row reaching the function", call("CELL", {T("row"), N(1)}), E(K::Na, "CELL: unsupported info_type \"row\"")},
      {"CELL(5)", call("CELL", {N(5)}), E(K::Value, "CELL: first argument must be a text info_type")},
      {"CELL of an error type, reduced", call("CELL", {E(K::Num, "m")}), E(K::Num)},
      {"INFO origin", call("INFO", {T("origin")}), T("$A$1")},
      {"INFO recalc", call("INFO", {T("RECALC")}), T("Automatic")},
      {"INFO system", call("INFO", {T("system")}), T("pcdos")},
      {"INFO numfile", call("INFO", {T("numfile")}), N(1)},
      {"INFO release", call("INFO", {T("release")}), T("16.0")},
      {"INFO directory", call("INFO", {T("directory")}), T("/")},
      {"INFO OSVersion", call("INFO", {T("OSVersion")}), T("Lumarion")},
      {"INFO(1)", call("INFO", {N(1)}), E(K::Na, "INFO: unsupported info_type \"1\"")},
      {"INFO lower-cases fully", call("INFO", {T("\xC3\x84")}), E(K::Na, "INFO: unsupported info_type \"\xC3\xA4\"")},
      {"INFO of an array", call("INFO", {row({T("origin")})}), E(K::Value, "INFO: could not convert argument to text")},
      {"INFO of an error, reduced", call("INFO", {E(K::Na, "m")}), E(K::Na)},
  });
}

TEST(InformationFunctions, ArityMessagesThroughBodies) {
  expect_calls({
      {"XOR()", call("XOR", {}), E(K::Value, "XOR requires at least 1 argument(s), got 0")},
      {"switch with two", call("switch", {N(1), N(2)}), E(K::Value, "switch requires at least 3 argument(s), got 2")},
      {"ISBLANK with two", call("ISBLANK", {N(1), N(2)}), E(K::Value, "ISBLANK accepts at most 1 argument(s), got 2")},
      {"CELL with three", call("CELL", {T("type"), N(1), N(2)}), E(K::Value, "CELL accepts at most 2 argument(s), got 3")},
      {"unregistered", call("ISSOMETHING", {N(1)}), E(K::Name, "Unknown function 'ISSOMETHING'")},
  });
}

TEST(ValidationFunctions, IsDate) {
  expect_calls({
      {"0.5", call("ISDATE", {N(0.5)}), B(false)},
      {"1", call("ISDATE", {N(1)}), B(true)},
      {"last day with a time", call("ISDATE", {N(2958465.9)}), B(true)},
      {"past the last day", call("ISDATE", {N(2958466)}), B(false)},
      {"empty text", call("ISDATE", {T("")}), B(false)},
      {"blank text", call("ISDATE", {T("  ")}), B(false)},
      {"ISO date", call("ISDATE", {T(" 2024-01-15 ")}), B(true)},
      {"slash date", call("ISDATE", {T("1/15/2024")}), B(true)},
      {"month name", call("ISDATE", {T("Jan 15, 2024")}), B(true)},
      {"date and time", call("ISDATE", {T("2024-01-15 10:30")}), B(true)},
      {"no date", call("ISDATE", {T("hello")}), B(false)},
      {"impossible day", call("ISDATE", {T("2024-02-30")}), B(false)},
      {"boolean", call("ISDATE", {B(true)}), B(false)},
      {"error gives FALSE", call("ISDATE", {E(K::Na)}), B(false)},
      {"array mapped", call("ISDATE", {row({N(1), T("x")})}), row({B(true), B(false)})},
  });
}

TEST(ValidationFunctions, IsEmailAndIsUrl) {
  struct Case {
    const char* text;
    bool email;
    bool url;
  };
  const Case cases[] = {
      {"ann.lee@example.com", true, false},
      {"ann..lee@example.com", false, false},
      {".ann@example.com", false, false},
      {"ann.@example.com", false, false},
      {"a@b@example.com", false, false},
      {"ann@example", false, false},
      {"ann@example.c", false, false},
      {"ann@example.c0m", false, false},
      {"ann@-example.com", false, false},
      {" ann@example.com", false, false},
      {"a+b!#$%&'*/=?^_`{|}~-@example.com", true, false},
      {"ann lee@example.com", false, false},
      {"www.example.com", false, true},
      {"example.com:8080/path", false, true},
      {"localhost:8080", false, false},
      {"http:example.com", false, false},
      {"HTTPS://example.com/x?y#z", false, true},
      {"mailto:ann@example.com?subject=hi", false, true},
      {"mailto:ann@example", false, false},
      {"ftp://example.com:0", false, false},
      {"ftp://example.com:65535", false, true},
      {"ftp://example.com:65536", false, false},
      {"ftp://example.com:", false, false},
      {"gopher://[::1]", false, false},
      {"news:news.example.com", false, true},
      {"aim:chat.example.com", false, true},
      {"foo://example.com", false, false},
      {"192.168.0.1", false, false},
      {"user@example.com", true, false},
      {"", false, false},
      {"example.com ", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call("ISEMAIL", {T(c.text)}), B(c.email)) << "ISEMAIL " << c.text;
    EXPECT_EQ(call("ISURL", {T(c.text)}), B(c.url)) << "ISURL " << c.text;
  }
  expect_calls({
      {"ISEMAIL of a number", call("ISEMAIL", {N(1)}), B(false)},
      {"ISURL of an error", call("ISURL", {E(K::Na)}), B(false)},
      {"ISURL mapped", call("ISURL", {col({T("example.com"), N(3)})}), col({B(true), B(false)})},
  });
}

}  // namespace
}  // namespace vek::functions::testing

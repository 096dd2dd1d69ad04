// The text form of complex numbers, the suffix rules and the IM functions.
#include <gtest/gtest.h>

#include "function_cases.hpp"

namespace vek::functions::testing {
namespace {

TEST(Complex, ReadingTheTextForm) {
  // A text read back through IMREAL, IMAGINARY and IMCONJUGATE (which keeps
  // the suffix).
  struct Case {
    const char* text;
    double re;
    double im;
    const char* conjugate;
  };
  const Case valid[] = {
      {"3+4i", 3, 4, "3-4i"},
      {"3-4j", 3, -4, "3+4j"},
      {"-i", 0, -1, "i"},
      {"5", 5, 0, "5"},
      {"1e5i", 0, 100000, "-100000i"},
      {"1.5e-3+2.5e+2i", 0.0015, 250, "0.0015-250i"},
      {"5+i", 5, 1, "5-i"},
      {"-5-i", -5, -1, "-5+i"},
      {"+5i", 0, 5, "-5i"},
      {" 3+4i\t", 3, 4, "3-4i"},
      {"-3", -3, 0, "-3"},
      {"i", 0, 1, "-i"},
      {"j", 0, 1, "-j"},
      {"2E3-1e-2j", 2000, -0.01, "2000+0.01j"},
  };
  for (const Case& c : valid) {
    EXPECT_EQ(call("IMREAL", {txt(c.text)}), num(c.re)) << c.text;
    EXPECT_EQ(call("IMAGINARY", {txt(c.text)}), num(c.im)) << c.text;
    EXPECT_EQ(call("IMCONJUGATE", {txt(c.text)}), txt(c.conjugate)) << c.text;
  }
  for (const char* text : {"3+4I", "3 + 4i", "i5", "3+4ii", "", "  ", "+-3i", "3+4", "abc", "1e5"}) {
    const CellValue got = call("IMREAL", {txt(text)});
    if (std::string_view(text) == "1e5") {
      EXPECT_EQ(got, num(100000));
      continue;
    }
    EXPECT_EQ(got, err(Num, "IMREAL: argument is not a valid complex number")) << text;
  }
  EXPECT_EQ(call("IMABS", {num(-3)}), num(3));  // a number read through its text
  EXPECT_EQ(call("IMABS", {empty()}), err(Num, "IMABS: argument is not a valid complex number"));
  EXPECT_EQ(call("IMABS", {err(Div0, "m")}), err(Div0, "m"));
}

TEST(Complex, WritingAndComplex) {
  run_cases({
      {"COMPLEX", {num(3), num(4)}, txt("3+4i")},
      {"COMPLEX", {num(0), num(1)}, txt("i")},
      {"COMPLEX", {num(2), num(-1), txt("j")}, txt("2-j")},
      {"COMPLEX", {num(1.5), num(0)}, txt("1.5")},
      {"COMPLEX", {num(0), num(0)}, txt("0")},
      {"COMPLEX", {num(1e-15), num(1)}, txt("i")},
      {"COMPLEX", {num(1e20), num(-2.5)}, txt("100000000000000000000-2.5i")},
      {"COMPLEX", {num(1), num(2), txt("I")}, err(Value, "COMPLEX: suffix must be 'i' or 'j', got 'I'")},
      {"COMPLEX", {num(1), num(2), txt(" i")}, err(Value, "COMPLEX: suffix must be 'i' or 'j', got ' i'")},
      {"COMPLEX", {num(1), num(2), txt("")}, err(Value, "COMPLEX: suffix must be 'i' or 'j', got ''")},
      {"COMPLEX", {txt("x"), num(2)}, err(Value)},
      {"IMEXP", {txt("1000")}, txt("infNaNi")},
  });
}

TEST(Complex, SuffixRules) {
  run_cases({
      {"IMSUM", {txt("1+2i"), txt("3-2i")}, txt("4")},
      {"IMSUM", {txt("1+2j"), num(3)}, txt("4+2j")},
      {"IMSUM", {txt("1+2i"), txt("1+2j")}, err(Value, "IMSUM: mismatched imaginary suffixes ('i' vs 'j')")},
      {"IMSUM", {txt("1+2j"), txt("1+2i")}, err(Value, "IMSUM: mismatched imaginary suffixes ('i' vs 'j')")},
      {"IMSUM", {txt("1"), txt("2j"), txt("3")}, txt("4+2j")},
      {"IMSUM", {array({txt("1"), txt("2")}, 2)}, err(Value)},
      {"IMSUM", {txt("1"), txt("x")}, err(Num, "IMSUM: argument 2 is not a valid complex number")},
      {"IMSUB", {txt("1+2i"), txt("1+2j")}, err(Value, "IMSUB: mismatched imaginary suffixes ('i' vs 'j')")},
      {"IMSUB", {num(5), txt("2j")}, txt("5-2j")},
      {"IMSUB", {txt("1+2i"), txt("3j")}, err(Value, "IMSUB: mismatched imaginary suffixes ('i' vs 'j')")},
      {"IMSUB", {txt("1+2i"), num(3)}, txt("-2+2i")},
      {"IMSUB", {txt("1+2j"), txt("0j")}, txt("1+2j")},
      {"IMSUB", {txt("x"), err(Na, "second")}, err(Na, "second")},  // both read before either is parsed
      {"IMSUB", {txt("x"), txt("y")}, err(Num, "IMSUB: first argument is not a valid complex number")},
      {"IMSUB", {txt("1"), txt("y")}, err(Num, "IMSUB: second argument is not a valid complex number")},
      {"IMPRODUCT", {txt("i"), txt("i")}, txt("-1")},
      {"IMPRODUCT", {num(2), num(3), num(4)}, txt("24")},
      {"IMPRODUCT", {txt("2j"), txt("3i")}, err(Value, "IMPRODUCT: mismatched imaginary suffixes ('i' vs 'j')")},
      {"IMPRODUCT", {txt("1+i"), txt("1-i")}, txt("2")},
      {"IMPRODUCT", {txt("z")}, err(Num, "IMPRODUCT: argument 1 is not a valid complex number")},
  });
}

TEST(Complex, Functions) {
  run_cases({
      {"IMDIV", {num(4), num(2)}, txt("2")},
      {"IMDIV", {num(1), num(0)}, err(Num, "IMDIV: division by zero")},
      {"IMDIV", {txt("-2+4i"), txt("1+i")}, txt("1+3i")},
      {"IMDIV", {txt("q"), num(1)}, err(Num, "IMDIV: numerator is not a valid complex number")},
      {"IMDIV", {num(1), txt("q")}, err(Num, "IMDIV: denominator is not a valid complex number")},
      {"IMABS", {txt("3+4i")}, num(5)},
      {"IMARGUMENT", {num(0)}, err(Div0, "IMARGUMENT: argument of zero is undefined")},
      {"IMARGUMENT", {num(-1)}, num(3.141592653589793)},
      {"IMSQRT", {num(-4)}, txt("2i")},
      {"IMPOWER", {txt("i"), num(2)}, txt("-1")},
      {"IMPOWER", {num(0), num(0)}, err(Num, "IMPOWER: cannot raise zero to a negative or zero power")},
      {"IMPOWER", {num(0), num(-1)}, err(Num, "IMPOWER: cannot raise zero to a negative or zero power")},
      {"IMPOWER", {num(0), num(2)}, txt("0")},
      {"IMPOWER", {txt("2j"), num(3)}, txt("-8j")},
      {"IMPOWER", {txt("i"), txt("1+i")}, err(Value)},
      {"IMPOWER", {txt("w"), txt("1+i")}, err(Num, "IMPOWER: first argument is not a valid complex number")},
      {"IMLN", {num(1)}, txt("0")},
      {"IMLN", {num(0)}, err(Num, "IMLN: logarithm of zero is undefined")},
      {"IMLOG10", {num(100)}, txt("2")},
      {"IMLOG10", {num(0)}, err(Num, "IMLOG10: logarithm of zero is undefined")},
      {"IMLOG2", {num(8)}, txt("3")},
      {"IMCOT", {num(0)}, err(Num, "IMCOT: division by zero (sin(z) = 0)")},
      {"IMCSC", {num(0)}, err(Num, "IMCSC: division by zero (sin(z) = 0)")},
      {"IMCSCH", {num(0)}, err(Num, "IMCSCH: division by zero (sinh(z) = 0)")},
      {"IMTAN", {num(0)}, txt("0")},
      {"IMSEC", {num(0)}, txt("1")},
      {"IMSECH", {num(0)}, txt("1")},
      {"IMCOS", {num(0)}, txt("1")},
      {"IMCOSH", {txt("j")}, txt("0.5403023058681398")},
      {"IMSINH", {num(0)}, txt("0")},
      {"IMSIN", {txt("i")}, txt("1.1752011936438014i")},
      {"IMEXP", {txt("0")}, txt("1")},
  });
  // Pi / 2 as a text of double precision (a number argument would be read
  // through its 15-digit display text).
  const CellValue tan = call("IMTAN", {txt("1.5707963267948966")});
  ASSERT_TRUE(tan.is_text()) << show(tan);
  EXPECT_EQ(tan.text().substr(0, 4), "1633") << tan.text();  // large and finite, not an error
}

}  // namespace
}  // namespace vek::functions::testing

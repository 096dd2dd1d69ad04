// CONVERT: units, prefixes, temperatures and the unit messages.
#include <gtest/gtest.h>

#include "function_cases.hpp"

namespace vek::functions::testing {
namespace {

CellValue unrecognized(std::string_view unit) {
  return err(Na, "CONVERT: unrecognized unit '" + std::string(unit) + "'");
}

TEST(Convert, UnitsAndPrefixes) {
  run_cases({
      {"CONVERT", {num(1), txt("mi"), txt("km")}, num(1.609344)},
      {"CONVERT", {num(1), txt("kg"), txt("lbm")}, num(2.2046226218487757)},
      {"CONVERT", {num(1), txt("hr"), txt("mn")}, num(60)},
      {"CONVERT", {num(1), txt("byte"), txt("bit")}, num(8)},
      {"CONVERT", {num(1), txt("kibyte"), txt("byte")}, num(1024)},
      {"CONVERT", {num(1), txt("kbyte"), txt("byte")}, num(1000)},
      {"CONVERT", {num(1), txt("Yibit"), txt("bit")}, num(1208925819614629174706176.0)},
      // A prefix scales the length of a square or cube.
      {"CONVERT", {num(1), txt("km2"), txt("m2")}, num(1e6)},
      {"CONVERT", {num(1), txt("km^2"), txt("ha")}, num(100)},
      {"CONVERT", {num(1), txt("Pang3"), txt("L")}, num(1e18), 1e-15},
      {"CONVERT", {num(1000), txt("mL"), txt("L")}, num(1)},  // not a cube: once
      {"CONVERT", {num(1), txt("kar"), txt("m2")}, num(1e5)},
      {"CONVERT", {num(1), txt("dam"), txt("m")}, num(10)},
      {"CONVERT", {num(1), txt("em"), txt("m")}, num(10)},
      {"CONVERT", {num(1), txt("Pa"), txt("p")}, num(1)},  // the exact symbol wins over peta-annum
      {"CONVERT", {num(2), txt("mmi"), txt("mi")}, num(0.002)},
      {"CONVERT", {num(1), txt("m/h"), txt("m/s")}, num(0.44704)},
      {"CONVERT", {num(1), txt("kft"), txt("ft")}, num(1000)},
      {"CONVERT", {num(1), txt("cm3"), txt("m3")}, num(1e-6), 1e-15},
      {"CONVERT", {num(1), txt("dam3"), txt("m^3")}, num(1000)},
      {"CONVERT", {num(3), txt("day"), txt("hr")}, num(72)},
      {"CONVERT", {num(1e308), txt("km"), txt("mm")}, err(Num)},
      {"CONVERT", {num(0), txt("m"), txt("in")}, num(0)},
  });
}

TEST(Convert, Temperatures) {
  run_cases({
      {"CONVERT", {num(100), txt("C"), txt("F")}, num(212)},
      {"CONVERT", {num(0), txt("C"), txt("K")}, num(273.15)},
      {"CONVERT", {num(32), txt("fah"), txt("cel")}, num(0)},
      {"CONVERT", {num(0), txt("C"), txt("Rank")}, num(491.67)},
      {"CONVERT", {num(100), txt("C"), txt("Reau")}, num(80)},
      {"CONVERT", {num(80), txt("Reau"), txt("C")}, num(100)},
      {"CONVERT", {num(1), txt("C"), txt("C")}, num(1)},
      {"CONVERT", {num(0), txt("kel"), txt("F")}, num(-459.66999999999996)},
  });
}

TEST(Convert, UnitMessages) {
  run_cases({
      {"CONVERT", {num(1), txt("C"), txt("m")},
       err(Na, "CONVERT: cannot convert from 'C' (temperature) to 'm' (distance)")},
      {"CONVERT", {num(1), txt("m"), txt("sec")}, err(Na, "CONVERT: cannot convert from 'm' (distance) to 'sec' (time)")},
      {"CONVERT", {num(1), txt("xyz"), txt("m")}, unrecognized("xyz")},
      {"CONVERT", {num(1), txt("m"), txt("xyz")}, unrecognized("xyz")},
      {"CONVERT", {num(1), txt("xyz"), txt("abc")}, unrecognized("xyz")},
      {"CONVERT", {num(1), txt("ksec"), txt("sec")}, unrecognized("ksec")},
      {"CONVERT", {num(1), txt("kC"), txt("C")}, unrecognized("kC")},
      {"CONVERT", {num(1), txt("s"), txt("sec")}, unrecognized("s")},
      {"CONVERT", {num(1), txt("m"), txt(" m")}, unrecognized(" m")},
      {"CONVERT", {num(1), txt("Kibyte"), txt("byte")}, unrecognized("Kibyte")},
      {"CONVERT", {num(1), txt("kkm"), txt("m")}, unrecognized("kkm")},
      {"CONVERT", {num(1), txt("kim"), txt("m")}, unrecognized("kim")},  // binary prefixes for information only
      {"CONVERT", {num(1), txt("\xC2\xB5g"), txt("g")}, unrecognized("\xC2\xB5g")},
      {"CONVERT", {num(1), num(5), txt("m")}, unrecognized("5")},
      {"CONVERT", {txt("x"), txt("m"), txt("m")}, err(Value)},
      {"CONVERT", {num(1), err(Num, "u"), txt("m")}, err(Num, "u")},
  });
}

}  // namespace
}  // namespace vek::functions::testing

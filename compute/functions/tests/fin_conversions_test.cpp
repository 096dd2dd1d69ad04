// EFFECT, NOMINAL, DOLLARDE, DOLLARFR, NPV, XNPV, FVSCHEDULE and EUROCONVERT.
#include <gtest/gtest.h>

#include "function_cases.hpp"

namespace vek::functions::testing {
namespace {

TEST(RateConversions, EffectNominalAndFractionalPrices) {
  run_cases({
      {"EFFECT", {num(0.0525), num(4)}, num(0.05354266737075819)},
      {"EFFECT", {num(0.0525), num(4.9)}, num(0.05354266737075819)},
      {"EFFECT", {num(0.0525), num(0.5)}, err(Num, "EFFECT: npery must be >= 1, got 0.5")},
      {"EFFECT", {num(0), num(4)}, err(Num, "EFFECT: nominal_rate must be > 0, got 0")},
      {"NOMINAL", {num(0.053543), num(4)}, num(0.052500319868356016)},
      {"NOMINAL", {num(-0.1), num(4)}, err(Num, "NOMINAL: effect_rate must be > 0, got -0.1")},
      {"NOMINAL", {num(0.05), num(0)}, err(Num, "NOMINAL: npery must be >= 1, got 0")},
      {"DOLLARDE", {num(1.02), num(16)}, num(1.125)},
      {"DOLLARDE", {num(1.1), num(32)}, num(1.3125000000000002)},
      {"DOLLARDE", {num(-1.02), num(16)}, num(-1.125)},
      {"DOLLARDE", {num(1.5), num(1)}, num(1.5)},
      {"DOLLARDE", {num(1.5), num(10)}, num(1.5)},
      {"DOLLARDE", {num(1), num(0.5)}, err(Num, "DOLLARDE: fraction must be >= 1, got 0.5")},
      {"DOLLARFR", {num(1.125), num(16)}, num(1.02)},
      {"DOLLARFR", {num(1.125), num(32)}, num(1.04)},
      {"DOLLARFR", {num(1.125), num(0)}, err(Num, "DOLLARFR: fraction must be >= 1, got 0")},
  });
}

TEST(RateConversions, PresentAndFutureValuesOfLists) {
  const CellValue values = number_row({-10000, 2750, 4250, 3250, 2750});
  const CellValue dates = number_row({39448, 39508, 39751, 39859, 39904});
  run_cases({
      {"NPV", {num(0.1), num(-10000), num(3000), num(4200), num(6800)}, num(1188.4434123352216)},
      {"NPV", {num(0.1), txt("5"), boolean(true)}, num(0)},
      {"NPV", {num(0.1), array({num(1), txt("x"), num(2)}, 3)}, num(1 / 1.1 + 2 / (1.1 * 1.1))},
      {"NPV", {num(-1), num(1)}, err(Num, "NPV: result is not finite")},
      {"NPV", {num(0.1), array({num(1), err(CellErrorKind::Ref, "m")}, 2)}, err(CellErrorKind::Ref)},
      {"XNPV", {num(0.09), values, dates}, num(2086.647602031535)},
      {"XNPV", {num(0), values, dates}, err(Num, "XNPV: rate must be > 0, got 0")},
      {"XNPV", {num(0.09), number_row({-100, 50}), number_row({39448, 39447})},
       err(Num, "XNPV: all dates must be >= base date (39448), got 39447")},
      {"XNPV", {num(0.09), number_row({-100, 50}), array({txt("x"), boolean(true)}, 2)},
       err(Num, "XNPV: no valid value/date pairs")},
      {"XNPV", {num(0.09), number_row({-100, 50}), number_row({-1, 2})}, err(Num, "XNPV: base date must be >= 0")},
      {"XNPV", {num(0.09), array({num(-100), empty()}, 2), number_row({39448, 39813})}, num(-100)},
      {"XNPV", {num(1e300), number_row({-100, 50}), number_row({0, 3650000})},
       err(Num, "XNPV: discount factor overflow")},
      {"FVSCHEDULE", {num(1), number_row({0.09, 0.11, 0.1})}, num(1.3308900000000004)},
      {"FVSCHEDULE", {num(5), array({txt("0.5"), empty()}, 2)}, num(5)},
      {"FVSCHEDULE", {num(1), boolean(true)}, num(2)},
      {"FVSCHEDULE", {err(Na, "kept"), number_row({0.1})}, err(Na, "kept")},
      {"FVSCHEDULE", {num(1), array({num(0.1), err(Div0, "m")}, 2)}, err(Div0)},
  });
}

TEST(RateConversions, EuroConvertRoundsPerCurrencyAndTriangulates) {
  run_cases({
      {"EUROCONVERT", {num(1), txt("DEM"), txt("EUR")}, num(0.51)},
      {"EUROCONVERT", {num(1), txt("DEM"), txt("EUR"), boolean(true)}, num(1 / 1.95583)},
      {"EUROCONVERT", {num(1), txt("FRF"), txt("DEM")}, num(0.3)},
      {"EUROCONVERT", {num(1), txt("FRF"), txt("DEM"), boolean(true)}, num(1 / 6.55957 * 1.95583)},
      // Triangulation to 5 places: 0.15245 × 1.95583 = 0.298166... is 0.30 again; to 0 places 0.
      {"EUROCONVERT", {num(1), txt("FRF"), txt("DEM"), boolean(false), num(0)}, num(0)},
      {"EUROCONVERT", {num(100), txt("EUR"), txt("ITL")}, num(193627)},
      {"EUROCONVERT", {num(100), txt("EUR"), txt("GRD")}, num(34075)},
      {"EUROCONVERT", {num(1000), txt("ESP"), txt("PTE")}, num(1205)},  // 6.01 € to whole escudos
      {"EUROCONVERT", {num(-1), txt("DEM"), txt("EUR")}, num(-0.51)},
      {"EUROCONVERT", {num(1), txt("dem"), txt("eur")}, num(0.51)},
      {"EUROCONVERT", {num(1.234), txt("DEM"), txt("DEM")}, num(1.234)},
      {"EUROCONVERT", {num(1), txt("usd"), txt("EUR")}, err(Value, "EUROCONVERT: unknown source currency 'USD'")},
      {"EUROCONVERT", {num(1), txt("EUR"), txt(" DEM")}, err(Value, "EUROCONVERT: unknown target currency ' DEM'")},
      {"EUROCONVERT", {num(1), num(5), txt("EUR")}, err(Value, "EUROCONVERT: source_currency must be text")},
      {"EUROCONVERT", {num(1), txt("EUR"), boolean(true)}, err(Value, "EUROCONVERT: target_currency must be text")},
      {"EUROCONVERT", {num(1), txt("DEM"), txt("DEM"), boolean(false), num(16)},
       err(Num, "EUROCONVERT: precision must be 0..15, got 16")},
      {"EUROCONVERT", {num(1), txt("DEM"), txt("EUR"), boolean(false), num(-1)},
       err(Num, "EUROCONVERT: precision must be 0..15, got -1")},
      {"EUROCONVERT", {num(1), txt("FRF"), txt("DEM"), boolean(false), num(3.9)}, num(0.3)},
      {"EUROCONVERT", {err(Na, "kept"), txt("DEM"), txt("EUR")}, err(Na, "kept")},
      {"EUROCONVERT", {num(1), err(Na, "dropped"), txt("EUR")}, err(Na)},
      {"EUROCONVERT", {txt("x"), txt("DEM"), txt("EUR")}, err(Value)},
  });
}

}  // namespace
}  // namespace vek::functions::testing

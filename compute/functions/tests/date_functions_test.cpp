#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "function_test_support.hpp"
#include "vek/functions/registry.hpp"
#include "vek/types/date_serial.hpp"

namespace vek::functions::testing {
namespace {

using K = CellErrorKind;

double serial(int y, unsigned m, unsigned d) {
  return types::date_to_serial(std::chrono::year{y} / std::chrono::month{m} / std::chrono::day{d});
}
CellValue D(int y, unsigned m, unsigned d) { return N(serial(y, m, d)); }

double civil_serial_of_3799() { return types::civil_day_serial(types::civil_day(3799, 12, 31)); }

// A body called with its arguments as given, arrays unlifted.
CellValue unlifted(std::string_view name, std::vector<CellValue> args) {
  return FunctionRegistry::global().lookup(name)->eval(args);
}

TEST(DateFunctions, Date) {
  const CellValue out_of_range = E(K::Num, "DATE: resulting date is out of range");
  expect_calls({
      {"the fictitious day", call("DATE", {N(1900), N(2), N(29)}), N(60)},
      {"1900-03-01", call("DATE", {N(1900), N(3), N(1)}), N(61)},
      {"days run through the fictitious day", call("DATE", {N(1900), N(1), N(60)}), N(60)},
      {"day 0 of March 1900", call("DATE", {N(1900), N(3), N(0)}), N(59)},
      {"day 0 of January 1900", call("DATE", {N(1900), N(1), N(0)}), N(0)},
      {"day -1", call("DATE", {N(1900), N(1), N(-1)}), N(-1)},
      {"year 0", call("DATE", {N(0), N(1), N(1)}), N(1)},
      {"month 14", call("DATE", {N(2024), N(14), N(1)}), D(2025, 2, 1)},
      {"month 0", call("DATE", {N(2024), N(0), N(1)}), D(2023, 12, 1)},
      {"month -1", call("DATE", {N(2024), N(-1), N(1)}), D(2023, 11, 1)},
      {"day 0", call("DATE", {N(2024), N(1), N(0)}), D(2023, 12, 31)},
      {"fractions cut", call("DATE", {N(2024.9), N(1.9), N(1.9)}), D(2024, 1, 1)},
      {"1899 is 3799", call("DATE", {N(1899), N(12), N(31)}), N(civil_serial_of_3799())},
      {"year 10000", call("DATE", {N(10000), N(1), N(1)}), N(2958466)},
      {"year past the calendar", call("DATE", {N(262143), N(1), N(1)}), out_of_range},
      {"days past the calendar", call("DATE", {N(2024), N(1), N(2147483647)}), out_of_range},
      {"a year text", call("DATE", {T("2024"), N(1), N(1)}), D(2024, 1, 1)},
      {"an unreadable year", call("DATE", {T("x"), N(1), N(1)}), E(K::Value)},
      {"an error whole", call("DATE", {E(K::Na, "m"), N(1), N(1)}), E(K::Na, "m")},
      {"errors before conversions", call("DATE", {N(2024), E(K::Div0), T("x")}), E(K::Div0)},
  });
  const CellValue minus_one = call("DATE", {N(-1), N(1), N(1)});
  ASSERT_TRUE(minus_one.is_number());
  EXPECT_EQ(minus_one.as_number(), static_cast<double>(types::civil_day(-1, 1, 1)));
}

TEST(DateFunctions, DateOverArraysWithoutStretching) {
  const CellValue got = unlifted("DATE", {col({N(2024), N(2025)}), row({N(1), N(2)}), N(1)});
  EXPECT_EQ(got, grid({{D(2024, 1, 1), E(K::Na)}, {E(K::Na), E(K::Na)}}));
  const CellValue three = unlifted("DATE", {col({N(2024), N(2025)}), col({N(1), N(2), N(3)}), N(1)});
  EXPECT_EQ(three, col({D(2024, 1, 1), D(2025, 2, 1), E(K::Na)}));
  EXPECT_EQ(unlifted("EDATE", {col({D(2024, 1, 31), D(2024, 3, 31)}), N(1)}), col({D(2024, 2, 29), D(2024, 4, 30)}));
  EXPECT_EQ(unlifted("EOMONTH", {N(serial(2023, 1, 15)), row({N(1), N(-1)})}), row({D(2023, 2, 28), D(2022, 12, 31)}));
}

TEST(DateFunctions, TimeAndParsing) {
  expect_calls({
      {"half past midnight", call("TIME", {N(1), N(-30), N(0)}), N(0.5 / 24)},
      {"25 hours", call("TIME", {N(25), N(0), N(0)}), N(1.0 / 24)},
      {"90 minutes", call("TIME", {N(0), N(90), N(0)}), N(0.0625)},
      {"a whole day", call("TIME", {N(24), N(0), N(0)}), N(0)},
      {"86400 seconds", call("TIME", {N(0), N(0), N(86400)}), N(0)},
      {"negative", call("TIME", {N(0), N(0), N(-1)}), E(K::Num, "TIME: total seconds must be non-negative, got -1")},
      {"an hour back", call("TIME", {N(-1), N(0), N(0)}),
       E(K::Num, "TIME: total seconds must be non-negative, got -3600")},
      {"huge parts without overflow", call("TIME", {N(-1e300), N(0), N(0)}),
       E(K::Num, "TIME: total seconds must be non-negative, got -33204139332677192908800")},
      {"datevalue", call("DATEVALUE", {T(" 2024-01-05 ")}), D(2024, 1, 5)},
      {"month name", call("DATEVALUE", {T("Jan 5, 2024")}), D(2024, 1, 5)},
      {"two-digit year", call("DATEVALUE", {T("1/5/24")}), D(2024, 1, 5)},
      {"the fictitious day", call("DATEVALUE", {T("2/29/1900")}), N(60)},
      {"the time dropped", call("DATEVALUE", {T("2024-01-05 9:15:00 PM")}), D(2024, 1, 5)},
      {"month 13", call("DATEVALUE", {T("13/1/2024")}),
       E(K::Value, "DATEVALUE: could not parse '13/1/2024' as a date")},
      {"a number", call("DATEVALUE", {N(45000)}), E(K::Value, "DATEVALUE: could not parse '45000' as a date")},
      {"TRUE", call("DATEVALUE", {B(true)}), E(K::Value, "DATEVALUE: could not parse 'TRUE' as a date")},
      {"an error whole", call("DATEVALUE", {E(K::Ref, "m")}), E(K::Ref, "m")},
      {"timevalue", call("TIMEVALUE", {T("9:05")}), N((9 * 3600 + 5 * 60) / 86400.0)},
      {"noon", call("TIMEVALUE", {T("12:00 PM")}), N(0.5)},
      {"midnight", call("TIMEVALUE", {T("12:00 AM")}), N(0)},
      {"pm without a blank", call("TIMEVALUE", {T("10:30PM")}), N((22 * 3600 + 30 * 60) / 86400.0)},
      {"13 PM", call("TIMEVALUE", {T("13:00 PM")}), E(K::Value, "TIMEVALUE: could not parse '13:00 PM' as a time")},
      {"a date and time", call("TIMEVALUE", {T("1/5/2024 10:30")}),
       E(K::Value, "TIMEVALUE: could not parse '1/5/2024 10:30' as a time")},
      {"empty", call("TIMEVALUE", {Empty()}), E(K::Value, "TIMEVALUE: could not parse '' as a time")},
      {"epoch", call("EPOCHTODATE", {N(0)}), N(25569)},
      {"a day", call("EPOCHTODATE", {N(86400)}), N(25570)},
      {"milliseconds", call("EPOCHTODATE", {N(1500), N(2)}), N(25569 + 1.5 / 86400)},
      {"microseconds", call("EPOCHTODATE", {N(1999), N(3)}), N(25569 + 1 / 86400000.0)},
      {"unit 4", call("EPOCHTODATE", {N(1), N(4)}), E(K::Num)},
      {"negative", call("EPOCHTODATE", {N(-1)}), E(K::Num)},
      {"unit error whole", call("EPOCHTODATE", {N(1), E(K::Na, "m")}), E(K::Na, "m")},
  });
}

TEST(DateFunctions, Parts) {
  expect_calls({
      {"day 0", call("DAY", {N(0)}), N(0)},
      {"month 0", call("MONTH", {N(0)}), N(1)},
      {"year 0", call("YEAR", {N(0)}), N(1900)},
      {"day 60", call("DAY", {N(60)}), N(29)},
      {"month 60", call("MONTH", {N(60)}), N(2)},
      {"day 61", call("DAY", {N(61)}), N(1)},
      {"month 61", call("MONTH", {N(61)}), N(3)},
      {"day 59.99", call("DAY", {N(59.99)}), N(28)},
      {"year 2958465", call("YEAR", {N(2958465)}), N(9999)},
      {"year 2958466", call("YEAR", {N(2958466)}), N(10000)},
      {"year 3000001", call("YEAR", {N(3000001)}), N(9999)},
      {"day 3000001", call("DAY", {N(3000001)}), N(31)},
      {"negative", call("DAY", {N(-1)}), E(K::Num, "DAY: serial number must be non-negative, got -1")},
      {"negative half", call("YEAR", {N(-0.5)}), E(K::Num, "YEAR: serial number must be non-negative, got -0.5")},
      {"TRUE", call("DAY", {B(true)}), N(1)},
      {"empty", call("DAY", {Empty()}), N(0)},
      {"noon", call("HOUR", {N(0.5)}), N(12)},
      {"a minute", call("MINUTE", {N(0.5 + 1.0 / 1440)}), N(1)},
      {"59.4 seconds", call("SECOND", {N(0.5 + 59.4 / 86400)}), N(59)},
      {"59.6 seconds round", call("SECOND", {N(0.5 + 59.6 / 86400)}), N(0)},
      {"59.6 seconds carry", call("MINUTE", {N(0.5 + 59.6 / 86400)}), N(1)},
      {"negative fraction", call("HOUR", {N(-0.25)}), N(18)},
      {"almost a day", call("HOUR", {N(0.9999999)}), N(24)},
      {"weekday of serial 1", call("WEEKDAY", {N(1)}), N(1)},
      {"weekday of serial 60", call("WEEKDAY", {N(60)}), N(4)},
      {"type 2", call("WEEKDAY", {N(2), N(2)}), N(1)},
      {"type 3", call("WEEKDAY", {N(2), N(3)}), N(0)},
      {"type 16", call("WEEKDAY", {N(1), N(16)}), N(2)},
      {"type 11 Sunday", call("WEEKDAY", {N(1), N(11)}), N(7)},
      {"type 1.9", call("WEEKDAY", {N(2), N(1.9)}), N(2)},
      {"serial 0", call("WEEKDAY", {N(0)}), E(K::Num, "WEEKDAY: invalid serial number")},
      {"serial checked before type", call("WEEKDAY", {N(-5), N(99)}), E(K::Num, "WEEKDAY: invalid serial number")},
      {"type 4", call("WEEKDAY", {N(2), N(4)}), E(K::Num, "WEEKDAY: invalid return_type 4")},
      {"type error", call("WEEKDAY", {N(2), E(K::Na, "m")}), E(K::Na)},
      {"serial error whole", call("WEEKDAY", {E(K::Na, "m"), N(1)}), E(K::Na, "m")},
      {"week of 2024-01-07, type 1", call("WEEKNUM", {D(2024, 1, 7)}), N(2)},
      {"week of 2024-01-07, type 2", call("WEEKNUM", {D(2024, 1, 7), N(2)}), N(1)},
      {"week of 2024-01-08, type 2", call("WEEKNUM", {D(2024, 1, 8), N(2)}), N(2)},
      {"1 January 1900", call("WEEKNUM", {N(1), N(16)}), N(1)},
      {"serial 0", call("WEEKNUM", {N(0)}), E(K::Num, "WEEKNUM: invalid date serial number 0")},
      {"serial 0, ISO", call("WEEKNUM", {N(0), N(21)}), N(1)},
      {"serial -1, ISO", call("WEEKNUM", {N(-1), N(21)}), E(K::Num, "WEEKNUM: invalid date serial number -1")},
      {"type 5", call("WEEKNUM", {N(45000), N(5)}), E(K::Num, "WEEKNUM: invalid return_type 5")},
      {"ISO 2021-01-04", call("ISOWEEKNUM", {D(2021, 1, 4)}), N(1)},
      {"ISO 2021-01-03", call("ISOWEEKNUM", {D(2021, 1, 3)}), N(53)},
      {"ISO 2024-01-01", call("ISOWEEKNUM", {D(2024, 1, 1)}), N(1)},
      {"ISO 2025-12-29", call("ISOWEEKNUM", {D(2025, 12, 29)}), N(1)},
      {"ISO serial 1", call("ISOWEEKNUM", {N(1)}), N(52)},
      {"ISO serial 0", call("ISOWEEKNUM", {N(0)}), N(1)},
      {"ISO serial -7", call("ISOWEEKNUM", {N(-7)}), N(1)},
  });
  for (int y = 1900; y <= 2100; y += 7)
    for (const double type : {1.0, 2.0, 11.0, 12.0, 13.0, 14.0, 15.0, 16.0, 17.0})
      EXPECT_EQ(call("WEEKNUM", {D(y, 1, 1), N(type)}), N(1)) << y << " type " << type;
}

TEST(DateFunctions, Differences) {
  const double j31 = serial(2024, 1, 31), m31 = serial(2024, 3, 31);
  expect_calls({
      {"days", call("DAYS", {N(10.9), N(2.1)}), N(8)},
      {"days negative", call("DAYS", {N(1), N(5)}), N(-4)},
      {"days of negative serials", call("DAYS", {N(-3), N(0)}), N(-3)},
      {"31 Jan to 31 Mar, US", call("DAYS360", {N(j31), N(m31)}), N(60)},
      {"31 Jan to 31 Mar, European", call("DAYS360", {N(j31), N(m31), B(true)}), N(60)},
      {"30 Jan, US", call("DAYS360", {D(2024, 1, 30), N(m31)}), N(60)},
      {"30 Jan, European", call("DAYS360", {D(2024, 1, 30), N(m31), B(true)}), N(60)},
      {"29 Jan, US", call("DAYS360", {D(2024, 1, 29), N(m31)}), N(62)},
      {"29 Jan, European", call("DAYS360", {D(2024, 1, 29), N(m31), B(true)}), N(61)},
      {"end of February start", call("DAYS360", {D(2023, 2, 28), D(2023, 3, 31)}), N(30)},
      {"both ends of February", call("DAYS360", {D(2023, 2, 28), D(2024, 2, 28)}), N(358)},
      {"leap February to February", call("DAYS360", {D(2024, 2, 29), D(2025, 2, 28)}), N(360)},
      {"European February", call("DAYS360", {D(2023, 2, 28), D(2023, 3, 31), B(true)}), N(32)},
      {"negative start", call("DAYS360", {N(-1), N(5)}), E(K::Num, "DAYS360: invalid start date serial number -1")},
      {"negative end", call("DAYS360", {N(1), N(-2.5)}), E(K::Num, "DAYS360: invalid end date serial number -2.5")},
      {"a text method", call("DAYS360", {N(1), N(5), T("yes")}), E(K::Value)},
      {"MD below zero", call("DATEDIF", {D(2021, 1, 31), D(2021, 3, 1), T("MD")}), N(-2)},
      {"MD", call("DATEDIF", {D(2023, 1, 15), D(2023, 3, 10), T("MD")}), N(23)},
      {"M", call("DATEDIF", {D(2023, 1, 15), D(2023, 3, 10), T("M")}), N(1)},
      {"YM", call("DATEDIF", {D(2023, 1, 15), D(2023, 3, 10), T("YM")}), N(1)},
      {"Y", call("DATEDIF", {D(2023, 1, 15), D(2023, 3, 10), T("Y")}), N(0)},
      {"YD", call("DATEDIF", {D(2023, 1, 15), D(2023, 3, 10), T("YD")}), N(54)},
      {"YD into the next year", call("DATEDIF", {D(2020, 6, 15), D(2023, 3, 10), T("YD")}), N(268)},
      {"YD of a leap day", call("DATEDIF", {D(2021, 3, 1), D(2024, 2, 29), T("YD")}),
       E(K::Num, "DATEDIF: could not compute YD difference")},
      {"Y from a leap day", call("DATEDIF", {D(2024, 2, 29), D(2025, 3, 1), T("Y")}), N(1)},
      {"a lower-case unit", call("DATEDIF", {D(2023, 1, 15), D(2023, 3, 10), T("md")}), N(23)},
      {"a blank in the unit", call("DATEDIF", {N(1), N(2), T(" D")}),
       E(K::Num, "DATEDIF: invalid unit ' D', expected Y, M, D, MD, YM, or YD")},
      {"start after end", call("DATEDIF", {N(5), N(3), T("D")}),
       E(K::Num, "DATEDIF: start date must not be after end date")},
      {"fractions count for the order", call("DATEDIF", {N(3.7), N(3.2), T("D")}),
       E(K::Num, "DATEDIF: start date must not be after end date")},
      {"same day", call("DATEDIF", {N(3.2), N(3.7), T("D")}), N(0)},
      {"YD counts the fictitious day", call("DATEDIF", {N(1), N(100), T("YD")}), N(99)},
      {"negative start", call("DATEDIF", {N(-1), N(3), T("D")}),
       E(K::Num, "DATEDIF: invalid start date serial number -1")},
      {"unit error whole", call("DATEDIF", {N(1), N(2), E(K::Na, "m")}), E(K::Na, "m")},
  });
}

TEST(DateFunctions, YearFracAndMonths) {
  expect_calls({
      {"swapped", call("YEARFRAC", {D(2024, 7, 1), D(2024, 1, 1), N(1)}), N(182.0 / 366)},
      {"actual/actual", call("YEARFRAC", {D(2024, 1, 1), D(2024, 7, 1), N(1)}), N(182.0 / 366)},
      {"across years", call("YEARFRAC", {D(2023, 1, 1), D(2024, 1, 1), N(1)}), N(365 / 365.5)},
      {"basis 0, February end", call("YEARFRAC", {D(2024, 1, 30), D(2024, 2, 28)}), N(28.0 / 360)},
      {"basis 4, February end", call("YEARFRAC", {D(2024, 1, 30), D(2024, 2, 28), N(4)}), N(28.0 / 360)},
      {"basis 0", call("YEARFRAC", {D(2024, 1, 15), D(2024, 3, 31), N(0)}), N(76.0 / 360)},
      {"basis 4", call("YEARFRAC", {D(2024, 1, 15), D(2024, 3, 31), N(4)}), N(75.0 / 360)},
      {"basis 2", call("YEARFRAC", {D(2024, 1, 1), D(2024, 1, 31), N(2)}), N(30.0 / 360)},
      {"basis 3", call("YEARFRAC", {D(2024, 1, 1), D(2024, 1, 31), N(3)}), N(30.0 / 365)},
      {"basis 5", call("YEARFRAC", {N(1), N(5), N(5)}), E(K::Num, "YEARFRAC: invalid basis 5, expected 0-4")},
      {"the date before the basis", call("YEARFRAC", {N(-1), N(5), N(9)}),
       E(K::Num, "YEARFRAC: invalid start date serial number -1")},
      {"edate to the leap day", call("EDATE", {D(2024, 1, 31), N(1)}), D(2024, 2, 29)},
      {"edate back to the leap day", call("EDATE", {D(2024, 3, 31), N(-1)}), D(2024, 2, 29)},
      {"eomonth", call("EOMONTH", {D(2023, 1, 15), N(1)}), D(2023, 2, 28)},
      {"eomonth back", call("EOMONTH", {D(2023, 1, 15), N(-1)}), D(2022, 12, 31)},
      {"serial 60", call("EDATE", {N(60), N(0)}), N(61)},
      {"before the epoch", call("EDATE", {N(0), N(0)}), E(K::Num, "EDATE: resulting date is before the epoch")},
      {"eomonth before the epoch", call("EOMONTH", {N(1), N(-2)}),
       E(K::Num, "EOMONTH: resulting date is before the epoch")},
      {"1.9 months", call("EDATE", {N(45000), N(1.9)}), call("EDATE", {N(45000), N(1)})},
      {"negative start", call("EDATE", {N(-1), N(1)}), E(K::Num, "EDATE: invalid start date serial number -1")},
      {"beyond the calendar", call("EDATE", {N(45000), N(2147483647)}),
       E(K::Num, "EDATE: could not compute date after adding 2147483647 months")},
      {"eomonth beyond the calendar", call("EOMONTH", {N(45000), N(-2147483648.0)}),
       E(K::Num, "EOMONTH: could not construct end-of-month date for -178954948-7")},
      {"past year 9999", call("EDATE", {D(9999, 12, 15), N(1)}), N(2958480)},
  });
}

}  // namespace
}  // namespace vek::functions::testing

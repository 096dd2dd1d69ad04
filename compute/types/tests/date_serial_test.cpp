#include "vek/types/date_serial.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using namespace vek::types;
using std::chrono::day;
using std::chrono::month;
using std::chrono::year;
using std::chrono::year_month_day;

year_month_day ymd(int y, unsigned m, unsigned d) { return year_month_day{year{y}, month{m}, day{d}}; }

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(DateSerial, YmdToSerial) {
  struct Case {
    const char* what;
    int y, m, d;
    double serial;
  } cases[] = {
      {"first day", 1900, 1, 1, 1},
      {"last real February day of 1900", 1900, 2, 28, 59},
      {"fictitious leap day", 1900, 2, 29, 60},
      {"first day after the fictitious one", 1900, 3, 1, 61},
      {"2024-01-01", 2024, 1, 1, 45292},
      {"last supported day", 9999, 12, 31, 2958465},
      {"day zero of January 1900", 1900, 1, 0, 0},
      {"day zero of March 1900 is before the fictitious day", 1900, 3, 0, 59},
      {"month above 12 counts all twelve months", 2023, 13, 1, 45292},
      {"month 0 adds nothing", 2024, 0, 1, 45292},
      {"day beyond the month runs on", 2024, 1, 32, 45323},
      {"year before 1900 adds no years", 1899, 1, 1, 1},
      {"extreme month and day do not overflow", 1900, INT32_MIN, INT32_MAX, 2147483648.0},
  };
  for (const auto& c : cases) EXPECT_EQ(ymd_to_serial(c.y, c.m, c.d), c.serial) << c.what;
}

TEST(DateSerial, CheckedYmdToSerial) {
  struct Case {
    const char* what;
    unsigned y, m, d;
    std::optional<double> serial;
  } cases[] = {
      {"fictitious leap day", 1900, 2, 29, 60},
      {"February 1900 ends at the 29th", 1900, 2, 30, std::nullopt},
      {"2023 is no leap year", 2023, 2, 29, std::nullopt},
      {"2024 is a leap year", 2024, 2, 29, 45351},
      {"before 1900", 1899, 12, 31, std::nullopt},
      {"after 9999", 10000, 1, 1, std::nullopt},
      {"month 13", 2024, 13, 1, std::nullopt},
      {"month 0", 2024, 0, 1, std::nullopt},
      {"day 0", 2024, 1, 0, std::nullopt},
      {"April has 30 days", 2024, 4, 31, std::nullopt},
      {"2000 is a leap year", 2000, 2, 29, 36585},
      {"2100 is not", 2100, 2, 29, std::nullopt},
      {"last supported day", 9999, 12, 31, 2958465},
      {"first day", 1900, 1, 1, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(checked_ymd_to_serial(c.y, c.m, c.d), c.serial) << c.what;
}

TEST(DateSerial, DateToSerial) {
  struct Case {
    const char* what;
    year_month_day date;
    double serial;
  } cases[] = {
      {"1900-02-28", ymd(1900, 2, 28), 59},
      {"1900-03-01 skips the fictitious day", ymd(1900, 3, 1), 61},
      {"1899-12-31", ymd(1899, 12, 31), 0},
      {"earlier dates are negative", ymd(1899, 12, 30), -1},
      {"2024-01-15", ymd(2024, 1, 15), 45306},
      {"9999-12-31", ymd(9999, 12, 31), 2958465},
      {"past 9999", ymd(10113, 9, 19), 3000000},
  };
  for (const auto& c : cases) EXPECT_EQ(date_to_serial(c.date), c.serial) << c.what;
}

TEST(DateSerial, DateFromSerial) {
  struct Case {
    const char* what;
    double serial;
    std::optional<year_month_day> date;
  } cases[] = {
      {"fraction is dropped", 59.9, ymd(1900, 2, 28)},
      {"fictitious day maps to the next real one", 60, ymd(1900, 3, 1)},
      {"61", 61, ymd(1900, 3, 1)},
      {"zero", 0, ymd(1899, 12, 31)},
      {"one", 1, ymd(1900, 1, 1)},
      {"negative", -1, std::nullopt},
      {"negative fraction floors below zero", -0.5, std::nullopt},
      {"far beyond the range", 4'000'000, ymd(9999, 12, 31)},
      {"top of the range continues past 9999", 3'000'000, ymd(10113, 9, 19)},
      {"just above the range", 3'000'000.5, ymd(10113, 9, 19)},
      {"NaN counts as zero", kNaN, ymd(1899, 12, 31)},
      {"infinity", kInf, ymd(9999, 12, 31)},
      {"minus infinity", -kInf, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(date_from_serial(c.serial), c.date) << c.what;
}

TEST(DateSerial, RealDatesRoundTrip) {
  for (double n = 1; n <= 3'000'000; n += (n < 400 ? 1 : 997)) {
    if (n == 60) continue;
    const auto date = date_from_serial(n + 0.25);
    ASSERT_TRUE(date.has_value()) << n;
    ASSERT_TRUE(date->ok()) << n;
    ASSERT_EQ(date_to_serial(*date), n) << n;
    const Ymd t = serial_to_ymd(n);
    ASSERT_EQ(*date, ymd(static_cast<int>(t.year), t.month, t.day)) << n;
    if (n <= 2958465) {
      ASSERT_EQ(checked_ymd_to_serial(t.year, t.month, t.day), n) << n;
    }
  }
}

TEST(DateSerial, SerialToYmd) {
  struct Case {
    const char* what;
    double serial;
    Ymd ymd;
  } cases[] = {
      {"fictitious leap day", 60, {1900, 2, 29}},
      {"zero is January 0", 0, {1900, 1, 0}},
      {"negative", -5, {9999, 12, 31}},
      {"time of day dropped", 45292.75, {2024, 1, 1}},
      {"last January day", 31, {1900, 1, 31}},
      {"first February day", 32, {1900, 2, 1}},
      {"59", 59, {1900, 2, 28}},
      {"61", 61, {1900, 3, 1}},
      {"last supported day", 2958465, {9999, 12, 31}},
      {"top of the range", 3'000'000, {10113, 9, 19}},
      {"above the range", 3'000'001, {9999, 12, 31}},
      {"NaN counts as zero", kNaN, {1900, 1, 0}},
      {"huge", 1e300, {9999, 12, 31}},
      {"minus infinity", -kInf, {9999, 12, 31}},
  };
  for (const auto& c : cases) EXPECT_EQ(serial_to_ymd(c.serial), c.ymd) << c.what;
}

TEST(DateSerial, SerialDayCountSaturates) {
  EXPECT_EQ(serial_day_count(-0.5), -1);
  EXPECT_EQ(serial_day_count(kNaN), 0);
  EXPECT_EQ(serial_day_count(1e300), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(serial_day_count(-1e300), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(serial_day_count(9223372036854775808.0), std::numeric_limits<std::int64_t>::max());
}

TEST(DateSerial, SerialAddMonths) {
  const double jan31_2024 = *checked_ymd_to_serial(2024, 1, 31);
  struct Case {
    const char* what;
    double serial;
    int months;
    double expected;
  } cases[] = {
      {"into a leap February", jan31_2024, 1, *checked_ymd_to_serial(2024, 2, 29)},
      {"back across the year", jan31_2024, -1, *checked_ymd_to_serial(2023, 12, 31)},
      {"into a short February", *checked_ymd_to_serial(2023, 3, 31), -1,
       *checked_ymd_to_serial(2023, 2, 28)},
      {"back more than a year", jan31_2024, -13, *checked_ymd_to_serial(2022, 12, 31)},
      {"a year from a leap day", *checked_ymd_to_serial(2024, 2, 29), 12,
       *checked_ymd_to_serial(2025, 2, 28)},
      {"zero months keeps the time-free day", jan31_2024 + 0.5, 0, jan31_2024},
      {"from the fictitious day", 60, 12, *checked_ymd_to_serial(1901, 2, 28)},
      {"from the fictitious day into 1900 March", 60, 1, 89},  // 1900-03-29
      {"from January 0 of 1900", 0, 1, 31},                       // 1900-02-00
      {"into February 1900 clamps to the 28th", 31, 1, 59},
      {"back into 1899", 32, -12, -333},                       // 1899-02-01
      {"back to 1899-12-31", 31, -1, 0},
      {"from 1899 into 1900", -230, 12, 136},                  // 1899-05-15 to 1900-05-15
      {"from 1899 across the fictitious day", -364, 14, 61},   // 1899-01-01 to 1900-03-01
  };
  for (const auto& c : cases) EXPECT_EQ(serial_add_months(c.months, c.serial), c.expected) << c.what;
}

TEST(DateSerial, Days360) {
  auto s = [](unsigned y, unsigned m, unsigned d) { return *checked_ymd_to_serial(y, m, d); };
  struct Case {
    const char* what;
    int method;
    double start, end;
    double expected;
  } cases[] = {
      {"US both 31st", 0, s(2024, 1, 31), s(2024, 3, 31), 60},
      {"US last of February start, end 31 becomes 30", 0, s(2023, 2, 28), s(2023, 3, 31), 30},
      {"European", 4, s(2023, 2, 28), s(2023, 3, 31), 32},
      {"European both 31st", 4, s(2024, 1, 31), s(2024, 3, 31), 60},
      {"US February ends at both sides", 0, s(2023, 2, 28), s(2024, 2, 29), 360},
      {"US end 31 stays when start below 30", 0, s(2024, 1, 15), s(2024, 3, 31), 76},
      {"US leap February 28 is not its last day", 0, s(2024, 2, 28), s(2024, 3, 31), 33},
      {"other codes use the US method", 7, s(2023, 2, 28), s(2023, 3, 31), 30},
      {"negative when reversed", 0, s(2024, 3, 31), s(2024, 1, 31), -60},
      {"across years", 0, s(2023, 6, 15), s(2025, 6, 15), 720},
  };
  for (const auto& c : cases) EXPECT_EQ(days360(c.method, c.start, c.end), c.expected) << c.what;
}

TEST(DateSerial, YearFraction) {
  auto s = [](unsigned y, unsigned m, unsigned d) { return *checked_ymd_to_serial(y, m, d); };
  struct Case {
    const char* what;
    DayCountBasis basis;
    double start, end;
    double expected;
  } cases[] = {
      {"actual/actual over a leap day", DayCountBasis::ActualActual, s(2023, 6, 1), s(2024, 6, 1),
       366.0 / 365.0},
      {"actual/actual end year before start year", DayCountBasis::ActualActual, s(2024, 6, 1),
       s(2023, 6, 1), 0},
      {"actual/365 almost a leap year", DayCountBasis::Actual365, s(2024, 1, 1), s(2024, 12, 31),
       1},
      {"actual/actual within a leap year", DayCountBasis::ActualActual, s(2024, 1, 1),
       s(2024, 7, 1), 182.0 / 366.0},
      {"actual/actual averages the years", DayCountBasis::ActualActual, s(2023, 1, 1),
       s(2025, 1, 1), 731.0 / 365.5},
      {"actual/360", DayCountBasis::Actual360, s(2024, 1, 1), s(2024, 12, 26), 1},
      {"US 30/360", DayCountBasis::Us30360, s(2024, 1, 31), s(2024, 3, 31), 60.0 / 360.0},
      {"European 30/360", DayCountBasis::European30360, s(2023, 2, 28), s(2023, 3, 31),
       32.0 / 360.0},
      {"times of day are dropped", DayCountBasis::Actual365, s(2024, 1, 1) + 0.9,
       s(2024, 1, 2) + 0.1, 1.0 / 365.0},
      {"negative actual days", DayCountBasis::Actual365, s(2024, 1, 2), s(2024, 1, 1),
       -1.0 / 365.0},
      {"a code outside the five counts as US 30/360", static_cast<DayCountBasis>(7), s(2024, 1, 31),
       s(2024, 3, 31), 60.0 / 360.0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(year_fraction(c.basis, c.start, c.end), c.expected) << c.what;
}

TEST(DateSerial, CivilDaysAndWeekdays) {
  struct Case {
    const char* what;
    std::int64_t y;
    std::uint32_t m;
    std::int64_t d;
    double serial;
  } cases[] = {
      {"1899-12-31", 1899, 12, 31, 0},
      {"1899-12-30", 1899, 12, 30, -1},
      {"1900-02-28", 1900, 2, 28, 59},
      {"1900-03-01 counts the fictitious day", 1900, 3, 1, 61},
      {"day 0 is the month before's last", 1900, 3, 0, 59},
      {"days run on past the month", 2024, 1, 32, 45323},
      {"year 10000", 10000, 1, 1, 2958466},
      {"the calendar's first day", kFirstCalendarYear, 1, 1, -96439724},
      {"the calendar's last day", kLastCalendarYear, 12, 31, 95051805},
  };
  for (const auto& c : cases) EXPECT_EQ(civil_day_serial(civil_day(c.y, c.m, c.d)), c.serial) << c.what;
  EXPECT_EQ(serial_weekday(1), 0) << "serial 1 is a Sunday";
  EXPECT_EQ(serial_weekday(60), 3) << "the fictitious day is a Wednesday";
  EXPECT_EQ(serial_weekday(45292), 1) << "2024-01-01 is a Monday";
  EXPECT_EQ(serial_weekday(0), 6);
  EXPECT_EQ(serial_weekday(-7), 6);
}

TEST(DateSerial, Days360BetweenTriples) {
  EXPECT_EQ(days360_between(0, {2023, 2, 28}, {2024, 2, 28}), 358);
  EXPECT_EQ(days360_between(0, {2024, 2, 29}, {2025, 2, 28}), 360);
  EXPECT_EQ(days360_between(0, {2024, 1, 29}, {2024, 3, 31}), 62);
  EXPECT_EQ(days360_between(4, {2024, 1, 29}, {2024, 3, 31}), 61);
  EXPECT_EQ(days360_between(0, {2024, 3, 31}, {2024, 1, 30}), -60);
}

}  // namespace

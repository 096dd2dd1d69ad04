#include "vek/types/date_text.hpp"

#include <gtest/gtest.h>

#include "vek/types/date_serial.hpp"

namespace {

using namespace vek::types;

double serial(unsigned y, unsigned m, unsigned d) { return *checked_ymd_to_serial(y, m, d); }

TEST(DateText, DateForms) {
  struct Case {
    const char* text;
    std::optional<double> serial;
  } cases[] = {
      {"2024-01-15", 45306},
      {"1/15/2024", 45306},
      {"01-15-24", 45306},
      {"15-Jan-2024", 45306},
      {"15-january-24", 45306},
      {"Jan 15, 2024", 45306},
      {"JAN 15 2024", 45306},
      {"jan 5,24", serial(2024, 1, 5)},
      {"Jan15,2024", 45306},
      {"January   15 ,  2024", std::nullopt},  // the comma must follow the day directly
      {"Janxyz 15 2024", 45306},
      {"Ja 15 2024", std::nullopt},
      {"Jun 15 2024", serial(2024, 6, 15)},
      {"Sept 15 2024", serial(2024, 9, 15)},
      {"5-jan-24", serial(2024, 1, 5)},
      {"1/15/29", serial(2029, 1, 15)},
      {"1/15/30", serial(1930, 1, 15)},
      {"1/15/99", serial(1999, 1, 15)},
      {"1/15/00", serial(2000, 1, 15)},
      {"2024-1-5", serial(2024, 1, 5)},
      {"0099-01-15", std::nullopt},
      {"100-01-15", std::nullopt},  // year 100, no two-digit rule
      {"2/29/1900", 60},
      {"1900-02-29", 60},
      {"2/29/2023", std::nullopt},
      {"12/31/9999", 2958465},
      {"1/1/1899", std::nullopt},
      {"15.01.2024", std::nullopt},
      {"2024/01/15", std::nullopt},
      {"15 Jan 2024", std::nullopt},
      {"20240115", std::nullopt},
      {"2024-01-15x", std::nullopt},
      {"2024-01-", std::nullopt},
      {"1/15/", std::nullopt},
      {"-1/15/2024", std::nullopt},
      {"4294967296/1/2024", std::nullopt},  // overflows 32 bits
      {"1/15/4294967295", std::nullopt},
      {"", std::nullopt},
      {"Jan", std::nullopt},
      {"13/1/2024", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto result = parse_date(c.text);
    if (c.serial) {
      EXPECT_EQ(result.value_or(-1), *c.serial) << c.text;
    } else {
      ASSERT_FALSE(result.has_value()) << c.text;
      EXPECT_EQ(result.error().input, c.text);
      EXPECT_EQ(result.error().expected, "date");
    }
  }
}

TEST(DateText, TimeForms) {
  struct Case {
    const char* text;
    std::optional<double> fraction;
  } cases[] = {
      {"10:30", 0.4375},
      {"10:30:45", (45 + (30 * 60.0 + 10 * 3600.0)) / 86400},
      {"12:00 am", 0},
      {"12:30 PM", (30 * 60.0 + 12 * 3600.0) / 86400},
      {"2:00 PM", 14.0 / 24},
      {"2:00pm", 14.0 / 24},
      {"11:59:59 Am", (59 + (59 * 60.0 + 11 * 3600.0)) / 86400},
      {"0:00", 0},
      {"23:59:59", (59 + (59 * 60.0 + 23 * 3600.0)) / 86400},
      {"0:30 am", std::nullopt},
      {"13:00 pm", std::nullopt},
      {"24:00", std::nullopt},
      {"9:60", std::nullopt},
      {"9:30:60", std::nullopt},
      {"10:30 p.m.", std::nullopt},
      {"10:30:15.5", std::nullopt},
      {"10:30 pmx", std::nullopt},
      {"10:", std::nullopt},
      {"10", std::nullopt},
      {"10:30:", std::nullopt},
      {":30", std::nullopt},
      {"4294967296:00", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto result = parse_time(c.text);
    if (c.fraction) {
      EXPECT_DOUBLE_EQ(result.value_or(-1), *c.fraction) << c.text;
    } else {
      ASSERT_FALSE(result.has_value()) << c.text;
      EXPECT_EQ(result.error().input, c.text);
      EXPECT_EQ(result.error().expected, "time");
    }
  }
}

TEST(DateText, DateTimeForms) {
  struct Case {
    const char* text;
    std::optional<double> serial;
  } cases[] = {
      {"2024-01-15 10:30", 45306.4375},
      {"1/15/2024 2:00 PM", 45306 + 14.0 / 24},
      {"Jan 15, 2024 10:30", 45306.4375},
      {"2024-01-15   10:30", 45306.4375},
      {"1/15/2024 25:00", std::nullopt},
      {"2024-01-15\t10:30", std::nullopt},  // only a space separates
      {"2024-01-15 x10:30", std::nullopt},
      {"2024-01-15", std::nullopt},
      {"10:30", std::nullopt},
      {"2024-01-15 10", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto result = parse_date_time(c.text);
    if (c.serial) {
      EXPECT_DOUBLE_EQ(result.value_or(-1), *c.serial) << c.text;
    } else {
      ASSERT_FALSE(result.has_value()) << c.text;
      EXPECT_EQ(result.error().input, c.text);
      EXPECT_EQ(result.error().expected, "datetime");
    }
  }
}

TEST(DateText, AnyFormTriesDateThenDateTimeThenTime) {
  struct Case {
    const char* text;
    std::optional<double> serial;
  } cases[] = {
      {"2024-01-15", 45306},
      {"2024-01-15 10:30", 45306.4375},
      {"10:30", 0.4375},
      {"1/15/2024 25:00", std::nullopt},
      {"12abc", std::nullopt},
      {"1,5", std::nullopt},
      {"", std::nullopt},
      {" \t ", std::nullopt},
      // Unicode white space at both ends: no-break space, ideographic space,
      // line separator, next line.
      {"\u00a0\u30002024-01-15\u2028\u0085", 45306},
      {" \t10:30\n", 0.4375},
      // Other characters are not trimmed.
      {"\u200b2024-01-15", std::nullopt},
      {"2024-01-15\xff", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto result = parse_date_time_serial(c.text);
    if (c.serial) {
      EXPECT_DOUBLE_EQ(result.value_or(-1), *c.serial) << c.text;
    } else {
      EXPECT_FALSE(result.has_value()) << c.text;
    }
  }
}

TEST(DateText, ErrorKeepsTheUntrimmedInput) {
  const auto result = parse_date("  not a date ");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().input, "  not a date ");
  EXPECT_EQ(result.error().expected, "date");
}

TEST(DateText, ClockTimes) {
  struct Case {
    const char* text;
    std::optional<double> seconds;
  } cases[] = {
      {"9:05", 9 * 3600 + 5 * 60},
      {"23:59:59", 86399},
      {"10:30:60", 10 * 3600 + 30 * 60 + 59},
      {"12:00 PM", 43200},
      {"12:00 AM", 0},
      {"10:30PM", 22 * 3600 + 30 * 60},
      {"10:30 \t pm", 22 * 3600 + 30 * 60},
      {"1:02:03 am", 3723},
      {"13:00 PM", std::nullopt},
      {"0:30 AM", std::nullopt},
      {"24:00", std::nullopt},
      {"009:05", std::nullopt},
      {"9:5", 9 * 3600 + 5 * 60},
      {"9:60", std::nullopt},
      {"10:30:15.5", std::nullopt},
      {"1/5/2024 10:30", std::nullopt},
      {" 9:05", std::nullopt},
      {"9:05 p", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = parse_clock_time(c.text);
    if (c.seconds) {
      EXPECT_EQ(got, *c.seconds / 86400) << c.text;
    } else {
      EXPECT_FALSE(got.has_value()) << c.text;
    }
  }
}

}  // namespace

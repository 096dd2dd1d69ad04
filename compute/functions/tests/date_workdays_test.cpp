#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>

#include "function_test_support.hpp"
#include "vek/functions/workdays.hpp"
#include "vek/types/date_serial.hpp"

namespace vek::functions::testing {
namespace {

using K = CellErrorKind;

CellValue D(int y, unsigned m, unsigned d) {
  return N(types::date_to_serial(std::chrono::year{y} / std::chrono::month{m} / std::chrono::day{d}));
}

// The walk the working days are defined by: one day at a time, each day
// tested against the mask and every holiday, within 3 x |days| + 1000 steps.
std::optional<std::int64_t> walk(std::int64_t s, std::int32_t days, const WeekendMask& mask,
                                 const std::vector<std::int64_t>& holidays) {
  if (days == 0) return s;
  const std::int64_t step = days > 0 ? 1 : -1;
  std::int64_t remaining = days > 0 ? days : -std::int64_t{days};
  const std::int64_t budget = 3 * remaining + 1000;
  std::int64_t taken = 0;
  while (remaining > 0) {
    if (taken == budget) return std::nullopt;
    s += step;
    ++taken;
    const int w = types::serial_weekday(s);
    if (s <= 0 || mask.weekend[w == 0 ? 6 : w - 1]) continue;
    if (std::find(holidays.begin(), holidays.end(), s) != holidays.end()) continue;
    --remaining;
  }
  return s;
}

std::int64_t walk_count(std::int64_t a, std::int64_t b, const WeekendMask& mask,
                        const std::vector<std::int64_t>& holidays) {
  std::int64_t n = 0;
  for (std::int64_t d = a; d <= b; ++d) {
    const int w = types::serial_weekday(d);
    if (d > 0 && !mask.weekend[w == 0 ? 6 : w - 1] && std::find(holidays.begin(), holidays.end(), d) == holidays.end())
      ++n;
  }
  return n;
}

TEST(Workdays, WholeWeeksEqualTheDayByDayWalk) {
  std::mt19937_64 rng(2024);
  for (int round = 0; round < 4000; ++round) {
    WeekendMask mask;
    const unsigned bits = static_cast<unsigned>(rng() % 128);  // every seven-character mask
    for (int i = 0; i < 7; ++i) mask.weekend[i] = ((bits >> i) & 1u) != 0;
    std::vector<std::int64_t> holidays;
    const int holiday_count = static_cast<int>(rng() % 12);
    const std::int64_t start = static_cast<std::int64_t>(rng() % 200) - 20;
    for (int i = 0; i < holiday_count; ++i) holidays.push_back(start + static_cast<std::int64_t>(rng() % 160) - 80);
    const auto days = static_cast<std::int32_t>(static_cast<std::int64_t>(rng() % 121) - 60);
    const WorkingDays calendar(mask, holidays);
    const std::int64_t from = std::max<std::int64_t>(start, 0);
    EXPECT_EQ(add_workdays(from, days, calendar).serial, walk(from, days, mask, holidays))
        << "round " << round << " start " << from << " days " << days << " mask " << bits;
    const std::int64_t a = std::max<std::int64_t>(start, 1);
    const std::int64_t b = a + static_cast<std::int64_t>(rng() % 40);
    EXPECT_EQ(calendar.count(static_cast<double>(a), static_cast<double>(b)),
              static_cast<double>(walk_count(a, b, mask, holidays)))
        << "round " << round;
  }
}

TEST(Workdays, TheWorkDoesNotGrowWithTheDays) {
  const WorkingDays calendar(WeekendMask{}, {100, 200, 300, 45000, 45001});
  const WorkdayStep short_step = add_workdays(1, 10, calendar);
  const WorkdayStep long_step = add_workdays(1, 2147483647, calendar);
  ASSERT_TRUE(long_step.serial.has_value());
  EXPECT_LE(long_step.loop_steps, 40u);
  EXPECT_LE(long_step.loop_steps, short_step.loop_steps + 30);
  // 2^31 - 1 working days of five a week, less the holidays passed.
  EXPECT_EQ(calendar.count(2, static_cast<double>(*long_step.serial)), 2147483647.0);
  EXPECT_TRUE(calendar.is_working(*long_step.serial));

  const WeekendMask none_working{{true, true, true, true, true, true, true}};
  const WorkdayStep never = add_workdays(1, -2147483647 - 1, WorkingDays(none_working, {}));
  EXPECT_FALSE(never.serial.has_value());
  EXPECT_LE(never.loop_steps, 40u);
}

TEST(Workdays, Functions) {
  const CellValue fri = D(2024, 1, 5), mon = D(2024, 1, 8);
  const CellValue no_serial = E(K::Num, "NETWORKDAYS: date serial numbers must be >= 1");
  expect_calls({
      {"Friday plus one", call("WORKDAY", {fri, N(1)}), mon},
      {"Monday minus one", call("WORKDAY", {mon, N(-1)}), fri},
      {"Saturday plus none", call("WORKDAY", {D(2024, 1, 6), N(0)}), D(2024, 1, 6)},
      {"a holiday serial", call("WORKDAY", {fri, N(1), mon}), D(2024, 1, 9)},
      {"a holiday text", call("WORKDAY", {fri, N(1), T("2024-01-08")}), D(2024, 1, 9)},
      {"holidays in an array, an error and a word", call("WORKDAY", {fri, N(1), row({E(K::Na), T("word"), mon})}),
       D(2024, 1, 9)},
      {"the fictitious day works", call("WORKDAY", {N(59), N(1)}), N(61)},
      {"and is followed by 61", call("WORKDAY", {N(59), N(2)}), N(61)},
      {"below serial 1", call("WORKDAY", {N(10), N(-20)}),
       E(K::Num, "WORKDAY: could not compute workday after advancing -20 days")},
      {"before the epoch", call("WORKDAY", {N(0), N(0)}), E(K::Num, "WORKDAY: resulting date is before the epoch")},
      {"invalid start", call("WORKDAY", {N(-1), N(5)}), E(K::Num, "WORKDAY: invalid start date serial number -1")},
      {"the longest step", call("WORKDAY", {N(1), N(2147483647)}), N(2958465)},
      {"no working days", call("WORKDAY.INTL", {fri, N(3), T("1111111")}),
       E(K::Num, "WORKDAY.INTL: could not compute workday after advancing 3 days")},
      {"no working days, none to go", call("WORKDAY.INTL", {fri, N(0), T("1111111")}), fri},
      {"Sunday only", call("WORKDAY.INTL", {fri, N(1), N(11)}), D(2024, 1, 6)},
      {"Friday and Saturday", call("WORKDAY.INTL", {fri, N(1), T("0000110")}), D(2024, 1, 7)},
      {"a text equals its code", call("WORKDAY.INTL", {fri, N(1), T("0000011")}), mon},
      {"a seven-digit number", call("WORKDAY.INTL", {fri, N(3), N(1000001)}), D(2024, 1, 10)},
      {"the text 11 is code 11", call("WORKDAY.INTL", {fri, N(1), T("11")}), D(2024, 1, 6)},
      {"0000012 reads as code 12", call("WORKDAY.INTL", {fri, N(1), T("0000012")}), D(2024, 1, 6)},
      {"00000x1", call("WORKDAY.INTL", {fri, N(1), T("00000x1")}), E(K::Value)},
      {"code 0", call("WORKDAY.INTL", {fri, N(1), N(0)}), E(K::Num)},
      {"code 8", call("WORKDAY.INTL", {fri, N(1), N(8)}), E(K::Num)},
      {"code 18", call("WORKDAY.INTL", {fri, N(1), N(18)}), E(K::Num)},
      {"code -1", call("WORKDAY.INTL", {fri, N(1), N(-1)}), E(K::Num)},
      {"an empty weekend", call("WORKDAY.INTL", {fri, N(1), Empty()}), E(K::Num)},
      {"letters", call("WORKDAY.INTL", {fri, N(1), T("abc")}), E(K::Value)},
      {"a weekend error", call("WORKDAY.INTL", {fri, N(1), E(K::Div0, "m")}), E(K::Div0)},
      {"code 1.9", call("WORKDAY.INTL", {fri, N(1), N(1.9)}), mon},
      {"a start error whole", call("WORKDAY", {E(K::Na, "m"), N(1)}), E(K::Na, "m")},
      {"a week", call("NETWORKDAYS", {D(2024, 1, 1), D(2024, 1, 7)}), N(5)},
      {"reversed", call("NETWORKDAYS", {D(2024, 1, 7), D(2024, 1, 1)}), N(-5)},
      {"one working day", call("NETWORKDAYS", {mon, mon}), N(1)},
      {"one Saturday", call("NETWORKDAYS", {D(2024, 1, 6), D(2024, 1, 6)}), N(0)},
      {"serial 0", call("NETWORKDAYS", {N(0), N(10)}), no_serial},
      {"serial 0.5", call("NETWORKDAYS", {N(10), N(0.5)}), no_serial},
      {"fractions dropped", call("NETWORKDAYS", {N(1.9), N(2.1)}), N(1)},
      {"every day", call("NETWORKDAYS.INTL", {D(2024, 1, 1), D(2024, 1, 31), T("0000000"), D(2024, 1, 2)}), N(30)},
      {"no day", call("NETWORKDAYS.INTL", {D(2024, 1, 1), D(2024, 1, 31), T("1111111")}), N(0)},
      {"a holiday twice", call("NETWORKDAYS", {D(2024, 1, 1), D(2024, 1, 7), row({D(2024, 1, 2), D(2024, 1, 2)})}), N(4)},
      {"a holiday on a weekend", call("NETWORKDAYS", {D(2024, 1, 1), D(2024, 1, 7), D(2024, 1, 6)}), N(5)},
      {"a holiday with a time", call("NETWORKDAYS", {N(45000), N(45000), N(45000.75)}), N(0)},
      {"a long range by weeks", call("NETWORKDAYS", {N(1), N(7e9 + 2)}), N(5e9 + 1)},
      {"serial 60 is a Wednesday", call("NETWORKDAYS", {N(60), N(60)}), N(1)},
  });
}

}  // namespace
}  // namespace vek::functions::testing

#pragma once
// Working days: a day is a working day when its serial is above 0, its
// weekday is not marked by the weekend mask, and it is no holiday. Counts
// and steps go by whole weeks, with the holidays sorted once and searched,
// so their work does not grow with the number of days.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace vek::functions {

// Seven flags, Monday first and Sunday last; a set flag marks a weekend day.
struct WeekendMask {
  std::array<bool, 7> weekend{false, false, false, false, false, true, true};
};

// The working days of a weekend mask and a holiday list.
class WorkingDays {
 public:
  // Holidays are whole serials in any order, duplicates allowed.
  WorkingDays(const WeekendMask& mask, std::vector<std::int64_t> holidays);

  // Whether serial n is a working day.
  bool is_working(std::int64_t n) const noexcept;
  // The working days among the whole serials a to b (a <= b); serials of 0
  // and below are never working days.
  double count(double a, double b) const noexcept;
  // Working weekdays in a week.
  int per_week() const noexcept { return per_week_; }

 private:
  std::array<bool, 7> working_{};  // by serial weekday, 0 Sunday
  // prefix_[w][r]: working days among r days starting on weekday w.
  std::array<std::array<std::uint8_t, 8>, 7> prefix_{};
  int per_week_ = 0;
  std::vector<std::int64_t> holidays_;  // sorted, distinct, on working weekdays, above 0
};

// The step of WORKDAY from the serial of a start date by `days` working days
// (forward for positive days, backward for negative ones; 0 stays). The walk
// it stands for visits at most 3 x |days| + 1000 days: none when the day it
// would reach lies further away. `loop_steps` counts the iterations the
// search took.
struct WorkdayStep {
  std::optional<std::int64_t> serial;
  std::uint64_t loop_steps = 0;
};
WorkdayStep add_workdays(std::int64_t start_serial, std::int32_t days, const WorkingDays& calendar);

}  // namespace vek::functions

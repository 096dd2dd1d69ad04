#pragma once
// What the rate-of-return family shares with the other financial families:
// the pairing of values with dates (XIRR, XNPV) and the reading of a rate
// given as a guess or a required rate (IRR, XIRR, MIRR).
#include <cstddef>
#include <expected>
#include <span>
#include <vector>

#include "vek/types/cell_value.hpp"

namespace vek::functions::detail {

struct DatedCashFlows {
  std::vector<double> values;
  std::vector<double> dates;  // date serials, one per value
};

// Values and dates paired by position (the shorter list read on as empty
// values): a pair whose date is not a number or a numeric or date text is
// skipped, as is one whose value is not a number, a numeric text or empty
// (empty is the cash flow 0); an error value among the values or the dates
// stops with its kind.
std::expected<DatedCashFlows, types::CellErrorKind> collect_dated_cash_flows(std::span<const types::CellValue> values,
                                                                             std::span<const types::CellValue> dates);

}  // namespace vek::functions::detail

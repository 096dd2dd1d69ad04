#pragma once
// The frequency maps of the equality routes, built in criteria_keys.cpp and
// kept between calls by criteria_caches.cpp.
#include <absl/container/flat_hash_map.h>

#include <cstdint>
#include <expected>
#include <span>

#include "vek/functions/criteria_caches.hpp"
#include "vek/functions/criteria_keys.hpp"

namespace vek::functions::detail {

// One key's group of a frequency map with sums.
struct FrequencyEntry {
  bool errored = false;
  CellErrorKind error_kind = CellErrorKind::Na;
  std::uint64_t count = 0;  // numbers added
  double sum = 0;
  double compensation = 0;
};

using SumFrequencyMap = absl::flat_hash_map<CriteriaKey, FrequencyEntry>;
using CountFrequencyMap = absl::flat_hash_map<CriteriaKey, std::uint64_t>;

// Pairs the criteria and sum values by position up to the shorter length.
SumFrequencyMap build_sum_frequency_map(std::span<const CellValue> criteria_values,
                                        std::span<const CellValue> sum_values);
// Every value's key counted, whatever its kind.
CountFrequencyMap build_count_frequency_map(std::span<const CellValue> values);

// The answer for a criterion: its key's group, with the empty values' group
// for an empty text.
std::expected<SumCount, CellErrorKind> sum_frequency_answer(const SumFrequencyMap& map, const CellValue& criterion);
std::uint64_t count_frequency_answer(const CountFrequencyMap& map, const CellValue& criterion);

}  // namespace vek::functions::detail

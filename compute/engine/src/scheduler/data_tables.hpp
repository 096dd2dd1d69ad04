#pragma once
// The values of the data-table bodies whose TABLE cells are among `cells`.
#include <utility>
#include <vector>

#include "absl/container/flat_hash_set.h"
#include "vek/engine/storage_engine.hpp"

namespace vek::engine {

std::vector<std::pair<CellId, CellValue>> evaluate_data_tables(StorageEngine& engine,
                                                              const absl::flat_hash_set<CellId>& cells);

}  // namespace vek::engine

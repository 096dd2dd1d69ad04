#pragma once
// The stable identity of cells as the host manages it: the id at a
// position (made, with an empty cell record, when there is none), and a
// known cell's new position followed by the grid index and the mirror.
#include <cstdint>
#include <expected>
#include <string_view>

#include "vek/engine/cell_writes.hpp"
#include "vek/engine/storage_engine.hpp"
#include "vek/types/compute_error.hpp"

namespace vek::engine {

// The id at the position, answered as the `data` text (32 hexadecimal
// digits) of an otherwise empty mutation result with the empty delta batch;
// a new one is recorded in the grid index and given an empty record in the
// sheet's `cells` (a transaction without origin); the mirror is not touched.
std::expected<EditAnswer, types::ComputeError> get_or_create_cell_id(StorageEngine& engine, SheetId sheet,
                                                                     std::uint32_t row, std::uint32_t col);

// Records the cell (its id as hexadecimal text) at the new position in the
// grid index and places it there in the mirror with its value and formula
// from the document; the document is not written. Answers the empty delta
// batch and an empty mutation result.
std::expected<EditAnswer, types::ComputeError> update_cell_position(StorageEngine& engine, SheetId sheet,
                                                                    std::string_view cell_id_hex,
                                                                    std::uint32_t new_row, std::uint32_t new_col);

}  // namespace vek::engine

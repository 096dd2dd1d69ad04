#pragma once
// Formulas entering and leaving cells: the text is normalised and parsed,
// bound to ids, its references extracted and checked for a circle, and the
// engine's formula state (formula map, texts, areas, graph, watches) updated.
// A formula that does not parse leaves #NAME? in its cell, one that would
// close a circle #REF!.
#include <string>
#include <string_view>

#include "vek/engine/storage_engine.hpp"

namespace vek::engine {

void set_cell_formula(StorageEngine& engine, CellId cell, SheetId sheet, std::string_view text,
                      bool skip_cycle_check);
// Forgets the cell's formula; the cell stays registered with an empty list
// so formulas that read it still find it.
void remove_formula_cell(StorageEngine& engine, CellId cell);

// Writes the table's name in front of every "[@" that opens a this-row
// reference outside string literals.
std::string insert_table_name(std::string_view text, std::string_view table);

}  // namespace vek::engine

#pragma once
// Name resolution through the mirror: defined names to their targets, and
// cell ids to positions. (Sheet names and defined-name entries are looked up
// in the mirror itself.)
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vek/engine/eval_context.hpp"
#include "vek/engine/mirror.hpp"

namespace vek::engine {

NameTarget resolve_name_target(const EvalContext& ctx, const DefinedNameEntry& entry);

// A stored name text: blank or #REF! give the #REF! target, a constant its
// value, anything else the whole text as formula text.
NameTarget parse_name_literal(std::string_view text);

std::optional<CellLocation> locate_cell_id(const EvalContext& ctx, CellId cell);

// The text by which a reference written where a name stands (a LET name or
// a lambda parameter shaped like a cell) is bound and matched: the column
// letters and row number of a position ("AB10"), or "__resolved_" and the
// cell id as a UUID.
std::string reference_key_text(const CellRef& ref);

}  // namespace vek::engine

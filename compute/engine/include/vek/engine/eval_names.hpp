#pragma once
// Name resolution through the mirror: sheet names to ids, defined names to
// their entries and targets, and cell ids to positions.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vek/engine/eval_context.hpp"
#include "vek/engine/eval_mirror.hpp"

namespace vek::engine {

std::optional<SheetId> sheet_id_by_name(const Mirror& mirror, std::string_view name);

// The first scope of the list that defines `name` (ASCII case ignored).
const DefinedNameEntry* resolve_defined_name(const Mirror& mirror, std::string_view name,
                                             std::span<const NameScope> scopes);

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

// The text with the five predefined XML entities and numeric character
// references replaced by their characters.
std::string unescape_xml_entities(std::string_view text);

}  // namespace vek::engine

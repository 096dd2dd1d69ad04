#include "vek/engine/formula_registration.hpp"

#include <memory>

#include "vek/engine/mirror_resolvers.hpp"
#include "vek/engine/reference_extraction.hpp"
#include "vek/graph/cycle_check.hpp"
#include "vek/parser/identity_transform.hpp"
#include "vek/parser/parse.hpp"

namespace vek::engine {
namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Bytes of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
std::size_t sequence_length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

std::size_t quote_run(std::string_view text, std::size_t i) {
  std::size_t j = i;
  while (j < text.size() && text[j] == '"') ++j;
  return j - i;
}

// The end of the string literal that opens at `i` (a quote).
std::size_t literal_end(std::string_view text, std::size_t i) {
  const std::size_t open = quote_run(text, i);
  constexpr std::string_view kAfterEmpty = "&)*+,-/;<=>^";
  if (open == 2 && (i + 2 == text.size() || kAfterEmpty.find(text[i + 2]) != std::string_view::npos)) return i + 2;
  std::size_t j = i + open;
  while (j < text.size()) {
    if (text[j] != '"') {
      ++j;
      continue;
    }
    const std::size_t run = quote_run(text, j);
    // One quote opens a literal that a run of an odd length ends; any other
    // opening run ends at the next run whatever its length.
    if (open != 1 || run % 2 == 1) return j + run;
    j += run;
  }
  return text.size();
}

// The first table whose rectangle holds the cell, on the cell's sheet.
std::optional<std::string> table_around(const Mirror& mirror, CellId cell, SheetId sheet) {
  const std::optional<GridPosition> pos = mirror.cell_position(cell);
  if (!pos) return std::nullopt;
  for (const TableDef& t : mirror.tables()) {
    if (t.sheet_id != sheet) continue;
    if (pos->row < t.start_row || pos->row > t.end_row || pos->col < t.start_col || pos->col > t.end_col) continue;
    return t.name;
  }
  return std::nullopt;
}

void forget_formula(FormulaState& fs, CellId cell) {
  fs.parsed_formulas.erase(cell);
  fs.read_ranges.erase(cell);
}

}  // namespace

std::string insert_table_name(std::string_view text, std::string_view table) {
  if (!text.starts_with('=') || table.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size() + 2 * table.size());
  std::optional<char> prev;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') {
      const std::size_t end = literal_end(text, i);
      out.append(text.substr(i, end - i));
      i = end;
      prev = '"';
      continue;
    }
    if (c == '[' && i + 1 < text.size() && text[i + 1] == '@' &&
        (!prev || !(*prev == '.' || *prev == '_' || is_digit(*prev) || is_ascii_letter(*prev)))) {
      out.append(table);
    }
    const std::size_t len = std::min(sequence_length(static_cast<unsigned char>(c)), text.size() - i);
    out.append(text.substr(i, len));
    prev = c;
    i += len;
  }
  return out;
}

void set_cell_formula(StorageEngine& engine, CellId cell, SheetId sheet, std::string_view text,
                      bool skip_cycle_check) {
  Mirror& mirror = engine.mirror();
  FormulaState& fs = engine.formulas();
  graph::DependencyGraph& g = fs.graph;

  std::string normalized(text);
  if (const std::optional<std::string> table = table_around(mirror, cell, sheet))
    normalized = insert_table_name(normalized, *table);

  GraphReferenceResolver resolver(mirror, sheet);
  auto parsed = parser::parse_formula(normalized, &resolver);
  if (!parsed) {
    mirror.store_computed_value(cell, CellValue::error(CellErrorKind::Name));
    g.remove_cell(cell);
    fs.watch_index.remove_cell(cell);
    forget_formula(fs, cell);
    fs.canonical_texts.insert_or_assign(cell, normalized);
    fs.source_texts.insert_or_assign(cell, std::move(normalized));
    return;
  }

  // The identity form binds every reference to ids, allocating ids for
  // referenced positions that have none.
  types::CellIdAllocator& allocator = engine.allocator();
  MirrorIdentityLayout layout(mirror, sheet, [&](SheetId s, std::uint32_t r, std::uint32_t c) {
    return mirror.get_or_create_cell_id(s, r, c, allocator);
  });
  auto identity = parser::formula_to_identity(normalized, layout, false);
  std::string canonical = identity ? identity_text(mirror, sheet, *identity) : normalized;
  mirror.set_cell_formula_record(cell, identity ? std::optional<types::IdentityFormula>(std::move(*identity))
                                                : std::nullopt);

  const std::optional<GridPosition> pos = mirror.cell_position(cell);
  const std::optional<std::uint32_t> row = pos ? std::optional<std::uint32_t>(pos->row) : std::nullopt;
  ExtractionResult refs = extract_references(parsed->ast.root(), sheet, mirror, engine.sheet_ids(), row);

  if (!skip_cycle_check && graph::would_be_circular(g, mirror, cell, refs.precedents)) {
    mirror.store_computed_value(cell, CellValue::error(CellErrorKind::Ref));
    g.remove_precedents(cell, true);
    g.set_precedents(cell, {}, true);
    g.remove_volatile(cell);
    fs.watch_index.remove_cell(cell);
    forget_formula(fs, cell);
    fs.canonical_texts.insert_or_assign(cell, std::move(canonical));
    fs.source_texts.insert_or_assign(cell, std::move(normalized));
    return;
  }

  g.remove_precedents(cell, true);
  g.set_precedents(cell, std::move(refs.precedents), true);
  fs.watch_index.set_keys(cell, std::move(refs.watch_keys));
  if (refs.is_volatile) {
    g.add_volatile(cell);
  } else {
    g.remove_volatile(cell);
  }
  const bool array_result = formula_array_flag(parsed->ast.root());
  std::vector<graph::RangeKey> areas = area_walk(parsed->ast.root(), mirror.sheet_of_cell(cell), mirror);
  if (areas.empty()) {
    fs.read_ranges.erase(cell);
  } else {
    fs.read_ranges.insert_or_assign(cell, std::move(areas));
  }
  fs.parsed_formulas.insert_or_assign(
      cell, FormulaRecord{std::make_shared<const parser::Ast>(std::move(parsed->ast)), array_result});
  fs.canonical_texts.insert_or_assign(cell, std::move(canonical));
  fs.source_texts.insert_or_assign(cell, std::move(normalized));
}

void remove_formula_cell(StorageEngine& engine, CellId cell) {
  FormulaState& fs = engine.formulas();
  if (fs.parsed_formulas.contains(cell)) {
    fs.graph.remove_precedents(cell, true);
    fs.graph.set_precedents(cell, {}, true);
  }
  fs.graph.remove_volatile(cell);
  fs.watch_index.remove_cell(cell);
  fs.parsed_formulas.erase(cell);
  fs.canonical_texts.erase(cell);
  fs.source_texts.erase(cell);
  fs.read_ranges.erase(cell);
  engine.mirror().set_cell_formula_record(cell, std::nullopt);
}

}  // namespace vek::engine

#include "vek/engine/batch_rebuild.hpp"

#include <limits>

#include "vek/engine/recalc_passes.hpp"
#include "vek/engine/mirror_resolvers.hpp"
#include "vek/engine/reference_extraction.hpp"
#include "vek/parser/formula_flags.hpp"

namespace vek::engine {
namespace {

using parser::ASTNode;

// The band an axis change touches.
struct Band {
  bool rows = true;
  bool insert = true;
  std::uint32_t at = 0;
  std::uint32_t count = 0;
  std::uint32_t end() const {
    const std::uint64_t e = std::uint64_t{at} + count;
    return e > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                         : static_cast<std::uint32_t>(e);
  }
};

std::optional<Band> band_of(const StructureChange& change) {
  if (const auto* c = std::get_if<StructureChange::InsertRows>(&change.change)) return Band{true, true, c->at, c->count};
  if (const auto* c = std::get_if<StructureChange::DeleteRows>(&change.change)) return Band{true, false, c->at, c->count};
  if (const auto* c = std::get_if<StructureChange::InsertCols>(&change.change)) return Band{false, true, c->at, c->count};
  if (const auto* c = std::get_if<StructureChange::DeleteCols>(&change.change)) return Band{false, false, c->at, c->count};
  return std::nullopt;
}

class Shifter {
 public:
  Shifter(const Band& band, SheetId sheet, parser::AstArena& arena) : band_(band), sheet_(sheet), arena_(arena) {}

  ASTNode rewrite(const ASTNode& n) {
    ASTNode out = parser::deep_copy(n, arena_);
    if (const auto* c = n.get_if<ASTNode::CellReference>()) {
      parser::CellRefNode ref = *c;
      if (!shift(ref.reference)) return ref_error();
      out.value = ref;
    } else if (const auto* r = n.get_if<ASTNode::Range>()) {
      parser::RangeRef range = *r;
      if (deleted(range.start) || deleted(range.end)) return ref_error();
      shift(range.start);
      shift(range.end);
      out.value = range;
    } else if (auto* s = std::get_if<ASTNode::SheetRef>(&out.value)) {
      s->inner = child(*n.as<ASTNode::SheetRef>().inner);
    } else if (auto* u = std::get_if<ASTNode::UnresolvedSheetRef>(&out.value)) {
      u->inner = child(*n.as<ASTNode::UnresolvedSheetRef>().inner);
    } else if (auto* t = std::get_if<ASTNode::ThreeDRef>(&out.value)) {
      t->inner = child(*n.as<ASTNode::ThreeDRef>().inner);
    } else if (auto* t3 = std::get_if<ASTNode::UnresolvedThreeDRef>(&out.value)) {
      t3->inner = child(*n.as<ASTNode::UnresolvedThreeDRef>().inner);
    } else if (auto* e = std::get_if<ASTNode::ExternalSheetRef>(&out.value)) {
      e->inner = child(*n.as<ASTNode::ExternalSheetRef>().inner);
    } else if (auto* e3 = std::get_if<ASTNode::ExternalThreeDRef>(&out.value)) {
      e3->inner = child(*n.as<ASTNode::ExternalThreeDRef>().inner);
    } else if (auto* b = std::get_if<ASTNode::BinaryOp>(&out.value)) {
      b->left = child(*n.as<ASTNode::BinaryOp>().left);
      b->right = child(*n.as<ASTNode::BinaryOp>().right);
    } else if (auto* un = std::get_if<ASTNode::UnaryOp>(&out.value)) {
      un->operand = child(*n.as<ASTNode::UnaryOp>().operand);
    } else if (auto* f = std::get_if<ASTNode::Function>(&out.value)) {
      f->args = list(n.as<ASTNode::Function>().args);
    } else if (auto* p = std::get_if<ASTNode::Paren>(&out.value)) {
      p->inner = child(*n.as<ASTNode::Paren>().inner);
    } else if (auto* a = std::get_if<ASTNode::Array>(&out.value)) {
      std::vector<parser::NodeList> rows;
      for (const parser::NodeList& row : n.as<ASTNode::Array>().rows) rows.push_back(list(row));
      a->rows = arena_.rows(rows);
    } else if (auto* call = std::get_if<ASTNode::CallExpression>(&out.value)) {
      call->callee = child(*n.as<ASTNode::CallExpression>().callee);
      call->args = list(n.as<ASTNode::CallExpression>().args);
    } else if (auto* ro = std::get_if<ASTNode::RangeOp>(&out.value)) {
      ro->start = child(*n.as<ASTNode::RangeOp>().start);
      ro->end = child(*n.as<ASTNode::RangeOp>().end);
    } else if (auto* un2 = std::get_if<ASTNode::Union>(&out.value)) {
      un2->ranges = list(n.as<ASTNode::Union>().ranges);
    }
    return out;
  }

 private:
  static ASTNode ref_error() { return ASTNode{ASTNode::Error{CellErrorKind::Ref}}; }
  const ASTNode* child(const ASTNode& n) { return arena_.node(rewrite(n)); }
  parser::NodeList list(parser::NodeList items) {
    std::vector<ASTNode> out;
    out.reserve(items.size());
    for (const ASTNode& item : items) out.push_back(rewrite(item));
    return arena_.nodes(out);
  }

  // The coordinate a change moves, for a position on the changed sheet.
  std::uint32_t* coordinate(parser::CellRef& ref) {
    auto* p = std::get_if<parser::CellRef::Positional>(&ref.value);
    if (p == nullptr || p->sheet != sheet_) return nullptr;
    return band_.rows ? &p->row : &p->col;
  }
  bool deleted(parser::CellRef ref) {
    const std::uint32_t* c = coordinate(ref);
    return c != nullptr && !band_.insert && *c >= band_.at && *c < band_.end();
  }
  // False when the reference falls into a deleted band.
  bool shift(parser::CellRef& ref) {
    std::uint32_t* c = coordinate(ref);
    if (c == nullptr) return true;
    if (band_.insert) {
      if (*c >= band_.at) *c += band_.count;
      return true;
    }
    if (*c >= band_.at && *c < band_.end()) return false;
    if (*c >= band_.end()) *c -= band_.count;
    return true;
  }

  Band band_;
  SheetId sheet_;
  parser::AstArena& arena_;
};

}  // namespace

parser::Ast shift_references(const parser::Ast& tree, const StructureChange& change, SheetId sheet) {
  const std::optional<Band> band = band_of(change);
  if (!band) return tree.clone();
  parser::AstArena arena;
  Shifter shifter(*band, sheet, arena);
  const ASTNode root = shifter.rewrite(tree.root());
  const ASTNode* stored = arena.node(root);
  return parser::Ast(std::move(arena), *stored);
}

void refresh_formula_texts(StorageEngine& engine) {
  FormulaState& fs = engine.formulas();
  const Mirror& mirror = engine.mirror();
  FormulaTextMap old = std::move(fs.canonical_texts);
  fs.canonical_texts = FormulaTextMap();
  std::vector<std::pair<CellId, std::string>> pending;
  for (const auto& [sheet, cell] : mirror.formula_cells()) {
    const types::IdentityFormula* formula = mirror.find_cell_record(cell);
    std::string canonical = identity_text(mirror, sheet, *formula);
    auto before = old.find(cell);
    const bool changed = before == old.end() || before->second != canonical;
    fs.canonical_texts.insert_or_assign(cell, canonical);
    auto source = fs.source_texts.find(cell);
    if (!changed && source != fs.source_texts.end()) continue;
    std::string text = canonical;
    if (source != fs.source_texts.end()) {
      if (auto flags = parser::reference_sheet_flags(source->second, formula->refs.size())) {
        text = parser::to_a1_text(*formula, MirrorIdentityResolver(mirror, sheet), types::IdentityDisplayOptions{}, false,
                                  *flags);
      }
    }
    pending.emplace_back(cell, std::move(text));
  }
  for (auto& [cell, text] : pending) fs.source_texts.insert_or_assign(cell, std::move(text));
}

RecalcResult BatchMutations::apply(StorageEngine& engine, const std::optional<StructureChange>& change, SheetId sheet) {
  FormulaState& fs = engine.formulas();
  Mirror& mirror = engine.mirror();
  if (change && !fs.parsed_formulas.empty()) {
    std::vector<CellId> keys;
    keys.reserve(fs.parsed_formulas.size());
    for (const auto& [cell, record] : fs.parsed_formulas) keys.push_back(cell);
    for (CellId key : keys) {
      auto it = fs.parsed_formulas.find(key);
      if (it == fs.parsed_formulas.end()) continue;
      auto tree = std::make_shared<const parser::Ast>(shift_references(*it->second.tree, *change, sheet));
      const bool array_result = formula_array_flag(tree->root());
      it->second = FormulaRecord{std::move(tree), array_result};
    }
  }
  refresh_formula_texts(engine);
  fs.graph.clear();
  fs.watch_index.clear();

  // The context of every formula: a defined name's scope sheet, else the
  // sheet of its cell.
  absl::flat_hash_map<CellId, std::optional<SheetId>> names;
  for (const Mirror::DefinedNameListing& n : mirror.defined_names()) {
    const std::optional<NameNodeId> id = mirror.find_defined_name(n.scope, n.name);
    if (!id) continue;
    std::optional<SheetId> scope;
    if (const auto* s = std::get_if<NameScope::Sheet>(&n.scope.value)) scope = s->sheet;
    names.emplace(CellId(id->high(), id->low()), scope);
  }
  struct Record {
    std::shared_ptr<const parser::Ast> tree;
    CellId key;
    std::optional<SheetId> sheet;
  };
  std::vector<Record> records;
  for (const auto& [key, record] : fs.parsed_formulas) {
    if (auto n = names.find(key); n != names.end()) {
      records.push_back(Record{record.tree, key, n->second});
    } else if (auto s = mirror.sheet_of_cell(key)) {
      records.push_back(Record{record.tree, key, *s});
    }
  }
  fs.read_ranges.clear();
  const std::vector<SheetId> order(engine.sheet_ids().begin(), engine.sheet_ids().end());
  std::vector<CellId> found_volatile;
  for (Record& r : records) {
    const std::optional<GridPosition> pos = mirror.cell_position(r.key);
    ExtractionResult refs = extract_references(r.tree->root(), r.sheet.value_or(SheetId{}), mirror, order,
                                               pos ? std::optional<std::uint32_t>(pos->row) : std::nullopt);
    if (fs.graph.registered_cells().contains(r.key)) {
      vek::panic("BatchMutations::set_precedents_fresh called on cell " + types::debug_string(r.key) +
                 " which already has precedents");
    }
    fs.graph.set_precedents(r.key, std::move(refs.precedents), false);
    if (refs.is_volatile) found_volatile.push_back(r.key);
    fs.watch_index.set_keys(r.key, std::move(refs.watch_keys));
    std::vector<graph::RangeKey> areas = area_walk(r.tree->root(), mirror.sheet_of_cell(r.key), mirror);
    if (!areas.empty()) fs.read_ranges.insert_or_assign(r.key, std::move(areas));
  }
  fs.graph.rebuild_range_index();
  for (CellId c : found_volatile) fs.graph.add_volatile(c);
  return run_full_recalc(engine);
}

}  // namespace vek::engine

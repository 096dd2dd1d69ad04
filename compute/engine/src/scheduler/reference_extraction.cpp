#include "vek/engine/reference_extraction.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "absl/container/flat_hash_set.h"
#include "absl/hash/hash.h"
#include "vek/catalog/function_table.hpp"
#include "vek/table/structured_ref.hpp"
#include "vek/types/text.hpp"

namespace vek::engine {
namespace {

using graph::Precedent;
using graph::RangeKey;
using graph::WatchKey;
using parser::ASTNode;
using parser::CellRef;

// Below this many cells a range is also read cell by cell.
constexpr std::uint64_t kExpandBelow = 256;

constexpr std::array<std::string_view, 7> kVolatile = {"NOW",      "RAND",      "TODAY",      "OFFSET",
                                                       "INDIRECT", "RANDARRAY", "RANDBETWEEN"};

bool name_is(std::string_view name, std::string_view upper) { return types::eq_ignore_ascii_case(name, upper); }

bool is_volatile_name(std::string_view name) {
  return std::any_of(kVolatile.begin(), kVolatile.end(), [&](std::string_view v) { return name_is(name, v); });
}

// Whether argument `i` of a call of `name` is a lookup table.
bool lookup_argument(std::string_view name, std::size_t i) {
  if (name_is(name, "INDEX")) return i == 0;
  if (name_is(name, "MATCH") || name_is(name, "VLOOKUP") || name_is(name, "HLOOKUP")) return i == 1;
  if (name_is(name, "LOOKUP") || name_is(name, "XLOOKUP")) return i == 1 || i == 2;
  if (name_is(name, "CHOOSE") || name_is(name, "SWITCH")) return i >= 1;
  if (name_is(name, "IFS")) return true;
  return false;
}

struct Place {
  SheetId sheet;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
};

// Through sheet prefixes to the node they wrap.
const ASTNode& unwrap_sheet_refs(const ASTNode& node) {
  const ASTNode* n = &node;
  while (const auto* s = n->get_if<ASTNode::SheetRef>()) n = s->inner;
  return *n;
}

const ASTNode& unwrap_prefix_and_paren(const ASTNode& node) {
  const ASTNode* n = &node;
  while (true) {
    if (const auto* s = n->get_if<ASTNode::SheetRef>()) {
      n = s->inner;
    } else if (const auto* u = n->get_if<ASTNode::UnresolvedSheetRef>()) {
      n = u->inner;
    } else if (const auto* p = n->get_if<ASTNode::Paren>()) {
      n = p->inner;
    } else {
      return *n;
    }
  }
}

class Extractor {
 public:
  Extractor(const Mirror& mirror, std::span<const SheetId> order, std::optional<std::uint32_t> row, SheetId sheet)
      : mirror_(mirror), order_(order), row_(row), sheet_(sheet) {}

  void visit(const ASTNode& node) {
    std::visit([&](const auto& n) { on(n); }, node.value);
  }

  ExtractionResult finish() {
    ExtractionResult out;
    absl::flat_hash_set<Precedent> seen_p;
    for (Precedent& p : precedents_)
      if (seen_p.insert(p).second) out.precedents.push_back(p);
    absl::flat_hash_set<WatchKey> seen_w;
    for (WatchKey& k : watch_keys_)
      if (seen_w.insert(k).second) out.watch_keys.push_back(std::move(k));
    out.is_volatile = volatile_;
    return out;
  }

 private:
  template <class T>
  void on(const T&) {}

  void on(const ASTNode::CellReference& r) { cell_rule(r.reference); }
  void on(const ASTNode::Range& r) { range_rule(r); }
  void on(const ASTNode::SheetRef& r) { with_sheet(r.sheet, *r.inner); }
  void on(const ASTNode::ThreeDRef& r) { three_d(r.start_sheet, r.end_sheet, *r.inner); }
  void on(const ASTNode::UnresolvedThreeDRef& r) {
    auto a = mirror_.sheet_id_by_name(r.start_name);
    auto b = mirror_.sheet_id_by_name(r.end_name);
    if (a && b) three_d(*a, *b, *r.inner);
  }
  void on(const ASTNode::ExternalSheetRef& r) { visit(*r.inner); }
  void on(const ASTNode::ExternalThreeDRef& r) { visit(*r.inner); }
  void on(const ASTNode::StructuredRef& r) { structured_rule(r); }
  void on(const ASTNode::BinaryOp& b) {
    if (b.op == parser::BinaryOperator::Intersect) {
      intersection(b);
      return;
    }
    visit(*b.left);
    visit(*b.right);
  }
  void on(const ASTNode::RangeOp& r) {
    visit(*r.start);
    visit(*r.end);
  }
  void on(const ASTNode::UnaryOp& u) { visit(*u.operand); }
  void on(const ASTNode::Paren& p) { visit(*p.inner); }
  void on(const ASTNode::Function& f) { function(f); }
  void on(const ASTNode::Identifier& id) { name_rule(id.name); }
  void on(const ASTNode::Array& a) {
    for (const parser::NodeList& row : a.rows)
      for (const ASTNode& e : row) visit(e);
  }
  void on(const ASTNode::CallExpression& c) {
    visit(*c.callee);
    for (const ASTNode& a : c.args) visit(a);
  }
  void on(const ASTNode::Union& u) {
    for (const ASTNode& m : u.ranges) visit(m);
  }

  void with_sheet(SheetId sheet, const ASTNode& inner) {
    const SheetId saved = sheet_;
    sheet_ = sheet;
    visit(inner);
    sheet_ = saved;
  }

  void three_d(SheetId first, SheetId last, const ASTNode& inner) {
    const SheetId saved = sheet_;
    if (order_.empty()) {
      // Without a sheet order the sheets between the ends are unknown.
      with_sheet(first, inner);
    } else {
      auto i = std::find(order_.begin(), order_.end(), first);
      auto j = std::find(order_.begin(), order_.end(), last);
      if (i == order_.end() || j == order_.end()) {
        with_sheet(first, inner);
      } else {
        if (j < i) std::swap(i, j);
        for (auto it = i; it <= j; ++it) with_sheet(*it, inner);
      }
    }
    sheet_ = saved;
  }

  std::optional<Place> resolve_end(const CellRef& ref) const {
    if (const auto* p = ref.as_positional()) {
      const SheetId sheet = p->sheet == SheetId{} ? sheet_ : p->sheet;
      return Place{sheet, p->row, p->col};
    }
    const std::optional<graph::CellPlace> place = graph::locate_cell(mirror_, ref.as_resolved()->cell);
    if (!place) return std::nullopt;
    return Place{place->sheet, place->row, place->col};
  }

  void add_cell(CellId cell) { precedents_.push_back(Precedent::of_cell(cell)); }

  void add_spill_anchor(SheetId sheet, std::uint32_t row, std::uint32_t col, std::optional<CellId> except) {
    if (const std::optional<ProjectionHit> hit = mirror_.find_projection_at(sheet, row, col)) {
      if (!except || hit->anchor != *except) add_cell(hit->anchor);
    }
  }

  void cell_rule(const CellRef& ref) {
    if (const auto* r = ref.as_resolved()) {
      add_cell(r->cell);
      if (const std::optional<graph::CellPlace> place = graph::locate_cell(mirror_, r->cell))
        add_spill_anchor(place->sheet, place->row, place->col, r->cell);
      return;
    }
    const auto& p = *ref.as_positional();
    const SheetId sheet = p.sheet == SheetId{} ? sheet_ : p.sheet;
    precedents_.push_back(Precedent::of_range(RangeKey{sheet, p.row, p.col, p.row, p.col}, false));
    add_spill_anchor(sheet, p.row, p.col, std::nullopt);
  }

  // Adds a rectangle read through a range (or an intersection).
  void add_rect(const RangeKey& key) {
    precedents_.push_back(Precedent::of_range(key, lookup_));
    if (lookup_) return;
    const std::uint64_t cells =
        (std::uint64_t{key.end_row} - key.start_row + 1) * (std::uint64_t{key.end_col} - key.start_col + 1);
    if (cells >= kExpandBelow) return;
    for (std::uint32_t r = key.start_row; r <= key.end_row; ++r)
      for (std::uint32_t c = key.start_col; c <= key.end_col; ++c) add_cell_at(key.sheet, r, c);
  }

  // The cell at a place of an expanded area: its id (or virtual id), else
  // the anchor of a spill over it.
  void add_cell_at(SheetId sheet, std::uint32_t row, std::uint32_t col) {
    if (const std::optional<CellId> id = mirror_.cell_id_or_virtual_at(sheet, row, col)) {
      add_cell(*id);
    } else if (const std::optional<ProjectionHit> hit = mirror_.find_projection_at(sheet, row, col)) {
      add_cell(hit->anchor);
    }
  }

  // A table reference: each area it resolves to reads the rectangle from
  // its first to its last listed column, expanded into cells (of the listed
  // columns only) below 256 cells unless it is a lookup table.
  void structured_rule(const ASTNode::StructuredRef& ref) {
    const std::span<const types::TableDef> tables = mirror_.tables();
    const auto table = std::find_if(tables.begin(), tables.end(), [&](const types::TableDef& t) {
      return types::eq_ignore_ascii_case(t.name, ref.table_name);
    });
    if (table == tables.end()) return;
    const auto areas =
        table::resolve_structured_ref(std::span(ref.specifiers.data(), ref.specifiers.size()), *table, row_);
    if (!areas) return;
    for (const table::StructuredArea& a : *areas) {
      if (a.columns.empty() || a.first_row > a.last_row) continue;
      const auto [lo, hi] = std::minmax_element(a.columns.begin(), a.columns.end());
      precedents_.push_back(
          Precedent::of_range(RangeKey{table->sheet_id, a.first_row, *lo, a.last_row, *hi}, lookup_));
      const std::uint64_t cells = (std::uint64_t{a.last_row} - a.first_row + 1) * a.columns.size();
      if (lookup_ || cells >= kExpandBelow) continue;
      for (std::uint64_t r = a.first_row; r <= a.last_row; ++r)
        for (std::uint32_t c : a.columns) add_cell_at(table->sheet_id, static_cast<std::uint32_t>(r), c);
    }
  }

  void range_rule(const ASTNode::Range& r) {
    const std::optional<Place> a = resolve_end(r.start);
    const std::optional<Place> b = resolve_end(r.end);
    if (!a || !b) {
      cell_rule(r.start);
      cell_rule(r.end);
      return;
    }
    const RangeKey key{a->sheet, std::min(a->row, b->row), std::min(a->col, b->col), std::max(a->row, b->row),
                       std::max(a->col, b->col)};
    add_rect(key);
    if (lookup_) return;
    const std::uint64_t cells =
        (std::uint64_t{key.end_row} - key.start_row + 1) * (std::uint64_t{key.end_col} - key.start_col + 1);
    if (cells >= kExpandBelow) {
      cell_rule(r.start);
      cell_rule(r.end);
    }
  }

  std::optional<RangeKey> resolve_rect(const ASTNode& node, SheetId sheet) const {
    if (const auto* c = node.get_if<ASTNode::CellReference>()) {
      Extractor probe = *this;
      probe.sheet_ = sheet;
      auto p = probe.resolve_end(c->reference);
      if (!p) return std::nullopt;
      return RangeKey{p->sheet, p->row, p->col, p->row, p->col};
    }
    if (const auto* r = node.get_if<ASTNode::Range>()) {
      Extractor probe = *this;
      probe.sheet_ = sheet;
      auto a = probe.resolve_end(r->start);
      auto b = probe.resolve_end(r->end);
      if (!a || !b) return std::nullopt;
      return RangeKey{a->sheet, std::min(a->row, b->row), std::min(a->col, b->col), std::max(a->row, b->row),
                      std::max(a->col, b->col)};
    }
    if (const auto* s = node.get_if<ASTNode::SheetRef>()) return resolve_rect(*s->inner, s->sheet);
    if (const auto* u = node.get_if<ASTNode::UnresolvedSheetRef>()) {
      auto id = mirror_.sheet_id_by_name(u->sheet_name);
      if (!id) return std::nullopt;
      return resolve_rect(*u->inner, *id);
    }
    if (const auto* p = node.get_if<ASTNode::Paren>()) return resolve_rect(*p->inner, sheet);
    if (const auto* b = node.get_if<ASTNode::BinaryOp>(); b != nullptr && b->op == parser::BinaryOperator::Intersect) {
      auto l = resolve_rect(*b->left, sheet);
      auto r = resolve_rect(*b->right, sheet);
      if (!l || !r || l->sheet != r->sheet) return std::nullopt;
      return intersect(*l, *r);
    }
    if (const auto* ro = node.get_if<ASTNode::RangeOp>()) {
      auto l = resolve_rect(*ro->start, sheet);
      auto r = resolve_rect(*ro->end, sheet);
      if (!l || !r || l->sheet != r->sheet) return std::nullopt;
      return RangeKey{l->sheet, std::min(l->start_row, r->end_row), std::min(l->start_col, r->end_col),
                      std::max(l->start_row, r->end_row), std::max(l->start_col, r->end_col)};
    }
    return std::nullopt;
  }

  static std::optional<RangeKey> intersect(const RangeKey& a, const RangeKey& b) {
    RangeKey k{a.sheet, std::max(a.start_row, b.start_row), std::max(a.start_col, b.start_col),
               std::min(a.end_row, b.end_row), std::min(a.end_col, b.end_col)};
    if (k.start_row > k.end_row || k.start_col > k.end_col) return std::nullopt;
    return k;
  }

  void intersection(const ASTNode::BinaryOp& b) {
    auto l = resolve_rect(*b.left, sheet_);
    auto r = resolve_rect(*b.right, sheet_);
    if (!l || !r) {
      visit(*b.left);
      visit(*b.right);
      return;
    }
    if (l->sheet != r->sheet) return;
    if (auto k = intersect(*l, *r)) add_rect(*k);
  }

  void function(const ASTNode::Function& f) {
    const std::string_view name = f.name.text();
    if (is_volatile_name(name)) volatile_ = true;
    if (name_is(name, "FORMULATEXT")) {
      if (f.args.size() == 1) {
        if (!formula_text_rule(f.args[0])) visit(f.args[0]);
        return;
      }
      for (const ASTNode& a : f.args) visit(a);
      return;
    }
    const bool position_only_first =
        name_is(name, "ROW") || name_is(name, "ROWS") || name_is(name, "COLUMN") || name_is(name, "COLUMNS");
    bool position_only_second = false;
    if (name_is(name, "CELL") && f.args.size() >= 2) {
      if (const auto* t = f.args[0].get_if<ASTNode::Text>()) {
        position_only_second = name_is(t->value, "ADDRESS") || name_is(t->value, "ROW") || name_is(t->value, "COL");
      }
    }
    const bool saved = lookup_;
    for (std::size_t i = 0; i < f.args.size(); ++i) {
      const ASTNode& arg = f.args[i];
      if ((i == 0 && position_only_first) || (i == 1 && position_only_second)) {
        const ASTNode& inner = unwrap_sheet_refs(arg);
        if (inner.is<ASTNode::CellReference>() || inner.is<ASTNode::Range>()) continue;
      }
      lookup_ = lookup_argument(name, i);
      visit(arg);
      lookup_ = saved;
    }
  }

  void watch_place(const Place& p) {
    watch_keys_.push_back(WatchKey{WatchKey::Position{p.sheet, p.row, p.col}});
    if (const std::optional<CellId> id = mirror_.cell_id_or_virtual_at(p.sheet, p.row, p.col))
      watch_keys_.push_back(WatchKey{WatchKey::Cell{*id}});
  }

  // The watches of FORMULATEXT's argument; false when it has no reference form.
  bool formula_text_rule(const ASTNode& node) {
    if (const auto* c = node.get_if<ASTNode::CellReference>()) {
      if (auto p = resolve_end(c->reference)) watch_place(*p);
      return true;
    }
    if (const auto* r = node.get_if<ASTNode::Range>()) {
      auto a = resolve_end(r->start);
      auto b = resolve_end(r->end);
      if (a && b) watch_place(Place{a->sheet, std::min(a->row, b->row), std::min(a->col, b->col)});
      return true;
    }
    if (const auto* s = node.get_if<ASTNode::SheetRef>()) {
      const SheetId saved = sheet_;
      sheet_ = s->sheet;
      const bool found = formula_text_rule(*s->inner);
      sheet_ = saved;
      return found;
    }
    if (const auto* p = node.get_if<ASTNode::Paren>()) return formula_text_rule(*p->inner);
    if (node.is<ASTNode::UnresolvedSheetRef>() || node.is<ASTNode::ThreeDRef>() ||
        node.is<ASTNode::UnresolvedThreeDRef>() || node.is<ASTNode::ExternalSheetRef>() ||
        node.is<ASTNode::ExternalThreeDRef>() || node.is<ASTNode::ExternalNameRef>() ||
        node.is<ASTNode::StructuredRef>())
      return true;
    if (const auto* id = node.get_if<ASTNode::Identifier>()) {
      const std::optional<ResolvedName> name = resolve_name_node(mirror_, id->name, sheet_);
      if (!name) return true;
      std::optional<SheetId> scope;
      if (const auto* s = std::get_if<NameScope::Sheet>(&name->scope.value)) scope = s->sheet;
      watch_keys_.push_back(WatchKey{WatchKey::Name{scope, defined_name_key(id->name)}});
      if (name->entry == nullptr || name->entry->identity_refs.empty()) return true;
      const types::IdentityRef& first = name->entry->identity_refs.front();
      if (const auto* c = std::get_if<types::IdentityCellRef>(&first)) {
        if (auto p = graph::locate_cell(mirror_, c->id)) watch_place(Place{p->sheet, p->row, p->col});
      } else if (const auto* rr = std::get_if<types::IdentityRangeRef>(&first)) {
        auto a = graph::locate_cell(mirror_, rr->start_id);
        auto b = graph::locate_cell(mirror_, rr->end_id);
        if (a && b) watch_place(Place{a->sheet, std::min(a->row, b->row), std::min(a->col, b->col)});
      }
      return true;
    }
    return false;
  }

  void name_rule(std::string_view text) {
    const std::optional<ResolvedName> name = resolve_name_node(mirror_, text, sheet_);
    if (!name) return;
    add_cell(name->node);
    if (name->entry == nullptr) return;
    for (const types::IdentityRef& ref : name->entry->identity_refs) {
      if (const auto* c = std::get_if<types::IdentityCellRef>(&ref)) {
        add_cell(c->id);
      } else if (const auto* rr = std::get_if<types::IdentityRangeRef>(&ref)) {
        auto a = graph::locate_cell(mirror_, rr->start_id);
        auto b = graph::locate_cell(mirror_, rr->end_id);
        if (a && b) {
          precedents_.push_back(Precedent::of_range(
              RangeKey{a->sheet, std::min(a->row, b->row), std::min(a->col, b->col), std::max(a->row, b->row),
                       std::max(a->col, b->col)},
              lookup_));
        }
        add_cell(rr->start_id);
        add_cell(rr->end_id);
      } else if (const auto* rect = std::get_if<types::IdentityRectRangeRef>(&ref)) {
        auto r0 = mirror_.resolve_row_id(rect->start_row_id);
        auto r1 = mirror_.resolve_row_id(rect->end_row_id);
        auto c0 = mirror_.resolve_col_id(rect->start_col_id);
        auto c1 = mirror_.resolve_col_id(rect->end_col_id);
        if (!r0 || !r1 || !c0 || !c1) continue;
        const SheetId s = rect->sheet_id;
        if (r0->first != s || r1->first != s || c0->first != s || c1->first != s) continue;
        precedents_.push_back(Precedent::of_range(
            RangeKey{s, std::min(r0->second, r1->second), std::min(c0->second, c1->second),
                     std::max(r0->second, r1->second), std::max(c0->second, c1->second)},
            lookup_));
      }
    }
  }

  const Mirror& mirror_;
  std::span<const SheetId> order_;
  std::optional<std::uint32_t> row_;
  SheetId sheet_;
  bool lookup_ = false;
  bool volatile_ = false;
  std::vector<Precedent> precedents_;
  std::vector<WatchKey> watch_keys_;
};

// ---- areas ----

class AreaWalker {
 public:
  AreaWalker(const Mirror& mirror, absl::flat_hash_set<RangeKey>& out) : mirror_(mirror), out_(out) {}

  void visit(const ASTNode& node, std::optional<SheetId> sheet) {
    if (const auto* r = node.get_if<ASTNode::Range>()) {
      range(*r, sheet);
    } else if (const auto* s = node.get_if<ASTNode::SheetRef>()) {
      visit(*s->inner, s->sheet);
    } else if (const auto* u = node.get_if<ASTNode::UnresolvedSheetRef>()) {
      const std::optional<SheetId> id = mirror_.sheet_id_by_name(u->sheet_name);
      visit(*u->inner, id ? id : sheet);
    } else if (const auto* t = node.get_if<ASTNode::ThreeDRef>()) {
      visit(*t->inner, sheet);
    } else if (const auto* t3 = node.get_if<ASTNode::UnresolvedThreeDRef>()) {
      visit(*t3->inner, sheet);
    } else if (const auto* e = node.get_if<ASTNode::ExternalSheetRef>()) {
      visit(*e->inner, sheet);
    } else if (const auto* e3 = node.get_if<ASTNode::ExternalThreeDRef>()) {
      visit(*e3->inner, sheet);
    } else if (const auto* un = node.get_if<ASTNode::UnaryOp>()) {
      visit(*un->operand, sheet);
    } else if (const auto* p = node.get_if<ASTNode::Paren>()) {
      visit(*p->inner, sheet);
    } else if (const auto* b = node.get_if<ASTNode::BinaryOp>()) {
      visit(*b->left, sheet);
      visit(*b->right, sheet);
    } else if (const auto* ro = node.get_if<ASTNode::RangeOp>()) {
      visit(*ro->start, sheet);
      visit(*ro->end, sheet);
    } else if (const auto* f = node.get_if<ASTNode::Function>()) {
      for (const ASTNode& a : f->args) visit(a, sheet);
    } else if (const auto* a = node.get_if<ASTNode::Array>()) {
      for (const parser::NodeList& row : a->rows)
        for (const ASTNode& el : row) visit(el, sheet);
    } else if (const auto* c = node.get_if<ASTNode::CallExpression>()) {
      visit(*c->callee, sheet);
      for (const ASTNode& arg : c->args) visit(arg, sheet);
    } else if (const auto* u2 = node.get_if<ASTNode::Union>()) {
      for (const ASTNode& m : u2->ranges) visit(m, sheet);
    }
  }

 private:
  std::optional<Place> end(const CellRef& ref, std::optional<SheetId> sheet) const {
    if (const auto* p = ref.as_positional()) {
      std::optional<SheetId> s = p->sheet == SheetId{} ? sheet : std::optional<SheetId>(p->sheet);
      if (!s) return std::nullopt;
      return Place{*s, p->row, p->col};
    }
    const CellId id = ref.as_resolved()->cell;
    std::optional<SheetId> s = mirror_.sheet_of_cell(id);
    if (!s) s = sheet;
    if (!s) return std::nullopt;
    const std::optional<GridPosition> pos = mirror_.cell_position(*s, id);
    if (!pos) return std::nullopt;
    return Place{*s, pos->row, pos->col};
  }

  void range(const ASTNode::Range& r, std::optional<SheetId> sheet) {
    auto a = end(r.start, sheet);
    auto b = end(r.end, sheet);
    if (!a || !b || a->sheet != b->sheet) return;
    constexpr std::uint32_t kOpen = std::numeric_limits<std::uint32_t>::max();
    RangeKey k{a->sheet, std::min(a->row, b->row), std::min(a->col, b->col), std::max(a->row, b->row),
               std::max(a->col, b->col)};
    if (r.range_type == parser::RangeType::ColumnRange) {
      k.start_row = 0;
      k.end_row = kOpen;
    } else if (r.range_type == parser::RangeType::RowRange) {
      k.start_col = 0;
      k.end_col = kOpen;
    }
    const std::optional<std::uint32_t> rows = mirror_.row_extent(k.sheet);
    const std::optional<std::uint32_t> cols = mirror_.col_extent(k.sheet);
    if (rows && cols) {
      if (*rows == 0 || *cols == 0 || k.start_row >= *rows || k.start_col >= *cols) {
        k.start_row = k.end_row = k.start_col = k.end_col = 0;
      } else {
        k.end_row = std::min(k.end_row, *rows - 1);
        k.end_col = std::min(k.end_col, *cols - 1);
      }
    } else if (k.end_row > 1000 || k.end_col > 1000) {
      return;
    }
    out_.insert(k);
  }

  const Mirror& mirror_;
  absl::flat_hash_set<RangeKey>& out_;
};

bool is_range_through_wrappers(const ASTNode& node) { return unwrap_prefix_and_paren(node).is<ASTNode::Range>(); }

constexpr std::array<std::string_view, 7> kArrayForms = {"MAP",       "SCAN",        "BYROW",       "BYCOL",
                                                         "MAKEARRAY", "ANCHORARRAY", "ARRAYFORMULA"};
constexpr std::array<std::string_view, 14> kOperatorForms = {"EQ",     "NE",         "GT",     "LT",
                                                             "GTE",    "LTE",        "ADD",    "POW",
                                                             "MINUS",  "UPLUS",      "DIVIDE", "UMINUS",
                                                             "MULTIPLY", "UNARY_PERCENT"};

}  // namespace

ExtractionResult extract_references(const ASTNode& tree, SheetId sheet, const Mirror& mirror,
                                    std::span<const SheetId> sheet_order, std::optional<std::uint32_t> row) {
  Extractor e(mirror, sheet_order, row, sheet);
  e.visit(tree);
  return e.finish();
}

std::vector<RangeKey> area_walk(const ASTNode& tree, std::optional<SheetId> sheet, const Mirror& mirror) {
  absl::flat_hash_set<RangeKey> set;
  AreaWalker(mirror, set).visit(tree, sheet);
  return {set.begin(), set.end()};
}

bool array_result_walk(const ASTNode& node) {
  if (const auto* s = node.get_if<ASTNode::SheetRef>()) return array_result_walk(*s->inner);
  if (const auto* u = node.get_if<ASTNode::UnresolvedSheetRef>()) return array_result_walk(*u->inner);
  if (const auto* t = node.get_if<ASTNode::ThreeDRef>()) return array_result_walk(*t->inner);
  if (const auto* t3 = node.get_if<ASTNode::UnresolvedThreeDRef>()) return array_result_walk(*t3->inner);
  if (const auto* e = node.get_if<ASTNode::ExternalSheetRef>()) return array_result_walk(*e->inner);
  if (const auto* e3 = node.get_if<ASTNode::ExternalThreeDRef>()) return array_result_walk(*e3->inner);
  if (const auto* p = node.get_if<ASTNode::Paren>()) return array_result_walk(*p->inner);
  if (const auto* b = node.get_if<ASTNode::BinaryOp>()) {
    if (is_range_through_wrappers(*b->left) || is_range_through_wrappers(*b->right)) return true;
    return array_result_walk(*b->left) || array_result_walk(*b->right);
  }
  if (const auto* u = node.get_if<ASTNode::UnaryOp>()) {
    if (u->op == parser::UnaryOperator::ImplicitIntersection) return false;
    return is_range_through_wrappers(*u->operand) || array_result_walk(*u->operand);
  }
  if (const auto* a = node.get_if<ASTNode::Array>()) {
    std::size_t count = 0;
    for (const parser::NodeList& row : a->rows) count += row.size();
    if (count >= 2) return true;
    for (const parser::NodeList& row : a->rows)
      for (const ASTNode& el : row)
        if (array_result_walk(el)) return true;
    return false;
  }
  if (const auto* f = node.get_if<ASTNode::Function>()) {
    const std::string_view name = f->name.text();
    auto any_arg = [&](auto&& pred) {
      return std::any_of(f->args.begin(), f->args.end(), [&](const ASTNode& a) { return pred(a); });
    };
    for (std::string_view form : kArrayForms)
      if (name_is(name, form)) return true;
    for (std::string_view op : kOperatorForms)
      if (name_is(name, op)) return any_arg(is_range_through_wrappers);
    const catalog::FunctionRow* row = catalog::find_registered(name);
    if (row != nullptr && row->returns_array()) return true;
    return any_arg([](const ASTNode& a) { return array_result_walk(a); });
  }
  if (const auto* c = node.get_if<ASTNode::CallExpression>()) {
    if (array_result_walk(*c->callee)) return true;
    return std::any_of(c->args.begin(), c->args.end(), [](const ASTNode& a) { return array_result_walk(a); });
  }
  if (const auto* r = node.get_if<ASTNode::RangeOp>()) return array_result_walk(*r->start) || array_result_walk(*r->end);
  if (const auto* un = node.get_if<ASTNode::Union>()) {
    return std::any_of(un->ranges.begin(), un->ranges.end(), [](const ASTNode& a) { return array_result_walk(a); });
  }
  return false;
}

bool formula_array_flag(const ASTNode& root) { return is_range_through_wrappers(root) || array_result_walk(root); }

types::CellId name_node_id(const NameScope& scope, std::string_view name) {
  constexpr std::uint64_t kWorkbookScope = 0x5eed5eed5eed5eedULL;
  constexpr std::uint64_t kNameNodeLow = 0xFFFFFFFFFFFFFF00ULL;
  std::uint64_t scope_word = kWorkbookScope;
  if (const auto* s = std::get_if<NameScope::Sheet>(&scope.value)) scope_word = s->sheet.high() ^ s->sheet.low();
  const std::uint64_t high = absl::HashOf(scope_word, defined_name_key(name));
  return types::CellId(high, kNameNodeLow);
}

std::optional<ResolvedName> resolve_name_node(const Mirror& mirror, std::string_view name,
                                              std::optional<SheetId> current_sheet) {
  std::vector<NameScope> scopes;
  if (current_sheet) scopes.push_back(NameScope::sheet(*current_sheet));
  scopes.push_back(NameScope::workbook());
  for (const NameScope& scope : scopes) {
    const DefinedNameEntry* entry = mirror.resolve_defined_name(name, std::span<const NameScope>(&scope, 1));
    if (entry == nullptr) continue;
    const std::optional<NameNodeId> id = mirror.find_defined_name(scope, name);
    const types::CellId node = id ? types::CellId(id->high(), id->low()) : name_node_id(scope, name);
    return ResolvedName{node, scope, entry};
  }
  return std::nullopt;
}

parser::CellRef GraphReferenceResolver::resolve_cell(SheetId sheet, std::uint32_t row, std::uint32_t col) const {
  const std::optional<CellId> id = mirror_.cell_id_or_virtual_at(sheet, row, col);
  if (id && !types::is_virtual_cell_id(*id)) return parser::CellRef::resolved(*id);
  return parser::CellRef::positional(sheet, row, col);
}

std::optional<SheetId> GraphReferenceResolver::resolve_sheet(std::string_view name) const {
  return mirror_.sheet_id_by_name(name);
}

}  // namespace vek::engine

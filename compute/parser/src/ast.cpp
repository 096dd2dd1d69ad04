#include "vek/parser/ast.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "vek/parser/ast_walk.hpp"
#include "vek/types/enum_names.hpp"
#include "vek/types/panic.hpp"

namespace vek::parser {

// ---------------------------------------------------------------- arena

struct AstArena::Chunk {
  Chunk* next;
  std::size_t size;
};

AstArena::AstArena(AstArena&& other) noexcept
    : head_(std::exchange(other.head_, nullptr)),
      cur_(std::exchange(other.cur_, nullptr)),
      end_(std::exchange(other.end_, nullptr)),
      next_chunk_(other.next_chunk_),
      used_(std::exchange(other.used_, 0)) {}

AstArena& AstArena::operator=(AstArena&& other) noexcept {
  if (this != &other) {
    release();
    head_ = std::exchange(other.head_, nullptr);
    cur_ = std::exchange(other.cur_, nullptr);
    end_ = std::exchange(other.end_, nullptr);
    next_chunk_ = other.next_chunk_;
    used_ = std::exchange(other.used_, 0);
  }
  return *this;
}

AstArena::~AstArena() { release(); }

void AstArena::release() noexcept {
  Chunk* c = head_;
  while (c != nullptr) {
    Chunk* next = c->next;
    std::free(c);
    c = next;
  }
  head_ = nullptr;
  cur_ = end_ = nullptr;
}

void AstArena::grow(std::size_t at_least) {
  std::size_t size = std::max(next_chunk_, at_least + sizeof(Chunk) + alignof(std::max_align_t));
  void* mem = std::malloc(size);
  if (mem == nullptr) throw std::bad_alloc();
  Chunk* c = static_cast<Chunk*>(mem);
  c->next = head_;
  c->size = size;
  head_ = c;
  cur_ = static_cast<char*>(mem) + sizeof(Chunk);
  end_ = static_cast<char*>(mem) + size;
  next_chunk_ = std::min<std::size_t>(size * 2, std::size_t{1} << 20);
}

void* AstArena::allocate(std::size_t size, std::size_t align) {
  auto aligned = [&](char* p) {
    auto v = reinterpret_cast<std::uintptr_t>(p);
    return reinterpret_cast<char*>((v + align - 1) & ~(std::uintptr_t(align) - 1));
  };
  char* p = cur_ == nullptr ? nullptr : aligned(cur_);
  if (p == nullptr || p + size > end_) {
    grow(size + align);
    p = aligned(cur_);
  }
  cur_ = p + size;
  used_ += size;
  return p;
}

std::string_view AstArena::text(std::string_view s) {
  if (s.empty()) return {};
  char* p = static_cast<char*>(allocate(s.size(), 1));
  std::memcpy(p, s.data(), s.size());
  return {p, s.size()};
}

const ASTNode* AstArena::node(const ASTNode& n) {
  void* p = allocate(sizeof(ASTNode), alignof(ASTNode));
  return new (p) ASTNode(n);
}

template <class T>
ArenaList<T> AstArena::list(std::span<const T> items) {
  if (items.empty()) return {};
  T* p = static_cast<T*>(allocate(sizeof(T) * items.size(), alignof(T)));
  std::uninitialized_copy(items.begin(), items.end(), p);
  return ArenaList<T>(p, static_cast<std::uint32_t>(items.size()));
}

NodeList AstArena::nodes(std::span<const ASTNode> items) { return list(items); }
ArenaList<NodeList> AstArena::rows(std::span<const NodeList> items) { return list(items); }
ArenaList<StructuredRefSpecifier> AstArena::specifiers(
    std::span<const StructuredRefSpecifier> items) {
  return list(items);
}

void ASTNode::bad_access(NodeKind actual) {
  panic(fmt::format("ASTNode::as: wrong variant, node is {}", debug_text(actual)));
}

// ---------------------------------------------------------------- deep copy

namespace {

// A copy of `n` whose own texts are in `arena`, with its children taken from
// `kids` (already copied, in for_each_child order).
ASTNode rebuild(const ASTNode& n, std::span<const ASTNode> kids, AstArena& arena) {
  auto child = [&](std::size_t i) { return arena.node(kids[i]); };
  switch (n.kind()) {
    case NodeKind::Text:
      return ASTNode{ASTNode::Text{arena.text(n.as<ASTNode::Text>().value)}};
    case NodeKind::SheetRef:
      return ASTNode{ASTNode::SheetRef{n.as<ASTNode::SheetRef>().sheet, child(0)}};
    case NodeKind::UnresolvedSheetRef:
      return ASTNode{ASTNode::UnresolvedSheetRef{
          arena.text(n.as<ASTNode::UnresolvedSheetRef>().sheet_name), child(0)}};
    case NodeKind::ThreeDRef: {
      const auto& t = n.as<ASTNode::ThreeDRef>();
      return ASTNode{ASTNode::ThreeDRef{t.start_sheet, t.end_sheet, child(0)}};
    }
    case NodeKind::UnresolvedThreeDRef: {
      const auto& t = n.as<ASTNode::UnresolvedThreeDRef>();
      return ASTNode{ASTNode::UnresolvedThreeDRef{arena.text(t.start_name),
                                                  arena.text(t.end_name), child(0)}};
    }
    case NodeKind::ExternalSheetRef: {
      const auto& t = n.as<ASTNode::ExternalSheetRef>();
      return ASTNode{ASTNode::ExternalSheetRef{{arena.text(t.workbook.raw)},
                                               arena.text(t.sheet_name), child(0)}};
    }
    case NodeKind::ExternalThreeDRef: {
      const auto& t = n.as<ASTNode::ExternalThreeDRef>();
      return ASTNode{ASTNode::ExternalThreeDRef{{arena.text(t.workbook.raw)},
                                                arena.text(t.start_sheet),
                                                arena.text(t.end_sheet), child(0)}};
    }
    case NodeKind::ExternalNameRef: {
      const auto& t = n.as<ASTNode::ExternalNameRef>();
      return ASTNode{
          ASTNode::ExternalNameRef{{arena.text(t.workbook.raw)}, arena.text(t.name)}};
    }
    case NodeKind::StructuredRef: {
      const auto& s = n.as<ASTNode::StructuredRef>();
      std::vector<StructuredRefSpecifier> specs;
      specs.reserve(s.specifiers.size());
      for (const auto& spec : s.specifiers) {
        std::visit(
            [&](const auto& v) {
              using T = std::decay_t<decltype(v)>;
              if constexpr (std::is_same_v<T, StructuredRefSpecifier::Column>) {
                specs.push_back({StructuredRefSpecifier::Column{arena.text(v.name)}});
              } else if constexpr (std::is_same_v<T, StructuredRefSpecifier::ColumnRange>) {
                specs.push_back({StructuredRefSpecifier::ColumnRange{arena.text(v.start),
                                                                     arena.text(v.end)}});
              } else {
                specs.push_back({v});
              }
            },
            spec.value);
      }
      return ASTNode{
          ASTNode::StructuredRef{arena.text(s.table_name), arena.specifiers(specs)}};
    }
    case NodeKind::BinaryOp:
      return ASTNode{ASTNode::BinaryOp{n.as<ASTNode::BinaryOp>().op, child(0), child(1)}};
    case NodeKind::UnaryOp:
      return ASTNode{ASTNode::UnaryOp{n.as<ASTNode::UnaryOp>().op, child(0)}};
    case NodeKind::Function: {
      const auto& f = n.as<ASTNode::Function>();
      FunctionName name = f.name.is_static() ? f.name : f.name.with_text(arena.text(f.name.text()));
      return ASTNode{ASTNode::Function{name, arena.nodes(kids)}};
    }
    case NodeKind::Paren:
      return ASTNode{ASTNode::Paren{child(0)}};
    case NodeKind::Identifier:
      return ASTNode{ASTNode::Identifier{arena.text(n.as<ASTNode::Identifier>().name)}};
    case NodeKind::OptionalLambdaParam:
      return ASTNode{
          ASTNode::OptionalLambdaParam{arena.text(n.as<ASTNode::OptionalLambdaParam>().name)}};
    case NodeKind::Array: {
      const auto& a = n.as<ASTNode::Array>();
      std::vector<NodeList> rows;
      rows.reserve(a.rows.size());
      std::size_t at = 0;
      for (const NodeList& row : a.rows) {
        rows.push_back(arena.nodes(kids.subspan(at, row.size())));
        at += row.size();
      }
      return ASTNode{ASTNode::Array{arena.rows(rows)}};
    }
    case NodeKind::CallExpression:
      return ASTNode{ASTNode::CallExpression{child(0), arena.nodes(kids.subspan(1))}};
    case NodeKind::RangeOp:
      return ASTNode{ASTNode::RangeOp{child(0), child(1)}};
    case NodeKind::Union:
      return ASTNode{ASTNode::Union{arena.nodes(kids)}};
    default:
      return n;  // no texts and no children
  }
}

}  // namespace

ASTNode deep_copy(const ASTNode& root, AstArena& arena) {
  struct Frame {
    const ASTNode* node;
    bool expanded;
  };
  std::vector<Frame> stack{{&root, false}};
  std::vector<ASTNode> done;
  std::vector<const ASTNode*> kids;
  while (!stack.empty()) {
    Frame f = stack.back();
    stack.pop_back();
    if (!f.expanded) {
      stack.push_back({f.node, true});
      kids.clear();
      for_each_child(*f.node, [&](const ASTNode& c) { kids.push_back(&c); });
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back({*it, false});
      continue;
    }
    std::size_t k = child_count(*f.node);
    std::span<const ASTNode> copied(done.data() + done.size() - k, k);
    ASTNode built = rebuild(*f.node, copied, arena);
    done.resize(done.size() - k);
    done.push_back(built);
  }
  return done.back();
}

namespace {

std::uint32_t shifted(std::uint32_t v, std::int64_t by, std::uint32_t max) {
  const std::int64_t moved = static_cast<std::int64_t>(v) + by;
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(moved, 0, max));
}

void shift_corner(CellRef& ref, bool abs_row, bool abs_col, bool rows, bool cols, const ReferenceShift& by,
                  SheetId sheet) {
  auto* p = std::get_if<CellRef::Positional>(&ref.value);
  if (p == nullptr) return;
  if (rows && !abs_row) p->row = shifted(p->row, by.rows, kMaxRowIndex);
  if (cols && !abs_col) p->col = shifted(p->col, by.cols, kMaxColIndex);
  if (p->sheet == SheetId{}) p->sheet = sheet;
}

}  // namespace

ASTNode shift_formula_references(const ReferenceShift& shift, const ASTNode& root, AstArena& arena) {
  struct Frame {
    const ASTNode* node;
    bool expanded;
    SheetId sheet;
  };
  std::vector<Frame> stack{{&root, false, shift.sheet}};
  std::vector<ASTNode> done;
  std::vector<const ASTNode*> kids;
  while (!stack.empty()) {
    Frame f = stack.back();
    stack.pop_back();
    if (!f.expanded) {
      stack.push_back({f.node, true, f.sheet});
      const auto* sheet_ref = f.node->get_if<ASTNode::SheetRef>();
      const SheetId inner_sheet = sheet_ref ? sheet_ref->sheet : f.sheet;
      kids.clear();
      for_each_child(*f.node, [&](const ASTNode& c) { kids.push_back(&c); });
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back({*it, false, inner_sheet});
      continue;
    }
    const std::size_t k = child_count(*f.node);
    std::span<const ASTNode> copied(done.data() + done.size() - k, k);
    ASTNode built = rebuild(*f.node, copied, arena);
    done.resize(done.size() - k);
    if (auto* cell = std::get_if<ASTNode::CellReference>(&built.value)) {
      shift_corner(cell->reference, cell->abs_row, cell->abs_col, true, true, shift, f.sheet);
    } else if (auto* range = std::get_if<ASTNode::Range>(&built.value)) {
      const bool rows = range->range_type != RangeType::ColumnRange;
      const bool cols = range->range_type != RangeType::RowRange;
      shift_corner(range->start, range->abs_start.row, range->abs_start.col, rows, cols, shift, f.sheet);
      shift_corner(range->end, range->abs_end.row, range->abs_end.col, rows, cols, shift, f.sheet);
    }
    done.push_back(built);
  }
  return done.back();
}

Ast::Ast(AstArena arena, const ASTNode& root) : arena_(std::move(arena)) {
  root_ = arena_.node(root);
}

Ast Ast::clone() const {
  AstArena arena(std::max<std::size_t>(arena_.used() + 64, 256));
  ASTNode copy = deep_copy(*root_, arena);
  return Ast(std::move(arena), copy);
}

// ---------------------------------------------------------------- equality

namespace {

bool same_number(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Compares everything but the children.
bool shallow_equal(const ASTNode& a, const ASTNode& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case NodeKind::Number:
      return same_number(a.as<ASTNode::Number>().value, b.as<ASTNode::Number>().value);
    case NodeKind::Text:
      return a.as<ASTNode::Text>().value == b.as<ASTNode::Text>().value;
    case NodeKind::Boolean:
      return a.as<ASTNode::Boolean>().value == b.as<ASTNode::Boolean>().value;
    case NodeKind::Error:
      return a.as<ASTNode::Error>().kind == b.as<ASTNode::Error>().kind;
    case NodeKind::CellReference:
      return a.as<ASTNode::CellReference>() == b.as<ASTNode::CellReference>();
    case NodeKind::Range:
      return a.as<ASTNode::Range>() == b.as<ASTNode::Range>();
    case NodeKind::SheetRef:
      return a.as<ASTNode::SheetRef>().sheet == b.as<ASTNode::SheetRef>().sheet;
    case NodeKind::UnresolvedSheetRef:
      return a.as<ASTNode::UnresolvedSheetRef>().sheet_name ==
             b.as<ASTNode::UnresolvedSheetRef>().sheet_name;
    case NodeKind::ThreeDRef: {
      const auto& x = a.as<ASTNode::ThreeDRef>();
      const auto& y = b.as<ASTNode::ThreeDRef>();
      return x.start_sheet == y.start_sheet && x.end_sheet == y.end_sheet;
    }
    case NodeKind::UnresolvedThreeDRef: {
      const auto& x = a.as<ASTNode::UnresolvedThreeDRef>();
      const auto& y = b.as<ASTNode::UnresolvedThreeDRef>();
      return x.start_name == y.start_name && x.end_name == y.end_name;
    }
    case NodeKind::ExternalSheetRef: {
      const auto& x = a.as<ASTNode::ExternalSheetRef>();
      const auto& y = b.as<ASTNode::ExternalSheetRef>();
      return x.workbook == y.workbook && x.sheet_name == y.sheet_name;
    }
    case NodeKind::ExternalThreeDRef: {
      const auto& x = a.as<ASTNode::ExternalThreeDRef>();
      const auto& y = b.as<ASTNode::ExternalThreeDRef>();
      return x.workbook == y.workbook && x.start_sheet == y.start_sheet &&
             x.end_sheet == y.end_sheet;
    }
    case NodeKind::ExternalNameRef: {
      const auto& x = a.as<ASTNode::ExternalNameRef>();
      const auto& y = b.as<ASTNode::ExternalNameRef>();
      return x.workbook == y.workbook && x.name == y.name;
    }
    case NodeKind::StructuredRef: {
      const auto& x = a.as<ASTNode::StructuredRef>();
      const auto& y = b.as<ASTNode::StructuredRef>();
      return x.table_name == y.table_name &&
             std::equal(x.specifiers.begin(), x.specifiers.end(), y.specifiers.begin(),
                        y.specifiers.end());
    }
    case NodeKind::BinaryOp:
      return a.as<ASTNode::BinaryOp>().op == b.as<ASTNode::BinaryOp>().op;
    case NodeKind::UnaryOp:
      return a.as<ASTNode::UnaryOp>().op == b.as<ASTNode::UnaryOp>().op;
    case NodeKind::Function: {
      const auto& x = a.as<ASTNode::Function>();
      const auto& y = b.as<ASTNode::Function>();
      return x.name.text() == y.name.text() && x.name.is_static() == y.name.is_static() &&
             x.args.size() == y.args.size();
    }
    case NodeKind::Identifier:
      return a.as<ASTNode::Identifier>().name == b.as<ASTNode::Identifier>().name;
    case NodeKind::OptionalLambdaParam:
      return a.as<ASTNode::OptionalLambdaParam>().name ==
             b.as<ASTNode::OptionalLambdaParam>().name;
    case NodeKind::Array: {
      const auto& x = a.as<ASTNode::Array>().rows;
      const auto& y = b.as<ASTNode::Array>().rows;
      if (x.size() != y.size()) return false;
      for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i].size() != y[i].size()) return false;
      }
      return true;
    }
    case NodeKind::CallExpression:
      return a.as<ASTNode::CallExpression>().args.size() ==
             b.as<ASTNode::CallExpression>().args.size();
    case NodeKind::Union:
      return a.as<ASTNode::Union>().ranges.size() == b.as<ASTNode::Union>().ranges.size();
    case NodeKind::Paren:
    case NodeKind::Omitted:
    case NodeKind::RangeOp:
      return true;
  }
  return false;
}

}  // namespace

bool operator==(const ASTNode& a, const ASTNode& b) {
  std::vector<std::pair<const ASTNode*, const ASTNode*>> stack{{&a, &b}};
  std::vector<const ASTNode*> xs, ys;
  while (!stack.empty()) {
    auto [x, y] = stack.back();
    stack.pop_back();
    if (!shallow_equal(*x, *y)) return false;
    xs.clear();
    ys.clear();
    for_each_child(*x, [&](const ASTNode& c) { xs.push_back(&c); });
    for_each_child(*y, [&](const ASTNode& c) { ys.push_back(&c); });
    if (xs.size() != ys.size()) return false;
    for (std::size_t i = 0; i < xs.size(); ++i) stack.push_back({xs[i], ys[i]});
  }
  return true;
}

bool is_reference_like(const ASTNode& node) noexcept {
  switch (node.kind()) {
    case NodeKind::CellReference:
    case NodeKind::Range:
    case NodeKind::SheetRef:
    case NodeKind::UnresolvedSheetRef:
    case NodeKind::ThreeDRef:
    case NodeKind::UnresolvedThreeDRef:
    case NodeKind::ExternalSheetRef:
    case NodeKind::ExternalThreeDRef:
    case NodeKind::ExternalNameRef:
    case NodeKind::RangeOp:
    case NodeKind::Union:
      return true;
    case NodeKind::BinaryOp:
      return std::get_if<ASTNode::BinaryOp>(&node.value)->op == BinaryOperator::Intersect;
    default:
      return false;
  }
}

// ---------------------------------------------------------------- debug text

std::string_view debug_text(NodeKind kind) noexcept {
  static constexpr std::string_view kNames[] = {
      "Number",         "Text",           "Boolean",
      "Error",          "CellReference",  "Range",
      "SheetRef",       "UnresolvedSheetRef", "ThreeDRef",
      "UnresolvedThreeDRef", "ExternalSheetRef", "ExternalThreeDRef",
      "ExternalNameRef", "StructuredRef", "BinaryOp",
      "UnaryOp",        "Function",       "Paren",
      "Identifier",     "OptionalLambdaParam", "Array",
      "CallExpression", "Omitted",        "RangeOp",
      "Union"};
  return kNames[static_cast<std::size_t>(kind)];
}

std::string_view debug_text(BinaryOperator op) noexcept {
  static constexpr std::string_view kNames[] = {"Add", "Sub", "Mul", "Div", "Pow",
                                                "Concat", "Eq", "Neq", "Lt", "Gt",
                                                "Lte", "Gte", "Intersect"};
  return kNames[static_cast<std::size_t>(op)];
}

std::string_view debug_text(UnaryOperator op) noexcept {
  static constexpr std::string_view kNames[] = {"Plus", "Minus", "Percent",
                                                "ImplicitIntersection"};
  return kNames[static_cast<std::size_t>(op)];
}

std::string_view debug_text(RangeType type) noexcept {
  static constexpr std::string_view kNames[] = {"CellRange", "ColumnRange", "RowRange"};
  return kNames[static_cast<std::size_t>(type)];
}

std::string_view debug_text(StructuredRefItem item) noexcept {
  static constexpr std::string_view kNames[] = {"All", "Data", "Headers", "Totals", "ThisRow"};
  return kNames[static_cast<std::size_t>(item)];
}

namespace {

std::string quoted_debug(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

const char* flag(bool b) { return b ? "true" : "false"; }

}  // namespace

std::string debug_text(const CellRef& ref) {
  if (const auto* r = ref.as_resolved()) {
    return fmt::format("Resolved({})", types::debug_string(r->cell));
  }
  const auto& p = *ref.as_positional();
  return fmt::format("Positional {{ sheet: {}, row: {}, col: {} }}",
                     types::debug_string(p.sheet), p.row, p.col);
}

std::string debug_text(const CellRefNode& ref) {
  return fmt::format("CellRefNode {{ reference: {}, abs_row: {}, abs_col: {} }}",
                     debug_text(ref.reference), flag(ref.abs_row), flag(ref.abs_col));
}

std::string debug_text(const AbsFlags& flags) {
  return fmt::format("AbsFlags {{ row: {}, col: {} }}", flag(flags.row), flag(flags.col));
}

std::string debug_text(const RangeRef& ref) {
  return fmt::format(
      "RangeRef {{ start: {}, end: {}, abs_start: {}, abs_end: {}, range_type: {} }}",
      debug_text(ref.start), debug_text(ref.end), debug_text(ref.abs_start),
      debug_text(ref.abs_end), debug_text(ref.range_type));
}

std::string debug_text(const StructuredRefSpecifier& spec) {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, StructuredRefSpecifier::Column>) {
          return fmt::format("Column {{ name: {} }}", quoted_debug(v.name));
        } else if constexpr (std::is_same_v<T, StructuredRefSpecifier::ColumnRange>) {
          return fmt::format("ColumnRange {{ start: {}, end: {} }}", quoted_debug(v.start),
                             quoted_debug(v.end));
        } else if constexpr (std::is_same_v<T, StructuredRefSpecifier::ThisRow>) {
          return "ThisRow";
        } else {
          return fmt::format("Special {{ item: {} }}", debug_text(v.item));
        }
      },
      spec.value);
}

std::string debug_text(const StructuredRef& ref) {
  std::string out =
      fmt::format("StructuredRef {{ table_name: {}, specifiers: [", quoted_debug(ref.table_name));
  for (std::size_t i = 0; i < ref.specifiers.size(); ++i) {
    if (i > 0) out += ", ";
    out += debug_text(ref.specifiers[i]);
  }
  out += "] }";
  return out;
}

std::string debug_text(const ExternalWorkbookToken& token) {
  return fmt::format("ExternalWorkbookToken {{ raw: {} }}", quoted_debug(token.raw));
}

std::string debug_text(const FunctionName& name) {
  return fmt::format("FunctionName({}{})", name.is_static() ? "static " : "",
                     quoted_debug(name.text()));
}

std::string debug_text(const ASTNode& root) {
  // Pieces are emitted from an explicit stack: either a literal text or a
  // node still to be expanded.
  struct Piece {
    const ASTNode* node;
    std::string text;
  };
  std::vector<Piece> stack;
  stack.push_back({&root, {}});
  std::string out;
  std::vector<Piece> pieces;
  while (!stack.empty()) {
    Piece p = std::move(stack.back());
    stack.pop_back();
    if (p.node == nullptr) {
      out += p.text;
      continue;
    }
    const ASTNode& n = *p.node;
    pieces.clear();
    auto lit = [&](std::string s) { pieces.push_back({nullptr, std::move(s)}); };
    auto sub = [&](const ASTNode& c) { pieces.push_back({&c, {}}); };
    auto list = [&](const NodeList& items) {
      lit("[");
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) lit(", ");
        sub(items[i]);
      }
      lit("]");
    };
    switch (n.kind()) {
      case NodeKind::Number:
        lit(fmt::format("Number({})", n.as<ASTNode::Number>().value));
        break;
      case NodeKind::Text:
        lit(fmt::format("Text({})", quoted_debug(n.as<ASTNode::Text>().value)));
        break;
      case NodeKind::Boolean:
        lit(fmt::format("Boolean({})", flag(n.as<ASTNode::Boolean>().value)));
        break;
      case NodeKind::Error:
        lit(fmt::format("Error({})", types::name_of(n.as<ASTNode::Error>().kind)));
        break;
      case NodeKind::CellReference:
        lit(fmt::format("CellReference({})", debug_text(n.as<ASTNode::CellReference>())));
        break;
      case NodeKind::Range:
        lit(fmt::format("Range({})", debug_text(n.as<ASTNode::Range>())));
        break;
      case NodeKind::SheetRef: {
        const auto& s = n.as<ASTNode::SheetRef>();
        lit(fmt::format("SheetRef {{ sheet: {}, inner: ", types::debug_string(s.sheet)));
        sub(*s.inner);
        lit(" }");
        break;
      }
      case NodeKind::UnresolvedSheetRef: {
        const auto& s = n.as<ASTNode::UnresolvedSheetRef>();
        lit(fmt::format("UnresolvedSheetRef {{ sheet_name: {}, inner: ",
                        quoted_debug(s.sheet_name)));
        sub(*s.inner);
        lit(" }");
        break;
      }
      case NodeKind::ThreeDRef: {
        const auto& s = n.as<ASTNode::ThreeDRef>();
        lit(fmt::format("ThreeDRef {{ start_sheet: {}, end_sheet: {}, inner: ",
                        types::debug_string(s.start_sheet), types::debug_string(s.end_sheet)));
        sub(*s.inner);
        lit(" }");
        break;
      }
      case NodeKind::UnresolvedThreeDRef: {
        const auto& s = n.as<ASTNode::UnresolvedThreeDRef>();
        lit(fmt::format("UnresolvedThreeDRef {{ start_name: {}, end_name: {}, inner: ",
                        quoted_debug(s.start_name), quoted_debug(s.end_name)));
        sub(*s.inner);
        lit(" }");
        break;
      }
      case NodeKind::ExternalSheetRef: {
        const auto& s = n.as<ASTNode::ExternalSheetRef>();
        lit(fmt::format("ExternalSheetRef {{ workbook: {}, sheet_name: {}, inner: ",
                        debug_text(s.workbook), quoted_debug(s.sheet_name)));
        sub(*s.inner);
        lit(" }");
        break;
      }
      case NodeKind::ExternalThreeDRef: {
        const auto& s = n.as<ASTNode::ExternalThreeDRef>();
        lit(fmt::format(
            "ExternalThreeDRef {{ workbook: {}, start_sheet: {}, end_sheet: {}, inner: ",
            debug_text(s.workbook), quoted_debug(s.start_sheet), quoted_debug(s.end_sheet)));
        sub(*s.inner);
        lit(" }");
        break;
      }
      case NodeKind::ExternalNameRef: {
        const auto& s = n.as<ASTNode::ExternalNameRef>();
        lit(fmt::format("ExternalNameRef {{ workbook: {}, name: {} }}", debug_text(s.workbook),
                        quoted_debug(s.name)));
        break;
      }
      case NodeKind::StructuredRef:
        lit(debug_text(n.as<ASTNode::StructuredRef>()));
        break;
      case NodeKind::BinaryOp: {
        const auto& b = n.as<ASTNode::BinaryOp>();
        lit(fmt::format("BinaryOp {{ op: {}, left: ", debug_text(b.op)));
        sub(*b.left);
        lit(", right: ");
        sub(*b.right);
        lit(" }");
        break;
      }
      case NodeKind::UnaryOp: {
        const auto& u = n.as<ASTNode::UnaryOp>();
        lit(fmt::format("UnaryOp {{ op: {}, operand: ", debug_text(u.op)));
        sub(*u.operand);
        lit(" }");
        break;
      }
      case NodeKind::Function: {
        const auto& f = n.as<ASTNode::Function>();
        lit(fmt::format("Function {{ name: {}, args: ", debug_text(f.name)));
        list(f.args);
        lit(" }");
        break;
      }
      case NodeKind::Paren:
        lit("Paren(");
        sub(*n.as<ASTNode::Paren>().inner);
        lit(")");
        break;
      case NodeKind::Identifier:
        lit(fmt::format("Identifier({})", quoted_debug(n.as<ASTNode::Identifier>().name)));
        break;
      case NodeKind::OptionalLambdaParam:
        lit(fmt::format("OptionalLambdaParam({})",
                        quoted_debug(n.as<ASTNode::OptionalLambdaParam>().name)));
        break;
      case NodeKind::Array: {
        const auto& a = n.as<ASTNode::Array>();
        lit("Array { rows: [");
        for (std::size_t i = 0; i < a.rows.size(); ++i) {
          if (i > 0) lit(", ");
          list(a.rows[i]);
        }
        lit("] }");
        break;
      }
      case NodeKind::CallExpression: {
        const auto& c = n.as<ASTNode::CallExpression>();
        lit("CallExpression { callee: ");
        sub(*c.callee);
        lit(", args: ");
        list(c.args);
        lit(" }");
        break;
      }
      case NodeKind::Omitted:
        lit("Omitted");
        break;
      case NodeKind::RangeOp: {
        const auto& r = n.as<ASTNode::RangeOp>();
        lit("RangeOp { start: ");
        sub(*r.start);
        lit(", end: ");
        sub(*r.end);
        lit(" }");
        break;
      }
      case NodeKind::Union:
        lit("Union { ranges: ");
        list(n.as<ASTNode::Union>().ranges);
        lit(" }");
        break;
    }
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) stack.push_back(std::move(*it));
  }
  return out;
}

std::string debug_text(const Ast& tree) { return debug_text(tree.root()); }

}  // namespace vek::parser

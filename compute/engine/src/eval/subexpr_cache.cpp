// Which function calls may be cached, their structural hash, and the
// per-thread cache of their array results.
#include <cstring>
#include <memory>

#include "absl/container/flat_hash_map.h"
#include "eval_internal.hpp"
#include "vek/parser/ast_walk.hpp"
#include "vek/types/value_coercion.hpp"

namespace vek::engine {

namespace {

struct Hasher {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  void mix(std::uint64_t x) {
    h ^= x + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    h *= 0x100000001b3ULL;
  }
  void bytes(std::string_view s) {
    mix(s.size());
    for (unsigned char c : s) mix(c);
  }
  void number(double d) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    mix(bits);
  }
  void ref(const CellRef& r) {
    if (const auto* p = r.as_positional()) {
      mix(0);
      mix(p->sheet.high());
      mix(p->sheet.low());
      mix(p->row);
      mix(p->col);
    } else {
      mix(1);
      mix(r.as_resolved()->cell.high());
      mix(r.as_resolved()->cell.low());
    }
  }
};

// The walks below recurse once per tree level, with the per-node work in
// functions of its own (see VEK_WALK_NODE_WORK). They are bounded by
// kAnalysisDepthLimit; a deeper call is simply not cached.

// A call is not cached when its function is volatile or reads the position
// of the formula's own cell (the function table's traits of the name as
// written; a prefixed name has none).
VEK_WALK_NODE_WORK bool function_cacheable(const ASTNode::Function& f) {
  const catalog::FunctionRow* row = f.name.exact_row();
  if (row == nullptr) return true;
  if (row->is_volatile() || row->has(catalog::kReadsPosition)) return false;
  return !(f.args.empty() && row->has(catalog::kReadsPositionBare));
}

// Whether nothing in the tree forbids caching. The look stops `levels`
// levels below `node`: a tree that reaches so deep is not cacheable.
bool is_cacheable(const ASTNode& node, std::uint32_t levels) {
  switch (node.kind()) {
    case NodeKind::Identifier:
    case NodeKind::UnresolvedSheetRef:
      return false;
    // The implicit intersection, SINGLE and a table's this-row item read the
    // position of the formula's own cell, as ROW() does.
    case NodeKind::UnaryOp:
      if (node.as<ASTNode::UnaryOp>().op == UnaryOperator::ImplicitIntersection) return false;
      break;
    case NodeKind::StructuredRef:
      return !names_this_row(node.as<ASTNode::StructuredRef>());
    case NodeKind::Function:
      if (!function_cacheable(node.as<ASTNode::Function>())) return false;
      break;
    default:
      break;
  }
  if (levels == 0) return false;
  bool ok = true;
  parser::for_each_child(node, [&ok, below = levels - 1](const ASTNode& c) {
    if (ok && !is_cacheable(c, below)) ok = false;
  });
  return ok;
}

VEK_WALK_NODE_WORK bool calls_local_name(const EvalState& state, std::string_view name) {
  for (const Scope& scope : state.scopes)
    if (find_binding_exact(scope, name) != nullptr) return true;
  return false;
}

VEK_WALK_NODE_WORK bool reads_local_name(const EvalState& state, const CellRef& ref) {
  return find_binding_ignore_case(state.scopes, reference_key_text(ref)) != nullptr;
}

// Whether the tree calls a locally bound lambda by name or reads a local
// name shaped like a cell reference. The look stops `levels` levels below
// `node`: a tree that reaches so deep counts as doing so.
bool mentions_local_name(const EvalState& state, const ASTNode& node, std::uint32_t levels) {
  if (const auto* f = node.get_if<ASTNode::Function>()) {
    if (!f->name.is_static() && calls_local_name(state, f->name.text())) return true;
  } else if (const auto* c = node.get_if<ASTNode::CellReference>()) {
    return reads_local_name(state, c->reference);
  }
  if (levels == 0) return true;
  bool found = false;
  parser::for_each_child(node, [&state, &found, below = levels - 1](const ASTNode& c) {
    found = found || mentions_local_name(state, c, below);
  });
  return found;
}

VEK_WALK_NODE_WORK void hash_own_fields(const ASTNode& n, Hasher& h) {
  h.mix(static_cast<std::uint64_t>(n.kind()));
  switch (n.kind()) {
    case NodeKind::Number:
      h.number(n.as<ASTNode::Number>().value);
      break;
    case NodeKind::Text:
      h.bytes(n.as<ASTNode::Text>().value);
      break;
    case NodeKind::Boolean:
      h.mix(n.as<ASTNode::Boolean>().value ? 1 : 0);
      break;
    case NodeKind::Error:
      h.mix(static_cast<std::uint64_t>(n.as<ASTNode::Error>().kind));
      break;
    case NodeKind::CellReference: {
      const auto& c = n.as<ASTNode::CellReference>();
      h.ref(c.reference);
      h.mix((c.abs_row ? 1 : 0) | (c.abs_col ? 2 : 0));
      break;
    }
    case NodeKind::Range: {
      const auto& r = n.as<ASTNode::Range>();
      h.ref(r.start);
      h.ref(r.end);
      h.mix(static_cast<std::uint64_t>(r.range_type));
      break;
    }
    case NodeKind::SheetRef:
      h.mix(n.as<ASTNode::SheetRef>().sheet.high());
      h.mix(n.as<ASTNode::SheetRef>().sheet.low());
      break;
    case NodeKind::UnresolvedSheetRef:
      h.bytes(n.as<ASTNode::UnresolvedSheetRef>().sheet_name);
      break;
    case NodeKind::ThreeDRef:
      h.mix(n.as<ASTNode::ThreeDRef>().start_sheet.low());
      h.mix(n.as<ASTNode::ThreeDRef>().end_sheet.low());
      break;
    case NodeKind::UnresolvedThreeDRef:
      h.bytes(n.as<ASTNode::UnresolvedThreeDRef>().start_name);
      h.bytes(n.as<ASTNode::UnresolvedThreeDRef>().end_name);
      break;
    case NodeKind::StructuredRef:
      h.bytes(n.as<ASTNode::StructuredRef>().table_name);
      h.mix(n.as<ASTNode::StructuredRef>().specifiers.size());
      break;
    case NodeKind::BinaryOp:
      h.mix(static_cast<std::uint64_t>(n.as<ASTNode::BinaryOp>().op));
      break;
    case NodeKind::UnaryOp:
      h.mix(static_cast<std::uint64_t>(n.as<ASTNode::UnaryOp>().op));
      break;
    case NodeKind::Function:
      h.bytes(n.as<ASTNode::Function>().name.text());
      h.mix(n.as<ASTNode::Function>().args.size());
      break;
    case NodeKind::Identifier:
      h.bytes(n.as<ASTNode::Identifier>().name);
      break;
    case NodeKind::OptionalLambdaParam:
      h.bytes(n.as<ASTNode::OptionalLambdaParam>().name);
      break;
    case NodeKind::Array:
      h.mix(n.as<ASTNode::Array>().rows.size());
      break;
    default:
      break;
  }
}

// Unbounded: only trees is_cacheable accepted, no deeper than its limit,
// are hashed.
void hash_node(const ASTNode& n, Hasher& h) {
  hash_own_fields(n, h);
  parser::for_each_child(n, [&h](const ASTNode& c) { hash_node(c, h); });
}

struct CacheEntry {
  parser::Ast tree;
  CellValue value;
  std::size_t bytes = 0;
};

// The results of one thread, valid for one data epoch: a lookup or a store
// under another epoch empties the cache first, so a change of the data (or
// a context over other data) never meets an old result. The bounds keep a
// long-lived worker thread's share small; past them the cache starts over.
struct ThreadCache {
  std::uint64_t epoch = 0;
  std::size_t bytes = 0;
  absl::flat_hash_map<std::uint64_t, std::unique_ptr<CacheEntry>> map;

  void start_over(std::uint64_t new_epoch) {
    map.clear();
    bytes = 0;
    epoch = new_epoch;
  }
};

ThreadCache& thread_cache() {
  thread_local ThreadCache cache;
  return cache;
}

// What an entry holds: its tree's arena and its array's elements (the texts
// and other shared payloads of the elements are not counted).
std::size_t entry_bytes(const parser::AstArena& arena, const CellValue& value) {
  std::size_t elements = value.is_array() ? value.as_array().size() : 1;
  return arena.used() + elements * sizeof(CellValue) + sizeof(CacheEntry);
}

}  // namespace

std::optional<std::uint64_t> subexpr_cache_key(const EvalState& state, const ASTNode& node) {
  if (!is_cacheable(node, kAnalysisDepthLimit)) return std::nullopt;
  if (!state.scopes.empty() && mentions_local_name(state, node, kAnalysisDepthLimit)) return std::nullopt;
  Hasher h;
  hash_node(node, h);
  return h.h;
}

std::string col_letters(std::uint32_t col) {
  std::string out;
  out.reserve(3);
  types::col_to_letter(col, out);
  return out;
}

std::optional<CellValue> subexpr_cache_get(std::uint64_t epoch, std::uint64_t key, const ASTNode& node) {
  if (epoch == 0) return std::nullopt;
  ThreadCache& cache = thread_cache();
  if (cache.epoch != epoch) {
    cache.start_over(epoch);
    return std::nullopt;
  }
  auto it = cache.map.find(key);
  if (it == cache.map.end() || !(it->second->tree.root() == node)) return std::nullopt;
  return it->second->value;
}

void subexpr_cache_put(std::uint64_t epoch, std::uint64_t key, const ASTNode& node, const CellValue& value) {
  if (epoch == 0) return;
  ThreadCache& cache = thread_cache();
  if (cache.epoch != epoch) cache.start_over(epoch);
  parser::AstArena arena;
  ASTNode copy = parser::deep_copy(node, arena);
  std::size_t bytes = entry_bytes(arena, value);
  if (bytes > kSubexprCacheMaxBytes) return;
  auto it = cache.map.find(key);
  if (it != cache.map.end()) {
    cache.bytes -= it->second->bytes;
    cache.map.erase(it);
  }
  if (cache.map.size() >= kSubexprCacheMaxEntries || cache.bytes + bytes > kSubexprCacheMaxBytes) cache.start_over(epoch);
  cache.bytes += bytes;
  cache.map.emplace(key, std::make_unique<CacheEntry>(CacheEntry{parser::Ast(std::move(arena), copy), value, bytes}));
}

SubexprCacheSize subexpr_cache_size() {
  const ThreadCache& cache = thread_cache();
  return SubexprCacheSize{cache.map.size(), cache.bytes};
}

void subexpr_cache_clear() { thread_cache().start_over(0); }

}  // namespace vek::engine

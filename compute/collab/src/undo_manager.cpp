#include "vek/collab/undo_manager.hpp"

#include <absl/container/flat_hash_set.h>

#include <atomic>
#include <chrono>

#include "doc_impl.hpp"
#include "vek/types/panic.hpp"

namespace vek::collab {

using detail::CK;
using detail::DeleteSet;
using detail::DocImpl;
using detail::DsRange;
using detail::kNone;
using detail::Store;
using detail::TxnState;

namespace {

std::atomic<std::uint64_t> g_manager_serial{0};

struct StackItem {
  DeleteSet insertions;
  DeleteSet deletions;
};

struct PoppedObserver {
  bool active = true;
  std::function<void(const PoppedStep&)> fn;
};

}  // namespace

struct UndoManager::State {
  Doc* doc;
  DocImpl* impl;
  std::vector<std::uint32_t> scope;
  absl::flat_hash_set<std::string> tracked;
  bool track_none = false;
  std::function<std::uint64_t()> clock;
  std::uint64_t timeout;
  std::string origin;
  std::vector<StackItem> undo_stack, redo_stack;
  std::uint64_t last_capture = 0;
  bool undoing = false, redoing = false;
  Subscription hook;
  std::shared_ptr<std::vector<std::shared_ptr<PoppedObserver>>> popped =
      std::make_shared<std::vector<std::shared_ptr<PoppedObserver>>>();

  Store& store() { return impl->store; }

  bool in_scope(std::uint32_t item) {
    if (store().item(item).kind == CK::GC) return false;
    for (std::uint32_t root : scope)
      if (store().in_scope(item, root)) return true;
    return false;
  }

  bool is_tracked(const TxnState& s) const {
    if (!s.origin) return track_none;
    return *s.origin == origin || tracked.contains(*s.origin);
  }

  // Calls f on every struct of the ranges, whole structs, without splitting.
  template <class F>
  void each_struct(const DeleteSet& ds, F f) {
    for (const DsRange& r : ds.ranges()) {
      std::uint32_t clock = r.clock;
      while (clock < r.clock + r.len) {
        std::uint32_t i = store().find_item(r.client, clock);
        if (i == kNone) break;
        f(i);
        clock = store().item(i).clock + store().item(i).length;
      }
    }
  }

  // The same, splitting so that only the ranges are visited.
  template <class F>
  void each_struct_exact(TxnState& t, const DeleteSet& ds, F f) {
    for (const DsRange& r : ds.ranges()) {
      std::uint32_t end = r.clock + r.len;
      std::uint32_t i = store().clean_start(&t, r.client, r.clock);
      while (i != kNone) {
        const detail::Item& it = store().item(i);
        if (it.clock >= end) break;
        if (it.kind != CK::GC && it.clock + it.length > end) store().split(&t, i, end - it.clock);
        std::uint32_t next = store().item(i).clock + store().item(i).length;
        f(i);
        if (next >= end) break;
        i = store().find_item(r.client, next);
      }
    }
  }

  void keep_items(const DeleteSet& ds, bool keep) {
    each_struct(ds, [&](std::uint32_t i) {
      detail::Item& it = store().item(i);
      if (it.kind == CK::GC || !in_scope(i)) return;
      if (keep)
        it.flags |= detail::kKeep;
      else
        it.flags &= static_cast<std::uint8_t>(~detail::kKeep);
    });
  }

  void clear_stack(std::vector<StackItem>& stack) {
    for (const StackItem& s : stack) keep_items(s.deletions, false);
    stack.clear();
  }

  void after_transaction(const Txn&, TxnState& s) {
    if (!is_tracked(s)) return;
    bool changed = false;
    for (std::uint32_t root : scope) changed = changed || impl->changed_under(s, root);
    if (!changed) return;
    auto& stack = undoing ? redo_stack : undo_stack;
    if (undoing)
      last_capture = 0;
    else if (!redoing)
      clear_stack(redo_stack);
    DeleteSet insertions;
    for (std::uint32_t c = 0; c < store().client_count(); ++c) {
      std::uint32_t before = s.before_of(c);
      if (store().state(c) > before) insertions.add(c, before, store().state(c) - before);
    }
    insertions.normalize();
    std::uint64_t now = clock();
    if (last_capture > 0 && static_cast<std::int64_t>(now - last_capture) < static_cast<std::int64_t>(timeout) &&
        !stack.empty() && !undoing && !redoing) {
      stack.back().deletions.merge_from(s.ds);
      stack.back().insertions.merge_from(insertions);
    } else {
      stack.push_back({std::move(insertions), s.ds});
    }
    if (!undoing && !redoing) last_capture = now;
    keep_items(s.ds, true);
  }

  std::optional<std::pair<std::uint32_t, std::uint32_t>> redone_of(std::uint32_t item) {
    auto& rd = store().redone;
    if (rd.empty()) return std::nullopt;
    auto it = rd.find(store().id_key(item));
    if (it == rd.end()) return std::nullopt;
    return it->second;
  }

  // The item that now stands for `item`, following re-creations.
  std::uint32_t follow_redone(TxnState& t, std::uint32_t item) {
    std::uint32_t client = store().item(item).client, clock = store().item(item).clock;
    for (int guard = 0; guard < 1 << 20; ++guard) {
      std::uint32_t i = store().find_item(client, clock);
      if (i == kNone) return item;
      if (store().item(i).kind == CK::GC) return i;
      auto r = redone_of(i);
      std::uint32_t diff = clock - store().item(i).clock;
      if (!r) return diff > 0 ? store().clean_start(&t, client, clock) : i;
      client = r->first;
      clock = r->second + diff;
    }
    return item;
  }

  std::uint32_t clean_start_of(TxnState& t, std::pair<std::uint32_t, std::uint32_t> id) {
    return store().clean_start(&t, id.first, id.second);
  }

  bool deleted_by_stack(const std::vector<StackItem>& stack, std::uint32_t item) {
    const detail::Item& it = store().item(item);
    for (const StackItem& s : stack)
      if (s.deletions.contains(it.client, it.clock)) return true;
    return false;
  }

  std::pair<CK, std::uint32_t> copy_content(std::uint32_t item) {
    Store& s = store();
    const detail::Item& it = s.item(item);
    switch (it.kind) {
      case CK::Any:
      case CK::Json:
        return {it.kind, s.clone_cells(it.content, it.length)};
      case CK::Binary:
      case CK::Embed:
      case CK::String:
        return {it.kind, s.clone_cells(it.content, 1)};
      case CK::Format:
      case CK::Doc:
        return {it.kind, s.clone_cells(it.content, 2)};
      case CK::Type: {
        detail::TK kind = s.type(it.content).kind;
        std::uint32_t name = s.type(it.content).name;
        std::uint32_t t = s.new_type(kind);
        s.type(t).name = name;
        return {CK::Type, t};
      }
      default:
        return {CK::Deleted, kNone};
    }
  }

  std::uint32_t redo_item(TxnState& t, std::uint32_t item, const absl::flat_hash_set<std::uint32_t>& redo_set,
                          const DeleteSet& insertions, int depth) {
    Store& s = store();
    if (auto r = redone_of(item)) return clean_start_of(t, *r);
    if (depth > 10000) return kNone;
    std::uint32_t parent_item = s.type(s.item(item).parent).item;
    if (parent_item != kNone && s.item(parent_item).deleted()) {
      if (!redone_of(parent_item) &&
          (!redo_set.contains(parent_item) || redo_item(t, parent_item, redo_set, insertions, depth + 1) == kNone))
        return kNone;
      for (int guard = 0; guard < 1 << 20; ++guard) {
        auto r = redone_of(parent_item);
        if (!r) break;
        parent_item = clean_start_of(t, *r);
      }
    }
    std::uint32_t parent_type = parent_item == kNone ? s.item(item).parent : s.item(parent_item).content;
    if (parent_item != kNone && s.item(parent_item).kind != CK::Type) return kNone;
    std::uint32_t left = kNone, right = kNone;
    auto parent_item_of = [&](std::uint32_t i) { return s.type(s.item(i).parent).item; };
    auto trace = [&](std::uint32_t i) {
      while (i != kNone && s.item(i).kind != CK::GC && parent_item_of(i) != parent_item) {
        auto r = redone_of(i);
        i = r ? clean_start_of(t, *r) : kNone;
      }
      return (i != kNone && s.item(i).kind != CK::GC && parent_item_of(i) == parent_item) ? i : kNone;
    };
    const std::uint32_t sub = s.item(item).parent_sub;
    if (sub == kNone) {
      left = s.item(item).left;
      right = item;
      while (left != kNone) {
        std::uint32_t tr = trace(left);
        if (tr != kNone) {
          left = tr;
          break;
        }
        left = s.item(left).left;
      }
      while (right != kNone) {
        std::uint32_t tr = trace(right);
        if (tr != kNone) {
          right = tr;
          break;
        }
        right = s.item(right).right;
      }
    } else if (s.item(item).right != kNone) {
      left = item;
      while (left != kNone && s.item(left).right != kNone) {
        std::uint32_t r = s.item(left).right;
        const detail::Item& ri = s.item(r);
        if (!(redone_of(r) || insertions.contains(ri.client, ri.clock) || deleted_by_stack(undo_stack, r) ||
              deleted_by_stack(redo_stack, r)))
          break;
        left = r;
        for (int guard = 0; guard < 1 << 20; ++guard) {
          auto rd = redone_of(left);
          if (!rd) break;
          left = clean_start_of(t, *rd);
        }
      }
      if (left != kNone && s.item(left).right != kNone) return kNone;
    } else {
      left = s.map_get(parent_type, sub);
    }
    if (s.type(parent_type).dead) return kNone;
    auto [kind, content] = copy_content(item);
    std::uint32_t length = s.item(item).length;
    std::uint32_t own = impl->own;
    std::pair<std::uint32_t, std::uint32_t> new_id{own, s.state(own)};
    std::uint64_t key = s.id_key(item);
    std::uint32_t created = s.local_item(t, own, parent_type, sub, left, right, kind, content, length);
    s.redone[key] = new_id;
    s.item(created).flags |= detail::kKeep;
    return created;
  }

  std::expected<bool, UndoBusy> pop(bool undo) {
    auto w = doc->try_write(origin);
    if (!w) return std::unexpected(UndoBusy{});
    struct Mark {
      bool& flag;
      explicit Mark(bool& f) : flag(f) { flag = true; }
      ~Mark() { flag = false; }
    } mark(undo ? undoing : redoing);
    auto& stack = undo ? undo_stack : redo_stack;
    TxnState& t = impl->write_state();
    bool applied = false;
    while (!stack.empty() && !applied) {
      StackItem item = std::move(stack.back());
      stack.pop_back();
      std::vector<std::uint32_t> to_delete;
      std::vector<std::uint32_t> to_redo_order;
      absl::flat_hash_set<std::uint32_t> to_redo;
      each_struct_exact(t, item.insertions, [&](std::uint32_t i) {
        if (store().item(i).kind == CK::GC) return;
        if (redone_of(i)) i = follow_redone(t, i);
        if (store().item(i).kind != CK::GC && !store().item(i).deleted() && in_scope(i)) to_delete.push_back(i);
      });
      each_struct_exact(t, item.deletions, [&](std::uint32_t i) {
        const detail::Item& it = store().item(i);
        if (it.kind == CK::GC || !in_scope(i) || item.insertions.contains(it.client, it.clock)) return;
        if (to_redo.insert(i).second) to_redo_order.push_back(i);
      });
      bool performed = false;
      for (std::uint32_t i : to_redo_order) performed = redo_item(t, i, to_redo, item.insertions, 0) != kNone || performed;
      for (auto it = to_delete.rbegin(); it != to_delete.rend(); ++it) {
        store().delete_item(t, *it);
        performed = true;
      }
      applied = performed;
    }
    w->commit();
    if (applied) {
      auto observers = *popped;
      for (const auto& o : observers)
        if (o->active) o->fn(PoppedStep{undo});
    }
    return applied;
  }
};

UndoManager::UndoManager(Doc& doc, std::vector<MapRef> scope, UndoOptions options) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.doc = &doc;
  s.impl = doc.impl_.get();
  for (const MapRef& m : scope) {
    if (m.doc_ != s.impl) vek::panic("collab: undo scope from another document");
    s.scope.push_back(m.type_);
  }
  for (auto& o : options.tracked_origins) {
    if (o.empty())
      s.track_none = true;
    else
      s.tracked.insert(o);
  }
  s.clock = options.clock ? std::move(options.clock) : [] {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
  };
  s.timeout = options.capture_timeout;
  s.origin = "\x01undo-manager:" + std::to_string(++g_manager_serial);
  auto r = std::make_shared<detail::Registration>();
  r->kind = detail::Registration::Kind::AfterTxn;
  State* raw = state_.get();
  r->after = [raw](const Txn& t, TxnState& ts) { raw->after_transaction(t, ts); };
  s.hook = s.impl->subscribe(std::move(r));
}

UndoManager::~UndoManager() = default;

std::size_t UndoManager::undo_depth() const { return state_->undo_stack.size(); }
std::size_t UndoManager::redo_depth() const { return state_->redo_stack.size(); }
std::uint64_t UndoManager::last_capture() const { return state_->last_capture; }
void UndoManager::reset_last_capture() { state_->last_capture = 0; }
bool UndoManager::undoing() const { return state_->undoing; }
bool UndoManager::redoing() const { return state_->redoing; }
std::string_view UndoManager::origin() const { return state_->origin; }

std::expected<bool, UndoBusy> UndoManager::undo() { return state_->pop(true); }
std::expected<bool, UndoBusy> UndoManager::redo() { return state_->pop(false); }

void UndoManager::clear() {
  auto w = state_->doc->write();
  state_->clear_stack(state_->undo_stack);
  state_->clear_stack(state_->redo_stack);
}

Subscription UndoManager::observe_popped(std::function<void(const PoppedStep&)> fn) {
  auto o = std::make_shared<PoppedObserver>();
  o->fn = std::move(fn);
  state_->popped->push_back(o);
  return Subscription([weak = std::weak_ptr(state_->popped), o] {
    o->active = false;
    if (auto list = weak.lock()) std::erase(*list, o);
  });
}

}  // namespace vek::collab

#include <absl/container/flat_hash_set.h>

#include <algorithm>
#include <bit>
#include <random>

#include "codec.hpp"
#include "doc_impl.hpp"
#include "vek/collab/doc.hpp"
#include "vek/types/panic.hpp"

namespace vek::collab {

namespace {
constexpr std::string_view kVirtualClash = "client_id collides with virtual CellId namespace";
constexpr std::string_view kNoRandom = "could not retrieve random bytes for uuid: ";
// The update subscription is what the engine's subscribe_update_v1 makes; its
// failure names it.
constexpr std::string_view kSubscribeUpdatesInTxn =
    "subscribe_update_v1 must be called outside any active transaction of the document "
    "(typically from engine construction)";
constexpr std::string_view kSubscribeInTxn =
    "collab: observers must be registered outside any active transaction of the document";
}  // namespace

using detail::CK;
using detail::DocImpl;
using detail::kNone;
using detail::Store;
using detail::TxnState;

ClientId random_client_id() {
  for (;;) {
    std::uint8_t uuid[16];
    try {
      std::random_device rd;
      for (int i = 0; i < 16; i += 4) {
        std::uint32_t v = rd();
        std::memcpy(uuid + i, &v, 4);
      }
    } catch (const std::exception& e) {
      vek::panic(std::string(kNoRandom) + e.what());
    }
    uuid[6] = static_cast<std::uint8_t>((uuid[6] & 0x0F) | 0x40);
    uuid[8] = static_cast<std::uint8_t>((uuid[8] & 0x3F) | 0x80);
    ClientId id = (ClientId(uuid[12]) << 24) | (ClientId(uuid[13]) << 16) | (ClientId(uuid[14]) << 8) | uuid[15];
    if (id != 0) return id;
  }
}

// ---------------------------------------------------------------- subscriptions

Subscription::Subscription(std::function<void()> release) : token_(std::make_shared<Token>()) {
  token_->release = std::move(release);
}

Subscription& Subscription::operator=(Subscription&& o) noexcept {
  token_ = std::move(o.token_);
  return *this;
}
Subscription::~Subscription() = default;
void Subscription::reset() { token_.reset(); }

namespace detail {

DocImpl::DocImpl(ClientId id) : client_id(id) {
  if (id == kVirtualClientId) vek::panic(kVirtualClash);
  store.owner = this;
  own = store.client_index(id);
}

Subscription DocImpl::subscribe(std::shared_ptr<Registration> r) {
  std::unique_lock lock(mutex, std::try_to_lock);
  if (!lock.owns_lock())
    vek::panic(r->kind == Registration::Kind::Update ? kSubscribeUpdatesInTxn : kSubscribeInTxn);
  {
    std::lock_guard g(registry->mutex);
    registry->entries.push_back(r);
  }
  return Subscription([weak = std::weak_ptr<Registry>(registry), entry = std::move(r)] {
    if (auto reg = weak.lock()) {
      std::lock_guard lock(reg->mutex);
      entry->active = false;
      std::erase(reg->entries, entry);
    }
  });
}

void DocImpl::begin(std::optional<std::string_view> origin) {
  txn = std::make_unique<TxnState>();
  if (origin) txn->origin = std::string(*origin);
  txn->before.resize(store.client_count());
  for (std::uint32_t c = 0; c < store.client_count(); ++c) txn->before[c] = store.state(c);
}

bool DocImpl::changed_under(const TxnState& t, std::uint32_t root) const {
  for (const ChangedType& ct : t.changed) {
    if (ct.type == kNone) continue;
    std::uint32_t ty = ct.type;
    const Type& tt = store.type(ty);
    if (tt.item != kNone && store.item(tt.item).deleted()) continue;
    for (std::uint32_t guard = 0; guard < (1u << 30); ++guard) {
      if (ty == root) return true;
      std::uint32_t ti = store.type(ty).item;
      if (ti == kNone) break;
      ty = store.item(ti).parent;
      if (ty == kNone) break;
    }
  }
  return false;
}

namespace {

struct BuiltEvent {
  std::uint32_t type;
  Event event;
};

std::vector<PathSegment> path_between(const Store& s, std::uint32_t root, std::uint32_t type, bool& under) {
  std::vector<PathSegment> path;
  under = false;
  std::uint32_t t = type;
  for (std::uint32_t guard = 0; guard < (1u << 30); ++guard) {
    if (t == root) {
      under = true;
      break;
    }
    std::uint32_t ti = s.type(t).item;
    if (ti == kNone) break;
    const Item& it = s.item(ti);
    if (it.parent == kNone) break;
    if (it.parent_sub != kNone) {
      path.emplace_back(s.key(it.parent_sub));
    } else {
      std::uint32_t i = 0;
      for (std::uint32_t c = s.type(it.parent).start; c != kNone && c != ti; c = s.item(c).right)
        if (s.item(c).live_countable()) i += s.item(c).length;
      path.emplace_back(i);
    }
    t = it.parent;
  }
  std::reverse(path.begin(), path.end());
  return path;
}

Event build_event(const Store& s, const TxnState& t, const ChangedType& ct) {
  Event ev;
  const Type& ty = s.type(ct.type);
  switch (ty.kind) {
    case TK::Map:
    case TK::Undefined:
      ev.kind = EventKind::Map;
      break;
    case TK::Array:
      ev.kind = EventKind::Array;
      break;
    default:
      ev.kind = EventKind::Other;
      break;
  }
  auto adds = [&](std::uint32_t i) { return s.item(i).clock >= t.before_of(s.item(i).client); };
  auto deletes = [&](std::uint32_t i) { return t.ds.contains(s.item(i).client, s.item(i).clock); };
  auto last_value = [&](std::uint32_t i) {
    const Item& it = s.item(i);
    return s.item_value(i, it.length ? it.length - 1 : 0, true);
  };
  bool list_changed = false;
  absl::flat_hash_set<std::uint32_t> seen;
  for (std::uint32_t sub : ct.subs) {
    if (sub == kNone) {
      list_changed = true;
      continue;
    }
    if (!seen.insert(sub).second) continue;
    std::uint32_t item = s.map_get(ct.type, sub);
    if (item == kNone) continue;
    EntryChange ch{s.key(sub), EntryAction::Inserted, std::nullopt, std::nullopt};
    if (adds(item)) {
      std::uint32_t prev = s.item(item).left;
      while (prev != kNone && adds(prev)) prev = s.item(prev).left;
      if (deletes(item)) {
        if (prev == kNone || !deletes(prev)) continue;
        ch.action = EntryAction::Removed;
        ch.old_value = last_value(prev);
      } else if (prev != kNone && deletes(prev)) {
        ch.action = EntryAction::Updated;
        ch.old_value = last_value(prev);
        ch.new_value = last_value(item);
      } else {
        ch.new_value = last_value(item);
      }
    } else {
      if (!deletes(item)) continue;
      ch.action = EntryAction::Removed;
      ch.old_value = last_value(item);
    }
    // A new shared value is read as it is now.
    if (ch.new_value && ch.new_value->is_shared()) ch.new_value = s.item_value(item, 0, false);
    ev.keys.push_back(ch);
  }
  if (list_changed) {
    auto push = [&](ArrayDelta::Op op, std::uint32_t n) {
      if (n == 0) return;
      if (!ev.delta.empty() && ev.delta.back().op == op)
        ev.delta.back().count += n;
      else
        ev.delta.push_back({op, n});
    };
    for (std::uint32_t i = ty.start; i != kNone; i = s.item(i).right) {
      const Item& it = s.item(i);
      if (it.deleted()) {
        if (it.countable() || it.kind == CK::Deleted) {
          if (deletes(i) && !adds(i)) push(ArrayDelta::Op::Delete, it.length);
        }
      } else if (it.countable()) {
        push(adds(i) ? ArrayDelta::Op::Insert : ArrayDelta::Op::Retain, it.length);
      }
    }
    if (!ev.delta.empty() && ev.delta.back().op == ArrayDelta::Op::Retain) ev.delta.pop_back();
  }
  return ev;
}

}  // namespace

void DocImpl::deliver_events(const Txn& t, TxnState& s, const std::vector<std::shared_ptr<Registration>>& regs) {
  std::vector<BuiltEvent> built;
  bool any_deep = false;
  for (const auto& r : regs) any_deep |= r->kind == Registration::Kind::Deep;
  if (!any_deep) return;
  for (const ChangedType& ct : s.changed) {
    if (ct.type == kNone) continue;
    const Type& ty = store.type(ct.type);
    if (ty.item != kNone && store.item(ty.item).deleted()) continue;
    built.push_back({ct.type, build_event(store, s, ct)});
  }
  for (const auto& r : regs) {
    if (r->kind != Registration::Kind::Deep || !r->active) continue;
    std::vector<std::pair<std::size_t, Event>> mine;
    for (const BuiltEvent& b : built) {
      bool under = false;
      auto path = path_between(store, r->root, b.type, under);
      if (!under) continue;
      Event e = b.event;
      e.path = std::move(path);
      std::size_t depth = e.path.size();
      mine.emplace_back(depth, std::move(e));
    }
    if (mine.empty()) continue;
    std::stable_sort(mine.begin(), mine.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Event> events;
    events.reserve(mine.size());
    for (auto& m : mine) events.push_back(std::move(m.second));
    r->deep(t, events);
  }
}

void DocImpl::commit(const Txn& t) {
  TxnState& s = *txn;
  s.ds.normalize();
  bool changed = !s.ds.empty();
  for (std::uint32_t c = 0; c < store.client_count() && !changed; ++c) changed = store.state(c) != s.before_of(c);
  if (!changed) {
    txn.reset();
    return;
  }
  std::vector<std::shared_ptr<Registration>> regs;
  {
    std::lock_guard g(registry->mutex);
    regs = registry->entries;
  }
  std::exception_ptr failure;
  store.committing = &s;
  s.committing = true;
  try {
    deliver_events(t, s, regs);
  } catch (...) {
    failure = std::current_exception();
  }
  for (const auto& r : regs) {
    if (r->kind != Registration::Kind::AfterTxn || !r->active) continue;
    try {
      r->after(t, s);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  store.committing = nullptr;
  s.committing = false;
  store.gc_and_merge(s);
  if (s.remote_own) {
    client_id = random_client_id();
    while (client_id == kVirtualClientId || store.find_client(client_id)) client_id = random_client_id();
    own = store.client_index(client_id);
  }
  bool any_update = false;
  for (const auto& r : regs) any_update |= r->kind == Registration::Kind::Update && r->active;
  if (any_update) {
    Writer w;
    write_structs(w, store, [&](std::uint32_t c) { return s.before_of(c); });
    write_delete_set(w, store, s.ds);
    for (const auto& r : regs) {
      if (r->kind != Registration::Kind::Update || !r->active) continue;
      try {
        r->update(w.out);
      } catch (...) {
        if (!failure) failure = std::current_exception();
      }
    }
  }
  txn.reset();
  if (failure) std::rethrow_exception(failure);
}

// ---------------------------------------------------------------- applying updates

std::uint32_t DocImpl::integrate_remote(TxnState& t, const RawStruct& s, Reader& r, std::uint32_t client,
                                        std::uint32_t clock) {
  std::uint32_t offset = store.state(client) - clock;
  std::uint32_t id = store.new_item();
  auto as_gc = [&](std::uint32_t len) {
    Item& it = store.item(id);
    it.client = client;
    it.clock = clock + offset;
    it.length = len;
    it.kind = CK::GC;
    it.flags = kDeleted;
    store.add_struct(id);
  };
  if (s.kind == RawStruct::Kind::GC) {
    as_gc(static_cast<std::uint32_t>(s.len) - offset);
    return static_cast<std::uint32_t>(s.len);
  }
  std::uint32_t left = kNone, right = kNone;
  std::uint32_t oc = kNone, ok = 0, rc = kNone, rk = 0;
  if (s.has_origin) {
    oc = store.client_index(s.origin_client);
    left = store.clean_end(&t, oc, static_cast<std::uint32_t>(s.origin_clock));
    ok = store.item(left).clock + store.item(left).length - 1;
    oc = store.item(left).client;
  }
  if (s.has_rorigin) {
    rc = store.client_index(s.rorigin_client);
    right = store.clean_start(&t, rc, static_cast<std::uint32_t>(s.rorigin_clock));
    rk = store.item(right).clock;
    rc = store.item(right).client;
  }
  std::uint32_t parent = kNone, sub = kNone;
  bool gc = (left != kNone && store.item(left).kind == CK::GC) || (right != kNone && store.item(right).kind == CK::GC);
  if (!gc) {
    if (s.parent == RawStruct::Parent::None) {
      std::uint32_t from = left != kNone ? left : right;
      if (from != kNone) {
        parent = store.item(from).parent;
        sub = store.item(from).parent_sub;
      }
    } else if (s.parent == RawStruct::Parent::Id) {
      std::uint32_t pc = store.client_index(s.parent_client);
      auto pk = static_cast<std::uint32_t>(s.parent_clock);
      auto& cache = parent_cache_;
      if (cache[0].client == pc && cache[0].clock == pk) {
        parent = cache[0].type;
      } else if (cache[1].client == pc && cache[1].clock == pk) {
        parent = cache[1].type;
        std::swap(cache[0], cache[1]);
      } else {
        std::uint32_t pi = store.find_item(pc, pk);
        if (pi != kNone && store.item(pi).kind == CK::Type && !store.type(store.item(pi).content).dead) {
          parent = store.item(pi).content;
          cache[1] = cache[0];
          cache[0] = {pc, pk, parent};
        }
      }
      if (s.has_sub && parent != kNone) sub = store.map_key_for(parent, s.sub);
    } else {
      parent = store.root(s.parent_name, TK::Undefined);
      if (s.has_sub) sub = store.map_key_for(parent, s.sub);
    }
  }
  if (parent == kNone) {
    r.seek(s.content_pos);
    std::uint64_t len = 0;
    check_content(r, s.info, len);
    as_gc(static_cast<std::uint32_t>(len) - offset);
    return static_cast<std::uint32_t>(len);
  }
  if (offset > 0) {
    left = store.clean_end(&t, client, clock + offset - 1);
    oc = client;
    ok = clock + offset - 1;
  }
  r.seek(s.content_pos);
  CK kind;
  std::uint32_t length = 0;
  std::uint32_t content = load_content(store, r, s.info, offset, kind, length);
  if (!r.ok()) vek::panic("collab: checked update failed to read again");
  store.set_origins(id, Origins{left != kNone ? oc : kNone, ok, right != kNone ? rc : kNone, rk});
  if (kind == CK::Deleted) t.ds.reserve_one();
  Item& it = store.item(id);
  it.client = client;
  it.clock = clock + offset;
  it.length = length;
  it.left = left;
  it.right = right;
  it.parent = parent;
  it.parent_sub = sub;
  it.kind = kind;
  it.content = content;
  it.flags = kind == CK::Deleted ? kDeleted : kind == CK::Format ? 0 : kCountable;
  if (kind == CK::Type) store.type(content).item = id;
  store.integrate(t, id);
  if (kind == CK::Deleted) t.ds.add(client, store.item(id).clock, store.item(id).length);
  return length + offset;
}

void DocImpl::apply(TxnState& t, DecodedUpdate& u) {
  // The pending structs and deletions stay in place until the new ones are
  // ready: a failure on the way (memory) leaves them as they were.
  std::vector<StructStream> streams;
  streams.reserve(store.pending.size() + u.streams.size());
  for (const PendingStruct& p : store.pending) streams.push_back({p.bytes, p.pos, p.client, p.clock, 1});
  for (auto& s : u.streams) streams.push_back(std::move(s));
  std::vector<DecodedDsRange> ds;
  ds.reserve(store.pending_ds.size() + u.ds.size());
  ds.insert(ds.end(), store.pending_ds.begin(), store.pending_ds.end());
  ds.insert(ds.end(), u.ds.begin(), u.ds.end());
  merge_ranges(ds);
  const std::uint32_t own_before = store.state(own);
  parent_cache_[0] = parent_cache_[1] = {};
  for (const StructStream& st : streams) store.reserve_structs(store.client_index(st.client), st.remaining);

  // Streams run until a struct waits for a clock of some client; they run
  // again once that client's state passes it. Work stays proportional to the
  // structs, whatever order their dependencies come in.
  struct Wait {
    std::uint64_t clock;  // runs again once the state passes this clock
    std::uint32_t stream;
    bool operator<(const Wait& o) const { return clock > o.clock; }  // min-heap
  };
  std::vector<std::vector<Wait>> waiting;  // by client index
  std::vector<std::uint32_t> ready(streams.size());
  for (std::uint32_t k = 0; k < ready.size(); ++k) ready[k] = static_cast<std::uint32_t>(ready.size() - 1 - k);
  auto wait = [&](std::uint32_t client, std::uint64_t clock, std::uint32_t stream) {
    if (waiting.size() <= client) waiting.resize(store.client_count());
    auto& heap = waiting[client];
    heap.push_back({clock, stream});
    std::push_heap(heap.begin(), heap.end());
  };
  auto wake = [&](std::uint32_t client) {
    if (client >= waiting.size()) return;
    auto& heap = waiting[client];
    while (!heap.empty() && heap.front().clock < store.state(client)) {
      std::pop_heap(heap.begin(), heap.end());
      ready.push_back(heap.back().stream);
      heap.pop_back();
    }
  };
  // The client whose state must pass `clock`, or kNone when the dependency is met.
  auto missing = [&](bool has, std::uint64_t client, std::uint64_t clock) -> std::uint32_t {
    if (!has) return kNone;
    std::uint32_t c = store.client_index(client);
    return clock < store.state(c) ? kNone : c;
  };

  RawStruct s;
  while (!ready.empty()) {
    const std::uint32_t k = ready.back();
    ready.pop_back();
    StructStream& st = streams[k];
    Reader r(st.bytes->data(), st.bytes->size());
    const std::uint32_t client = store.client_index(st.client);
    while (st.remaining > 0) {
      r.seek(st.pos);
      if (!read_struct(r, s, false)) vek::panic("collab: checked update failed to read again");
      std::uint64_t state = store.state(client);
      if (st.clock > state) {
        wait(client, st.clock - 1, k);
        break;
      }
      if (st.clock < state) {
        // Already held in full, or in part: the length decides.
        std::uint64_t len = s.len;
        Reader skip = r;
        if (s.kind == RawStruct::Kind::Item) check_content(skip, s.info, len);
        if (st.clock + len <= state) {
          st.pos = skip.pos();
          st.clock += len;
          --st.remaining;
          continue;
        }
      }
      if (s.kind == RawStruct::Kind::Skip) {  // a gap: what follows waits for it to fill
        wait(client, st.clock + s.len - 1, k);
        break;
      }
      if (s.kind == RawStruct::Kind::Item) {
        std::uint32_t c = missing(s.has_origin, s.origin_client, s.origin_clock);
        std::uint64_t clock = s.origin_clock;
        if (c == kNone) {
          c = missing(s.has_rorigin, s.rorigin_client, s.rorigin_clock);
          clock = s.rorigin_clock;
        }
        if (c == kNone) {
          c = missing(s.parent == RawStruct::Parent::Id, s.parent_client, s.parent_clock);
          clock = s.parent_clock;
        }
        if (c != kNone) {
          wait(c, clock, k);
          break;
        }
      }
      std::uint32_t len = integrate_remote(t, s, r, client, static_cast<std::uint32_t>(st.clock));
      st.pos = r.pos();
      st.clock += len;
      --st.remaining;
      wake(client);
    }
  }
  std::vector<PendingStruct> pending = pending_of(streams);

  std::vector<DecodedDsRange> pending_ds;
  for (const DecodedDsRange& d : ds) {
    std::uint32_t client = store.client_index(d.client);
    std::uint64_t state = store.state(client);
    std::uint64_t end = d.clock + d.len;
    if (d.clock >= state) {
      pending_ds.push_back(d);
      continue;
    }
    if (state < end) pending_ds.push_back({d.client, state, end - state});
    end = std::min(end, state);
    auto clock = static_cast<std::uint32_t>(d.clock);
    std::uint32_t i = store.find_item(client, clock);
    if (i == kNone) continue;
    if (!store.item(i).deleted() && store.item(i).clock < clock) i = store.split(&t, i, clock - store.item(i).clock);
    for (;;) {
      Item& it = store.item(i);
      if (it.clock >= end) break;
      if (!it.deleted()) {
        if (end < std::uint64_t(it.clock) + it.length) store.split(&t, i, static_cast<std::uint32_t>(end - it.clock));
        store.delete_item(t, i);
      }
      std::uint32_t next_clock = store.item(i).clock + store.item(i).length;
      if (next_clock >= end) break;
      i = store.find_item(client, next_clock);
      if (i == kNone) break;
    }
  }
  store.pending.swap(pending);
  store.pending_ds.swap(pending_ds);
  if (store.state(own) != own_before) t.remote_own = true;
}

std::vector<PendingStruct> DocImpl::pending_of(const std::vector<StructStream>& streams) const {
  std::vector<PendingStruct> out;
  RawStruct s;
  for (const StructStream& st : streams) {
    Reader r(st.bytes->data(), st.bytes->size());
    r.seek(st.pos);
    std::uint64_t clock = st.clock;
    for (std::uint64_t left = st.remaining; left > 0; --left) {
      std::size_t pos = r.pos();
      if (!read_struct(r, s)) vek::panic("collab: checked update failed to read again");
      // A skip is a gap: what follows it waits for the gap to fill.
      if (s.kind != RawStruct::Kind::Skip) out.push_back({st.bytes, pos, st.client, clock, s.len});
      clock += s.len;
    }
  }
  std::sort(out.begin(), out.end(), [](const PendingStruct& a, const PendingStruct& b) {
    if (a.client != b.client) return a.client < b.client;
    return a.clock != b.clock ? a.clock < b.clock : a.len > b.len;
  });
  // Drop what the store holds or another pending struct covers (an update
  // delivered twice).
  std::size_t n = 0;
  std::uint64_t covered = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i == 0 || out[i].client != out[i - 1].client) {
      auto c = store.find_client(out[i].client);
      covered = c ? store.state(*c) : 0;
    }
    if (out[i].clock + out[i].len <= covered) continue;
    covered = out[i].clock + out[i].len;
    if (n != i) out[n] = std::move(out[i]);
    ++n;
  }
  out.resize(n);
  return out;
}


}  // namespace detail

// ---------------------------------------------------------------- transactions

std::optional<std::string_view> Txn::origin() const {
  if (doc_ && doc_->txn && doc_->txn->origin) return std::string_view(*doc_->txn->origin);
  return std::nullopt;
}

StateVector Txn::state_vector() const {
  StateVector sv;
  const Store& s = doc_->store;
  for (std::uint32_t c = 0; c < s.client_count(); ++c)
    if (s.state(c) > 0) sv.set(s.client_id(c), s.state(c));
  return sv;
}

std::vector<std::uint8_t> Txn::encode_diff(const StateVector& remote) const {
  const Store& s = doc_->store;
  detail::Writer w;
  // Room for everything at once: the untouched tail costs address space only.
  w.out.reserve(s.arena_bytes() + std::size_t(s.item_count()) * 16 + 64);
  // Structs and deletions still pending go along, so that the remote side
  // gets everything this replica has seen.
  detail::write_structs(
      w, s,
      [&](std::uint32_t c) {
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(remote.get(s.client_id(c)), s.state(c)));
      },
      &remote);
  detail::DeleteSet ds;
  s.delete_set(ds);
  detail::write_delete_set(w, s, ds, s.pending_ds);
  return std::move(w.out);
}

std::vector<std::uint8_t> Txn::encode_state() const { return encode_diff(StateVector()); }

ReadTxn::ReadTxn(detail::DocImpl* doc, std::shared_lock<std::shared_mutex> lock) : Txn(doc), lock_(std::move(lock)) {}
ReadTxn::~ReadTxn() = default;

WriteTxn::WriteTxn(detail::DocImpl* doc, std::unique_lock<std::shared_mutex> lock,
                   std::optional<std::string_view> origin)
    : Txn(doc), lock_(std::move(lock)), uncaught_(std::uncaught_exceptions()) {
  doc->begin(origin);
}

WriteTxn::WriteTxn(WriteTxn&& o) noexcept : Txn(std::move(o)), lock_(std::move(o.lock_)), uncaught_(o.uncaught_) {}

WriteTxn::~WriteTxn() noexcept(false) {
  if (!doc_) return;
  if (std::uncaught_exceptions() > uncaught_) {
    try {
      commit();
    } catch (...) {
    }
  } else {
    commit();
  }
}

void WriteTxn::commit() {
  if (!doc_) return;
  detail::DocImpl* d = doc_;
  struct Release {
    WriteTxn* t;
    ~Release() {
      t->doc_ = nullptr;
      if (t->lock_.owns_lock()) t->lock_.unlock();
    }
  } release{this};
  d->commit(*this);
}

std::expected<void, DocError> WriteTxn::apply_update(Update update) {
  if (!doc_) vek::panic("collab: apply_update on a committed transaction");
  if (!update.impl_) return std::unexpected(DocError{DocErrorKind::ApplyUpdate, "empty update"});
  return detail::guarded(DocErrorKind::ApplyUpdate, [&]() -> std::expected<void, DocError> {
    doc_->apply(doc_->write_state(), *update.impl_);
    return {};
  });
}

MapRef WriteTxn::get_or_create_map(std::string_view name) {
  return MapRef(doc_, doc_->store.root(name, detail::TK::Map));
}

ArrayRef WriteTxn::get_or_create_array(std::string_view name) {
  return ArrayRef(doc_, doc_->store.root(name, detail::TK::Array));
}

// ---------------------------------------------------------------- document

Doc::Doc() : impl_(std::make_unique<DocImpl>(random_client_id())) {}
Doc::Doc(ClientId client_id) : impl_(std::make_unique<DocImpl>(client_id)) {}
Doc::~Doc() = default;

ClientId Doc::client_id() const { return impl_->client_id; }

ReadTxn Doc::read() const { return ReadTxn(impl_.get(), std::shared_lock(impl_->mutex)); }

WriteTxn Doc::write(std::optional<std::string_view> origin) {
  return WriteTxn(impl_.get(), std::unique_lock(impl_->mutex), origin);
}

std::optional<WriteTxn> Doc::try_write(std::optional<std::string_view> origin) {
  std::unique_lock lock(impl_->mutex, std::try_to_lock);
  if (!lock.owns_lock()) return std::nullopt;
  return WriteTxn(impl_.get(), std::move(lock), origin);
}

MapRef Doc::root_map(std::string_view name) {
  {
    auto r = read();
    if (auto m = find_map(r, name)) return *m;
  }
  auto w = write();
  return w.get_or_create_map(name);
}

std::optional<MapRef> Doc::find_map(const Txn& txn, std::string_view name) const {
  (void)txn;
  auto t = impl_->store.find_root(name);
  if (!t) return std::nullopt;
  return MapRef(impl_.get(), *t);
}

std::optional<Value> Doc::find_root(const Txn& txn, std::string_view name) const {
  (void)txn;
  auto t = impl_->store.find_root(name);
  if (!t) return std::nullopt;
  return impl_->store.type_value(*t, false);
}

Subscription Doc::observe_deep(const MapRef& root, DeepObserver fn) {
  auto r = std::make_shared<detail::Registration>();
  r->kind = detail::Registration::Kind::Deep;
  r->root = root.type_;
  r->deep = std::move(fn);
  return impl_->subscribe(std::move(r));
}

Subscription Doc::observe_updates(UpdateObserver fn) {
  auto r = std::make_shared<detail::Registration>();
  r->kind = detail::Registration::Kind::Update;
  r->update = std::move(fn);
  return impl_->subscribe(std::move(r));
}

// ---------------------------------------------------------------- maps

static void check_txn(const Txn& txn, const detail::DocImpl* doc) {
  if (doc == nullptr) vek::panic("collab: use of an empty shared-type handle");
  (void)txn;
}

std::optional<Value> MapRef::get(const Txn& txn, std::string_view key) const {
  check_txn(txn, doc_);
  const Store& s = doc_->store;
  if (s.type(type_).dead) return std::nullopt;
  auto k = s.map_find_key(type_, key);
  if (!k) return std::nullopt;
  std::uint32_t i = s.map_lookup(type_, *k, prior_);
  if (i == kNone) return std::nullopt;
  const detail::Item& it = s.item(i);
  return s.item_value(i, it.length - 1, prior_);
}

std::size_t MapRef::size(const Txn& txn) const {
  check_txn(txn, doc_);
  const Store& s = doc_->store;
  if (s.type(type_).dead) return 0;
  std::size_t n = 0;
  for (std::uint32_t e : s.type(type_).entries())
    if (s.map_lookup(type_, s.item(e).parent_sub, prior_) != kNone) ++n;
  return n;
}

void MapRef::for_each(const Txn& txn, const std::function<void(std::string_view, const Value&)>& fn) const {
  check_txn(txn, doc_);
  const Store& s = doc_->store;
  if (s.type(type_).dead) return;
  // Positions, not iterators: the callback may add keys through a write transaction.
  for (std::size_t k = 0; k < s.type(type_).entries().size(); ++k) {
    std::uint32_t key = s.item(s.type(type_).entries()[k]).parent_sub;
    std::uint32_t i = s.map_lookup(type_, key, prior_);
    if (i == kNone) continue;
    fn(s.key(key), s.item_value(i, s.item(i).length - 1, prior_));
  }
}

void MapRef::insert(WriteTxn& txn, std::string_view key, const InValue& value) {
  check_txn(txn, doc_);
  doc_->store.map_insert(doc_->write_state(), doc_->own, type_, key, value, nullptr);
}

MapRef MapRef::insert_map(WriteTxn& txn, std::string_view key) {
  check_txn(txn, doc_);
  std::uint32_t t = kNone;
  doc_->store.map_insert(doc_->write_state(), doc_->own, type_, key, InValue::map(), &t);
  return t == kNone ? MapRef() : MapRef(doc_, t);
}

ArrayRef MapRef::insert_array(WriteTxn& txn, std::string_view key) {
  check_txn(txn, doc_);
  std::uint32_t t = kNone;
  doc_->store.map_insert(doc_->write_state(), doc_->own, type_, key, InValue::array(), &t);
  return t == kNone ? ArrayRef() : ArrayRef(doc_, t);
}

void MapRef::remove(WriteTxn& txn, std::string_view key) {
  check_txn(txn, doc_);
  doc_->store.map_remove(doc_->write_state(), type_, key);
}

// ---------------------------------------------------------------- arrays

std::uint32_t ArrayRef::length(const Txn& txn) const {
  check_txn(txn, doc_);
  const Store& s = doc_->store;
  if (s.type(type_).dead) return 0;
  if (!prior_ || !s.committing) return s.type(type_).length;
  std::uint32_t n = 0;
  for (std::uint32_t i = s.type(type_).start; i != kNone; i = s.item(i).right)
    if (s.item(i).countable() && s.live(i, true)) n += s.item(i).length;
  return n;
}

std::optional<Value> ArrayRef::get(const Txn& txn, std::uint32_t index) const {
  check_txn(txn, doc_);
  const Store& s = doc_->store;
  if (s.type(type_).dead) return std::nullopt;
  for (std::uint32_t i = s.type(type_).start; i != kNone; i = s.item(i).right) {
    const detail::Item& it = s.item(i);
    if (!it.countable() || !s.live(i, prior_)) continue;
    if (index < it.length) return s.item_value(i, index, prior_);
    index -= it.length;
  }
  return std::nullopt;
}

void ArrayRef::for_each(const Txn& txn, const std::function<void(std::uint32_t, const Value&)>& fn) const {
  check_txn(txn, doc_);
  const Store& s = doc_->store;
  if (s.type(type_).dead) return;
  std::uint32_t index = 0;
  for (std::uint32_t i = s.type(type_).start; i != kNone; i = s.item(i).right) {
    const detail::Item& it = s.item(i);
    if (!it.countable() || !s.live(i, prior_)) continue;
    for (std::uint32_t k = 0; k < it.length; ++k) fn(index++, s.item_value(i, k, prior_));
  }
}

void ArrayRef::insert(WriteTxn& txn, std::uint32_t index, const InValue& value) {
  insert_list(txn, index, std::span<const InValue>(&value, 1));
}

void ArrayRef::insert_list(WriteTxn& txn, std::uint32_t index, std::span<const InValue> values) {
  check_txn(txn, doc_);
  auto& t = doc_->write_state();
  Store& s = doc_->store;
  if (s.type(type_).dead || values.empty()) return;
  if (index > s.type(type_).length) vek::panic("collab: array index out of bounds");
  std::uint32_t left = s.list_item_before(t, type_, index);
  s.list_insert_after(t, doc_->own, type_, left, values, nullptr);
}

void ArrayRef::push(WriteTxn& txn, const InValue& value) {
  check_txn(txn, doc_);
  auto& t = doc_->write_state();
  Store& s = doc_->store;
  if (s.type(type_).dead) return;
  s.list_insert_after(t, doc_->own, type_, s.type(type_).last, std::span<const InValue>(&value, 1), nullptr);
}

MapRef ArrayRef::insert_map(WriteTxn& txn, std::uint32_t index) {
  check_txn(txn, doc_);
  auto& t = doc_->write_state();
  Store& s = doc_->store;
  if (s.type(type_).dead) return MapRef();
  if (index > s.type(type_).length) vek::panic("collab: array index out of bounds");
  std::uint32_t left = s.list_item_before(t, type_, index);
  InValue v = InValue::map();
  std::uint32_t out = kNone;
  s.list_insert_after(t, doc_->own, type_, left, std::span<const InValue>(&v, 1), &out);
  return MapRef(doc_, out);
}

ArrayRef ArrayRef::insert_array(WriteTxn& txn, std::uint32_t index) {
  check_txn(txn, doc_);
  auto& t = doc_->write_state();
  Store& s = doc_->store;
  if (s.type(type_).dead) return ArrayRef();
  if (index > s.type(type_).length) vek::panic("collab: array index out of bounds");
  std::uint32_t left = s.list_item_before(t, type_, index);
  InValue v = InValue::array();
  std::uint32_t out = kNone;
  s.list_insert_after(t, doc_->own, type_, left, std::span<const InValue>(&v, 1), &out);
  return ArrayRef(doc_, out);
}

MapRef ArrayRef::push_map(WriteTxn& txn) {
  check_txn(txn, doc_);
  auto& t = doc_->write_state();
  Store& s = doc_->store;
  if (s.type(type_).dead) return MapRef();
  InValue v = InValue::map();
  std::uint32_t out = kNone;
  s.list_insert_after(t, doc_->own, type_, s.type(type_).last, std::span<const InValue>(&v, 1), &out);
  return MapRef(doc_, out);
}

ArrayRef ArrayRef::push_array(WriteTxn& txn) {
  check_txn(txn, doc_);
  auto& t = doc_->write_state();
  Store& s = doc_->store;
  if (s.type(type_).dead) return ArrayRef();
  InValue v = InValue::array();
  std::uint32_t out = kNone;
  s.list_insert_after(t, doc_->own, type_, s.type(type_).last, std::span<const InValue>(&v, 1), &out);
  return ArrayRef(doc_, out);
}

void ArrayRef::remove_range(WriteTxn& txn, std::uint32_t index, std::uint32_t len) {
  check_txn(txn, doc_);
  auto& t = doc_->write_state();
  Store& s = doc_->store;
  if (s.type(type_).dead || len == 0) return;
  if (std::uint64_t(index) + len > s.type(type_).length) vek::panic("collab: array delete beyond the length");
  s.list_delete(t, type_, index, len);
}

// ---------------------------------------------------------------- values

bool is_shared_kind(ValueKind kind) { return kind >= ValueKind::Map; }

static const detail::Cell& cell_of(const Store* s, std::uint32_t ref) { return s->cell(ref); }

bool Value::as_bool() const {
  if (kind_ != ValueKind::Bool) vek::panic("collab: value is not a boolean");
  return cell_of(store_, ref_).tag == detail::CT::True;
}

double Value::as_double() const {
  if (kind_ != ValueKind::Double) vek::panic("collab: value is not a number");
  return std::bit_cast<double>(cell_of(store_, ref_).data);
}

std::int64_t Value::as_int64() const {
  if (kind_ != ValueKind::Int64) vek::panic("collab: value is not an integer");
  return static_cast<std::int64_t>(cell_of(store_, ref_).data);
}

std::string_view Value::as_string() const {
  switch (kind_) {
    case ValueKind::String:
    case ValueKind::Json:
    case ValueKind::Doc:
      return store_->cell_string(cell_of(store_, ref_));
    case ValueKind::XmlElement:
    case ValueKind::XmlHook: {
      std::uint32_t n = store_->type(ref_).name;
      return n == kNone ? std::string_view() : store_->cell_string(cell_of(store_, n));
    }
    default:
      vek::panic("collab: value is not a text");
  }
}

std::span<const std::uint8_t> Value::as_bytes() const {
  if (kind_ != ValueKind::Bytes) vek::panic("collab: value is not a byte buffer");
  auto s = store_->cell_string(cell_of(store_, ref_));
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::size_t Value::size() const {
  if (kind_ != ValueKind::List && kind_ != ValueKind::Object) vek::panic("collab: value is not a list or object");
  return cell_of(store_, ref_).len;
}

Value Value::at(std::size_t i) const {
  if (i >= size()) vek::panic("collab: value index out of bounds");
  auto first = static_cast<std::uint32_t>(cell_of(store_, ref_).data);
  return store_->cell_value(kind_ == ValueKind::Object ? first + 2 * static_cast<std::uint32_t>(i) + 1
                                                       : first + static_cast<std::uint32_t>(i));
}

std::string_view Value::key_at(std::size_t i) const {
  if (kind_ != ValueKind::Object || i >= size()) vek::panic("collab: value is not an object or index out of bounds");
  auto first = static_cast<std::uint32_t>(cell_of(store_, ref_).data);
  return store_->cell_string(cell_of(store_, first + 2 * static_cast<std::uint32_t>(i)));
}

std::optional<Value> Value::find(std::string_view key) const {
  if (kind_ != ValueKind::Object) vek::panic("collab: value is not an object");
  std::optional<Value> found;
  for (std::size_t i = 0; i < size(); ++i)
    if (key_at(i) == key) found = at(i);  // the last one wins, as in JSON
  return found;
}

MapRef Value::as_map() const {
  if (!is_shared() || kind_ == ValueKind::Doc) vek::panic("collab: value is not a shared map");
  return MapRef(store_->owner, ref_, prior_);
}

ArrayRef Value::as_array() const {
  if (!is_shared() || kind_ == ValueKind::Doc) vek::panic("collab: value is not a shared array");
  return ArrayRef(store_->owner, ref_, prior_);
}

std::string Value::text(const Txn& txn) const {
  (void)txn;
  if (!is_shared() || kind_ == ValueKind::Doc) vek::panic("collab: value is not a shared type");
  return store_->text_of(ref_, prior_);
}

}  // namespace vek::collab

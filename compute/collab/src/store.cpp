#include "store.hpp"

#include <algorithm>
#include <bit>
#include <random>
#include <unordered_set>

#include "vek/types/panic.hpp"
#include "vek/types/text.hpp"

namespace vek::collab::detail {

// ---------------------------------------------------------------- text helpers

// The text layer's UTF-16 counts; texts here are well-formed UTF-8.
std::uint32_t utf16_length(std::string_view s) {
  return static_cast<std::uint32_t>(types::utf16_length(s));
}

std::size_t utf16_to_byte(std::string_view s, std::uint32_t units, bool* split_pair) {
  return types::utf16_to_byte_offset(s, units, split_pair);
}

// ---------------------------------------------------------------- byte arena

namespace {
constexpr std::size_t kArenaChunk = std::size_t(1) << 20;
// Size classes of given-back bytes: exact up to 64 bytes, then steps of 16
// up to 1 KiB, then powers of two. A request takes a block from the class of
// the smallest size that surely fits it; a block given back goes to the class
// of the largest size it surely holds.
std::size_t class_up(std::size_t n) { return n <= 64 ? n : n <= 1024 ? (n + 15) & ~std::size_t(15) : std::bit_ceil(n); }
std::size_t class_down(std::size_t n) { return n <= 64 ? n : n < 2048 ? std::min<std::size_t>(n & ~std::size_t(15), 1024) : std::bit_floor(n); }
std::size_t class_index(std::size_t cls) {
  return cls <= 64 ? cls : cls <= 1024 ? 64 + (cls - 64) / 16 : 114 + static_cast<std::size_t>(std::countr_zero(cls));
}
}  // namespace

char* ByteArena::alloc(std::size_t n, std::uint64_t& loc) {
  if (n > kArenaChunk / 4) {
    // A big buffer gets a chunk of its own; the current chunk stays in use.
    Chunk c;
    c.data.reset(new char[n]);
    c.size = c.used = n;
    chunks_.push_back(std::move(c));
    loc = std::uint64_t(chunks_.size() - 1) << 32;
    return chunks_.back().data.get();
  }
  if (auto& list = free_[class_index(class_up(n))]; !list.empty()) {
    loc = list.back();
    list.pop_back();
    return chunks_[loc >> 32].data.get() + (loc & 0xFFFFFFFFu);
  }
  // Fresh bytes are taken exactly: no rounding.
  if (current_ == kNone || chunks_[current_].size - chunks_[current_].used < n) {
    Chunk c;
    c.data.reset(new char[kArenaChunk]);
    c.size = kArenaChunk;
    chunks_.push_back(std::move(c));
    current_ = static_cast<std::uint32_t>(chunks_.size() - 1);
  }
  Chunk& c = chunks_[current_];
  loc = (std::uint64_t(current_) << 32) | c.used;
  char* p = c.data.get() + c.used;
  c.used += n;
  return p;
}

void ByteArena::release(std::uint64_t loc, std::size_t n) {
  if (n == 0) return;
  if (n > kArenaChunk / 4) {
    Chunk& c = chunks_[loc >> 32];
    c.data.reset();
    c.size = c.used = 0;
    return;
  }
  free_[class_index(class_down(n))].push_back(loc);
}

std::uint64_t ByteArena::add(const void* data, std::size_t n) {
  std::uint64_t loc;
  char* p = alloc(n, loc);
  if (n) std::memcpy(p, data, n);
  return loc;
}

std::size_t ByteArena::memory() const {
  std::size_t m = 0;
  for (const auto& c : chunks_) m += c.size;
  return m;
}

// ---------------------------------------------------------------- delete sets

void DeleteSet::add(std::uint32_t client, std::uint32_t clock, std::uint32_t len) {
  if (len == 0) return;
  if (!ranges_.empty()) {
    DsRange& b = ranges_.back();
    if (b.client == client && b.clock + b.len == clock) {
      b.len += len;
      return;
    }
    if (b.client > client || (b.client == client && b.clock > clock)) sorted_ = false;
  }
  ranges_.push_back({client, clock, len});
}

void DeleteSet::normalize() {
  if (!sorted_) {
    std::sort(ranges_.begin(), ranges_.end(), [](const DsRange& a, const DsRange& b) {
      return a.client != b.client ? a.client < b.client : a.clock < b.clock;
    });
    sorted_ = true;
  }
  std::size_t w = 0;
  for (std::size_t r = 0; r < ranges_.size(); ++r) {
    if (w > 0 && ranges_[w - 1].client == ranges_[r].client &&
        std::uint64_t(ranges_[w - 1].clock) + ranges_[w - 1].len >= ranges_[r].clock) {
      std::uint64_t end = std::max<std::uint64_t>(std::uint64_t(ranges_[w - 1].clock) + ranges_[w - 1].len,
                                                  std::uint64_t(ranges_[r].clock) + ranges_[r].len);
      ranges_[w - 1].len = static_cast<std::uint32_t>(end - ranges_[w - 1].clock);
    } else {
      ranges_[w++] = ranges_[r];
    }
  }
  ranges_.resize(w);
}

void merge_ranges(std::vector<DecodedDsRange>& ds) {
  std::sort(ds.begin(), ds.end(), [](const DecodedDsRange& a, const DecodedDsRange& b) {
    return a.client != b.client ? a.client < b.client : a.clock < b.clock;
  });
  std::size_t n = 0;
  for (const DecodedDsRange& d : ds) {
    if (n > 0 && ds[n - 1].client == d.client && ds[n - 1].clock + ds[n - 1].len >= d.clock)
      ds[n - 1].len = std::max(ds[n - 1].clock + ds[n - 1].len, d.clock + d.len) - ds[n - 1].clock;
    else
      ds[n++] = d;
  }
  ds.resize(n);
}

bool DeleteSet::contains(std::uint32_t client, std::uint32_t clock) const {
  auto it = std::upper_bound(ranges_.begin(), ranges_.end(), std::pair(client, clock),
                             [](const std::pair<std::uint32_t, std::uint32_t>& k, const DsRange& r) {
                               return k.first != r.client ? k.first < r.client : k.second < r.clock;
                             });
  if (it == ranges_.begin()) return false;
  --it;
  return it->client == client && clock - it->clock < it->len && clock >= it->clock;
}

// ---------------------------------------------------------------- store basics

Store::Store() = default;

std::uint32_t Store::client_index(ClientId id) {
  if (auto c = find_client(id)) return *c;
  // Everything that allocates first, so that a failure changes nothing.
  room_for_one(clients_);
  room_for_one(structs_);
  room_for_one(state_);
  client_idx_.reserve_one();
  auto c = static_cast<std::uint32_t>(clients_.size());
  clients_.push_back(id);
  structs_.emplace_back();
  state_.push_back(0);
  client_idx_.insert(hash_id(id), c);
  return c;
}

std::optional<std::uint32_t> Store::find_client(ClientId id) const {
  std::uint32_t c = client_idx_.find(hash_id(id), [&](std::uint32_t i) { return clients_[i] == id; });
  if (c == kNone) return std::nullopt;
  return c;
}

std::uint64_t hash_seed() {
  static const std::uint64_t seed = [] {
    std::uint64_t s = 0x2545F4914F6CDD1Dull ^ reinterpret_cast<std::uintptr_t>(&s);
    try {
      std::random_device rd;
      s ^= (std::uint64_t(rd()) << 32) | rd();
    } catch (const std::exception&) {  // the address alone then
    }
    return mix64(s);
  }();
  return seed;
}

std::uint64_t hash_bytes(std::string_view s) {
  constexpr std::uint64_t k = 0x9E3779B97F4A7C15ull;
  std::uint64_t h = hash_seed() ^ k ^ s.size();
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    h = (h ^ w) * k;
    h ^= h >> 29;
  }
  if (i < s.size()) {
    std::uint64_t w = 0;
    std::memcpy(&w, s.data() + i, s.size() - i);
    h = (h ^ w) * k;
  }
  return mix64(h);
}

bool Store::key_is(std::uint32_t id, std::string_view key) const {
  const KeyRef& k = keys_by_id_[id];
  return k.len == key.size() && std::memcmp(bytes_.at(k.loc()), key.data(), key.size()) == 0;
}

std::uint32_t Store::intern(std::string_view key) {
  std::uint64_t h = hash_bytes(key);
  std::uint32_t found = keys_.find(h, [&](std::uint32_t id) { return key_is(id, key); });
  if (found != kNone) return found;
  keys_.reserve_one();
  std::uint32_t id = new_key(key);
  keys_.insert(h, id);
  return id;
}

namespace {
// First and last eight bytes of a long text: ids that share a prefix of
// zeros still differ here.
std::uint64_t fingerprint(std::string_view s) {
  std::uint64_t a, b;
  std::memcpy(&a, s.data(), 8);
  std::memcpy(&b, s.data() + s.size() - 8, 8);
  return a ^ (b * 0x9E3779B97F4A7C15ull) ^ s.size();
}
}  // namespace

std::uint32_t Store::recent_key(std::string_view s) const {
  if (s.size() <= kShortKey) return kNone;
  const std::uint64_t f = fingerprint(s);
  for (const RecentKey& r : recent_keys_)
    if (r.fingerprint == f && r.id != kNone && key_is(r.id, s)) return r.id;
  return kNone;
}

std::uint32_t Store::new_key(std::string_view key) {
  // A long key equal to one stored a moment ago (a cell id that keys two
  // maps, say) shares its bytes: keys live as long as the document.
  const std::uint32_t same = recent_key(key);
  const std::uint64_t loc = same != kNone ? keys_by_id_[same].loc() : bytes_.add(key.data(), key.size());
  const std::uint32_t id = keys_by_id_.grow(1);
  keys_by_id_[id] = KeyRef::of(loc, static_cast<std::uint32_t>(key.size()));
  if (key.size() > kShortKey && same == kNone)
    recent_keys_[recent_next_++ % std::size(recent_keys_)] = {id, fingerprint(key)};
  return id;
}

void Store::set_text_value(Cell& c, std::string_view s) {
  if (std::uint32_t k = recent_key(s); k != kNone) {
    c = Cell{CT::String, true, static_cast<std::uint32_t>(s.size()), keys_by_id_[k].loc()};
    return;
  }
  set_string(c, CT::String, s);
}

std::optional<std::uint32_t> Store::map_find_key(std::uint32_t type, std::string_view key) const {
  if (key.size() <= kShortKey) return find_key(key);
  const Type& t = types_[type];
  auto same = [&](std::uint32_t id) { return key_is(id, key); };
  if (!t.big || t.big->entries.size() <= 8) {
    for (std::uint32_t item : t.entries())
      if (same(entry_key(item))) return entry_key(item);
    return std::nullopt;
  }
  const auto& e = t.big->entries;
  std::uint32_t pos = t.big->index.find(hash_bytes(key), [&](std::uint32_t p) { return same(entry_key(e[p])); });
  if (pos == kNone) return std::nullopt;
  return entry_key(e[pos]);
}

std::uint32_t Store::map_key_for(std::uint32_t type, std::string_view key) {
  if (key.size() <= kShortKey) return intern(key);
  if (auto k = map_find_key(type, key)) return *k;
  std::uint32_t id = new_key(key);
  last_lookup_ = {type, id, kNone};  // known to be absent
  return id;
}

std::optional<std::uint32_t> Store::find_key(std::string_view key) const {
  std::uint32_t found = keys_.find(hash_bytes(key), [&](std::uint32_t id) { return key_is(id, key); });
  if (found == kNone) return std::nullopt;
  return found;
}

std::string_view Store::key(std::uint32_t id) const {
  const KeyRef& k = keys_by_id_[id];
  return {bytes_.at(k.loc()), k.len};
}

std::uint32_t Store::add_cells(std::uint32_t n) {
  if (n == 0) return cells_.size();
  if (!free_cells_.empty()) {
    auto it = free_cells_.lower_bound(n);
    if (it != free_cells_.end()) {
      std::uint32_t first = it->second, len = it->first;
      free_cells_.erase(it);
      if (len > n) free_cells_.emplace(len - n, first + n);
      return first;
    }
  }
  return cells_.grow(n);
}

void Store::free_cells(std::uint32_t first, std::uint32_t n, bool payload) {
  if (n == 0 || first == kNone) return;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> work{{first, n}};
  while (!work.empty()) {
    auto [f, len] = work.back();
    work.pop_back();
    if (payload) {
      for (std::uint32_t i = f; i < f + len; ++i) {
        Cell& c = cells_[i];
        switch (c.tag) {
          case CT::String:
          case CT::Bytes:
          case CT::Raw:
            if (c.len && !c.key_bytes) bytes_.release(c.data, c.len);
            break;
          case CT::List:
            if (c.len) work.emplace_back(static_cast<std::uint32_t>(c.data), c.len);
            break;
          case CT::Object:
            if (c.len) work.emplace_back(static_cast<std::uint32_t>(c.data), 2 * c.len);
            break;
          default:
            break;
        }
        c = Cell{};
      }
    }
    free_cells_.emplace(len, f);
  }
}

std::uint32_t Store::clone_cells(std::uint32_t src, std::uint32_t n) {
  std::uint32_t first = add_cells(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    Cell c = cells_[src + i];
    switch (c.tag) {
      case CT::String:
      case CT::Bytes:
      case CT::Raw:
        if (c.len && !c.key_bytes) c.data = bytes_.add(bytes_.at(c.data), c.len);
        break;
      case CT::List:
        c.data = clone_cells(static_cast<std::uint32_t>(c.data), c.len);
        break;
      case CT::Object:
        c.data = clone_cells(static_cast<std::uint32_t>(c.data), 2 * c.len);
        break;
      default:
        break;
    }
    cells_[first + i] = c;
  }
  return first;
}

void Store::release_content(std::uint32_t i) {
  Item& it = items_[i];
  switch (it.kind) {
    case CK::Any:
    case CK::Json:
      free_cells(it.content, it.length, true);
      break;
    case CK::Binary:
    case CK::Embed:
      free_cells(it.content, 1, true);
      break;
    case CK::Format:
    case CK::Doc:
      free_cells(it.content, 2, true);
      break;
    default:  // strings may share bytes with their split neighbours: kept
      break;
  }
}

std::uint32_t Store::new_item() {
  if (!free_items_.empty()) {
    std::uint32_t i = free_items_.back();
    free_items_.pop_back();
    items_[i] = Item{};
    return i;
  }
  std::uint32_t i = items_.grow(1);
  return i;
}

void Store::free_item(std::uint32_t i) {
  release_origins(i);
  items_[i].flags = kFree;
  free_items_.push_back(i);
}

void Store::set_origins(std::uint32_t item, const Origins& o) {
  if (o.origin_client == kNone && o.rorigin_client == kNone) {
    release_origins(item);
    return;
  }
  std::uint32_t slot = items_[item].origins;
  if (slot == kNone) {
    if (free_origins_.empty()) {
      slot = origins_.grow(1);
    } else {
      slot = free_origins_.back();
      free_origins_.pop_back();
    }
    items_[item].origins = slot;
  }
  origins_[slot] = o;
}

void Store::release_origins(std::uint32_t item) {
  std::uint32_t slot = items_[item].origins;
  if (slot == kNone) return;
  items_[item].origins = kNone;
  free_origins_.push_back(slot);
}

std::uint32_t Store::new_type(TK kind) {
  std::uint32_t t = types_.grow(1);
  types_[t].kind = kind;
  return t;
}

std::uint32_t Store::root_of_key(std::uint32_t k) const {
  return roots_.find(hash_id(k), [&](std::uint32_t t) { return types_[t].name == k; });
}

std::uint32_t Store::root(std::string_view name, TK kind) {
  std::uint32_t k = intern(name);
  std::uint32_t found = root_of_key(k);
  if (found != kNone) {
    Type& t = types_[found];
    if (t.kind == TK::Undefined && kind != TK::Undefined) t.kind = kind;
    return found;
  }
  roots_.reserve_one();
  std::uint32_t t = new_type(kind);
  types_[t].name = k;
  roots_.insert(hash_id(k), t);
  return t;
}

std::optional<std::uint32_t> Store::find_root(std::string_view name) const {
  auto k = find_key(name);
  if (!k) return std::nullopt;
  std::uint32_t t = root_of_key(*k);
  if (t == kNone) return std::nullopt;
  return t;
}

std::uint32_t Store::find_pos(std::uint32_t client, std::uint32_t clock) const {
  if (client >= structs_.size()) return kNone;
  const auto& v = structs_[client];
  if (v.empty() || clock >= state_[client]) return kNone;
  if (items_[v.back()].clock <= clock) return static_cast<std::uint32_t>(v.size() - 1);
  std::size_t lo = 0, hi = v.size() - 1;
  // Clocks are dense: start with an interpolation guess.
  while (lo <= hi) {
    std::size_t mid = (lo + hi) / 2;
    const Item& it = items_[v[mid]];
    if (clock < it.clock) {
      if (mid == 0) break;
      hi = mid - 1;
    } else if (clock >= it.clock + it.length) {
      lo = mid + 1;
    } else {
      return static_cast<std::uint32_t>(mid);
    }
  }
  return kNone;
}

std::uint32_t Store::find_item(std::uint32_t client, std::uint32_t clock) const {
  std::uint32_t p = find_pos(client, clock);
  return p == kNone ? kNone : structs_[client][p];
}

std::uint32_t Store::split(TxnState* txn, std::uint32_t li, std::uint32_t diff) {
  // Everything that allocates comes first: a failure leaves the item whole.
  auto& v = structs_[items_[li].client];
  room_for_one(v);
  if (txn) room_for_one(txn->merge_ids);
  std::uint32_t rc = kNone;  // the right part's string cell
  if (items_[li].kind == CK::String) {
    const Cell lc = cells_[items_[li].content];
    std::string_view s = cell_string(lc);
    bool pair = false;
    std::size_t at = utf16_to_byte(s, diff, &pair);
    Cell left = lc, right{CT::String, false, static_cast<std::uint32_t>(s.size() - at), lc.data + at};
    left.len = static_cast<std::uint32_t>(at);
    if (pair) {
      // A surrogate pair cut in two: both halves become U+FFFD.
      std::string l(s.substr(0, at));
      l += "\xEF\xBF\xBD";
      std::string r = "\xEF\xBF\xBD";
      r += s.substr(std::min(s.size(), at + 4));
      set_string(left, CT::String, l);
      set_string(right, CT::String, r);
    }
    rc = add_cells(1);
    cells_[rc] = right;
    cells_[items_[li].content] = left;
  }
  std::uint32_t ri = new_item();
  Origins ro = origins(li);
  ro.origin_client = items_[li].client;
  ro.origin_clock = items_[li].clock + diff - 1;
  set_origins(ri, ro);
  Item& l = items_[li];
  Item& r = items_[ri];
  r.client = l.client;
  r.clock = l.clock + diff;
  r.length = l.length - diff;
  r.left = li;
  r.right = l.right;
  r.parent = l.parent;
  r.parent_sub = l.parent_sub;
  r.kind = l.kind;
  r.flags = l.flags;
  switch (l.kind) {
    case CK::Any:
    case CK::Json:
      r.content = l.content + diff;
      break;
    case CK::String:
      r.content = rc;
      break;
    default:
      r.content = l.content;
      break;
  }
  if (!redone.empty()) {
    auto rd = redone.find(id_key(li));
    if (rd != redone.end()) redone.emplace(id_key(ri), std::pair(rd->second.first, rd->second.second + diff));
  }
  l.length = diff;
  l.right = ri;
  if (r.right != kNone) items_[r.right].left = ri;
  if (r.parent != kNone) {
    Type& pt = types_[r.parent];
    if (r.parent_sub == kNone) {
      if (pt.last == li) pt.last = ri;
    } else if (r.right == kNone) {
      map_set(r.parent, r.parent_sub, ri);  // the key is there: allocates nothing
    }
  }
  // Into the client's struct list after the left part.
  std::uint32_t pos = find_pos(l.client, l.clock);
  v.insert(v.begin() + pos + 1, ri);
  if (txn) txn->merge_ids.emplace_back(r.client, r.clock);
  return ri;
}

std::uint32_t Store::clean_start(TxnState* txn, std::uint32_t client, std::uint32_t clock) {
  std::uint32_t i = find_item(client, clock);
  if (i == kNone) return kNone;
  const Item& it = items_[i];
  if (it.clock < clock && it.kind != CK::GC) return split(txn, i, clock - it.clock);
  return i;
}

std::uint32_t Store::clean_end(TxnState* txn, std::uint32_t client, std::uint32_t clock) {
  std::uint32_t i = find_item(client, clock);
  if (i == kNone) return kNone;
  const Item& it = items_[i];
  if (clock != it.clock + it.length - 1 && it.kind != CK::GC) split(txn, i, clock - it.clock + 1);
  return i;
}


std::uint32_t Store::map_pos(const Type& t, std::uint32_t key) const {
  const auto& e = t.big->entries;
  if (e.size() <= 8) {
    for (std::uint32_t p = 0; p < e.size(); ++p)
      if (entry_key(e[p]) == key) return p;
    return kNone;
  }
  return t.big->index.find(hash_bytes(this->key(key)), [&](std::uint32_t p) { return entry_key(e[p]) == key; });
}

std::uint32_t Store::map_get(std::uint32_t type, std::uint32_t key) const {
  const Type& t = types_[type];
  if (!t.big) {
    for (std::uint8_t i = 0; i < t.small; ++i)
      if (entry_key(t.inline_entries[i]) == key) return t.inline_entries[i];
    return kNone;
  }
  std::uint32_t pos = map_pos(t, key);
  return pos == kNone ? kNone : t.big->entries[pos];
}

std::uint32_t Store::map_get_w(std::uint32_t type, std::uint32_t key) {
  const Type& t = types_[type];
  if (!t.big) return map_get(type, key);
  if (last_lookup_.type != type || last_lookup_.key != key) last_lookup_ = {type, key, map_pos(t, key)};
  return last_lookup_.pos == kNone ? kNone : t.big->entries[last_lookup_.pos];
}

void Store::map_set(std::uint32_t type, std::uint32_t key, std::uint32_t item) {
  Type& t = types_[type];
  std::unique_ptr<MapIndex> made;  // the entries leave the type when a third key comes
  if (!t.big) {
    for (std::uint8_t i = 0; i < t.small; ++i)
      if (entry_key(t.inline_entries[i]) == key) {
        t.inline_entries[i] = item;
        return;
      }
    if (t.small < 2) {
      t.inline_entries[t.small++] = item;
      return;
    }
    made = std::make_unique<MapIndex>();
    made->entries.assign(t.inline_entries, t.inline_entries + t.small);
  } else {
    std::uint32_t pos =
        (last_lookup_.type == type && last_lookup_.key == key) ? last_lookup_.pos : map_pos(t, key);
    if (pos != kNone) {
      t.big->entries[pos] = item;
      last_lookup_ = {type, key, pos};
      return;
    }
  }
  // A new key. What allocates comes first: a failure leaves the map as it was.
  MapIndex& m = made ? *made : *t.big;
  auto& e = m.entries;
  room_for_one(e);
  const auto pos = static_cast<std::uint32_t>(e.size());
  if (pos + 1 == 9) {  // the index starts with the ninth key
    IndexTable index;
    for (std::uint32_t p = 0; p < pos; ++p) index.insert(hash_bytes(this->key(entry_key(e[p]))), p);
    index.reserve_one();
    m.index = std::move(index);
  } else if (pos + 1 > 9) {
    m.index.reserve_one();
  }
  e.push_back(item);
  if (pos + 1 >= 9) m.index.insert(hash_bytes(this->key(key)), pos);
  if (made) {
    t.big = std::move(made);
    t.small = 0;
  }
  last_lookup_ = {type, key, pos};
}

bool Store::prior_live(std::uint32_t item) const {
  const Item& it = items_[item];
  if (it.kind == CK::GC) return false;
  if (it.clock >= committing->before_of(it.client)) return false;
  return !it.deleted() || committing->ds.contains(it.client, it.clock);
}

std::uint32_t Store::map_lookup(std::uint32_t type, std::uint32_t key, bool prior) const {
  const Type& t = types_[type];
  if (t.dead) return kNone;
  std::uint32_t i = map_get(type, key);
  if (i == kNone) return kNone;
  if (prior && committing) {
    while (i != kNone && items_[i].clock >= committing->before_of(items_[i].client)) i = items_[i].left;
    return i != kNone && prior_live(i) ? i : kNone;
  }
  return items_[i].deleted() ? kNone : i;
}

// ---------------------------------------------------------------- values

ValueKind Store::type_value_kind(std::uint32_t type) const {
  switch (types_[type].kind) {
    case TK::Array:
      return ValueKind::Array;
    case TK::Map:
    case TK::Undefined:
      return ValueKind::Map;
    case TK::Text:
      return ValueKind::Text;
    case TK::XmlElement:
      return ValueKind::XmlElement;
    case TK::XmlFragment:
      return ValueKind::XmlFragment;
    case TK::XmlHook:
      return ValueKind::XmlHook;
    case TK::XmlText:
      return ValueKind::XmlText;
  }
  return ValueKind::Map;
}

Value Store::type_value(std::uint32_t type, bool prior) const {
  return Value(this, type, type_value_kind(type), prior);
}

Value Store::cell_value(std::uint32_t cell) const {
  switch (cells_[cell].tag) {
    case CT::Undefined:
      return Value(this, cell, ValueKind::Undefined, false);
    case CT::Null:
      return Value(this, cell, ValueKind::Null, false);
    case CT::False:
    case CT::True:
      return Value(this, cell, ValueKind::Bool, false);
    case CT::Double:
      return Value(this, cell, ValueKind::Double, false);
    case CT::Int64:
      return Value(this, cell, ValueKind::Int64, false);
    case CT::String:
      return Value(this, cell, ValueKind::String, false);
    case CT::Bytes:
      return Value(this, cell, ValueKind::Bytes, false);
    case CT::List:
      return Value(this, cell, ValueKind::List, false);
    case CT::Object:
      return Value(this, cell, ValueKind::Object, false);
    case CT::Raw:
      return Value(this, cell, ValueKind::Json, false);
  }
  return Value();
}

Value Store::item_value(std::uint32_t item, std::uint32_t i, bool prior) const {
  const Item& it = items_[item];
  switch (it.kind) {
    case CK::Any:
      return cell_value(it.content + i);
    case CK::Json:
    case CK::Embed:
      return Value(this, it.content + (it.kind == CK::Json ? i : 0), ValueKind::Json, false);
    case CK::Binary:
      return Value(this, it.content, ValueKind::Bytes, false);
    case CK::String:
      return Value(this, it.content, ValueKind::String, false);
    case CK::Type:
      return type_value(it.content, prior);
    case CK::Doc:
      return Value(this, it.content, ValueKind::Doc, false);
    default:
      return Value();
  }
}

void Store::write_in_value(std::uint32_t c, const InValue& v) {
  // Containers reserve their children first, then fill them, so that every
  // container's children are adjacent. Nesting depth is the caller's.
  switch (v.kind()) {
    case InValue::Kind::Undefined:
      cells_[c] = Cell{CT::Undefined, false, 0, 0};
      break;
    case InValue::Kind::Null:
      cells_[c] = Cell{CT::Null, false, 0, 0};
      break;
    case InValue::Kind::Bool:
      cells_[c] = Cell{v.as_bool() ? CT::True : CT::False, false, 0, 0};
      break;
    case InValue::Kind::Double:
      cells_[c] = Cell{CT::Double, false, 0, std::bit_cast<std::uint64_t>(v.as_double())};
      break;
    case InValue::Kind::Int64:
      cells_[c] = Cell{CT::Int64, false, 0, static_cast<std::uint64_t>(v.as_int64())};
      break;
    case InValue::Kind::String:
      set_text_value(cells_[c], v.as_string());
      break;
    case InValue::Kind::Bytes: {
      auto b = v.as_bytes();
      set_string(cells_[c], CT::Bytes, std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
      break;
    }
    case InValue::Kind::List:
    case InValue::Kind::Array: {
      auto items = v.items();
      std::uint32_t first = add_cells(static_cast<std::uint32_t>(items.size()));
      cells_[c] = Cell{CT::List, false, static_cast<std::uint32_t>(items.size()), first};
      for (std::uint32_t i = 0; i < items.size(); ++i) write_in_value(first + i, items[i]);
      break;
    }
    case InValue::Kind::Object:
    case InValue::Kind::Map: {
      auto entries = v.entries();
      std::uint32_t first = add_cells(static_cast<std::uint32_t>(entries.size() * 2));
      cells_[c] = Cell{CT::Object, false, static_cast<std::uint32_t>(entries.size()), first};
      for (std::uint32_t i = 0; i < entries.size(); ++i) {
        set_string(cells_[first + 2 * i], CT::String, entries[i].key);
        write_in_value(first + 2 * i + 1, entries[i].value);
      }
      break;
    }
  }
}

std::string Store::text_of(std::uint32_t type, bool prior) const {
  std::string out;
  const Type& t = types_[type];
  if (t.dead) return out;
  for (std::uint32_t i = t.start; i != kNone; i = items_[i].right) {
    if (items_[i].kind == CK::String && live(i, prior)) out += cell_string(cells_[items_[i].content]);
  }
  return out;
}

bool Store::in_scope(std::uint32_t item, std::uint32_t root_type) const {
  std::uint32_t t = items_[item].parent;
  for (std::uint32_t guard = 0; t != kNone && guard < 1u << 30; ++guard) {
    if (t == root_type) return true;
    std::uint32_t ti = types_[t].item;
    if (ti == kNone) return false;
    t = items_[ti].parent;
  }
  return false;
}

// ---------------------------------------------------------------- integration

void Store::add_struct(std::uint32_t i) {
  const Item& it = items_[i];
  structs_[it.client].push_back(i);
  state_[it.client] = it.clock + it.length;
}

void Store::add_changed(TxnState& txn, std::uint32_t type, std::uint32_t sub) {
  const Type& t = types_[type];
  if (t.item != kNone) {
    const Item& ti = items_[t.item];
    if (ti.clock >= txn.before_of(ti.client) || ti.deleted()) return;
  }
  const std::uint64_t h = hash_id(type);
  std::uint32_t pos = txn.changed_pos.find(h, [&](std::uint32_t p) { return txn.changed[p].type == type; });
  if (pos == kNone) {
    room_for_one(txn.changed);
    txn.changed_pos.reserve_one();
    pos = static_cast<std::uint32_t>(txn.changed.size());
    txn.changed.push_back({type, {}});
    txn.changed_pos.insert(h, pos);
  }
  auto& subs = txn.changed[pos].subs;
  // Most transactions touch a key once; duplicates are removed when events are built.
  if (subs.empty() || subs.back() != sub) subs.push_back(sub);
}

static bool same_id(std::uint32_t ac, std::uint32_t ak, std::uint32_t bc, std::uint32_t bk) {
  return ac == bc && (ac == kNone || ak == bk);
}

void Store::integrate(TxnState& txn, std::uint32_t id) {
  // What allocates comes before the item is linked in: a failure to allocate
  // leaves the document without it, and whole.
  Item& it = items_[id];
  const std::uint32_t parent = it.parent;
  room_for_one(structs_[it.client]);
  bool scan = (it.left == kNone && (it.right == kNone || items_[it.right].left != kNone)) ||
              (it.left != kNone && items_[it.left].right != it.right);
  if (scan) {
    std::uint32_t left = it.left;
    std::uint32_t o;
    if (left != kNone) {
      o = items_[left].right;
    } else if (it.parent_sub != kNone) {
      o = map_get_w(parent, it.parent_sub);
      while (o != kNone && items_[o].left != kNone) o = items_[o].left;
    } else {
      o = types_[parent].start;
    }
    std::unordered_set<std::uint32_t> conflicting;
    std::unordered_set<std::uint32_t> before_origin;
    const ClientId my_client = clients_[it.client];
    const Origins mine = origins(id);
    while (o != kNone && o != it.right) {
      before_origin.insert(o);
      conflicting.insert(o);
      const Item& oi = items_[o];
      const Origins theirs = origins(o);
      if (same_id(mine.origin_client, mine.origin_clock, theirs.origin_client, theirs.origin_clock)) {
        if (clients_[oi.client] < my_client) {
          left = o;
          conflicting.clear();
        } else if (same_id(mine.rorigin_client, mine.rorigin_clock, theirs.rorigin_client, theirs.rorigin_clock)) {
          break;
        }
      } else if (theirs.origin_client != kNone) {
        std::uint32_t oo = find_item(theirs.origin_client, theirs.origin_clock);
        if (oo != kNone && before_origin.contains(oo)) {
          if (!conflicting.contains(oo)) {
            left = o;
            conflicting.clear();
          }
        } else {
          break;
        }
      } else {
        break;
      }
      o = oi.right;
    }
    it.left = left;
  }
  Type& pt = types_[parent];
  std::uint32_t right;
  if (it.left != kNone) {
    right = items_[it.left].right;
  } else if (it.parent_sub != kNone) {
    right = map_get_w(parent, it.parent_sub);
    while (right != kNone && items_[right].left != kNone) right = items_[right].left;
  } else {
    right = pt.start;
  }
  if (right == kNone && it.parent_sub != kNone) map_set(parent, it.parent_sub, id);  // the last of its key
  // Linked in: nothing below fails before the item is in the client's list.
  it.right = right;
  if (it.left != kNone)
    items_[it.left].right = id;
  else if (it.parent_sub == kNone)
    pt.start = id;
  if (right != kNone)
    items_[right].left = id;
  else if (it.parent_sub == kNone)
    pt.last = id;
  if (it.parent_sub == kNone && it.live_countable()) pt.length += it.length;
  add_struct(id);
  if (right == kNone && it.parent_sub != kNone && it.left != kNone) delete_item(txn, it.left);
  add_changed(txn, parent, it.parent_sub);
  bool parent_deleted = pt.item != kNone && items_[pt.item].deleted();
  if (parent_deleted || (it.parent_sub != kNone && it.right != kNone)) delete_item(txn, id);
}

void Store::delete_item(TxnState& txn, std::uint32_t first) {
  std::vector<std::uint32_t> stack{first};
  while (!stack.empty()) {
    std::uint32_t i = stack.back();
    stack.pop_back();
    Item& it = items_[i];
    if (it.deleted()) continue;
    // What allocates first: a failure leaves the item as it was.
    if (it.parent != kNone) add_changed(txn, it.parent, it.parent_sub);
    txn.ds.reserve_one();
    if (it.parent_sub == kNone && it.countable() && it.parent != kNone) types_[it.parent].length -= it.length;
    it.flags |= kDeleted;
    txn.ds.add(it.client, it.clock, it.length);
    if (it.kind == CK::Type) {
      std::uint32_t t = it.content;
      Type& ty = types_[t];
      for (std::uint32_t r = ty.start; r != kNone; r = items_[r].right) {
        if (!items_[r].deleted())
          stack.push_back(r);
        else if (items_[r].clock < txn.before_of(items_[r].client))
          txn.merge_ids.emplace_back(items_[r].client, items_[r].clock);
      }
      for (std::uint32_t e : ty.entries()) {
        if (!items_[e].deleted())
          stack.push_back(e);
        else if (items_[e].clock < txn.before_of(items_[e].client))
          txn.merge_ids.emplace_back(items_[e].client, items_[e].clock);
      }
      // No event for a type deleted: its entry no longer matches any type.
      std::uint32_t cp = txn.changed_pos.find(hash_id(t), [&](std::uint32_t p) { return txn.changed[p].type == t; });
      if (cp != kNone) txn.changed[cp].type = kNone;
    }
  }
}

// ---------------------------------------------------------------- local edits

static std::uint8_t flags_for(CK kind) {
  switch (kind) {
    case CK::GC:
      return kDeleted;
    case CK::Deleted:
      return kDeleted;
    case CK::Format:
      return 0;
    default:
      return kCountable;
  }
}

std::uint32_t Store::local_item(TxnState& txn, std::uint32_t own, std::uint32_t parent, std::uint32_t parent_sub,
                                std::uint32_t left, std::uint32_t right, CK kind, std::uint32_t content,
                                std::uint32_t length) {
  std::uint32_t id = new_item();
  Item& it = items_[id];
  it.client = own;
  it.clock = state(own);
  if (std::uint64_t(it.clock) + length >= kNone) vek::panic("collab: client clock exhausted");
  it.length = length;
  it.left = left;
  it.right = right;
  Origins o;
  if (left != kNone) {
    o.origin_client = items_[left].client;
    o.origin_clock = items_[left].clock + items_[left].length - 1;
  }
  if (right != kNone) {
    o.rorigin_client = items_[right].client;
    o.rorigin_clock = items_[right].clock;
  }
  set_origins(id, o);
  it.parent = parent;
  it.parent_sub = parent_sub;
  it.kind = kind;
  it.content = content;
  it.flags = flags_for(kind);
  if (kind == CK::Type) types_[content].item = id;
  integrate(txn, id);
  if (kind == CK::Deleted) txn.ds.add(own, items_[id].clock, items_[id].length);
  return id;
}

static TK tk_of(InValue::Kind k) { return k == InValue::Kind::Map ? TK::Map : TK::Array; }

std::uint32_t Store::insert_value(TxnState& txn, std::uint32_t own, std::uint32_t parent, std::uint32_t parent_sub,
                                  std::uint32_t left, std::uint32_t right, const InValue& v) {
  if (v.is_shared()) {
    std::uint32_t t = new_type(tk_of(v.kind()));
    local_item(txn, own, parent, parent_sub, left, right, CK::Type, t, 1);
    if (v.kind() == InValue::Kind::Map) {
      for (const InEntry& e : v.entries()) map_insert(txn, own, t, e.key, e.value, nullptr);
    } else if (!v.items().empty()) {
      list_insert_after(txn, own, t, kNone, v.items(), nullptr);
    }
    return t;
  }
  std::uint32_t c = add_cells(1);
  CK kind = CK::Any;
  if (v.kind() == InValue::Kind::Bytes) kind = CK::Binary;
  write_in_value(c, v);
  local_item(txn, own, parent, parent_sub, left, right, kind, c, 1);
  return kNone;
}

void Store::map_insert(TxnState& txn, std::uint32_t own, std::uint32_t type, std::string_view key,
                       const InValue& v, std::uint32_t* out_type) {
  if (types_[type].dead) {
    if (out_type) *out_type = kNone;
    return;
  }
  std::uint32_t k = map_key_for(type, key);
  std::uint32_t left = map_get_w(type, k);
  std::uint32_t t = insert_value(txn, own, type, k, left, kNone, v);
  if (out_type) *out_type = t;
}

void Store::map_remove(TxnState& txn, std::uint32_t type, std::string_view key) {
  if (types_[type].dead) return;
  auto k = map_find_key(type, key);
  if (!k) return;
  std::uint32_t i = map_get(type, *k);
  if (i != kNone) delete_item(txn, i);
}

std::uint32_t Store::list_item_before(TxnState& txn, std::uint32_t type, std::uint32_t index) {
  if (index == 0) return kNone;
  std::uint32_t n = types_[type].start;
  for (; n != kNone; n = items_[n].right) {
    const Item& it = items_[n];
    if (it.live_countable()) {
      if (index <= it.length) {
        if (index < it.length) clean_start(&txn, it.client, it.clock + index);
        return n;
      }
      index -= it.length;
    }
  }
  vek::panic("collab: array index out of bounds");
}

std::uint32_t Store::list_insert_after(TxnState& txn, std::uint32_t own, std::uint32_t type, std::uint32_t left,
                                       std::span<const InValue> values, std::uint32_t* out_type) {
  if (types_[type].dead) return kNone;
  std::uint32_t right = left == kNone ? types_[type].start : items_[left].right;
  std::size_t i = 0;
  while (i < values.size()) {
    if (values[i].is_shared()) {
      std::uint32_t t = insert_value(txn, own, type, kNone, left, right, values[i]);
      if (out_type) *out_type = t;
      left = types_[t].item;
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < values.size() && !values[j].is_shared() && values[j].kind() != InValue::Kind::Bytes) ++j;
    if (j == i) {  // a byte buffer: its own binary content
      insert_value(txn, own, type, kNone, left, right, values[i]);
      left = structs_[own].back();
      ++i;
      continue;
    }
    auto n = static_cast<std::uint32_t>(j - i);
    std::uint32_t first = add_cells(n);
    for (std::uint32_t k = 0; k < n; ++k) write_in_value(first + k, values[i + k]);
    // Extend our own item of this transaction in place when Yjs would merge it anyway.
    bool extended = false;
    if (left != kNone) {
      Item& l = items_[left];
      if (l.client == own && l.kind == CK::Any && !l.deleted() && l.clock >= txn.before_of(own) &&
          l.clock + l.length == state(own) && l.right == right && l.content + l.length == first &&
          l.parent == type && l.parent_sub == kNone &&
          same_id(origins(left).rorigin_client, origins(left).rorigin_clock,
                  right == kNone ? kNone : items_[right].client, right == kNone ? 0 : items_[right].clock) &&
          std::uint64_t(l.clock) + l.length + n < kNone) {
        l.length += n;
        state_[own] += n;
        types_[type].length += n;
        add_changed(txn, type, kNone);
        extended = true;
      }
    }
    if (!extended) left = local_item(txn, own, type, kNone, left, right, CK::Any, first, n);
    i = j;
  }
  return left;
}

void Store::list_delete(TxnState& txn, std::uint32_t type, std::uint32_t index, std::uint32_t len) {
  if (len == 0 || types_[type].dead) return;
  std::uint32_t n = types_[type].start;
  for (; n != kNone && index > 0; n = items_[n].right) {
    const Item& it = items_[n];
    if (it.live_countable()) {
      if (index < it.length) clean_start(&txn, it.client, it.clock + index);
      index -= std::min(index, items_[n].length);
    }
  }
  while (len > 0 && n != kNone) {
    if (!items_[n].deleted()) {
      if (items_[n].countable()) {
        if (len < items_[n].length) clean_start(&txn, items_[n].client, items_[n].clock + len);
        len -= items_[n].length;
      }
      delete_item(txn, n);
    }
    n = items_[n].right;
  }
  if (len > 0) vek::panic("collab: array delete beyond the length");
}

// ---------------------------------------------------------------- collection and merging

void Store::unlink_gc(std::uint32_t i) {
  release_content(i);
  release_origins(i);
  Item& it = items_[i];
  it.kind = CK::GC;
  it.parent = kNone;
  it.parent_sub = kNone;
  it.flags = kDeleted;
  it.left = it.right = kNone;
}

bool Store::try_merge(std::uint32_t li, std::uint32_t ri) {
  Item& l = items_[li];
  Item& r = items_[ri];
  if (l.deleted() != r.deleted()) return false;
  if ((l.kind == CK::GC) != (r.kind == CK::GC)) return false;
  if (l.kind == CK::GC) {
    l.length += r.length;
    return true;
  }
  if (l.kind != r.kind) return false;
  const Origins lo = origins(li), ro = origins(ri);
  if (!(ro.origin_client == l.client && ro.origin_clock == l.clock + l.length - 1)) return false;
  if (l.right != ri) return false;
  if (!same_id(lo.rorigin_client, lo.rorigin_clock, ro.rorigin_client, ro.rorigin_clock)) return false;
  if (l.client != r.client || l.clock + l.length != r.clock) return false;
  if (!redone.empty() && (redone.contains(id_key(li)) || redone.contains(id_key(ri)))) return false;
  switch (l.kind) {
    case CK::Deleted:
      break;
    case CK::Any:
    case CK::Json:
      if (l.content + l.length != r.content) {
        if (l.length + r.length > 64) return false;
        std::uint32_t first = add_cells(l.length + r.length);
        for (std::uint32_t k = 0; k < l.length; ++k) cells_[first + k] = cells_[l.content + k];
        for (std::uint32_t k = 0; k < r.length; ++k) cells_[first + l.length + k] = cells_[r.content + k];
        // The old cells move: their strings and children now belong to the copy.
        free_cells(l.content, l.length, false);
        free_cells(r.content, r.length, false);
        l.content = first;
      }
      break;
    case CK::String: {
      Cell& lc = cells_[l.content];
      const Cell& rc = cells_[r.content];
      if (lc.data + lc.len == rc.data && (lc.data >> 32) == (rc.data >> 32)) {
        lc.len += rc.len;
      } else {
        std::string s(cell_string(lc));
        s += cell_string(rc);
        set_string(lc, CT::String, s);
      }
      break;
    }
    default:
      return false;
  }
  if (r.keep()) l.flags |= kKeep;
  l.right = r.right;
  if (l.right != kNone) items_[l.right].left = li;
  l.length += r.length;
  if (l.parent != kNone) {
    Type& pt = types_[l.parent];
    if (l.parent_sub == kNone) {
      if (pt.last == ri) pt.last = li;
    } else if (map_get(l.parent, l.parent_sub) == ri) {
      map_set(l.parent, l.parent_sub, li);
    }
  }
  return true;
}

// Merges the struct at `pos` with its left neighbours; returns how many merged.
static std::uint32_t merge_with_lefts(Store& s, std::vector<std::uint32_t>& v, std::uint32_t pos) {
  std::uint32_t i = pos;
  while (i > 0 && s.try_merge(v[i - 1], v[i])) {
    s.free_item(v[i]);
    v[i] = kNone;
    --i;
  }
  std::uint32_t merged = pos - i;
  if (merged) v.erase(v.begin() + (pos + 1 - merged), v.begin() + pos + 1);
  return merged;
}

void Store::gc_and_merge(TxnState& txn) {
  // Collect deleted content that nothing keeps.
  std::vector<std::uint32_t> work;
  for (const DsRange& r : txn.ds.ranges()) {
    std::uint32_t pos = find_pos(r.client, r.clock);
    if (pos == kNone) continue;
    auto& v = structs_[r.client];
    for (; pos < v.size() && items_[v[pos]].clock < r.clock + r.len; ++pos) {
      std::uint32_t i = v[pos];
      Item& it = items_[i];
      if (!it.deleted() || it.keep() || it.kind == CK::GC) continue;
      if (it.kind == CK::Type) work.push_back(it.content);
      release_content(i);
      it.kind = CK::Deleted;
      it.flags &= static_cast<std::uint8_t>(~kCountable);
    }
  }
  while (!work.empty()) {
    std::uint32_t t = work.back();
    work.pop_back();
    Type& ty = types_[t];
    if (ty.dead) continue;
    ty.dead = true;
    std::vector<std::uint32_t> children;
    for (std::uint32_t r = ty.start; r != kNone; r = items_[r].right) children.push_back(r);
    for (std::uint32_t e : ty.entries())
      for (std::uint32_t r = e; r != kNone; r = items_[r].left) children.push_back(r);
    for (std::uint32_t c : children) {
      if (items_[c].kind == CK::Type) work.push_back(items_[c].content);
    }
    for (std::uint32_t c : children) unlink_gc(c);
    ty.start = ty.last = kNone;
    ty.length = 0;
    ty.small = 0;
    ty.big.reset();
    last_lookup_ = {};
  }
  // Merge neighbouring structs of the deleted ranges.
  const auto& ranges = txn.ds.ranges();
  for (std::size_t k = ranges.size(); k-- > 0;) {
    const DsRange& r = ranges[k];
    auto& v = structs_[r.client];
    std::uint32_t last = find_pos(r.client, r.clock + r.len - 1);
    if (last == kNone) continue;
    std::uint32_t si = std::min<std::uint32_t>(static_cast<std::uint32_t>(v.size()) - 1, last + 1);
    while (si > 0 && items_[v[si]].clock >= r.clock) {
      // Merging folds `merged` structs into the one left of them; stop once
      // that reached the front of the list.
      std::uint32_t merged = merge_with_lefts(*this, v, si);
      if (merged >= si) break;
      si -= 1 + merged;
    }
  }
  // Merge the structs this transaction added.
  for (std::uint32_t c = 0; c < clients_.size(); ++c) {
    std::uint32_t before = txn.before_of(c);
    if (state_[c] == before) continue;
    auto& v = structs_[c];
    std::uint32_t first = before == 0 ? 1 : std::max<std::uint32_t>(find_pos(c, before), 1);
    for (std::int64_t i = static_cast<std::int64_t>(v.size()) - 1; i >= first;)
      i -= 1 + merge_with_lefts(*this, v, static_cast<std::uint32_t>(i));
  }
  // Items split during the transaction.
  for (const auto& [client, clock] : txn.merge_ids) {
    std::uint32_t pos = find_pos(client, clock);
    if (pos == kNone) continue;
    auto& v = structs_[client];
    // When the right neighbour merged, the merge went on leftwards through
    // `pos` as far as it could, and the list shrank: `pos` is stale.
    std::uint32_t merged = pos + 1 < v.size() ? merge_with_lefts(*this, v, pos + 1) : 0;
    if (merged == 0 && pos > 0) merge_with_lefts(*this, v, pos);
  }
}

void Store::delete_set(DeleteSet& out) const {
  for (std::uint32_t c = 0; c < clients_.size(); ++c) {
    for (std::uint32_t i : structs_[c]) {
      const Item& it = items_[i];
      if (it.deleted()) out.add(c, it.clock, it.length);
    }
  }
  out.normalize();
}

std::size_t Store::memory() const {
  std::size_t m = bytes_.memory() + cells_.memory() + items_.memory() + types_.memory() + origins_.memory();
  for (const auto& v : structs_) m += v.capacity() * 4;
  m += keys_.memory() + keys_by_id_.memory();
  for (std::uint32_t t = 0; t < types_.size(); ++t) {
    if (types_[t].big) m += types_[t].big->entries.capacity() * 4 + types_[t].big->index.memory();
  }
  return m;
}

}  // namespace vek::collab::detail

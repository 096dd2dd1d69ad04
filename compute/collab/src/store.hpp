#pragma once
// Internal storage of a shared document. Items, shared types and value cells
// live in chunked pools addressed by 32-bit indexes; strings and byte buffers
// in a chunked byte arena. Nothing moves once written, so indexes and views
// stay valid for the life of the document.
#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vek/collab/doc.hpp"
#include "vek/collab/value.hpp"
#include "vek/types/hash_mix.hpp"
#include "vek/types/panic.hpp"

namespace vek::collab::detail {

inline constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// Room for one more element, growing geometrically: the next push_back
// allocates nothing. Steps that must not fail half way allocate this way first.
template <class V>
void room_for_one(V& v) {
  if (v.size() == v.capacity()) v.reserve(v.size() < 4 ? 4 : v.size() * 2);
}

// A growable array of T in fixed chunks: no reallocation copies, stable addresses.
template <class T, unsigned kShift = 14>
class Pool {
 public:
  static constexpr std::uint32_t kChunk = 1u << kShift;
  T& operator[](std::uint32_t i) { return chunks_[i >> kShift][i & (kChunk - 1)]; }
  const T& operator[](std::uint32_t i) const { return chunks_[i >> kShift][i & (kChunk - 1)]; }
  std::uint32_t size() const { return size_; }
  std::uint32_t grow(std::uint32_t n) {
    std::uint32_t first = size_;
    std::uint64_t end = std::uint64_t(size_) + n;
    if (end >= kNone) vek::panic("collab: document pool exhausted");
    while ((std::uint64_t(chunks_.size()) << kShift) < end) chunks_.push_back(std::make_unique<T[]>(kChunk));
    size_ = static_cast<std::uint32_t>(end);
    return first;
  }
  std::size_t memory() const { return chunks_.size() * sizeof(T) * kChunk; }

 private:
  std::vector<std::unique_ptr<T[]>> chunks_;
  std::uint32_t size_ = 0;
};

// Append-only bytes; a location is (chunk << 32 | offset).
class ByteArena {
 public:
  std::uint64_t add(const void* data, std::size_t n);
  char* alloc(std::size_t n, std::uint64_t& loc);
  // Gives back what add/alloc gave for n bytes, for reuse by later ones.
  void release(std::uint64_t loc, std::size_t n);
  const char* at(std::uint64_t loc) const {
    return chunks_[loc >> 32].data.get() + (loc & 0xFFFFFFFFu);
  }
  std::size_t memory() const;

 private:
  struct Chunk {
    std::unique_ptr<char[]> data;
    std::size_t size = 0, used = 0;
  };
  // Size classes of given-back bytes (see class_index in store.cpp).
  static constexpr std::size_t kClasses = 133;
  std::vector<Chunk> chunks_;
  std::uint32_t current_ = 0xFFFFFFFFu;
  std::vector<std::uint64_t> free_[kClasses];  // locations given back, by size class
};

// Content kinds, numbered as the update format numbers them.
enum class CK : std::uint8_t { GC = 0, Deleted = 1, Json = 2, Binary = 3, String = 4, Embed = 5, Format = 6, Type = 7, Any = 8, Doc = 9 };

enum ItemFlag : std::uint8_t { kDeleted = 1, kKeep = 2, kCountable = 4, kFree = 8 };

// Where an item was inserted: the ids of its left and right neighbours then.
struct Origins {
  std::uint32_t origin_client = kNone, origin_clock = 0;
  std::uint32_t rorigin_client = kNone, rorigin_clock = 0;
};

// 40 bytes. Most map entries of a document are written once and have no
// origins; the items that have them keep them aside (Store::origins).
struct Item {
  std::uint32_t client = 0;  // client index
  std::uint32_t clock = 0;
  std::uint32_t length = 0;
  std::uint32_t left = kNone, right = kNone;
  std::uint32_t parent = kNone;      // shared type; kNone for GC structs
  std::uint32_t parent_sub = kNone;  // key id for map entries
  std::uint32_t content = kNone;     // first cell, or the type for CK::Type
  std::uint32_t origins = kNone;     // slot of its origins; kNone: neither
  CK kind = CK::GC;
  std::uint8_t flags = 0;

  bool deleted() const { return flags & kDeleted; }
  bool countable() const { return flags & kCountable; }
  bool keep() const { return flags & kKeep; }
  bool live_countable() const { return (flags & (kDeleted | kCountable)) == kCountable; }
};
static_assert(sizeof(Item) == 40);

enum class TK : std::uint8_t { Undefined = 255, Array = 0, Map = 1, Text = 2, XmlElement = 3, XmlFragment = 4, XmlHook = 5, XmlText = 6 };

// An open-addressing table of 32-bit values (positions, ids) whose keys live
// elsewhere: callers give the hash and the equality test.
//
// A slot keeps the high half of the hash as its tag; the tag's top bits
// choose the slot, so growing needs no hashing.
class IndexTable {
 public:
  template <class Eq>
  std::uint32_t find(std::uint64_t hash, Eq eq) const {
    if (slots_.empty()) return kNone;
    const std::size_t mask = slots_.size() - 1;
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    for (std::size_t i = tag >> shift_;; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (s.value == kNone) return kNone;
      if (s.tag == tag && eq(s.value)) return s.value;
    }
  }
  // Room for one more value: after this, the next insert allocates nothing.
  // Tables fill up to 7/8: the tags keep probing cheap, and a full table
  // stays in fewer cache lines (measured faster than 3/4 on big maps).
  void reserve_one() {
    if ((size_ + 1) * 8 > slots_.size() * 7) grow();
  }
  // `value` must not be present.
  void insert(std::uint64_t hash, std::uint32_t value) {
    reserve_one();
    place(static_cast<std::uint32_t>(hash >> 32), value);
    ++size_;
  }
  std::size_t memory() const { return slots_.capacity() * sizeof(Slot); }

 private:
  struct Slot {
    std::uint32_t value = kNone;
    std::uint32_t tag = 0;
  };
  void place(std::uint32_t tag, std::uint32_t value) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = tag >> shift_;
    while (slots_[i].value != kNone) i = (i + 1) & mask;
    slots_[i] = Slot{value, tag};
  }
  void grow() {  // a failure to allocate leaves the table as it was
    std::size_t n = slots_.empty() ? 16 : slots_.size() * 2;
    if (n > (std::size_t(1) << 31)) vek::panic("collab: index table too large");
    std::vector<Slot> old(n);
    old.swap(slots_);
    shift_ = 32 - std::countr_zero(n);
    for (const Slot& s : old)
      if (s.value != kNone) place(s.tag, s.value);
  }
  std::vector<Slot> slots_;
  std::uint32_t size_ = 0;
  int shift_ = 32;
};

using types::mix64;

// Hashes for the index tables, seeded once per process: keys and ids come
// from outside, and must not be able to pile up in one place of a table.
std::uint64_t hash_seed();
std::uint64_t hash_bytes(std::string_view s);
inline std::uint64_t hash_id(std::uint64_t x) { return mix64(x ^ hash_seed()); }

// The entries of a map are the rightmost items of its keys; an item's
// parent_sub names its key.

// Entries of a map with more than two keys, in first-seen order.
struct MapIndex {
  std::vector<std::uint32_t> entries;
  IndexTable index;  // positions in entries, built past a few entries
};

struct Type {
  std::uint32_t item = kNone;   // the item holding it; kNone for a root
  std::uint32_t start = kNone;  // first item of the sequence
  std::uint32_t last = kNone;   // last item of the sequence
  std::uint32_t length = 0;     // countable live length of the sequence
  std::uint32_t name = kNone;   // root: key id; XmlElement / XmlHook: string cell
  TK kind = TK::Undefined;
  bool dead = false;  // its item was collected
  std::uint8_t small = 0;  // entries held inline
  std::uint32_t inline_entries[2];
  std::unique_ptr<MapIndex> big;

  std::span<const std::uint32_t> entries() const {
    return big ? std::span<const std::uint32_t>(big->entries) : std::span<const std::uint32_t>(inline_entries, small);
  }
};

// Value cells. Lists and objects point at their children (objects as key,
// value pairs), which lie next to each other.
enum class CT : std::uint8_t { Undefined, Null, False, True, Double, Int64, String, Bytes, List, Object, Raw };

struct Cell {
  CT tag = CT::Undefined;
  bool key_bytes = false;  // a string whose bytes are a key's: never given back
  std::uint32_t len = 0;   // bytes of a string, elements of a list or object
  std::uint64_t data = 0;  // double bits, int64, arena location, first child
};

struct DsRange {
  std::uint32_t client;  // client index
  std::uint32_t clock;
  std::uint32_t len;
};

// A delete set keyed by client index, ranges sorted and merged.
class DeleteSet {
 public:
  void add(std::uint32_t client, std::uint32_t clock, std::uint32_t len);
  void reserve_one() { room_for_one(ranges_); }
  void normalize();  // sort and merge
  bool contains(std::uint32_t client, std::uint32_t clock) const;  // needs normalize()
  bool empty() const { return ranges_.empty(); }
  const std::vector<DsRange>& ranges() const { return ranges_; }
  void merge_from(const DeleteSet& o) {
    ranges_.insert(ranges_.end(), o.ranges_.begin(), o.ranges_.end());
    normalize();
  }

 private:
  std::vector<DsRange> ranges_;
  bool sorted_ = true;
};

struct ChangedType {
  std::uint32_t type;
  std::vector<std::uint32_t> subs;  // key ids; kNone for the sequence
};

// State of the open write transaction.
struct TxnState {
  std::optional<std::string> origin;
  std::vector<std::uint32_t> before;  // client index -> clock at start
  DeleteSet ds;
  std::vector<ChangedType> changed;
  IndexTable changed_pos;  // positions in `changed`, by type
  std::vector<std::pair<std::uint32_t, std::uint32_t>> merge_ids;  // split or uncovered structs
  bool remote_own = false;  // a remote update wrote under our own client id
  bool committing = false;  // observers running: prior views active
  std::uint32_t before_of(std::uint32_t client) const { return client < before.size() ? before[client] : 0; }
};

// A pending stream of structs read from an update: resumes where it stopped.
struct StructStream {
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  std::size_t pos = 0;       // next struct
  std::uint64_t client = 0;
  std::uint64_t clock = 0;   // clock of the next struct
  std::uint64_t remaining = 0;
};

// A struct waiting for what it depends on, where it lies in an update's bytes.
struct PendingStruct {
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  std::size_t pos = 0;
  std::uint64_t client = 0;  // client id
  std::uint64_t clock = 0;
  std::uint64_t len = 0;
};

struct DecodedDsRange {
  std::uint64_t client, clock, len;
};

// Sorts by client id and clock and merges ranges that touch or overlap.
void merge_ranges(std::vector<DecodedDsRange>& ds);

}  // namespace vek::collab::detail

namespace vek::collab::detail {

struct DecodedUpdate {
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  std::vector<StructStream> streams;
  std::vector<DecodedDsRange> ds;
  std::size_t structs = 0;
};

class DocImpl;

class Store {
 public:
  Store();
  DocImpl* owner = nullptr;

  // --- clients
  std::uint32_t client_index(ClientId id);  // creates
  std::optional<std::uint32_t> find_client(ClientId id) const;
  ClientId client_id(std::uint32_t idx) const { return clients_[idx]; }
  std::uint32_t state(std::uint32_t client) const { return client < state_.size() ? state_[client] : 0; }
  std::uint32_t client_count() const { return static_cast<std::uint32_t>(clients_.size()); }
  const std::vector<std::uint32_t>& structs(std::uint32_t client) const { return structs_[client]; }
  void reserve_structs(std::uint32_t client, std::uint64_t more) {
    auto& v = structs_[client];
    if (more < (1u << 28) && v.capacity() < v.size() + more) v.reserve(v.size() + more);
  }

  // --- keys. Short keys are interned document-wide; a long key (a cell id,
  // say) gets one id per map that holds it, found through that map's index.
  static constexpr std::size_t kShortKey = 16;
  std::uint32_t intern(std::string_view key);
  std::optional<std::uint32_t> find_key(std::string_view key) const;
  std::string_view key(std::uint32_t id) const;
  std::uint32_t map_key_for(std::uint32_t type, std::string_view key);  // creates
  std::optional<std::uint32_t> map_find_key(std::uint32_t type, std::string_view key) const;

  // --- cells
  // Cells: freed ranges are reused; `payload` frees strings and children too.
  std::uint32_t add_cells(std::uint32_t n);
  void free_cells(std::uint32_t first, std::uint32_t n, bool payload);
  std::uint32_t clone_cells(std::uint32_t first, std::uint32_t n);  // deep copy
  void release_content(std::uint32_t item);  // frees what the item's content holds
  Cell& cell(std::uint32_t i) { return cells_[i]; }
  const Cell& cell(std::uint32_t i) const { return cells_[i]; }
  std::string_view cell_string(const Cell& c) const { return {bytes_.at(c.data), c.len}; }
  // A text value: shares the bytes of a long key stored a moment ago when equal.
  void set_text_value(Cell& c, std::string_view s);
  void set_string(Cell& c, CT tag, std::string_view s) {
    c.tag = tag;
    c.key_bytes = false;
    c.len = static_cast<std::uint32_t>(s.size());
    c.data = s.empty() ? 0 : bytes_.add(s.data(), s.size());
  }
  ByteArena& arena() { return bytes_; }
  void write_in_value(std::uint32_t cell, const InValue& v);  // plain values only

  // --- items and types
  Item& item(std::uint32_t i) { return items_[i]; }
  const Item& item(std::uint32_t i) const { return items_[i]; }
  std::uint32_t new_item();
  void free_item(std::uint32_t i);
  Origins origins(std::uint32_t item) const {
    std::uint32_t o = items_[item].origins;
    return o == kNone ? Origins{} : origins_[o];
  }
  // Allocates before it changes anything.
  void set_origins(std::uint32_t item, const Origins& o);
  Type& type(std::uint32_t i) { return types_[i]; }
  const Type& type(std::uint32_t i) const { return types_[i]; }
  std::uint32_t new_type(TK kind);
  std::uint32_t root(std::string_view name, TK kind);  // get or create
  std::optional<std::uint32_t> find_root(std::string_view name) const;
  std::string_view root_name(std::uint32_t type) const { return key(types_[type].name); }

  // Index of the struct holding `clock` in the client's list; kNone if none.
  std::uint32_t find_pos(std::uint32_t client, std::uint32_t clock) const;
  std::uint32_t find_item(std::uint32_t client, std::uint32_t clock) const;
  // Splits so that an item starts at `clock` / ends at `clock`; returns that item.
  std::uint32_t clean_start(TxnState* txn, std::uint32_t client, std::uint32_t clock);
  std::uint32_t clean_end(TxnState* txn, std::uint32_t client, std::uint32_t clock);
  std::uint32_t split(TxnState* txn, std::uint32_t item, std::uint32_t diff);

  // Map index of a type. Writers go through the remembered last lookup
  // (map_get_w); readers never touch it.
  std::uint32_t map_get(std::uint32_t type, std::uint32_t key) const;  // kNone when absent
  std::uint32_t map_get_w(std::uint32_t type, std::uint32_t key);
  void map_set(std::uint32_t type, std::uint32_t key, std::uint32_t item);

  // Value of an item's last element (map entries) or of element `i`.
  Value item_value(std::uint32_t item, std::uint32_t i, bool prior = false) const;
  Value cell_value(std::uint32_t cell) const;
  Value type_value(std::uint32_t type, bool prior) const;
  ValueKind type_value_kind(std::uint32_t type) const;

  // --- integration
  void integrate(TxnState& txn, std::uint32_t item);
  void delete_item(TxnState& txn, std::uint32_t item);
  void add_changed(TxnState& txn, std::uint32_t type, std::uint32_t sub);
  void add_struct(std::uint32_t item);
  void gc_and_merge(TxnState& txn);
  bool try_merge(std::uint32_t left, std::uint32_t right);

  // Local edits.
  std::uint32_t next_clock(std::uint32_t own) const { return state(own); }
  std::uint32_t local_item(TxnState& txn, std::uint32_t own, std::uint32_t parent, std::uint32_t parent_sub,
                           std::uint32_t left, std::uint32_t right, CK kind, std::uint32_t content,
                           std::uint32_t length);
  // Creates the content of `v` and inserts it; returns the type for shared values.
  std::uint32_t insert_value(TxnState& txn, std::uint32_t own, std::uint32_t parent, std::uint32_t parent_sub,
                             std::uint32_t left, std::uint32_t right, const InValue& v);
  void map_insert(TxnState& txn, std::uint32_t own, std::uint32_t type, std::string_view key, const InValue& v,
                  std::uint32_t* out_type);
  void map_remove(TxnState& txn, std::uint32_t type, std::string_view key);
  // Inserts after `left` (kNone = at the start); returns the last inserted item.
  std::uint32_t list_insert_after(TxnState& txn, std::uint32_t own, std::uint32_t type, std::uint32_t left,
                                  std::span<const InValue> values, std::uint32_t* out_type);
  std::uint32_t list_item_before(TxnState& txn, std::uint32_t type, std::uint32_t index);
  void list_delete(TxnState& txn, std::uint32_t type, std::uint32_t index, std::uint32_t len);

  // --- prior views (while observers run)
  const TxnState* committing = nullptr;
  bool prior_live(std::uint32_t item) const;  // live before the committing txn
  bool live(std::uint32_t item, bool prior) const {
    return prior && committing ? prior_live(item) : !items_[item].deleted();
  }
  std::uint32_t map_lookup(std::uint32_t type, std::uint32_t key, bool prior) const;  // item or kNone

  // --- whole document
  void delete_set(DeleteSet& out) const;
  std::size_t memory() const;
  std::size_t arena_bytes() const { return bytes_.memory(); }
  std::uint32_t item_count() const { return items_.size() - static_cast<std::uint32_t>(free_items_.size()); }

  // Items an undo manager re-created: (client, clock) of the original start ->
  // (client, clock) of the copy.
  // (A node map: inserting into it leaves it whole when memory runs out.)
  std::unordered_map<std::uint64_t, std::pair<std::uint32_t, std::uint32_t>> redone;
  std::uint64_t id_key(std::uint32_t i) const {
    return (std::uint64_t(items_[i].client) << 32) | items_[i].clock;
  }

  // Structs and deletions waiting for missing dependencies: structs one by
  // one, sorted by client id and clock, none covered by others or held;
  // deletions sorted by client id and clock, merged.
  std::vector<PendingStruct> pending;
  std::vector<DecodedDsRange> pending_ds;

  std::string text_of(std::uint32_t type, bool prior) const;
  bool in_scope(std::uint32_t item, std::uint32_t root_type) const;  // item below root_type

 private:
  // Tables that change while an update applies stay whole when memory runs
  // out (an abseil table would not), so that a failed update leaves a sound
  // document.
  std::vector<ClientId> clients_;
  IndexTable client_idx_;  // client indexes by id
  std::vector<std::vector<std::uint32_t>> structs_;
  std::vector<std::uint32_t> state_;

  ByteArena bytes_;
  Pool<Cell, 16> cells_;
  Pool<Item, 14> items_;
  Pool<Type, 12> types_;
  std::vector<std::uint32_t> free_items_;
  Pool<Origins, 12> origins_;
  std::vector<std::uint32_t> free_origins_;
  void release_origins(std::uint32_t item);
  std::multimap<std::uint32_t, std::uint32_t> free_cells_;  // length -> first cell

  struct KeyRef {  // where a key's bytes lie: 12 bytes
    std::uint32_t loc_low, loc_high, len;
    std::uint64_t loc() const { return std::uint64_t(loc_high) << 32 | loc_low; }
    static KeyRef of(std::uint64_t loc, std::uint32_t len) {
      return {static_cast<std::uint32_t>(loc), static_cast<std::uint32_t>(loc >> 32), len};
    }
  };
  Pool<KeyRef, 12> keys_by_id_;
  IndexTable keys_;  // short keys by text
  struct RecentKey {
    std::uint32_t id = kNone;
    std::uint64_t fingerprint = 0;
  };
  RecentKey recent_keys_[4];  // the last long keys stored
  std::uint32_t recent_next_ = 0;
  IndexTable roots_;  // root types by name (key id)

  void unlink_gc(std::uint32_t item);
  std::uint32_t root_of_key(std::uint32_t key) const;  // kNone when none
  std::uint32_t map_pos(const Type& t, std::uint32_t key) const;  // position in big entries
  std::uint32_t entry_key(std::uint32_t item) const { return items_[item].parent_sub; }
  std::uint32_t new_key(std::string_view key);
  bool key_is(std::uint32_t id, std::string_view key) const;
  std::uint32_t recent_key(std::string_view s) const;  // kNone when none
  struct {
    std::uint32_t type = kNone, key = kNone, pos = kNone;
  } last_lookup_;
};

// UTF-16 length of UTF-8 text; byte offset of a UTF-16 offset.
std::uint32_t utf16_length(std::string_view s);
std::size_t utf16_to_byte(std::string_view s, std::uint32_t units, bool* split_pair);

}  // namespace vek::collab::detail

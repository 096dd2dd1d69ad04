#pragma once
// The shared document: a CRDT store of nested maps and arrays that exchanges
// its state and its changes in the Yjs binary update format (version 1).
//
// Reading and writing happen inside transactions. Several read transactions may
// be open at once (from any thread); a write transaction is exclusive. When a
// write transaction commits, in this order: the deep observers of the root maps
// run, then the undo managers capture the change, then the update subscribers
// receive the encoded update. A transaction that changed nothing emits nothing.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vek/collab/value.hpp"

namespace vek::collab {

using ClientId = std::uint64_t;

// The high word of virtual cell ids; no document may use it as its client id.
inline constexpr ClientId kVirtualClientId = 0xFFFFFFFFFFFFFFFEull;

namespace detail {
class DocImpl;
struct DecodedUpdate;
}  // namespace detail

// ---------------------------------------------------------------- errors

enum class DocErrorKind : std::uint8_t { DecodeStateVector, DecodeUpdate, EncodeDiff, ApplyUpdate };

struct DocError {
  DocErrorKind kind;
  std::string message;
  // "Failed to decode update: " and the message, and so on for each kind.
  std::string display() const;
};

// ---------------------------------------------------------------- state vectors and updates

// For each client, the next clock this replica expects from it.
class StateVector {
 public:
  std::uint64_t get(ClientId client) const;
  void set(ClientId client, std::uint64_t clock);
  const std::vector<std::pair<ClientId, std::uint64_t>>& entries() const { return entries_; }
  std::vector<std::uint8_t> encode() const;
  static std::expected<StateVector, DocError> decode(std::span<const std::uint8_t> bytes);
  bool operator==(const StateVector&) const = default;

 private:
  std::vector<std::pair<ClientId, std::uint64_t>> entries_;  // sorted by client
};

// A decoded update, checked through and ready to apply. Decoding fails on empty,
// truncated or malformed input; applying never fails on a decoded update.
class Update {
 public:
  Update();
  Update(Update&&) noexcept;
  Update& operator=(Update&&) noexcept;
  ~Update();

  // Allocates in proportion to the bytes given, never to counts or lengths
  // they declare.
  static std::expected<Update, DocError> decode(std::span<const std::uint8_t> bytes);

  std::size_t struct_count() const;  // structs of all clients (skips included)
  std::size_t delete_range_count() const;

 private:
  friend class WriteTxn;
  static std::expected<Update, DocError> decode_unguarded(std::span<const std::uint8_t> bytes);
  std::unique_ptr<detail::DecodedUpdate> impl_;
};

// ---------------------------------------------------------------- transactions

class Txn {
 public:
  Txn(const Txn&) = delete;
  Txn& operator=(const Txn&) = delete;

  // The origin given when the write transaction was opened; none for reads.
  std::optional<std::string_view> origin() const;

  StateVector state_vector() const;
  // Every struct this replica holds that `remote` lacks, and the whole delete
  // set; structs and deletions still waiting for what they depend on go along
  // too, so that one exchange each way brings two replicas level.
  std::vector<std::uint8_t> encode_diff(const StateVector& remote) const;
  // The diff against the empty state vector: the whole document.
  std::vector<std::uint8_t> encode_state() const;

 protected:
  explicit Txn(detail::DocImpl* doc) : doc_(doc) {}
  Txn(Txn&& o) noexcept : doc_(o.doc_) { o.doc_ = nullptr; }
  ~Txn() = default;

  friend class MapRef;
  friend class ArrayRef;
  friend class Value;
  friend class Doc;
  friend class UndoManager;
  friend class detail::DocImpl;
  detail::DocImpl* doc_;
};

class ReadTxn : public Txn {
 public:
  ReadTxn(ReadTxn&&) noexcept = default;
  ~ReadTxn();

 private:
  friend class Doc;
  ReadTxn(detail::DocImpl* doc, std::shared_lock<std::shared_mutex> lock);
  std::shared_lock<std::shared_mutex> lock_;
};

class WriteTxn : public Txn {
 public:
  WriteTxn(WriteTxn&& o) noexcept;
  // Commits when still open. Exceptions thrown by callbacks during that commit
  // propagate unless the stack is already unwinding.
  ~WriteTxn() noexcept(false);

  // Runs the commit steps (observers, undo capture, update subscribers) and
  // releases the document. Further use of the transaction is an error.
  void commit();

  // Applies a decoded update. Structs whose dependencies are missing, and
  // deletions of structs not yet seen, are kept pending until they arrive.
  // Fails only when memory runs out: then the structs and deletions applied
  // so far stay (each whole), the rest of the update is not applied, and the
  // document stays sound; applying the update again completes it.
  std::expected<void, DocError> apply_update(Update update);

  MapRef get_or_create_map(std::string_view name);
  ArrayRef get_or_create_array(std::string_view name);

 private:
  friend class Doc;
  friend class UndoManager;
  WriteTxn(detail::DocImpl* doc, std::unique_lock<std::shared_mutex> lock, std::optional<std::string_view> origin);
  std::unique_lock<std::shared_mutex> lock_;
  int uncaught_ = 0;
};

// ---------------------------------------------------------------- shared types

// A handle on a shared map. Handles stay valid as long as the document; a map
// that was deleted reads as empty and ignores writes.
class MapRef {
 public:
  MapRef() = default;

  std::optional<Value> get(const Txn& txn, std::string_view key) const;
  bool contains(const Txn& txn, std::string_view key) const { return get(txn, key).has_value(); }
  std::size_t size(const Txn& txn) const;  // live entries
  // Live entries in the order their keys first appeared in this map.
  void for_each(const Txn& txn, const std::function<void(std::string_view, const Value&)>& fn) const;

  void insert(WriteTxn& txn, std::string_view key, const InValue& value);
  MapRef insert_map(WriteTxn& txn, std::string_view key);
  ArrayRef insert_array(WriteTxn& txn, std::string_view key);
  // No-op when the key is missing.
  void remove(WriteTxn& txn, std::string_view key);

  bool valid() const { return doc_ != nullptr; }
  bool operator==(const MapRef&) const = default;

 private:
  friend class Value;
  friend class WriteTxn;
  friend class ArrayRef;
  friend class Doc;
  friend class UndoManager;
  friend class detail::DocImpl;
  MapRef(detail::DocImpl* doc, std::uint32_t type, bool prior = false) : doc_(doc), type_(type), prior_(prior) {}
  detail::DocImpl* doc_ = nullptr;
  std::uint32_t type_ = 0;
  bool prior_ = false;
};

class ArrayRef {
 public:
  ArrayRef() = default;

  std::uint32_t length(const Txn& txn) const;
  std::optional<Value> get(const Txn& txn, std::uint32_t index) const;
  void for_each(const Txn& txn, const std::function<void(std::uint32_t, const Value&)>& fn) const;

  // Index beyond the length is a broken invariant (panic).
  void insert(WriteTxn& txn, std::uint32_t index, const InValue& value);
  // Runs of plain values become one insertion; each shared object its own.
  void insert_list(WriteTxn& txn, std::uint32_t index, std::span<const InValue> values);
  void push(WriteTxn& txn, const InValue& value);
  MapRef insert_map(WriteTxn& txn, std::uint32_t index);
  ArrayRef insert_array(WriteTxn& txn, std::uint32_t index);
  MapRef push_map(WriteTxn& txn);
  ArrayRef push_array(WriteTxn& txn);
  void remove_range(WriteTxn& txn, std::uint32_t index, std::uint32_t len);

  bool valid() const { return doc_ != nullptr; }
  bool operator==(const ArrayRef&) const = default;

 private:
  friend class Value;
  friend class WriteTxn;
  friend class MapRef;
  friend class detail::DocImpl;
  ArrayRef(detail::DocImpl* doc, std::uint32_t type, bool prior = false) : doc_(doc), type_(type), prior_(prior) {}
  detail::DocImpl* doc_ = nullptr;
  std::uint32_t type_ = 0;
  bool prior_ = false;
};

// ---------------------------------------------------------------- events

enum class EntryAction : std::uint8_t { Inserted, Updated, Removed };

struct EntryChange {
  std::string_view key;
  EntryAction action;
  std::optional<Value> old_value;  // Updated and Removed
  std::optional<Value> new_value;  // Inserted and Updated
};

struct ArrayDelta {
  enum class Op : std::uint8_t { Retain, Insert, Delete };
  Op op;
  std::uint32_t count;
};

enum class EventKind : std::uint8_t { Map, Array, Other };

// A key (text) or an array index.
using PathSegment = std::variant<std::string_view, std::uint32_t>;

struct Event {
  EventKind kind;
  std::vector<PathSegment> path;   // from the observed map to the changed object
  std::vector<EntryChange> keys;   // Map events (and keyed changes of other kinds)
  std::vector<ArrayDelta> delta;   // Array events
};

// An RAII registration; dropping it removes the callback. It may outlive the
// document.
class Subscription {
 public:
  Subscription() = default;
  Subscription(Subscription&&) noexcept = default;
  Subscription& operator=(Subscription&&) noexcept;
  ~Subscription();
  void reset();

  // A registration that runs `release` when dropped.
  explicit Subscription(std::function<void()> release);

 private:
  struct Token {
    std::function<void()> release;
    ~Token() {
      if (release) release();
    }
  };
  std::shared_ptr<Token> token_;
};

// Callbacks run inside the commit, with the document still locked: they read
// through the transaction they are given and open no other one (a write
// attempt would wait forever; try_write and undo report the document busy).
using DeepObserver = std::function<void(const Txn& txn, std::span<const Event> events)>;
using UpdateObserver = std::function<void(std::span<const std::uint8_t> update)>;

// ---------------------------------------------------------------- document

class Doc {
 public:
  // A random client id: bytes 12 to 15 of a random version-4 UUID, read
  // big-endian, drawn again while 0.
  Doc();
  // Panics with "client_id collides with virtual CellId namespace" for
  // kVirtualClientId.
  explicit Doc(ClientId client_id);
  ~Doc();
  Doc(const Doc&) = delete;
  Doc& operator=(const Doc&) = delete;

  ClientId client_id() const;

  ReadTxn read() const;
  WriteTxn write(std::optional<std::string_view> origin = std::nullopt);
  // Fails at once (nullopt) when another transaction is open.
  std::optional<WriteTxn> try_write(std::optional<std::string_view> origin = std::nullopt);

  // Root maps by name. `root_map` creates the root when missing (in its own
  // empty transaction); `find_map` never creates one.
  MapRef root_map(std::string_view name);
  std::optional<MapRef> find_map(const Txn& txn, std::string_view name) const;
  // Any root by name, as a value of its kind (a root not yet read as a
  // particular kind shows as a map).
  std::optional<Value> find_root(const Txn& txn, std::string_view name) const;

  // Both panic when a transaction is open on the document.
  Subscription observe_deep(const MapRef& root, DeepObserver fn);
  Subscription observe_updates(UpdateObserver fn);

 private:
  friend class UndoManager;
  std::unique_ptr<detail::DocImpl> impl_;
};

// Draws a random client id as a new document does.
ClientId random_client_id();

}  // namespace vek::collab

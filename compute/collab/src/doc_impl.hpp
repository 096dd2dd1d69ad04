#pragma once
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "codec.hpp"
#include "store.hpp"
#include "vek/collab/doc.hpp"

namespace vek::collab::detail {

struct Registration {
  enum class Kind : std::uint8_t { Deep, Update, AfterTxn } kind;
  bool active = true;
  std::uint32_t root = kNone;
  DeepObserver deep;
  UpdateObserver update;
  std::function<void(const Txn&, TxnState&)> after;
};

struct Registry {
  std::mutex mutex;
  std::vector<std::shared_ptr<Registration>> entries;
};

class DocImpl {
 public:
  explicit DocImpl(ClientId id);

  Store store;
  ClientId client_id;
  std::uint32_t own;  // our client index
  mutable std::shared_mutex mutex;
  std::unique_ptr<TxnState> txn;  // the open write transaction
  std::shared_ptr<Registry> registry = std::make_shared<Registry>();

  void begin(std::optional<std::string_view> origin);
  // Runs the commit steps; `t` is the committing transaction as readers see it.
  void commit(const Txn& t);
  void apply(TxnState& txn, DecodedUpdate& u);
  Subscription subscribe(std::shared_ptr<Registration> r);  // panics inside a transaction

  TxnState& write_state() {
    if (!txn) vek::panic("collab: write outside an open write transaction");
    return *txn;
  }
  // True when some changed type of the committing transaction lies under `root`.
  bool changed_under(const TxnState& t, std::uint32_t root) const;

 private:
  struct ParentHit {
    std::uint32_t client = kNone, clock = 0, type = kNone;
  };
  ParentHit parent_cache_[2];  // the last parent ids resolved while applying
  // What did not integrate, as pending structs one by one: sorted, without
  // what the store holds or another one covers.
  std::vector<PendingStruct> pending_of(const std::vector<StructStream>& streams) const;
  void deliver_events(const Txn& t, TxnState& s, const std::vector<std::shared_ptr<Registration>>& regs);
  std::uint32_t integrate_remote(TxnState& txn, const RawStruct& s, Reader& r, std::uint32_t client,
                        std::uint32_t clock);
};

}  // namespace vek::collab::detail

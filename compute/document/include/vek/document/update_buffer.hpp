#pragma once
// Capture of the encoded update (Yjs binary update format, version 1) of
// every committed transaction of the engine's document, whatever its origin,
// into a buffer shared by the engine and the document's update callback.
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "vek/collab/doc.hpp"

namespace vek::types {
class PoisonMutex;
}

namespace vek::document {

// The fatal text of a buffer whose lock a failed holder left poisoned.
inline constexpr std::string_view kUpdateBufferPoisoned = "UpdateBuffer poisoned";
// The fatal text of a subscription attempted inside an open transaction.
inline constexpr std::string_view kSubscribeInsideTransaction =
    "subscribe_update_v1 must be called outside any active transaction of the document "
    "(typically from engine construction)";

struct CapturedUpdate {
  std::vector<std::uint8_t> bytes;
  bool marker = false;  // false when the update is captured
  friend bool operator==(const CapturedUpdate&, const CapturedUpdate&) = default;
};

class UpdateBuffer {
 public:
  UpdateBuffer();
  ~UpdateBuffer();
  UpdateBuffer(const UpdateBuffer&) = delete;
  UpdateBuffer& operator=(const UpdateBuffer&) = delete;

  // Appends a copy of the update as a new entry with its marker false.
  void push(std::span<const std::uint8_t> update);

  // A copy of the captured updates, oldest first.
  std::vector<CapturedUpdate> captured() const;

 private:
  std::unique_ptr<types::PoisonMutex> mutex_;
  std::vector<CapturedUpdate> updates_;
};

// Registers a callback that pushes the update of every committed transaction
// of `doc` into `buffer`; dropping the subscription removes it and releases
// its handle on the buffer. Subscribing while a transaction is open on the
// document is a broken invariant (panic).
collab::Subscription subscribe_update_v1(collab::Doc& doc, std::shared_ptr<UpdateBuffer> buffer);

}  // namespace vek::document

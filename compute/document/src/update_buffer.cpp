#include "vek/document/update_buffer.hpp"

#include <utility>

#include "vek/types/poison_mutex.hpp"

namespace vek::document {

UpdateBuffer::UpdateBuffer() : mutex_(std::make_unique<types::PoisonMutex>()) {}

UpdateBuffer::~UpdateBuffer() = default;

void UpdateBuffer::push(std::span<const std::uint8_t> update) {
  CapturedUpdate entry{std::vector<std::uint8_t>(update.begin(), update.end()), false};
  auto guard = mutex_->lock(kUpdateBufferPoisoned);
  updates_.push_back(std::move(entry));
}

std::vector<CapturedUpdate> UpdateBuffer::captured() const {
  auto guard = mutex_->lock(kUpdateBufferPoisoned);
  return updates_;
}

collab::Subscription subscribe_update_v1(collab::Doc& doc, std::shared_ptr<UpdateBuffer> buffer) {
  {
    // Exclusive use of the document: fails while any transaction is open.
    // The probe changes nothing, so its commit emits nothing.
    std::optional<collab::WriteTxn> probe = doc.try_write();
    if (!probe) vek::panic(kSubscribeInsideTransaction);
  }
  return doc.observe_updates(
      [buffer = std::move(buffer)](std::span<const std::uint8_t> update) { buffer->push(update); });
}

}  // namespace vek::document

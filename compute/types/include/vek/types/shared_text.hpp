#pragma once
// SharedText: an immutable UTF-8 text on the heap, shared by an intrusive
// atomic reference count. Copying raises the count; the empty text needs no
// allocation. It is the text payload of CellValue and of CellImage.
#include <atomic>
#include <cstddef>
#include <string_view>

namespace vek::types {

namespace detail {

// Header of every shared heap block held by a CellValue or a SharedText.
struct RcHeader {
  std::atomic<std::size_t> refs{1};
};

struct TextBlock : RcHeader {
  std::size_t size = 0;
  const char* chars() const noexcept { return reinterpret_cast<const char*>(this + 1); }
};

inline void retain(RcHeader* block) noexcept {
  if (block != nullptr) block->refs.fetch_add(1, std::memory_order_relaxed);
}

// True when the caller held the last reference and must free the block.
inline bool release_last(RcHeader* block) noexcept {
  return block->refs.fetch_sub(1, std::memory_order_acq_rel) == 1;
}

TextBlock* new_text_block(std::string_view text);
void free_text_block(TextBlock* block) noexcept;

}  // namespace detail

class SharedText {
 public:
  SharedText() noexcept = default;
  explicit SharedText(std::string_view text) : block_(text.empty() ? nullptr : detail::new_text_block(text)) {}
  SharedText(const SharedText& other) noexcept : block_(other.block_) { detail::retain(block_); }
  SharedText(SharedText&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
  SharedText& operator=(const SharedText& other) noexcept {
    detail::retain(other.block_);
    drop();
    block_ = other.block_;
    return *this;
  }
  SharedText& operator=(SharedText&& other) noexcept {
    if (this != &other) {
      drop();
      block_ = other.block_;
      other.block_ = nullptr;
    }
    return *this;
  }
  ~SharedText() { drop(); }

  std::string_view view() const noexcept {
    return block_ == nullptr ? std::string_view() : std::string_view(block_->chars(), block_->size);
  }
  std::size_t size() const noexcept { return block_ == nullptr ? 0 : block_->size; }
  bool empty() const noexcept { return size() == 0; }

  // Byte equality.
  friend bool operator==(const SharedText& a, const SharedText& b) noexcept {
    return a.block_ == b.block_ || a.view() == b.view();
  }
  friend bool operator==(const SharedText& a, std::string_view b) noexcept { return a.view() == b; }

 private:
  friend class CellValue;
  explicit SharedText(detail::TextBlock* adopted) noexcept : block_(adopted) {}
  void drop() noexcept {
    if (block_ != nullptr && detail::release_last(block_)) detail::free_text_block(block_);
    block_ = nullptr;
  }

  detail::TextBlock* block_ = nullptr;
};

}  // namespace vek::types

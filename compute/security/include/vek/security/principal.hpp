#pragma once
// Principals: the interned, immutable tag lists on whose behalf the engine
// is called, and the pool that interns them.
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vek/types/shared_text.hpp"

namespace vek::security {

// The tag of the workbook's owner, and the tag the effective-access
// evaluation adds for every principal that does not carry it.
inline constexpr std::string_view kOwnerTag = "vek:owner";
inline constexpr std::string_view kNonOwnerTag = "vek:non-owner";
// The non-owner tag as one process-wide shared text, built on first use.
const types::SharedText& non_owner_tag();

// The fatal text of a pool whose lock a failed holder left poisoned.
inline constexpr std::string_view kPrincipalPoolPoisoned = "PrincipalPool mutex poisoned";

// A caller's tags: sorted ascending byte by byte, without repeats. The empty
// list is the anonymous principal. Copies share one list.
class Principal {
 public:
  std::span<const types::SharedText> tags() const noexcept { return *tags_; }
  bool is_anonymous() const noexcept { return tags_->empty(); }
  // The tags joined with "," (empty for the anonymous principal).
  std::string joined_tags() const;
  // True when both are the same interned object.
  bool shares_list_with(const Principal& other) const noexcept { return tags_ == other.tags_; }

  friend bool operator==(const Principal& a, const Principal& b) noexcept {
    return a.tags_ == b.tags_ || *a.tags_ == *b.tags_;
  }

 private:
  friend class PrincipalPool;
  explicit Principal(std::shared_ptr<const std::vector<types::SharedText>> tags) noexcept : tags_(std::move(tags)) {}
  std::shared_ptr<const std::vector<types::SharedText>> tags_;
};

// Interns principals so that equal tag sets share one object. The pool holds
// only weak references: a principal that no holder keeps is made anew by the
// next interning of its tags. Safe to use from several threads.
class PrincipalPool {
 public:
  PrincipalPool();
  ~PrincipalPool();
  PrincipalPool(const PrincipalPool&) = delete;
  PrincipalPool& operator=(const PrincipalPool&) = delete;

  Principal make_principal(std::vector<std::string> tags);
  Principal anonymous_principal();

 private:
  Principal intern(std::vector<types::SharedText> tags);
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vek::security

#include "vek/security/principal.hpp"

#include <algorithm>
#include <random>

#include "absl/container/flat_hash_map.h"
#include "absl/hash/hash.h"
#include "vek/types/poison_mutex.hpp"

namespace vek::security {
namespace {

using TagList = std::vector<types::SharedText>;

// The key's hash: the pool's random salt, the number of tags, then each tag.
struct TagListHash {
  std::uint64_t salt = 0;
  std::size_t operator()(const TagList& tags) const {
    std::size_t h = absl::HashOf(salt, tags.size());
    for (const types::SharedText& t : tags) h = absl::HashOf(h, t.view());
    return h;
  }
};

std::uint64_t random_salt() {
  std::random_device rd;
  return (std::uint64_t{rd()} << 32) ^ rd();
}

}  // namespace

const types::SharedText& non_owner_tag() {
  static const auto& tag = *new types::SharedText(kNonOwnerTag);
  return tag;
}

std::string Principal::joined_tags() const {
  std::string out;
  for (std::size_t i = 0; i < tags_->size(); ++i) {
    if (i > 0) out += ',';
    out += (*tags_)[i].view();
  }
  return out;
}

struct PrincipalPool::State {
  types::PoisonMutex mutex;
  absl::flat_hash_map<TagList, std::weak_ptr<const TagList>, TagListHash> entries;
  explicit State(std::uint64_t salt) : entries(0, TagListHash{salt}) {}
};

PrincipalPool::PrincipalPool() : state_(std::make_unique<State>(random_salt())) {}
PrincipalPool::~PrincipalPool() = default;

Principal PrincipalPool::make_principal(std::vector<std::string> tags) {
  TagList list;
  list.reserve(tags.size());
  for (const std::string& t : tags) list.emplace_back(t);
  std::sort(list.begin(), list.end(),
            [](const types::SharedText& a, const types::SharedText& b) { return a.view() < b.view(); });
  list.erase(std::unique(list.begin(), list.end()), list.end());
  return intern(std::move(list));
}

Principal PrincipalPool::anonymous_principal() { return intern({}); }

Principal PrincipalPool::intern(TagList tags) {
  auto guard = state_->mutex.lock(kPrincipalPoolPoisoned);
  auto [it, inserted] = state_->entries.try_emplace(tags);
  if (!inserted) {
    if (auto alive = it->second.lock()) return Principal(std::move(alive));
  }
  auto made = std::make_shared<const TagList>(std::move(tags));
  it->second = made;
  return Principal(std::move(made));
}

}  // namespace vek::security

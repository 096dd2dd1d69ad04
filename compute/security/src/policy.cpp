#include "vek/security/policy.hpp"

#include <algorithm>

namespace vek::security {
namespace {

bool covers(const AccessScope& target, const AccessScope& scope) noexcept {
  switch (target.kind) {
    case AccessScope::Kind::Workbook:
      return true;
    case AccessScope::Kind::Sheet:
      return scope.kind != AccessScope::Kind::Workbook && scope.sheet_id == target.sheet_id;
    case AccessScope::Kind::Column:
      return scope.kind == AccessScope::Kind::Column && scope.sheet_id == target.sheet_id &&
             scope.col_id == target.col_id;
  }
  return false;
}

}  // namespace

TagPattern::TagPattern(types::SharedText text) : text_(std::move(text)) {
  const std::string_view t = text_.view();
  if (t == "*") {
    kind_ = Kind::Any;
  } else if (t.size() >= 2 && t.back() == '*') {
    kind_ = Kind::Prefix;
  }
}

bool TagPattern::matches(std::string_view tag) const noexcept {
  const std::string_view t = text_.view();
  switch (kind_) {
    case Kind::Any:
      return true;
    case Kind::Prefix:
      return tag.starts_with(t.substr(0, t.size() - 1));
    case Kind::Exact:
      return tag == t;
  }
  return false;
}

PolicyMetadata PolicyMetadata::for_template(std::uint64_t created_at, std::string_view template_id) {
  return PolicyMetadata{types::SharedText(kSystemCreator), created_at, types::SharedText(template_id)};
}

const CompiledPolicy* MatchingPolicies::next() noexcept {
  while (at_ < policies_.size()) {
    const CompiledPolicy& p = policies_[at_++];
    if (!p.enabled || !covers(p.target, scope_)) continue;
    if (std::any_of(tags_.begin(), tags_.end(), [&](std::string_view tag) { return p.tag_pattern.matches(tag); })) {
      return &p;
    }
  }
  return nullptr;
}

}  // namespace vek::security

#pragma once
// Access policies as the security evaluation reads them, their tag patterns,
// and the selection of the policies that apply to a principal on a scope.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "vek/security/access.hpp"
#include "vek/types/shared_text.hpp"

namespace vek::security {

// Which tags a policy applies to, classified from its text: "*" alone
// matches every tag; a text of two or more bytes ending in "*" matches the
// tags that begin with the text before that "*"; any other text (the empty
// text included) matches only the equal tag.
class TagPattern {
 public:
  enum class Kind : std::uint8_t { Any, Prefix, Exact };

  explicit TagPattern(types::SharedText text);

  Kind kind() const noexcept { return kind_; }
  std::string_view text() const noexcept { return text_.view(); }
  bool matches(std::string_view tag) const noexcept;

 private:
  types::SharedText text_;
  Kind kind_ = Kind::Exact;
};

// Who made a policy and when, and the template it came from.
struct PolicyMetadata {
  types::SharedText created_by;
  std::uint64_t created_at = 0;  // milliseconds since the Unix epoch
  std::optional<types::SharedText> template_id;

  // Created by "vek:system" at the given time from the named template.
  static PolicyMetadata for_template(std::uint64_t created_at, std::string_view template_id);
};

inline constexpr std::string_view kSystemCreator = "vek:system";

struct CompiledPolicy {
  AccessScope target;
  types::U128 id = 0;
  TagPattern tag_pattern;
  PolicyMetadata metadata;
  std::int32_t priority = 0;  // higher wins among equally specific policies
  bool enabled = true;
  AccessLevel level = AccessLevel::None;
};

// The enabled policies, in slice order, whose target covers the scope and
// whose pattern matches at least one of the tags. A workbook policy covers
// every scope, a sheet policy its sheet and that sheet's columns, a column
// policy only its column. With no tags nothing matches. Allocates nothing.
class MatchingPolicies {
 public:
  MatchingPolicies(std::span<const CompiledPolicy> policies, std::span<const std::string_view> tags,
                   const AccessScope& scope) noexcept
      : policies_(policies), tags_(tags), scope_(scope) {}

  // The next matching policy, or nothing once the slice is exhausted.
  const CompiledPolicy* next() noexcept;

 private:
  std::span<const CompiledPolicy> policies_;
  std::span<const std::string_view> tags_;
  AccessScope scope_;
  std::size_t at_ = 0;
};

}  // namespace vek::security

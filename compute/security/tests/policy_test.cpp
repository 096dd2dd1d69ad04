#include "vek/security/policy.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "vek/security/denial.hpp"

namespace vek::security {
namespace {

const SheetId kSheet{0xA1};
const SheetId kOtherSheet{0xA2};
const ColId kCol{0xC1};
const ColId kOtherCol{0xC2};

TEST(TagPattern, KindsAndMatching) {
  struct Case {
    const char* pattern;
    TagPattern::Kind kind;
    const char* tag;
    bool matches;
  };
  const Case cases[] = {
      {"*", TagPattern::Kind::Any, "anything", true},
      {"*", TagPattern::Kind::Any, "", true},
      {"agent:*", TagPattern::Kind::Prefix, "agent:", true},
      {"agent:*", TagPattern::Kind::Prefix, "agent:x7", true},
      {"agent:*", TagPattern::Kind::Prefix, "agent", false},
      {"a*", TagPattern::Kind::Prefix, "a", true},
      {"a*b", TagPattern::Kind::Exact, "a*b", true},
      {"a*b", TagPattern::Kind::Exact, "axb", false},
      {"**", TagPattern::Kind::Prefix, "*x", true},
      {"**", TagPattern::Kind::Prefix, "x", false},
      {"", TagPattern::Kind::Exact, "", true},
      {"", TagPattern::Kind::Exact, "x", false},
      {"Editor", TagPattern::Kind::Exact, "editor", false},
  };
  for (const Case& c : cases) {
    const TagPattern p{types::SharedText(c.pattern)};
    EXPECT_EQ(p.kind(), c.kind) << c.pattern;
    EXPECT_EQ(p.matches(c.tag), c.matches) << c.pattern << " / " << c.tag;
  }
}

CompiledPolicy policy(AccessScope target, const char* pattern, bool enabled = true) {
  return CompiledPolicy{target, 0, TagPattern{types::SharedText(pattern)}, PolicyMetadata{}, 0, enabled,
                        AccessLevel::Read};
}

// The indexes of the policies yielded, in order.
std::vector<std::size_t> matching(const std::vector<CompiledPolicy>& policies, std::vector<std::string_view> tags,
                                  const AccessScope& scope) {
  MatchingPolicies m(policies, tags, scope);
  std::vector<std::size_t> out;
  while (const CompiledPolicy* p = m.next()) out.push_back(static_cast<std::size_t>(p - policies.data()));
  EXPECT_EQ(m.next(), nullptr);  // stays at the end
  return out;
}

TEST(MatchingPolicies, TargetCoverageTagsAndEnabledFlag) {
  const std::vector<CompiledPolicy> policies = {
      policy(AccessScope::workbook(), "*"),                       // 0
      policy(AccessScope::sheet(kSheet), "role:*"),               // 1
      policy(AccessScope::column(kSheet, kCol), "role:editor"),   // 2
      policy(AccessScope::sheet(kOtherSheet), "*"),               // 3
      policy(AccessScope::column(kSheet, kOtherCol), "*"),        // 4
      policy(AccessScope::workbook(), "*", /*enabled=*/false),    // 5
      policy(AccessScope::workbook(), "vek:non-owner"),           // 6
  };
  const std::vector<std::string_view> editor = {"role:editor", "vek:non-owner"};
  EXPECT_EQ(matching(policies, editor, AccessScope::workbook()), (std::vector<std::size_t>{0, 6}));
  EXPECT_EQ(matching(policies, editor, AccessScope::sheet(kSheet)), (std::vector<std::size_t>{0, 1, 6}));
  EXPECT_EQ(matching(policies, editor, AccessScope::column(kSheet, kCol)), (std::vector<std::size_t>{0, 1, 2, 6}));
  EXPECT_EQ(matching(policies, editor, AccessScope::column(kSheet, kOtherCol)),
            (std::vector<std::size_t>{0, 1, 4, 6}));
  EXPECT_EQ(matching(policies, {"user:1"}, AccessScope::column(kSheet, kCol)), (std::vector<std::size_t>{0}));
  EXPECT_TRUE(matching(policies, {}, AccessScope::column(kSheet, kCol)).empty());
}

TEST(AccessScope, TextForms) {
  EXPECT_EQ(AccessScope::workbook().text(), "workbook");
  EXPECT_EQ(AccessScope::sheet(kSheet).text(), "sheet:000000000000000000000000000000a1");
  EXPECT_EQ(AccessScope::column(kSheet, kCol).text(),
            "column:000000000000000000000000000000a1:000000000000000000000000000000c1");
}

TEST(SecurityDeniedError, RefusalTextsToTheLetter) {
  PrincipalPool pool;
  const Principal editor = pool.make_principal({"viewer", "editor"});
  struct Case {
    AccessDenial denial;
    std::string want;
  };
  const Case cases[] = {
      {{AccessDenial::Ordinary{AccessScope::workbook(), editor, "set_schema_map", AccessLevel::Write,
                               AccessLevel::Read}},
       "Security denied: principal [editor,viewer] lacks write access to workbook "
       "(actual: read, operation: set_schema_map)"},
      {{AccessDenial::Ordinary{AccessScope::sheet(kSheet), editor, "set_row_format", AccessLevel::Write,
                               AccessLevel::Read}},
       "Security denied: principal [editor,viewer] lacks write access to sheet:000000000000000000000000000000a1 "
       "(actual: read, operation: set_row_format)"},
      {{AccessDenial::Ordinary{AccessScope::column(kSheet, kCol), pool.anonymous_principal(), "get_cell",
                               AccessLevel::Read, AccessLevel::None}},
       "Security denied: principal [] lacks read access to "
       "column:000000000000000000000000000000a1:000000000000000000000000000000c1 (actual: none, operation: get_cell)"},
      {{AccessDenial::Attenuation{AccessLevel::Admin, AccessLevel::Structure}},
       "Security denied: principal [] lacks admin access to attenuation "
       "(actual: structure, operation: attenuation_violation)"},
  };
  for (const Case& c : cases) {
    const types::ComputeError e = security_denied_error(c.denial);
    ASSERT_NE(e.get_if<types::ComputeError::SecurityDenied>(), nullptr);
    EXPECT_EQ(e.to_string(), c.want);
  }
}

TEST(AccessTarget, DebugText) {
  EXPECT_EQ(AccessTarget{AccessTarget::Workbook{}}.debug_string(), "Workbook");
  EXPECT_EQ(AccessTarget{AccessTarget::Workbook{}}.debug_string(true), "Workbook");
  const AccessTarget sheet{AccessTarget::Sheet{"s\"1"}};
  EXPECT_EQ(sheet.debug_string(), R"(Sheet { sheet_id: "s\"1" })");
  const AccessTarget column{AccessTarget::Column{"s1", "c2"}};
  EXPECT_EQ(column.debug_string(), R"(Column { sheet_id: "s1", col_id: "c2" })");
  EXPECT_EQ(column.debug_string(true), "Column {\n    sheet_id: \"s1\",\n    col_id: \"c2\",\n}");
}

TEST(PolicyMetadata, ForTemplate) {
  const PolicyMetadata m = PolicyMetadata::for_template(1700000000123, "protect-sheet");
  EXPECT_EQ(m.created_by.view(), "vek:system");
  EXPECT_EQ(m.created_at, 1700000000123u);
  ASSERT_TRUE(m.template_id.has_value());
  EXPECT_EQ(m.template_id->view(), "protect-sheet");
}

}  // namespace
}  // namespace vek::security

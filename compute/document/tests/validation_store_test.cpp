// A sheet's data-validation rules read back: only rules bound by a
// validation range, in priority order, each with its id as uid.
#include <gtest/gtest.h>

#include "vek/document/ids.hpp"
#include "vek/document/keys.hpp"
#include "vek/document/range_metadata.hpp"
#include "vek/document/snapshot_build.hpp"
#include "vek/document/validation_store.hpp"

namespace vek::document {
namespace {

const SheetId kSheet{0xa1};
constexpr std::string_view kSpec =
    R"({"ranges":["A1"],"rule":{"type":"list","formula1":"a,b","show_dropdown":true},"errorStyle":"warning",)"
    R"("showError":true,"errorMessage":"pick one","showPrompt":false,"allowBlank":true})";

struct Sheet {
  WorkbookDoc wb = new_workbook_doc(3);
  std::uint64_t next_range = 1;
  Sheet() {
    auto s = read_workbook_snapshot(R"({"sheets":[{"id":"000000000000000000000000000000a1","name":"S","rows":3,"cols":3,"cells":[]}]})");
    EXPECT_TRUE(s && build_doc_from_snapshot(wb, *s));
  }
  collab::MapRef map(const collab::Txn& txn, std::string_view key) const {
    return *get_sheet_submap(txn, wb.sheets, kSheet, key);
  }
  // The rule text, and a validation range bound to it unless `bound` is false.
  void add(std::string_view id, std::string_view priority, std::string_view spec = kSpec, bool bound = true) {
    auto txn = wb.doc->write();
    map(txn, key::kValidationRules)
        .insert(txn, id, collab::InValue::text(R"({"version":1,"priority":)" + std::string(priority) + R"(,"spec":)" +
                                               std::string(spec) + "}"));
    if (!bound) return;
    RangeMetadata range;
    range.range_id = RangeId(0, next_range++);
    range.kind = RangeKind::Validation;
    range.anchor = range_anchor::Strict{};
    write_range_metadata(txn, map(txn, key::kRanges), map(txn, key::kRangePayloads), range, {});
    const std::string binding = R"({"ruleRef":")" + std::string(id) + "\"}";
    map(txn, key::kRangeBindings)
        .insert(txn, SmallHex::of(range.range_id),
                collab::InValue::bytes(std::span(reinterpret_cast<const std::uint8_t*>(binding.data()), binding.size())));
  }
  std::vector<std::string> ids() const {
    const auto txn = wb.doc->read();
    std::vector<std::string> out;
    for (const ValidationSpec& s : read_sheet_validations(txn, wb.sheets, kSheet)) out.push_back(s.uid.value_or("?"));
    return out;
  }
};

TEST(ValidationStore, PriorityOrderAndBinding) {
  struct Rule {
    const char* id;
    const char* priority;
    bool bound = true;
  };
  const struct {
    const char* what;
    std::vector<Rule> rules;
    std::vector<std::string> expected;
  } cases[] = {
      {"equal priorities by id", {{"b", "0"}, {"a", "0"}}, {"a", "b"}},
      {"a running count for rules without one", {{"y", "null"}, {"a", "1"}, {"x", "null"}}, {"x", "a", "y"}},
      {"a rule without a bound range is left out", {{"a", "0"}, {"b", "1", false}}, {"a"}},
      {"an unreadable text is skipped", {{"a", "\"high\""}, {"b", "2"}}, {"b"}},
  };
  for (const auto& c : cases) {
    Sheet s;
    for (const Rule& r : c.rules) s.add(r.id, r.priority, kSpec, r.bound);
    EXPECT_EQ(s.ids(), c.expected) << c.what;
  }
}

TEST(ValidationStore, RuleText) {
  const auto rule = read_stored_validation_rule(R"({"version":1,"priority":3,"spec":)" + std::string(kSpec) + "}");
  ASSERT_TRUE(rule.has_value());
  EXPECT_EQ(rule->priority, 3u);
  EXPECT_EQ(rule->spec.ranges, std::vector<std::string>{"A1"});
  EXPECT_EQ(rule->spec.rule.type, ValidationRuleType::List);
  EXPECT_TRUE(rule->spec.rule.show_dropdown);
  EXPECT_EQ(rule->spec.error_style, ValidationErrorStyle::Warning);
  EXPECT_EQ(rule->spec.error_message, "pick one");
  EXPECT_FALSE(read_stored_validation_rule(R"({"version":1,"spec":)" + std::string(kSpec) + "}")) << "no priority key";
  EXPECT_FALSE(read_stored_validation_rule(
      R"({"version":1,"priority":null,"spec":{"ranges":[],"rule":{"type":"decimal","operator":"around","formula1":"1"},)"
      R"("errorStyle":"stop","showError":true,"showPrompt":false,"allowBlank":true}})"))
      << "an operator outside the names";
}

}  // namespace
}  // namespace vek::document

#include "vek/document/validation_store.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <tuple>

#include "absl/container/flat_hash_set.h"
#include "vek/document/ids.hpp"
#include "vek/document/keys.hpp"
#include "vek/document/range_metadata.hpp"
#include "vek/document/workbook_doc.hpp"
#include "vek/json/reader.hpp"

namespace vek::document {

namespace {

constexpr std::string_view kRuleRef = "ruleRef";

constexpr std::array<std::string_view, 8> kRuleTypeNames = {"none", "wholeNumber", "decimal",    "list",
                                                            "date", "time",        "textLength", "custom"};
constexpr std::array<std::string_view, 8> kOperatorNames = {
    "between", "notBetween", "equal", "notEqual", "greaterThan", "lessThan", "greaterThanOrEqual", "lessThanOrEqual"};
constexpr std::array<std::string_view, 3> kErrorStyleNames = {"stop", "warning", "information"};

template <class E, std::size_t N>
std::optional<E> name_to(const std::array<std::string_view, N>& names, const json::Value* v) {
  if (v == nullptr || !v->is_string()) return std::nullopt;
  const auto it = std::find(names.begin(), names.end(), v->as_string());
  if (it == names.end()) return std::nullopt;
  return static_cast<E>(it - names.begin());
}

std::optional<bool> read_bool(const json::Object& o, std::string_view key) {
  const json::Value* v = o.find(key);
  if (v == nullptr || !v->is_bool()) return std::nullopt;
  return v->as_bool();
}

// Absent or null reads as none; another kind fails the record.
bool read_text(const json::Object& o, std::string_view key, std::optional<std::string>& out) {
  const json::Value* v = o.find(key);
  if (v == nullptr || v->is_null()) return true;
  if (!v->is_string()) return false;
  out = v->as_string();
  return true;
}

std::optional<ValidationRule> read_rule(const json::Value& v) {
  if (!v.is_object()) return std::nullopt;
  const json::Object& o = v.as_object();
  ValidationRule r;
  const auto type = name_to<ValidationRuleType>(kRuleTypeNames, o.find("type"));
  if (!type) return std::nullopt;
  r.type = *type;
  std::optional<std::string> f1;
  if (!read_text(o, "formula1", f1) || !f1) return std::nullopt;
  r.formula1 = std::move(*f1);
  switch (r.type) {
    case ValidationRuleType::None:
    case ValidationRuleType::Custom:
      break;
    case ValidationRuleType::List: {
      const auto dropdown = read_bool(o, "show_dropdown");
      if (!dropdown) return std::nullopt;
      r.show_dropdown = *dropdown;
      break;
    }
    default: {
      const auto op = name_to<ValidationOperator>(kOperatorNames, o.find("operator"));
      if (!op) return std::nullopt;
      r.op = *op;
      if (!read_text(o, "formula2", r.formula2)) return std::nullopt;
    }
  }
  return r;
}

std::optional<ValidationSpec> read_spec(const json::Value& v) {
  if (!v.is_object()) return std::nullopt;
  const json::Object& o = v.as_object();
  ValidationSpec s;
  const json::Value* ranges = o.find("ranges");
  if (ranges == nullptr || !ranges->is_array()) return std::nullopt;
  for (const json::Value& r : ranges->as_array()) {
    if (!r.is_string()) return std::nullopt;
    s.ranges.push_back(r.as_string());
  }
  const json::Value* rule = o.find("rule");
  if (rule == nullptr) return std::nullopt;
  auto parsed_rule = read_rule(*rule);
  if (!parsed_rule) return std::nullopt;
  s.rule = std::move(*parsed_rule);
  const auto style = name_to<ValidationErrorStyle>(kErrorStyleNames, o.find("errorStyle"));
  const auto show_error = read_bool(o, "showError");
  const auto show_prompt = read_bool(o, "showPrompt");
  const auto allow_blank = read_bool(o, "allowBlank");
  if (!style || !show_error || !show_prompt || !allow_blank) return std::nullopt;
  s.error_style = *style;
  s.show_error = *show_error;
  s.show_prompt = *show_prompt;
  s.allow_blank = *allow_blank;
  if (!read_text(o, "errorTitle", s.error_title) || !read_text(o, "errorMessage", s.error_message) ||
      !read_text(o, "promptTitle", s.prompt_title) || !read_text(o, "promptMessage", s.prompt_message) ||
      !read_text(o, "uid", s.uid)) {
    return std::nullopt;
  }
  return s;
}

// The rule id a binding entry names; none when it is not bytes or does not read.
std::optional<std::string> binding_rule_ref(const collab::Value& value) {
  if (value.kind() != collab::ValueKind::Bytes) return std::nullopt;
  const auto bytes = value.as_bytes();
  const auto parsed = json::parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const json::Value* ref = parsed->as_object().find(kRuleRef);
  if (ref == nullptr || !ref->is_string()) return std::nullopt;
  return ref->as_string();
}

}  // namespace

std::optional<StoredValidationRule> read_stored_validation_rule(std::string_view text) {
  const auto parsed = json::parse(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const json::Object& o = parsed->as_object();
  const json::Value* version = o.find("version");
  const json::Value* priority = o.find("priority");
  const json::Value* spec = o.find("spec");
  if (version == nullptr || priority == nullptr || spec == nullptr) return std::nullopt;
  StoredValidationRule r;
  if (priority->is_uint()) {
    r.priority = priority->as_uint();
  } else if (!priority->is_null()) {
    return std::nullopt;
  }
  auto s = read_spec(*spec);
  if (!s) return std::nullopt;
  r.spec = std::move(*s);
  return r;
}

std::vector<ValidationSpec> read_sheet_validations(const collab::Txn& txn, const collab::MapRef& sheets,
                                                   types::SheetId sheet) {
  const auto ranges = get_sheet_submap(txn, sheets, sheet, key::kRanges);
  const auto payloads = get_sheet_submap(txn, sheets, sheet, key::kRangePayloads);
  const auto bindings = get_sheet_submap(txn, sheets, sheet, key::kRangeBindings);
  const auto rules = get_sheet_submap(txn, sheets, sheet, key::kValidationRules);
  if (!ranges || !payloads || !bindings || !rules) return {};

  absl::flat_hash_set<std::string> bound;
  for (const RangeData& r : read_ranges_map(txn, *ranges, *payloads, nullptr)) {
    if (r.kind != RangeKind::Validation) continue;
    const auto binding = bindings->get(txn, SmallHex::of(r.range_id));
    if (!binding) continue;
    if (auto ref = binding_rule_ref(*binding)) bound.insert(std::move(*ref));
  }

  struct Entry {
    std::string id;
    StoredValidationRule rule;
    std::uint64_t priority = 0;
  };
  std::vector<Entry> entries;
  rules->for_each(txn, [&](std::string_view id, const collab::Value& value) {
    if (value.kind() != collab::ValueKind::String) return;
    if (auto rule = read_stored_validation_rule(value.as_string())) entries.push_back({std::string(id), std::move(*rule)});
  });
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
  std::uint64_t next = 0;
  for (Entry& e : entries) e.priority = e.rule.priority ? *e.rule.priority : next++;
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return std::tie(a.priority, a.id) < std::tie(b.priority, b.id); });
  std::vector<ValidationSpec> out;
  for (Entry& e : entries) {
    if (!bound.contains(e.id)) continue;
    e.rule.spec.uid = e.id;
    out.push_back(std::move(e.rule.spec));
  }
  return out;
}

}  // namespace vek::document

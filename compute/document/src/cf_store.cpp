#include "vek/document/cf_store.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "doc_map_reader.hpp"
#include "vek/document/cell_properties.hpp"
#include "vek/document/ids.hpp"
#include "vek/document/keys.hpp"
#include "vek/json/codecs.hpp"
#include "vek/json/reader.hpp"
#include "vek/json/writer.hpp"

namespace vek::document {

using collab::ValueKind;

namespace {

namespace ck {
constexpr std::string_view kId = "id";
constexpr std::string_view kSheetId = "sheetId";
constexpr std::string_view kRanges = "ranges";
constexpr std::string_view kPivot = "pivot";
constexpr std::string_view kRangeIdentities = "rangeIdentities";
constexpr std::string_view kRules = "rules";
constexpr std::string_view kType = "type";
constexpr std::string_view kPriority = "priority";
constexpr std::string_view kStopIfTrue = "stopIfTrue";
constexpr std::string_view kOperator = "operator";
constexpr std::string_view kValue1 = "value1";
constexpr std::string_view kValue2 = "value2";
constexpr std::string_view kStyle = "style";
constexpr std::string_view kText = "text";
constexpr std::string_view kFormula = "formula";
constexpr std::string_view kColorScale = "colorScale";
constexpr std::string_view kDataBar = "dataBar";
constexpr std::string_view kIconSet = "iconSet";
constexpr std::string_view kRank = "rank";
constexpr std::string_view kPercent = "percent";
constexpr std::string_view kBottom = "bottom";
constexpr std::string_view kAboveAverage = "aboveAverage";
constexpr std::string_view kEqualAverage = "equalAverage";
constexpr std::string_view kStdDev = "stdDev";
constexpr std::string_view kUnique = "unique";
constexpr std::string_view kBlanks = "blanks";
constexpr std::string_view kErrors = "errors";
constexpr std::string_view kTimePeriod = "timePeriod";
}  // namespace ck

constexpr std::string_view kParsePrefix = "cf-parse-";
constexpr std::string_view kStampPrefix = "cf-";

DocValue optional_flag(const std::optional<bool>& v) { return v ? DocValue::boolean(*v) : DocValue::null(); }
DocValue optional_text(const std::optional<std::string>& v) { return v ? DocValue::text(*v) : DocValue::null(); }

struct RuleWriter {
  std::vector<DocEntry>& out;
  void style(const CFStyle& s) { out.push_back({ck::kStyle, DocValue::text(cf_style_to_json_text(s))}); }

  void operator()(const cf_rule::CellValue& r) {
    out.push_back({ck::kOperator, DocValue::text(std::string(types::name_of(r.op)))});
    out.push_back({ck::kValue1, json_value_to_doc_value(r.value1)});
    if (r.value2) out.push_back({ck::kValue2, json_value_to_doc_value(*r.value2)});
    style(r.style);
    if (r.text) out.push_back({ck::kText, DocValue::text(*r.text)});
  }
  void operator()(const cf_rule::Formula& r) {
    out.push_back({ck::kFormula, DocValue::text(r.formula)});
    style(r.style);
    if (r.text) out.push_back({ck::kText, DocValue::text(*r.text)});
  }
  void operator()(const cf_rule::ColorScale& r) {
    out.push_back({ck::kColorScale, DocValue::text(cf_color_scale_to_json_text(r.color_scale))});
  }
  void operator()(const cf_rule::DataBar& r) {
    out.push_back({ck::kDataBar, DocValue::text(cf_data_bar_to_json_text(r.data_bar))});
  }
  void operator()(const cf_rule::IconSet& r) {
    out.push_back({ck::kIconSet, DocValue::text(cf_icon_set_to_json_text(r.icon_set))});
  }
  void operator()(const cf_rule::Top10& r) {
    out.push_back({ck::kRank, DocValue::number(r.rank)});
    out.push_back({ck::kPercent, optional_flag(r.percent)});
    out.push_back({ck::kBottom, optional_flag(r.bottom)});
    style(r.style);
  }
  void operator()(const cf_rule::AboveAverage& r) {
    out.push_back({ck::kAboveAverage, DocValue::boolean(r.above_average)});
    out.push_back({ck::kEqualAverage, optional_flag(r.equal_average)});
    out.push_back({ck::kStdDev, r.std_dev ? DocValue::number(*r.std_dev) : DocValue::null()});
    style(r.style);
    out.push_back({ck::kFormula, optional_text(r.formula)});
  }
  void operator()(const cf_rule::DuplicateValues& r) {
    out.push_back({ck::kUnique, optional_flag(r.unique)});
    style(r.style);
  }
  void operator()(const cf_rule::ContainsText& r) {
    out.push_back({ck::kOperator, DocValue::text(std::string(types::name_of(r.op)))});
    out.push_back({ck::kText, DocValue::text(r.text)});
    style(r.style);
    out.push_back({ck::kFormula, optional_text(r.formula)});
  }
  void operator()(const cf_rule::ContainsBlanks& r) {
    out.push_back({ck::kBlanks, DocValue::boolean(r.blanks)});
    style(r.style);
    out.push_back({ck::kFormula, optional_text(r.formula)});
  }
  void operator()(const cf_rule::ContainsErrors& r) {
    out.push_back({ck::kErrors, DocValue::boolean(r.errors)});
    style(r.style);
    out.push_back({ck::kFormula, optional_text(r.formula)});
  }
  void operator()(const cf_rule::TimePeriod& r) {
    out.push_back({ck::kTimePeriod, DocValue::text(std::string(types::name_of(r.time_period)))});
    style(r.style);
    out.push_back({ck::kFormula, optional_text(r.formula)});
  }
};

// ---- lenient reading of a rule map ----

struct MapReader : detail::DocMapReader {
  CFStyle style() const {
    auto t = text(ck::kStyle);
    if (!t) return CFStyle{};
    auto s = cf_style_from_json(*t);
    return s ? *s : CFStyle{};
  }
  // A JSON value stored as a document value; none when it counts as missing.
  std::optional<json::Value> json_value(std::string_view k) const {
    auto v = map.get(txn, k);
    if (!v) return std::nullopt;
    switch (v->kind()) {
      case ValueKind::Null:
        return json::Value();
      case ValueKind::Bool:
        return json::Value(v->as_bool());
      case ValueKind::Double: {
        const double d = v->as_double();
        return json::Value(std::isfinite(d) ? d : 0.0);
      }
      case ValueKind::String: {
        const std::string_view s = v->as_string();
        if (auto parsed = json::parse(s); parsed && (parsed->is_array() || parsed->is_object())) return *parsed;
        return json::Value(s);
      }
      default:
        return std::nullopt;
    }
  }
};

std::optional<CFRule> read_rule(const collab::Txn& txn, const collab::MapRef& m) {
  const MapReader r{{txn, m}};
  auto type = r.text(ck::kType);
  auto id = r.text(ck::kId);
  if (!type || !id) return std::nullopt;
  const std::int32_t priority = r.i32(ck::kPriority).value_or(0);
  const std::optional<bool> stop = r.flag(ck::kStopIfTrue);
  auto common = [&](auto rule) {
    rule.id = *id;
    rule.priority = priority;
    rule.stop_if_true = stop;
    return std::optional<CFRule>(CFRule(std::move(rule)));
  };
  auto op = [&]() -> std::optional<CFOperator> {
    auto t = r.text(ck::kOperator);
    return t ? types::from_name<CFOperator>(*t) : std::nullopt;
  };
  const std::string_view t = *type;
  if (t == "cellValue") {
    cf_rule::CellValue rule;
    auto o = op();
    if (!o) return std::nullopt;
    rule.op = *o;
    rule.value1 = r.json_value(ck::kValue1).value_or(json::Value());
    rule.value2 = r.json_value(ck::kValue2);
    rule.style = r.style();
    rule.text = r.text(ck::kText);
    return common(std::move(rule));
  }
  if (t == "formula") {
    cf_rule::Formula rule;
    auto f = r.text(ck::kFormula);
    if (!f) return std::nullopt;
    rule.formula = std::move(*f);
    rule.style = r.style();
    rule.text = r.text(ck::kText);
    return common(std::move(rule));
  }
  if (t == "colorScale") {
    auto text = r.text(ck::kColorScale);
    if (!text) return std::nullopt;
    auto scale = cf_color_scale_from_json(*text);
    if (!scale) return std::nullopt;
    return common(cf_rule::ColorScale{{}, 0, {}, std::move(*scale)});
  }
  if (t == "dataBar") {
    auto text = r.text(ck::kDataBar);
    if (!text) return std::nullopt;
    auto bar = cf_data_bar_from_json(*text);
    if (!bar) return std::nullopt;
    return common(cf_rule::DataBar{{}, 0, {}, std::move(*bar)});
  }
  if (t == "iconSet") {
    auto text = r.text(ck::kIconSet);
    if (!text) return std::nullopt;
    auto icons = cf_icon_set_from_json(*text);
    if (!icons) return std::nullopt;
    return common(cf_rule::IconSet{{}, 0, {}, std::move(*icons)});
  }
  if (t == "top10") {
    cf_rule::Top10 rule;
    rule.rank = r.u32(ck::kRank).value_or(10);
    rule.percent = r.flag(ck::kPercent);
    rule.bottom = r.flag(ck::kBottom);
    rule.style = r.style();
    return common(std::move(rule));
  }
  if (t == "aboveAverage") {
    cf_rule::AboveAverage rule;
    rule.above_average = r.flag(ck::kAboveAverage).value_or(true);
    rule.equal_average = r.flag(ck::kEqualAverage);
    rule.std_dev = r.i32(ck::kStdDev);
    rule.style = r.style();
    rule.formula = r.text(ck::kFormula);
    return common(std::move(rule));
  }
  if (t == "duplicateValues") {
    cf_rule::DuplicateValues rule;
    rule.unique = r.flag(ck::kUnique);
    rule.style = r.style();
    return common(std::move(rule));
  }
  if (t == "containsText") {
    cf_rule::ContainsText rule;
    auto o = op();
    if (!o) return std::nullopt;
    rule.op = *o;
    rule.text = r.text(ck::kText).value_or(std::string());
    rule.style = r.style();
    rule.formula = r.text(ck::kFormula);
    return common(std::move(rule));
  }
  if (t == "containsBlanks") {
    cf_rule::ContainsBlanks rule;
    rule.blanks = r.flag(ck::kBlanks).value_or(true);
    rule.style = r.style();
    rule.formula = r.text(ck::kFormula);
    return common(std::move(rule));
  }
  if (t == "containsErrors") {
    cf_rule::ContainsErrors rule;
    rule.errors = r.flag(ck::kErrors).value_or(true);
    rule.style = r.style();
    rule.formula = r.text(ck::kFormula);
    return common(std::move(rule));
  }
  if (t == "timePeriod") {
    cf_rule::TimePeriod rule;
    auto p = r.text(ck::kTimePeriod);
    auto period = p ? types::from_name<CFTimePeriod>(*p) : std::nullopt;
    if (!period) return std::nullopt;
    rule.time_period = *period;
    rule.style = r.style();
    rule.formula = r.text(ck::kFormula);
    return common(std::move(rule));
  }
  return std::nullopt;
}

// "cf-parse-N": N as an unsigned 32-bit number; every other key sorts last.
std::uint32_t parse_ordinal(std::string_view key) {
  constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
  if (!key.starts_with(kParsePrefix) || key.size() == kParsePrefix.size()) return kNone;
  const auto v = parse_decimal_key(key.substr(kParsePrefix.size()));
  return v && *v < kNone ? static_cast<std::uint32_t>(*v) : kNone;
}

// "cf-N-...": N as an unsigned 64-bit number, else 0.
std::uint64_t cf_key_stamp(std::string_view key) {
  if (key.size() < 3 || !key.starts_with(kStampPrefix)) return 0;
  std::string_view rest = key.substr(kStampPrefix.size());
  return parse_decimal_key(rest.substr(0, rest.find('-'))).value_or(0);
}

std::int32_t first_priority(const ConditionalFormat& f) {
  return f.rules.empty() ? std::numeric_limits<std::int32_t>::max() : f.rules.front().priority();
}

}  // namespace

std::optional<collab::MapRef> get_sheet_cf_map(const collab::Txn& txn, const collab::MapRef& sheets,
                                               std::string_view sheet_key) {
  return get_nested_map(txn, sheets, sheet_key, key::kConditionalFormat);
}

DocValue json_value_to_doc_value(const json::Value& v) {
  switch (v.kind()) {
    case json::Value::Kind::null:
      return DocValue::null();
    case json::Value::Kind::boolean:
      return DocValue::boolean(v.as_bool());
    case json::Value::Kind::uint:
    case json::Value::Kind::int_:
    case json::Value::Kind::floating:
      return DocValue::number(v.as_double());
    case json::Value::Kind::string:
      return DocValue::text(v.as_string());
    case json::Value::Kind::array:
    case json::Value::Kind::object:
      return DocValue::text(json::to_text(v));
  }
  return DocValue::null();
}

std::vector<DocEntry> cf_entry_to_doc_entries(const ConditionalFormat& f) {
  std::vector<DocEntry> out;
  out.push_back({ck::kId, DocValue::text(f.id)});
  out.push_back({ck::kSheetId, DocValue::text(f.sheet_id)});
  out.push_back({ck::kRanges, DocValue::text(json::to_json(f.ranges))});
  if (f.pivot) out.push_back({ck::kPivot, DocValue::boolean(*f.pivot)});
  if (f.range_identities) out.push_back({ck::kRangeIdentities, DocValue::text(json::to_json(*f.range_identities))});
  return out;
}

std::vector<DocEntry> cf_rule_to_doc_entries(const CFRule& rule) {
  std::vector<DocEntry> out;
  out.push_back({ck::kType, DocValue::text(std::string(rule.type_name()))});
  out.push_back({ck::kId, DocValue::text(rule.id())});
  out.push_back({ck::kPriority, DocValue::number(rule.priority())});
  out.push_back({ck::kStopIfTrue, optional_flag(rule.stop_if_true())});
  std::visit(RuleWriter{out}, static_cast<const CFRule::variant&>(rule));
  return out;
}

std::optional<ConditionalFormat> read_conditional_format(const collab::Txn& txn, const collab::MapRef& entry) {
  const MapReader r{{txn, entry}};
  auto id = r.text(ck::kId);
  auto sheet_id = r.text(ck::kSheetId);
  if (!id || !sheet_id) return std::nullopt;
  ConditionalFormat f;
  f.id = std::move(*id);
  f.sheet_id = std::move(*sheet_id);
  f.pivot = r.flag(ck::kPivot);
  if (auto t = r.text(ck::kRanges)) {
    if (auto ranges = json::read_json<std::vector<SheetRangeRaw>>(*t)) f.ranges = std::move(*ranges);
  }
  if (auto t = r.text(ck::kRangeIdentities)) {
    if (auto ids = json::read_json<std::vector<CellIdRange>>(*t)) f.range_identities = std::move(*ids);
  }
  if (auto rules = r.get(ck::kRules, ValueKind::Array)) {
    rules->as_array().for_each(txn, [&](std::uint32_t, const collab::Value& v) {
      if (v.kind() != ValueKind::Map) return;
      if (auto rule = read_rule(txn, v.as_map())) f.rules.push_back(std::move(*rule));
    });
  }
  return f;
}

void write_conditional_format(collab::WriteTxn& txn, collab::MapRef cf_map, const ConditionalFormat& format) {
  collab::MapRef entry = insert_entries_map(txn, cf_map, format.id, cf_entry_to_doc_entries(format));
  collab::ArrayRef rules = entry.insert_array(txn, ck::kRules);
  for (const CFRule& rule : format.rules) {
    const std::vector<DocEntry> entries = cf_rule_to_doc_entries(rule);
    std::vector<collab::InEntry> in;
    in.reserve(entries.size());
    for (const DocEntry& e : entries) in.push_back(collab::InEntry{e.key, e.value.in()});
    rules.push(txn, collab::InValue::map(in));
  }
}

bool cf_listing_order(std::string_view key_a, const ConditionalFormat& a, std::string_view key_b,
                      const ConditionalFormat& b) {
  const auto oa = parse_ordinal(key_a);
  const auto ob = parse_ordinal(key_b);
  if (oa != ob) return oa < ob;
  const auto pa = first_priority(a);
  const auto pb = first_priority(b);
  if (pa != pb) return pa < pb;
  const auto sa = cf_key_stamp(key_a);
  const auto sb = cf_key_stamp(key_b);
  if (sa != sb) return sa < sb;
  return key_a < key_b;
}

std::vector<ConditionalFormat> read_sheet_conditional_formats(const WorkbookDoc& wb, SheetId sheet) {
  auto txn = wb.doc->read();
  auto map = get_sheet_cf_map(txn, wb.sheets, SmallHex::of(sheet));
  if (!map) return {};
  std::vector<std::pair<std::string, ConditionalFormat>> kept;
  map->for_each(txn, [&](std::string_view k, const collab::Value& v) {
    if (v.kind() != ValueKind::Map) return;
    if (auto f = read_conditional_format(txn, v.as_map())) kept.emplace_back(std::string(k), std::move(*f));
  });
  std::stable_sort(kept.begin(), kept.end(), [](const auto& x, const auto& y) {
    return cf_listing_order(x.first, x.second, y.first, y.second);
  });
  std::vector<ConditionalFormat> out;
  out.reserve(kept.size());
  for (auto& [k, f] : kept) out.push_back(std::move(f));
  return out;
}

bool set_conditional_format_ranges(const WorkbookDoc& wb, std::string_view id, SheetId sheet,
                                   std::span<const SheetRangeRaw> ranges) {
  auto txn = wb.doc->write(kOriginUser);
  auto map = get_sheet_cf_map(txn, wb.sheets, SmallHex::of(sheet));
  if (!map) return false;
  auto entry = get_map(txn, *map, id);
  if (!entry) return false;
  auto format = read_conditional_format(txn, *entry);
  if (!format) return false;
  if (ranges.empty()) {
    map->remove(txn, id);
    return true;
  }
  format->ranges.assign(ranges.begin(), ranges.end());
  map->remove(txn, id);
  write_conditional_format(txn, *map, *format);
  return true;
}

}  // namespace vek::document

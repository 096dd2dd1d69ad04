#include "vek/functions/criteria_keys.hpp"

#include <absl/container/flat_hash_map.h>
#include <absl/container/inlined_vector.h>

#include <algorithm>
#include <bit>
#include <cmath>

#include "criteria_maps.hpp"
#include "vek/functions/stat_values.hpp"
#include "vek/types/text.hpp"
#include "vek/types/value_coercion.hpp"

namespace vek::functions {

namespace {

constexpr double kSmallNumberLimit = 900000000.0;
constexpr double kKeyScale = 1e10;

const CellValue& empty_value() {
  static const CellValue& empty = *new CellValue();
  return empty;
}

const CellValue& at_or_empty(std::span<const CellValue> values, std::size_t i) {
  return i < values.size() ? values[i] : empty_value();
}

// Key ids of one criteria column, handed out in order of first appearance.
using KeyIds = absl::flat_hash_map<CriteriaKey, std::uint32_t>;

// Consecutive equal cells are common in criteria columns (sorted tables,
// shared texts): the id of the last cell is reused without hashing when the
// next one is the same number or the same shared text.
struct ColumnKeyReader {
  KeyIds ids;
  CriteriaKey scratch;
  const CellValue* last = nullptr;
  std::uint32_t last_id = 0;

  std::uint32_t id_of(const CellValue& v) {
    if (last != nullptr && same_payload(*last, v)) return last_id;
    assign_criteria_key(scratch, v);
    auto [it, inserted] = ids.try_emplace(scratch, static_cast<std::uint32_t>(ids.size()));
    last = &v;
    last_id = it->second;
    return last_id;
  }

  static bool same_payload(const CellValue& a, const CellValue& b) {
    if (a.kind() != b.kind()) return false;
    if (a.is_number()) return std::bit_cast<std::uint64_t>(a.as_number()) == std::bit_cast<std::uint64_t>(b.as_number());
    if (a.is_text()) return a.text().data() == b.text().data() && a.text().size() == b.text().size();
    return false;
  }
};

}  // namespace

std::int64_t number_key(double x) noexcept {
  if (std::fabs(x) <= kSmallNumberLimit) {
    double t = x * kKeyScale;
    t += std::copysign(0.49999999999999994, t);
    return static_cast<std::int64_t>(std::trunc(t));
  }
  return std::bit_cast<std::int64_t>(x);
}

void assign_criteria_key(CriteriaKey& out, const CellValue& value) {
  out.payload_ = 0;
  out.text_.clear();
  switch (value.kind()) {
    case CellValue::Kind::Number:
      out.kind_ = CriteriaKey::Kind::Number;
      out.payload_ = number_key(value.as_number());
      return;
    case CellValue::Kind::Text: {
      const std::string_view text = value.text();
      if (auto x = types::parse_float_literal(types::trim_white_space(text)); x && std::isfinite(*x)) {
        out.kind_ = CriteriaKey::Kind::Number;
        out.payload_ = number_key(*x);
        return;
      }
      out.kind_ = CriteriaKey::Kind::Text;
      types::append_unicode_lowercase(out.text_, text);
      return;
    }
    case CellValue::Kind::Boolean:
      out.kind_ = CriteriaKey::Kind::Bool;
      out.payload_ = value.as_boolean() ? 1 : 0;
      return;
    case CellValue::Kind::Control:
      out.kind_ = CriteriaKey::Kind::Bool;
      out.payload_ = value.as_control().value ? 1 : 0;
      return;
    case CellValue::Kind::Error:
      out.kind_ = CriteriaKey::Kind::Error;
      out.payload_ = static_cast<std::int64_t>(value.error_kind());
      return;
    case CellValue::Kind::Image: {
      std::string shown;
      types::append_coerced_text(shown, value);
      out.kind_ = CriteriaKey::Kind::Text;
      types::append_unicode_lowercase(out.text_, shown);
      return;
    }
    case CellValue::Kind::Array: {
      const types::CellArray& array = value.as_array();
      if (array.rows() == 1 && array.cols() == 1) {
        assign_criteria_key(out, array.data()[0]);
        return;
      }
      break;
    }
    case CellValue::Kind::Null:
      break;
  }
  out.kind_ = CriteriaKey::Kind::Empty;
}

CriteriaKey criteria_key_of(const CellValue& value) {
  CriteriaKey key;
  assign_criteria_key(key, value);
  return key;
}

// ---------------------------------------------------------------------------
// Column index

struct ColumnIndex::Groups {
  struct Span {
    std::uint32_t offset = 0;
    std::uint32_t count = 0;
  };
  absl::flat_hash_map<CriteriaKey, Span> spans;
  std::vector<std::uint32_t> positions;  // grouped by key, ascending within a group
};

ColumnIndex::ColumnIndex(std::span<const CellValue> values) : element_count_(static_cast<std::uint32_t>(values.size())) {
  // Each element's group, then the groups laid out one after the other.
  ColumnKeyReader reader;
  std::vector<std::uint32_t> group_of(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) group_of[i] = reader.id_of(values[i]);
  std::vector<std::uint32_t> start(reader.ids.size() + 1, 0);
  for (std::uint32_t g : group_of) ++start[g + 1];
  for (std::size_t g = 1; g < start.size(); ++g) start[g] += start[g - 1];

  auto groups = std::make_unique<Groups>();
  groups->positions.resize(values.size());
  std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
  for (std::size_t i = 0; i < group_of.size(); ++i) groups->positions[next[group_of[i]]++] = static_cast<std::uint32_t>(i);
  groups->spans.reserve(reader.ids.size());
  for (auto& [key, g] : reader.ids) groups->spans.emplace(key, Groups::Span{start[g], start[g + 1] - start[g]});
  groups_ = std::move(groups);
}

ColumnIndex::~ColumnIndex() = default;

std::span<const std::uint32_t> ColumnIndex::positions(const CriteriaKey& key) const {
  auto it = groups_->spans.find(key);
  if (it == groups_->spans.end()) return {};
  return std::span<const std::uint32_t>(groups_->positions).subspan(it->second.offset, it->second.count);
}

// ---------------------------------------------------------------------------
// Bit sets

std::uint64_t ColumnBitset::count() const noexcept {
  std::uint64_t n = 0;
  for (std::uint64_t w : words) n += static_cast<std::uint64_t>(std::popcount(w));
  return n;
}

ColumnBitset all_ones_bitset(std::uint32_t bit_count) {
  ColumnBitset out(bit_count);
  std::fill(out.words.begin(), out.words.end(), ~std::uint64_t{0});
  if (const std::uint32_t rest = bit_count % 64; rest != 0) out.words.back() = (std::uint64_t{1} << rest) - 1;
  return out;
}

void bitset_and(ColumnBitset& accumulator, const ColumnBitset& other) {
  if (accumulator.bit_count == other.bit_count) {
    for (std::size_t w = 0; w < accumulator.words.size(); ++w) accumulator.words[w] &= other.words[w];
    return;
  }
  // Positions at or beyond the shorter length do not survive.
  const std::uint32_t common = std::min(accumulator.bit_count, other.bit_count);
  const std::size_t full_words = common / 64;
  for (std::size_t w = 0; w < full_words; ++w) accumulator.words[w] &= other.words[w];
  std::size_t w = full_words;
  if (const std::uint32_t rest = common % 64; rest != 0) {
    accumulator.words[w] &= other.words[w] & ((std::uint64_t{1} << rest) - 1);
    ++w;
  }
  for (; w < accumulator.words.size(); ++w) accumulator.words[w] = 0;
}

ColumnBitset bitset_for_key(const ColumnIndex& index, const CellValue& criterion) {
  ColumnBitset out(index.element_count());
  const CriteriaKey key = criteria_key_of(criterion);
  for (std::uint32_t p : index.positions(key)) out.set(p);
  if (key.is_empty_text())
    for (std::uint32_t p : index.positions(CriteriaKey())) out.set(p);
  return out;
}

// ---------------------------------------------------------------------------
// SUMIFS group sums

// Each criteria column's keys get ids; a row's group is the tuple of its ids,
// laid out densely (mixed radix) when the tuples possible are few, else
// hashed as one 64-bit number, else as a tuple.
struct SumifsGroupMap::Groups {
  using Tuple = absl::InlinedVector<std::uint32_t, 4>;
  std::vector<KeyIds> columns;
  std::vector<std::uint64_t> strides;  // of the mixed-radix group number
  bool combined = false;               // group numbers fit in 64 bits
  std::vector<SumifsGroupEntry> dense;
  std::vector<std::uint8_t> present;   // of the dense groups
  absl::flat_hash_map<std::uint64_t, SumifsGroupEntry> by_number;
  absl::flat_hash_map<Tuple, SumifsGroupEntry> by_tuple;

  std::uint64_t number_of(const std::uint32_t* ids) const {
    std::uint64_t n = 0;
    for (std::size_t j = 0; j < strides.size(); ++j) n += ids[j] * strides[j];
    return n;
  }
};

SumifsGroupMap::SumifsGroupMap() : groups_(std::make_unique<Groups>()) {}
SumifsGroupMap::~SumifsGroupMap() = default;

std::size_t SumifsGroupMap::group_count() const noexcept {
  const Groups& g = *groups_;
  if (!g.dense.empty()) return static_cast<std::size_t>(std::count(g.present.begin(), g.present.end(), 1));
  return g.combined ? g.by_number.size() : g.by_tuple.size();
}

namespace {

void add_to_group(SumifsGroupEntry& entry, const CellValue& v) {
  if (entry.errored) return;
  if (v.is_error()) {
    entry.errored = true;
    entry.error_kind = v.error_kind();
  } else if (v.is_number()) {
    kahan_add(entry.sum, entry.compensation, v.as_number());
  }
}

}  // namespace

std::shared_ptr<const SumifsGroupMap> build_sumifs_group_map(
    std::span<const std::span<const CellValue>> criteria_columns, std::span<const CellValue> sum_values,
    std::uint32_t row_count) {
  std::shared_ptr<SumifsGroupMap> map(new SumifsGroupMap());
  map->row_count_ = row_count;
  SumifsGroupMap::Groups& g = *map->groups_;
  const std::size_t m = criteria_columns.size();

  // The ids of every row, column by column.
  std::vector<std::uint32_t> ids(m * static_cast<std::size_t>(row_count));
  g.columns.reserve(m);
  for (std::size_t j = 0; j < m; ++j) {
    ColumnKeyReader reader;
    for (std::uint32_t w = 0; w < row_count; ++w)
      ids[static_cast<std::size_t>(w) * m + j] = reader.id_of(at_or_empty(criteria_columns[j], w));
    g.columns.push_back(std::move(reader.ids));
  }

  // The mixed-radix strides, while the product of the key counts fits.
  std::uint64_t product = 1;
  g.combined = true;
  g.strides.resize(m);
  for (std::size_t j = m; j-- > 0;) {
    g.strides[j] = product;
    const std::uint64_t n = std::max<std::uint64_t>(g.columns[j].size(), 1);
    if (product > UINT64_MAX / n) {
      g.combined = false;
      break;
    }
    product *= n;
  }
  const bool dense = g.combined && product <= std::max<std::uint64_t>(row_count, 4096);
  if (dense) {
    g.dense.resize(product);
    g.present.resize(product);
  }
  for (std::uint32_t w = 0; w < row_count; ++w) {
    const std::uint32_t* row_ids = ids.data() + static_cast<std::size_t>(w) * m;
    SumifsGroupEntry* entry = nullptr;
    if (dense) {
      const std::uint64_t n = g.number_of(row_ids);
      g.present[n] = 1;
      entry = &g.dense[n];
    } else if (g.combined) {
      entry = &g.by_number[g.number_of(row_ids)];
    } else {
      entry = &g.by_tuple[SumifsGroupMap::Groups::Tuple(row_ids, row_ids + m)];
    }
    add_to_group(*entry, at_or_empty(sum_values, w));
  }
  return map;
}

std::optional<SumifsGroupEntry> sumifs_group_lookup(const SumifsGroupMap& map, std::span<const CriteriaKey> keys) {
  const SumifsGroupMap::Groups& g = *map.groups_;
  if (keys.size() != g.columns.size()) return std::nullopt;
  SumifsGroupMap::Groups::Tuple tuple(keys.size());
  for (std::size_t j = 0; j < keys.size(); ++j) {
    auto it = g.columns[j].find(keys[j]);
    if (it == g.columns[j].end()) return std::nullopt;
    tuple[j] = it->second;
  }
  if (!g.dense.empty()) {
    const std::uint64_t n = g.number_of(tuple.data());
    if (g.present[n] == 0) return std::nullopt;
    return g.dense[n];
  }
  if (g.combined) {
    auto it = g.by_number.find(g.number_of(tuple.data()));
    if (it == g.by_number.end()) return std::nullopt;
    return it->second;
  }
  auto it = g.by_tuple.find(tuple);
  if (it == g.by_tuple.end()) return std::nullopt;
  return it->second;
}

// ---------------------------------------------------------------------------
// Frequency maps

namespace detail {

SumFrequencyMap build_sum_frequency_map(std::span<const CellValue> criteria_values,
                                        std::span<const CellValue> sum_values) {
  SumFrequencyMap map;
  const std::size_t n = std::min(criteria_values.size(), sum_values.size());
  CriteriaKey key;
  for (std::size_t i = 0; i < n; ++i) {
    assign_criteria_key(key, criteria_values[i]);
    FrequencyEntry& entry = map[key];
    if (entry.errored) continue;
    const CellValue& v = sum_values[i];
    if (v.is_error()) {
      entry.errored = true;
      entry.error_kind = v.error_kind();
    } else if (v.is_number()) {
      kahan_add(entry.sum, entry.compensation, v.as_number());
      ++entry.count;
    }
  }
  return map;
}

CountFrequencyMap build_count_frequency_map(std::span<const CellValue> values) {
  CountFrequencyMap map;
  CriteriaKey key;
  for (const CellValue& v : values) {
    assign_criteria_key(key, v);
    ++map[key];
  }
  return map;
}

std::expected<SumCount, CellErrorKind> sum_frequency_answer(const SumFrequencyMap& map, const CellValue& criterion) {
  const CriteriaKey key = criteria_key_of(criterion);
  const FrequencyEntry* taken[2] = {nullptr, nullptr};
  if (auto it = map.find(key); it != map.end()) taken[0] = &it->second;
  if (key.is_empty_text())
    if (auto it = map.find(CriteriaKey()); it != map.end()) taken[1] = &it->second;
  SumCount out;
  for (const FrequencyEntry* e : taken) {
    if (e == nullptr) continue;
    if (e->errored) return std::unexpected(e->error_kind);
    out.sum += e->sum;
    out.count += e->count;
  }
  return out;
}

std::uint64_t count_frequency_answer(const CountFrequencyMap& map, const CellValue& criterion) {
  const CriteriaKey key = criteria_key_of(criterion);
  std::uint64_t n = 0;
  if (auto it = map.find(key); it != map.end()) n += it->second;
  if (key.is_empty_text())
    if (auto it = map.find(CriteriaKey()); it != map.end()) n += it->second;
  return n;
}

}  // namespace detail

}  // namespace vek::functions

#pragma once
// The fast routes of equality criteria: a value's CriteriaKey, so that an
// equality criterion is answered by hashing instead of by testing every cell;
// the positions of every key of a range (ColumnIndex), the bit sets of
// positions that criteria combine in (ColumnBitset), and the SUMIFS group
// sums of many criteria columns (SumifsGroupMap).
//
// Equality by key differs from the compiled matchers: texts compare after
// full lower-casing but untrimmed, a text is a number only when it is a plain
// float literal (no dates), a boolean matches checkboxes too and errors match
// by kind whatever their message.
//
// Positions and bit counts are 32-bit: a range reaches these routes as an
// array value, far below that size.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vek/types/cell_value.hpp"

namespace vek::functions {

using types::CellErrorKind;
using types::CellValue;

// The normalised form in which criteria values and cells compare for
// equality.
class CriteriaKey {
 public:
  enum class Kind : std::uint8_t { Number, Text, Bool, Empty, Error };

  CriteriaKey() noexcept = default;  // Empty
  static CriteriaKey number(std::int64_t key) noexcept { return CriteriaKey(Kind::Number, key); }
  static CriteriaKey text(std::string lowered) {
    CriteriaKey k(Kind::Text, 0);
    k.text_ = std::move(lowered);
    return k;
  }
  static CriteriaKey boolean(bool b) noexcept { return CriteriaKey(Kind::Bool, b ? 1 : 0); }
  static CriteriaKey error(CellErrorKind kind) noexcept { return CriteriaKey(Kind::Error, static_cast<std::int64_t>(kind)); }

  Kind kind() const noexcept { return kind_; }
  // Number: the key integer; Bool: 0 or 1; Error: the kind's code.
  std::int64_t payload() const noexcept { return payload_; }
  // Text: the lower-cased text.
  std::string_view text() const noexcept { return text_; }
  bool is_empty_text() const noexcept { return kind_ == Kind::Text && text_.empty(); }

  friend bool operator==(const CriteriaKey& a, const CriteriaKey& b) noexcept {
    return a.kind_ == b.kind_ && a.payload_ == b.payload_ && a.text_ == b.text_;
  }
  template <typename H>
  friend H AbslHashValue(H h, const CriteriaKey& k) {
    return H::combine(std::move(h), k.kind_, k.payload_, k.text_);
  }

 private:
  friend void assign_criteria_key(CriteriaKey& out, const CellValue& value);
  CriteriaKey(Kind kind, std::int64_t payload) noexcept : kind_(kind), payload_(payload) {}

  Kind kind_ = Kind::Empty;
  std::int64_t payload_ = 0;
  std::string text_;
};

// The key integer of a number: up to 9e8 in magnitude the number times 1e10
// rounded half away from zero (numbers compare on a grid of 1e-10), beyond
// that the number's own 64-bit pattern (only identical numbers share it).
std::int64_t number_key(double x) noexcept;

// The key of a value: a number as above; a text trimmed and read as a float
// literal when that gives a finite number, else its full lower-case form
// untrimmed; a boolean or checkbox its state; an error its kind; an empty
// value Empty; a 1x1 array its element's key, any other array Empty; a
// picture the lower-cased text it shows.
CriteriaKey criteria_key_of(const CellValue& value);
// The same into `out`, reusing its text's storage.
void assign_criteria_key(CriteriaKey& out, const CellValue& value);

// The positions of each key among a range's elements (row-major), ascending.
// Immutable once built and shared.
class ColumnIndex {
 public:
  explicit ColumnIndex(std::span<const CellValue> values);
  ~ColumnIndex();
  ColumnIndex(const ColumnIndex&) = delete;
  ColumnIndex& operator=(const ColumnIndex&) = delete;

  std::uint32_t element_count() const noexcept { return element_count_; }
  // Where the key occurs; empty when it does not.
  std::span<const std::uint32_t> positions(const CriteriaKey& key) const;

 private:
  struct Groups;
  std::uint32_t element_count_ = 0;
  std::unique_ptr<const Groups> groups_;
};

// A set of element positions: bit i of word i / 64 stands for position i;
// bits at or beyond bit_count are zero.
struct ColumnBitset {
  std::vector<std::uint64_t> words;
  std::uint32_t bit_count = 0;

  explicit ColumnBitset(std::uint32_t bits = 0) : words((bits + 63) / 64), bit_count(bits) {}
  bool test(std::uint32_t i) const noexcept { return ((words[i >> 6] >> (i & 63)) & 1u) != 0; }
  void set(std::uint32_t i) noexcept { words[i >> 6] |= std::uint64_t{1} << (i & 63); }
  std::uint64_t count() const noexcept;
  // Calls f(position) for every set bit in ascending order.
  template <class F>
  void for_each_set(F&& f) const {
    for (std::size_t w = 0; w < words.size(); ++w) {
      for (std::uint64_t bits = words[w]; bits != 0; bits &= bits - 1)
        f(static_cast<std::uint32_t>(w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits))));
    }
  }
  friend bool operator==(const ColumnBitset&, const ColumnBitset&) = default;
};

// Every position below `bit_count` set.
ColumnBitset all_ones_bitset(std::uint32_t bit_count);

// Keeps in `accumulator` the positions also set in `other`: a position
// survives only when it is set in both and lies inside both lengths.
void bitset_and(ColumnBitset& accumulator, const ColumnBitset& other);

// The positions of the index whose key is the criterion's; for an empty-text
// criterion the empty values' positions too.
ColumnBitset bitset_for_key(const ColumnIndex& index, const CellValue& criterion);

// Kahan-compensated sum with the first error met.
struct SumifsGroupEntry {
  bool errored = false;
  CellErrorKind error_kind = CellErrorKind::Na;  // the first error of the group
  double sum = 0;
  double compensation = 0;
};

// The sums of a sum column grouped by the tuple of keys of several criteria
// columns at each row. Immutable once built and shared.
class SumifsGroupMap {
 public:
  ~SumifsGroupMap();
  SumifsGroupMap(const SumifsGroupMap&) = delete;
  SumifsGroupMap& operator=(const SumifsGroupMap&) = delete;

  std::size_t group_count() const noexcept;
  // The rows the map was built over (its weight in a cache).
  std::uint32_t row_count() const noexcept { return row_count_; }

 private:
  struct Groups;
  friend std::shared_ptr<const SumifsGroupMap> build_sumifs_group_map(
      std::span<const std::span<const CellValue>> criteria_columns, std::span<const CellValue> sum_values,
      std::uint32_t row_count);
  friend std::optional<SumifsGroupEntry> sumifs_group_lookup(const SumifsGroupMap& map,
                                                             std::span<const CriteriaKey> keys);
  SumifsGroupMap();

  std::uint32_t row_count_ = 0;
  std::unique_ptr<Groups> groups_;
};

// One pass over rows 0 to row_count - 1: the tuple of the criteria columns'
// keys at the row (an empty value past a column's end) picks the group, the
// sum value at the row (an empty value past its end) is added when it is a
// number or poisons the group when it is an error. With no criteria column
// every row falls in one group.
std::shared_ptr<const SumifsGroupMap> build_sumifs_group_map(
    std::span<const std::span<const CellValue>> criteria_columns, std::span<const CellValue> sum_values,
    std::uint32_t row_count);

// The group of a key tuple (one key per criteria column, in order); none
// when no row has it.
std::optional<SumifsGroupEntry> sumifs_group_lookup(const SumifsGroupMap& map, std::span<const CriteriaKey> keys);

}  // namespace vek::functions

#pragma once
// Stable 128-bit ids of sheets, rows, columns and cells, their 32-digit key
// form, the UUID text readers, virtual cell ids and column letters.
#include <compare>
#include <cstdint>
#include <expected>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

namespace vek::types {

__extension__ typedef unsigned __int128 U128;

// A 128-bit id; Tag keeps the id families apart (no conversion between them).
template <class Tag>
class Id128 {
 public:
  constexpr Id128() noexcept = default;
  constexpr explicit Id128(U128 value) noexcept
      : hi_(static_cast<std::uint64_t>(value >> 64)), lo_(static_cast<std::uint64_t>(value)) {}
  constexpr Id128(std::uint64_t high, std::uint64_t low) noexcept : hi_(high), lo_(low) {}

  constexpr U128 value() const noexcept { return (static_cast<U128>(hi_) << 64) | lo_; }
  constexpr std::uint64_t high() const noexcept { return hi_; }
  constexpr std::uint64_t low() const noexcept { return lo_; }

  // The key form: 32 lower-case hexadecimal digits.
  std::string to_hex() const;

  friend constexpr bool operator==(const Id128&, const Id128&) = default;
  friend constexpr std::strong_ordering operator<=>(const Id128&, const Id128&) = default;

  template <class H>
  friend H AbslHashValue(H h, const Id128& id) {
    return H::combine(std::move(h), id.hi_, id.lo_);
  }

 private:
  std::uint64_t hi_ = 0;
  std::uint64_t lo_ = 0;
};

struct SheetIdTag {
  static constexpr std::string_view kName = "SheetId";
};
struct CellIdTag {
  static constexpr std::string_view kName = "CellId";
};
struct RowIdTag {
  static constexpr std::string_view kName = "RowId";
};
struct ColIdTag {
  static constexpr std::string_view kName = "ColId";
};

using SheetId = Id128<SheetIdTag>;
using CellId = Id128<CellIdTag>;
using RowId = Id128<RowIdTag>;
using ColId = Id128<ColIdTag>;

// The key form of a 128-bit identifier: 32 lower-case hexadecimal digits,
// most significant first.
std::string encode_hex_id(U128 id);
void append_hex_id(std::string& out, U128 id);

template <class Tag>
std::string Id128<Tag>::to_hex() const {
  return encode_hex_id(value());
}

// The hyphenated UUID form (8-4-4-4-12 lower-case digits).
std::string uuid_text(U128 id);

// Diagnostics only: "CellId(00000000-0000-0000-0000-000000000001)".
template <class Tag>
std::string debug_string(const Id128<Tag>& id) {
  return std::string(Tag::kName) + "(" + uuid_text(id.value()) + ")";
}
void write_id_debug(std::ostream& os, std::string_view name, U128 id);
template <class Tag>
std::ostream& operator<<(std::ostream& os, const Id128<Tag>& id) {
  write_id_debug(os, Tag::kName, id.value());
  return os;
}

// A text that is no UUID form, with the reader's description.
struct UuidError {
  std::string message;
  friend bool operator==(const UuidError&, const UuidError&) = default;
};

// Reads a UUID text: 32 hex digits, the hyphenated 8-4-4-4-12 form, that
// form in braces, or "urn:uuid:" and that form. Digits of either case; the
// 16 bytes are taken big-endian.
std::expected<U128, UuidError> parse_uuid(std::string_view text);

// Reader of stored 128-bit id fields in UUID text (same forms as parse_uuid).
std::expected<U128, UuidError> deserialize_uuid_str(std::string_view text);

// High word of every virtual cell id; the id allocator never issues it.
inline constexpr std::uint64_t kVirtualCellIdHigh = 0xFFFFFFFFFFFFFFFEULL;

// The id of a cell that has no allocated id, derived from its sheet, row
// and column ids.
CellId virtual_cell_id(SheetId sheet, RowId row, ColId col) noexcept;

inline constexpr bool is_virtual_cell_id(CellId id) noexcept { return id.high() == kVirtualCellIdHigh; }

// Appends the A1-style letters of a 0-based column index (0 -> A, 26 -> AA).
void col_to_letter(std::uint32_t col, std::string& out);

}  // namespace vek::types

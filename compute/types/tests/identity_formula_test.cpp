#include "vek/types/identity_formula.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace vek::types {
namespace {

const SheetId kSheet1{1};
const SheetId kSheet2{2};

// Cells 1..; rows and columns by id on two sheets.
class MapResolver : public IdentityTargetResolver {
 public:
  std::map<U128, CellTarget> cells;
  std::map<U128, AxisTarget> rows;
  std::map<U128, AxisTarget> cols;

  std::optional<CellTarget> resolve_cell(CellId id) const override { return find(cells, id.value()); }
  std::optional<AxisTarget> resolve_row(RowId id) const override { return find(rows, id.value()); }
  std::optional<AxisTarget> resolve_col(ColId id) const override { return find(cols, id.value()); }
  std::optional<std::string> sheet_name(SheetId) const override { return std::nullopt; }
  SheetId current_sheet() const override { return kSheet1; }

 private:
  template <class T>
  static std::optional<T> find(const std::map<U128, T>& m, U128 key) {
    auto it = m.find(key);
    if (it == m.end()) return std::nullopt;
    return it->second;
  }
};

MapResolver fixture() {
  MapResolver r;
  r.cells[1] = {kSheet1, 0, 0};
  r.cells[2] = {kSheet1, 4, 2};
  r.cells[3] = {kSheet2, 9, 27};
  r.rows[10] = {kSheet1, 4};
  r.rows[11] = {kSheet1, 6};
  r.rows[12] = {kSheet2, 1};
  r.cols[20] = {kSheet1, 2};
  r.cols[21] = {kSheet1, 25};
  r.cols[22] = {kSheet2, 3};
  return r;
}

constexpr U128 kGone = 999;  // an id that no longer resolves

std::string write(const IdentityRef& ref, const IdentityTargetResolver& resolver, IdentityDisplayOptions o = {}) {
  std::string out = "x";  // writers append
  std::visit(
      [&](const auto& r) {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, IdentityCellRef>) write_cell_target(r, resolver, o, out);
        else if constexpr (std::is_same_v<T, IdentityRangeRef>) write_range_target(r, resolver, o, out);
        else if constexpr (std::is_same_v<T, IdentityRectRangeRef>) write_rect_range_target(r, resolver, o, out);
        else if constexpr (std::is_same_v<T, IdentityFullRowRef>) write_full_row_target(r, resolver, o, out);
        else if constexpr (std::is_same_v<T, IdentityRowRangeRef>) write_row_range_target(r, resolver, o, out);
        else if constexpr (std::is_same_v<T, IdentityFullColRef>) write_full_col_target(r, resolver, o, out);
        else if constexpr (std::is_same_v<T, IdentityColRangeRef>) write_col_range_target(r, resolver, o, out);
        else write_ref_error(out);
      },
      ref);
  return out.substr(1);
}

TEST(IdentityTargets, WrittenInA1AndR1C1) {
  const MapResolver r = fixture();
  const IdentityDisplayOptions a1{};
  const IdentityDisplayOptions r1c1_origin{true, 0, 0};
  const IdentityDisplayOptions r1c1_based{true, 1, 5};
  struct Case {
    const char* what;
    IdentityRef ref;
    IdentityDisplayOptions options;
    const char* text;
  };
  const Case cases[] = {
      {"relative cell", IdentityCellRef{CellId(1), false, false}, a1, "A1"},
      {"absolute cell", IdentityCellRef{CellId(1), true, true}, a1, "$A$1"},
      {"mixed cell", IdentityCellRef{CellId(2), true, false}, a1, "C$5"},
      {"cell on another sheet, no prefix", IdentityCellRef{CellId(3), false, true}, a1, "$AB10"},
      {"R1C1 at the base", IdentityCellRef{CellId(1), false, false}, r1c1_origin, "RC"},
      {"R1C1 relative", IdentityCellRef{CellId(2), false, false}, r1c1_based, "R[3]C[-3]"},
      {"R1C1 absolute", IdentityCellRef{CellId(2), true, true}, r1c1_based, "R5C3"},
      {"R1C1 mixed", IdentityCellRef{CellId(2), true, false}, r1c1_based, "R5C[-3]"},
      {"range", IdentityRangeRef{CellId(1), CellId(2), true, false, false, true}, a1, "A$1:$C5"},
      {"range across sheets", IdentityRangeRef{CellId(1), CellId(3)}, a1, "A1:AB10"},
      {"range R1C1", IdentityRangeRef{CellId(1), CellId(2)}, r1c1_based, "R[-1]C[-5]:R[3]C[-3]"},
      {"rectangle", IdentityRectRangeRef{kSheet1, RowId(10), ColId(20), RowId(11), ColId(21), false, true, true, false},
       a1, "$C5:Z$7"},
      {"rectangle R1C1", IdentityRectRangeRef{kSheet1, RowId(10), ColId(20), RowId(11), ColId(21), true, true, false, false},
       r1c1_based, "R5C3:R[5]C[20]"},
      {"full row", IdentityFullRowRef{RowId(10), false}, a1, "5:5"},
      {"full row absolute", IdentityFullRowRef{RowId(10), true}, a1, "$5:$5"},
      {"full row R1C1", IdentityFullRowRef{RowId(10), false}, r1c1_based, "R[3]:R[3]"},
      {"row range", IdentityRowRangeRef{RowId(10), RowId(11), false, true}, a1, "5:$7"},
      {"row range R1C1", IdentityRowRangeRef{RowId(10), RowId(11), true, false}, r1c1_based, "R5:R[5]"},
      {"full column", IdentityFullColRef{ColId(20), false}, a1, "C:C"},
      {"full column absolute", IdentityFullColRef{ColId(21), true}, a1, "$Z:$Z"},
      {"full column R1C1", IdentityFullColRef{ColId(20), false}, r1c1_origin, "C[2]:C[2]"},
      {"column range", IdentityColRangeRef{ColId(20), ColId(21), true, false}, a1, "$C:Z"},
      {"column range R1C1", IdentityColRangeRef{ColId(20), ColId(21), true, false}, r1c1_based, "C3:C[20]"},
  };
  for (const Case& c : cases) EXPECT_EQ(write(c.ref, r, c.options), c.text) << c.what;
}

TEST(IdentityTargets, UnresolvableIdsWriteRefError) {
  const MapResolver r = fixture();
  struct Case {
    const char* what;
    IdentityRef ref;
  };
  const Case cases[] = {
      {"deleted cell", IdentityCellRef{CellId(kGone)}},
      {"range whose end cell was deleted", IdentityRangeRef{CellId(1), CellId(kGone)}},
      {"range whose start cell was deleted", IdentityRangeRef{CellId(kGone), CellId(1)}},
      {"rectangle with a deleted row", IdentityRectRangeRef{kSheet1, RowId(10), ColId(20), RowId(kGone), ColId(21)}},
      {"rectangle with a column on another sheet", IdentityRectRangeRef{kSheet1, RowId(10), ColId(20), RowId(11), ColId(22)}},
      {"rectangle on a sheet its ids are not on", IdentityRectRangeRef{kSheet2, RowId(10), ColId(20), RowId(11), ColId(21)}},
      {"deleted full row", IdentityFullRowRef{RowId(kGone)}},
      {"row range with a deleted end", IdentityRowRangeRef{RowId(10), RowId(kGone)}},
      {"deleted full column", IdentityFullColRef{ColId(kGone)}},
      {"column range with a deleted start", IdentityColRangeRef{ColId(kGone), ColId(20)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(write(c.ref, r), "#REF!") << c.what;
    EXPECT_EQ(write(c.ref, r, {true, 3, 3}), "#REF!") << c.what;
  }
}

TEST(IdentityTargets, RectRangeSheet) {
  const MapResolver r = fixture();
  EXPECT_EQ(rect_range_sheet({kSheet1, RowId(10), ColId(20), RowId(11), ColId(21)}, r), kSheet1);
  EXPECT_EQ(rect_range_sheet({kSheet2, RowId(12), ColId(22), RowId(12), ColId(22)}, r), kSheet2);
  EXPECT_EQ(rect_range_sheet({kSheet1, RowId(10), ColId(22), RowId(11), ColId(21)}, r), std::nullopt);
  EXPECT_EQ(rect_range_sheet({kSheet1, RowId(10), ColId(20), RowId(kGone), ColId(21)}, r), std::nullopt);
}

TEST(IdentityTargets, LargestIndicesInBothNotations) {
  MapResolver r;
  r.cells[1] = {kSheet1, 4294967295u, 4294967295u};
  EXPECT_EQ(write(IdentityCellRef{CellId(1)}, r), "MWLQKWV4294967296");
  EXPECT_EQ(write(IdentityCellRef{CellId(1)}, r, {true, 0, 0}), "R[4294967295]C[4294967295]");
  EXPECT_EQ(write(IdentityCellRef{CellId(1), true, true}, r, {true, 0, 0}), "R4294967296C4294967296");
  r.cells[1] = {kSheet1, 0, 0};
  EXPECT_EQ(write(IdentityCellRef{CellId(1)}, r, {true, 4294967295u, 4294967295u}), "R[-4294967295]C[-4294967295]");
}

}  // namespace
}  // namespace vek::types

// Range views: payload decoding (and a fuzz run of the decoders over hostile
// payloads), virtual cells of small and large views, view values in the
// column store under stored cells, and virtual ids that follow moved rows.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "mirror_fixtures.hpp"
#include "vek/document/keys.hpp"
#include "vek/engine/range_payload.hpp"

namespace vek::engine {
namespace {

using namespace mirror_testing;
using Bytes = std::vector<std::uint8_t>;

const SheetId kSheet{0, 0x77};

void put_u64(Bytes& b, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put_f64(Bytes& b, double x) { put_u64(b, std::bit_cast<std::uint64_t>(x)); }
void put_u32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

Bytes f64s(std::initializer_list<double> xs) {
  Bytes b;
  for (double x : xs) put_f64(b, x);
  return b;
}

// MixedCbor entries.
struct Cbor {
  Bytes b;
  Cbor& empty() { return b.push_back(0), *this; }
  Cbor& number(double x) {
    b.push_back(1);
    put_f64(b, x);
    return *this;
  }
  Cbor& text(std::string_view t) {
    b.push_back(2);
    put_u32(b, static_cast<std::uint32_t>(t.size()));
    b.insert(b.end(), t.begin(), t.end());
    return *this;
  }
  Cbor& boolean(std::uint8_t v) { return b.push_back(3), b.push_back(v), *this; }
  Cbor& error(std::uint8_t k) { return b.push_back(4), b.push_back(k), *this; }
  Cbor& raw(std::initializer_list<std::uint8_t> bytes) { return b.insert(b.end(), bytes), *this; }
};

CellValue err(CellErrorKind k) { return CellValue::error(k); }

TEST(RangePayload, Decoding) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    RangeEncoding encoding;
    Bytes payload;
    std::vector<CellValue> want;  // entries 0, 1, ...
  };
  Bytes i64;
  put_u64(i64, static_cast<std::uint64_t>(-42));
  const Case cases[] = {
      {"F64Le: NaN empty, infinities #NUM!, -0 as 0, past the end empty", RangeEncoding::F64Le,
       f64s({std::nan(""), inf, -inf, -0.0, 2.5}), {CellValue(), err(CellErrorKind::Num), err(CellErrorKind::Num), num(0), num(2.5), CellValue()}},
      {"F64Le: a cut last entry reads empty", RangeEncoding::F64Le, [] {
         Bytes b = f64s({1});
         b.resize(12);
         return b;
       }(), {num(1), CellValue()}},
      {"I64Le", RangeEncoding::I64Le, i64, {num(-42), CellValue()}},
      {"None", RangeEncoding::None, f64s({1}), {CellValue()}},
      {"MixedCbor: every tag", RangeEncoding::MixedCbor,
       Cbor().empty().number(-0.0).text("héllo").boolean(7).error(10).number(inf).b,
       {CellValue(), num(0), text("héllo"), CellValue::boolean(true), err(CellErrorKind::Circ), err(CellErrorKind::Num),
        CellValue()}},
      {"MixedCbor: text that is not UTF-8 reads empty, decoding goes on", RangeEncoding::MixedCbor,
       Cbor().text("\xC3").number(3).b, {CellValue(), num(3)}},
      {"MixedCbor: tag 7 ends the stream", RangeEncoding::MixedCbor, Cbor().number(1).raw({7}).number(2).b,
       {num(1), CellValue(), CellValue()}},
      {"MixedCbor: error byte 11 ends the stream", RangeEncoding::MixedCbor, Cbor().error(0).error(11).number(2).b,
       {err(CellErrorKind::Div0), CellValue(), CellValue()}},
      {"MixedCbor: a text longer than the payload ends the stream", RangeEncoding::MixedCbor,
       Cbor().boolean(0).raw({2, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}).b, {CellValue::boolean(false), CellValue()}},
      {"MixedCbor: a cut number", RangeEncoding::MixedCbor, Cbor().raw({1, 0, 0, 0}).b, {CellValue()}},
  };
  for (const Case& c : cases) {
    for (std::size_t i = 0; i < c.want.size(); ++i) {
      EXPECT_EQ(range_payload_value_at(c.encoding, c.payload, i), c.want[i]) << c.what << " entry " << i;
    }
  }
}

// Hostile payloads: random bytes, and streams of entries whose lengths and
// tags are random. Every decoder must stay inside the buffer (the sanitizers
// watch), sequential and indexed reads must agree, and a stream never yields
// more entries than it has bytes.
TEST(RangePayload, FuzzedPayloadsStayInside) {
  std::mt19937_64 rng(20240611);
  auto byte = [&] { return static_cast<std::uint8_t>(rng()); };
  for (int round = 0; round < 3000; ++round) {
    Bytes payload;
    const int shape = round % 3;
    const std::size_t n = rng() % 64;
    if (shape == 0) {
      for (std::size_t i = 0; i < n; ++i) payload.push_back(byte());
    } else {
      for (std::size_t i = 0; i < n / 4; ++i) {
        const std::uint8_t tag = static_cast<std::uint8_t>(rng() % 6);
        payload.push_back(tag);
        if (tag == 2) {
          const std::uint32_t len = (rng() % 4 == 0) ? static_cast<std::uint32_t>(rng()) : static_cast<std::uint32_t>(rng() % 6);
          put_u32(payload, len);
          for (std::uint32_t k = 0; k < std::min<std::uint32_t>(len, 5); ++k) payload.push_back(byte());
        } else if (tag == 1) {
          for (int k = 0; k < static_cast<int>(rng() % 9); ++k) payload.push_back(byte());
        } else if (tag == 3 || tag == 4) {
          payload.push_back(static_cast<std::uint8_t>(rng() % 14));
        }
      }
      if (shape == 2 && !payload.empty()) payload.resize(rng() % payload.size());
    }
    // An exact-size heap copy, so any read past the end is caught.
    auto exact = std::make_unique<std::uint8_t[]>(payload.size() + (payload.empty() ? 1 : 0));
    if (!payload.empty()) std::memcpy(exact.get(), payload.data(), payload.size());
    const std::span<const std::uint8_t> bytes(exact.get(), payload.size());

    MixedCborReader reader(bytes);
    std::vector<CellValue> sequential;
    CellValue v;
    while (reader.next(v)) sequential.push_back(v);
    ASSERT_LE(sequential.size(), bytes.size());
    EXPECT_FALSE(reader.next(v)) << "a stopped stream stays stopped";
    for (std::size_t i = 0; i <= sequential.size(); ++i) {
      const CellValue want = i < sequential.size() ? sequential[i] : CellValue();
      ASSERT_EQ(range_payload_value_at(RangeEncoding::MixedCbor, bytes, i), want) << "round " << round << " entry " << i;
    }
    for (RangeEncoding e : {RangeEncoding::F64Le, RangeEncoding::I64Le, RangeEncoding::None}) {
      for (std::uint64_t i : {std::uint64_t{0}, std::uint64_t{1}, bytes.size() / 8, std::uint64_t{1} << 61,
                              std::numeric_limits<std::uint64_t>::max()}) {
        (void)range_payload_value_at(e, bytes, i);
      }
    }
  }
}

// A sheet of `rows` x `cols` with axis ids, holding one view over the given
// row and column offsets.
struct ViewSheet {
  Mirror m;
  std::vector<RowId> rows;
  std::vector<ColId> cols;
  ViewSheet(std::uint32_t nrows, std::uint32_t ncols, std::vector<CellData> cells = {}) : rows(row_ids(nrows)), cols(col_ids(ncols)) {
    EXPECT_TRUE(m.load_sheet_snapshot(snapshot(kSheet, "V", std::move(cells), nrows, ncols)));
    m.set_axis_ids(kSheet, rows, cols);
  }
  RangeData view(std::uint64_t id, std::uint32_t r0, std::uint32_t r1, std::uint32_t c0, std::uint32_t c1,
                 RangeEncoding encoding, Bytes payload) const {
    RangeData r;
    r.range_id = document::RangeId{id};
    r.anchor = document::range_anchor::Elastic{rows[r0], rows[r1], cols[c0], cols[c1]};
    r.encoding = encoding;
    r.payload = std::move(payload);
    for (std::uint32_t i = r0; i <= r1; ++i) r.row_ids.push_back(rows[i]);
    for (std::uint32_t i = c0; i <= c1; ++i) r.col_ids.push_back(cols[i]);
    return r;
  }
  // Loads the sheet again with these views (the axis ids kept).
  void load(std::vector<RangeData> views, std::vector<CellData> cells = {}) {
    ASSERT_TRUE(m.load_sheet_snapshot(
        snapshot(kSheet, "V", std::move(cells), static_cast<std::uint32_t>(rows.size()),
                 static_cast<std::uint32_t>(cols.size()), std::move(views))));
    m.set_axis_ids(kSheet, rows, cols);
    m.rebuild_range_views();
  }
  CellId virtual_at(std::uint32_t r, std::uint32_t c) const { return types::virtual_cell_id(kSheet, rows[r], cols[c]); }
};

TEST(RangeViews, SmallViewsRegisterVirtualCellsLargeOnesResolveOnDemand) {
  ViewSheet s(40, 40);
  s.load({s.view(1, 0, 14, 0, 16, RangeEncoding::None, {}), s.view(2, 20, 35, 20, 35, RangeEncoding::None, {})});
  // 15 x 17 = 255 cells: registered.
  EXPECT_EQ(s.m.cell_id_or_virtual_at(kSheet, 14, 16), s.virtual_at(14, 16));
  EXPECT_EQ(s.m.cell_position(s.virtual_at(14, 16)), (GridPosition{14, 16}));
  EXPECT_EQ(s.m.sheet_of_cell(s.virtual_at(0, 0)), kSheet);
  // 16 x 16 = 256 cells: resolved through the rectangles only.
  EXPECT_EQ(s.m.cell_id_or_virtual_at(kSheet, 35, 35), s.virtual_at(35, 35));
  EXPECT_EQ(s.m.cell_position(s.virtual_at(35, 35)), std::nullopt);
  EXPECT_EQ(s.m.cell_id_or_virtual_at(kSheet, 36, 35), std::nullopt) << "outside every view";
  EXPECT_EQ(s.m.cell_id_or_virtual_at(kSheet, 17, 17), std::nullopt);
  EXPECT_EQ(s.m.check_invariants(), std::nullopt);

  // A virtual id whose column value is empty: no value by id, an empty cell in views.
  EXPECT_EQ(s.m.get_value_by_cell_id(s.virtual_at(1, 1)), nullptr);
  CellView v = s.m.cell_view_at(kSheet, 1, 1);
  const auto* cell = std::get_if<CellView::Cell>(&v.view);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->id, s.virtual_at(1, 1));
}

TEST(RangeViews, ValuesUnderStoredCells) {
  const CellId empty_literal{0, 1}, empty_formula{0, 2}, number{0, 3};
  ViewSheet s(10, 4);
  CellData formula = cell(empty_formula, 3, 1, CellValue(), "=A1");
  formula.identity_formula = types::IdentityFormula{"A1", {}};
  s.load({s.view(5, 2, 4, 1, 2, RangeEncoding::F64Le, f64s({1, 2, 3, 4, 5, 6}))},
         {cell(empty_literal, 2, 1), formula, cell(number, 4, 2, num(60))});
  EXPECT_EQ(value_or_empty(s.m.get_value_at(kSheet, 2, 1)), num(1)) << "an empty literal does not hide the view";
  EXPECT_EQ(value_or_empty(s.m.get_value_at(kSheet, 3, 1)), CellValue()) << "an empty formula result does";
  EXPECT_EQ(value_or_empty(s.m.get_value_at(kSheet, 3, 2)), num(4));
  EXPECT_EQ(value_or_empty(s.m.get_value_at(kSheet, 4, 2)), num(60)) << "a stored value wins";
  EXPECT_EQ(value_or_empty(s.m.get_value_by_cell_id(s.virtual_at(2, 2))), num(2));
  s.m.set_cell_formula_record(empty_literal, types::IdentityFormula{"B1", {}});
  EXPECT_EQ(value_or_empty(s.m.get_value_at(kSheet, 2, 1)), CellValue()) << "once it holds a formula it hides the view";

  // Writing over a view value and clearing it again uncovers the view value.
  const std::uint64_t before = s.m.column_version(kSheet, 2);
  s.m.write_cell(kSheet, CellId{0, 9}, 2, 2, MirrorCell(num(99)));
  EXPECT_EQ(value_or_empty(s.m.get_value_at(kSheet, 2, 2)), num(99));
  s.m.clear_cell_at(kSheet, 2, 2);
  EXPECT_EQ(value_or_empty(s.m.get_value_at(kSheet, 2, 2)), num(2));
  EXPECT_EQ(s.m.column_version(kSheet, 2), before + 2);
}

TEST(RangeViews, MixedPayloadKeepsEntriesBeforeADamagedOne) {
  ViewSheet s(4, 3);
  s.load({s.view(5, 0, 1, 0, 2, RangeEncoding::MixedCbor, Cbor().text("a").boolean(1).error(4).raw({7}).number(9).b)});
  EXPECT_EQ(value_or_empty(s.m.get_value_at(kSheet, 0, 0)), text("a"));
  EXPECT_EQ(value_or_empty(s.m.get_value_at(kSheet, 0, 1)), CellValue::boolean(true));
  EXPECT_EQ(value_or_empty(s.m.get_value_at(kSheet, 0, 2)), err(CellErrorKind::Num));
  EXPECT_EQ(s.m.get_value_at(kSheet, 1, 0), nullptr) << "from the unknown tag on, nothing";
  EXPECT_EQ(s.m.range_view_value_at(kSheet, document::RangeId{5}, 0, 1), CellValue::boolean(true));
}

TEST(RangeViews, UnresolvedViewsContributeNothing) {
  ViewSheet s(4, 3);
  RangeData stray = s.view(5, 0, 1, 0, 1, RangeEncoding::F64Le, f64s({1, 2, 3, 4}));
  stray.row_ids = {RowId{0, 0xdead}};
  stray.anchor = document::range_anchor::Strict{{RowId{0, 0xdead}}, {s.cols[0]}};
  s.load({stray});
  EXPECT_EQ(s.m.cell_id_or_virtual_at(kSheet, 0, 0), std::nullopt);
  EXPECT_EQ(s.m.get_value_at(kSheet, 0, 0), nullptr);
  EXPECT_EQ(s.m.resolve_range_view(kSheet, document::RangeId{5}), std::nullopt);
}

TEST(RangeViews, VirtualIdsFollowMovedRows) {
  ViewSheet s(10, 3);
  s.load({s.view(5, 2, 4, 0, 1, RangeEncoding::F64Le, f64s({1, 2, 3, 4, 5, 6}))});
  const CellId at_3_1 = *s.m.cell_id_or_virtual_at(kSheet, 3, 1);
  StructureChange insert{StructureChange::InsertRows{1, 2, {RowId{0, 0x900}, RowId{0, 0x901}}}};
  ASSERT_TRUE(s.m.apply_structure_change(kSheet, insert));
  EXPECT_EQ(s.m.cell_id_or_virtual_at(kSheet, 5, 1), at_3_1) << "the id moved with its row";
  EXPECT_EQ(value_or_empty(s.m.get_value_by_cell_id(at_3_1)), num(4));
  EXPECT_EQ(value_or_empty(s.m.get_value_at(kSheet, 5, 1)), num(4));
  EXPECT_EQ(s.m.resolve_range_view(kSheet, document::RangeId{5}),
            (document::ViewRect{5, 4, 6, 0, 1, document::RangeKind::Data}));
  EXPECT_EQ(s.m.check_invariants(), std::nullopt);
}

// A range written to the document's range store, read back with its
// payload and loaded: its values show at its current positions.
TEST(RangeViews, FromTheDocumentStore) {
  ViewSheet s(6, 4);
  RangeData written = s.view(9, 1, 2, 2, 3, RangeEncoding::F64Le, f64s({1.5, 2.5, 3.5, 4.5}));
  document::WorkbookDoc wb = document::new_workbook_doc(3);
  collab::MapRef ranges, payloads;
  {
    auto txn = wb.doc->write();
    collab::MapRef sheet = wb.sheets.insert_map(txn, kSheet.to_hex());
    ranges = sheet.insert_map(txn, document::key::kRanges);
    payloads = sheet.insert_map(txn, document::key::kRangePayloads);
    document::write_range_metadata(txn, ranges, payloads, written.metadata(), written.payload);
  }
  std::vector<RangeData> read;
  {
    auto txn = wb.doc->read();
    read = document::read_ranges_map(txn, ranges, payloads);
  }
  ASSERT_EQ(read.size(), 1u);
  s.load(std::move(read));
  EXPECT_EQ(value_or_empty(s.m.get_value_at(kSheet, 1, 2)), num(1.5));
  EXPECT_EQ(value_or_empty(s.m.get_value_at(kSheet, 2, 3)), num(4.5));
  EXPECT_EQ(s.m.resolve_range_view(kSheet, document::RangeId{9}),
            (document::ViewRect{9, 1, 2, 2, 3, document::RangeKind::Data}));
}

TEST(RangeViews, RebuildWithoutViewsChangesNothing) {
  Mirror m;
  ASSERT_TRUE(m.load_sheet_snapshot(snapshot(kSheet, "S", {cell(CellId{0, 1}, 0, 0, num(1))})));
  const std::uint64_t before = m.column_version(kSheet, 0);
  m.rebuild_range_views();
  EXPECT_EQ(m.column_version(kSheet, 0), before);
  EXPECT_EQ(value_or_empty(m.get_value_at(kSheet, 0, 0)), num(1));
}

}  // namespace
}  // namespace vek::engine

#include "vek/document/merges.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "vek/document/axis_identity_doc.hpp"
#include "vek/document/cells.hpp"
#include "vek/document/grid_index_doc.hpp"
#include "vek/document/ids.hpp"
#include "vek/document/keys.hpp"
#include "vek/json/schema.hpp"
#include "vek/types/memory_failure.hpp"

namespace vek::document {

using collab::InEntry;
using collab::InValue;
using collab::ValueKind;

constexpr auto json_schema(json::Tag<StoredMerge>) {
  using namespace json::schema;
  using M = StoredMerge;
  return record<M>("StoredMerge", field("topLeftId", &M::top_left_id), field("bottomRightId", &M::bottom_right_id),
                   field("ord", &M::ord, optional), field("sr", &M::sr), field("sc", &M::sc), field("er", &M::er),
                   field("ec", &M::ec));
}
VEK_JSON_DEFINE(StoredMerge)

namespace {

constexpr std::string_view kSr = "sr";
constexpr std::string_view kSc = "sc";
constexpr std::string_view kEr = "er";
constexpr std::string_view kEc = "ec";
constexpr std::string_view kTl = "tl";
constexpr std::string_view kBr = "br";
constexpr std::string_view kOrd = "ord";

std::uint32_t clamp_u32(double d) {
  if (std::isnan(d) || d <= 0) return 0;
  if (d >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(d);
}

MergedRange with_rect(const StoredMerge& m, std::uint32_t sr, std::uint32_t sc, std::uint32_t er, std::uint32_t ec) {
  return MergedRange{m.top_left_id, m.bottom_right_id, sr, sc, er, ec, er - sr + 1, ec - sc + 1};
}

std::optional<StoredMerge> stored_of(const collab::Txn& txn, const collab::Value& entry) {
  if (entry.kind() == ValueKind::String) {
    auto m = json::read_json<StoredMerge>(entry.as_string());
    if (!m) return std::nullopt;
    return std::move(*m);
  }
  if (entry.kind() == ValueKind::Map) return read_merge_short_keys(txn, entry.as_map());
  return std::nullopt;
}

bool meets(const MergedRange& m, std::uint32_t sr, std::uint32_t sc, std::uint32_t er, std::uint32_t ec) {
  return m.start_row <= er && m.start_col <= ec && m.end_row >= sr && m.end_col >= sc;
}

// A cell's record becomes a map with only `v` null.
void blank_cell(collab::WriteTxn& txn, collab::MapRef cells, std::string_view cell_key) {
  const InEntry entry[] = {{key::kValue, InValue::null()}};
  cells.insert(txn, cell_key, InValue::map(entry));
}

}  // namespace

std::optional<collab::MapRef> get_sheet_merges_map(const collab::Txn& txn, const collab::MapRef& sheets,
                                                   std::string_view sheet_key) {
  return get_nested_map(txn, sheets, sheet_key, key::kMerges);
}

std::optional<StoredMerge> read_merge_short_keys(const collab::Txn& txn, const collab::MapRef& map) {
  auto number = [&](std::string_view k) -> std::optional<double> {
    auto v = map.get(txn, k);
    if (!v || v->kind() != ValueKind::Double) return std::nullopt;
    return v->as_double();
  };
  auto sr = number(kSr);
  auto sc = number(kSc);
  auto er = number(kEr);
  auto ec = number(kEc);
  if (!sr || !sc || !er || !ec) return std::nullopt;
  StoredMerge m;
  m.top_left_id = doc_map_get_text(txn, map, kTl).value_or(std::string());
  m.bottom_right_id = doc_map_get_text(txn, map, kBr).value_or(std::string());
  if (auto ord = number(kOrd)) m.ord = clamp_u32(*ord);
  m.sr = clamp_u32(*sr);
  m.sc = clamp_u32(*sc);
  m.er = clamp_u32(*er);
  m.ec = clamp_u32(*ec);
  return m;
}

std::optional<MergedRange> parse_merge_entry_json(const collab::Txn& txn, const collab::Value& entry) {
  auto m = stored_of(txn, entry);
  if (!m) return std::nullopt;
  return with_rect(*m, m->sr, m->sc, m->er, m->ec);
}

std::optional<MergedRange> resolve_merge_corners(const types::GridIndex& grid, const StoredMerge& merge) {
  auto tl = parse_hex_key_as<CellId>(merge.top_left_id);
  auto br = parse_hex_key_as<CellId>(merge.bottom_right_id);
  if (!tl || !br) return std::nullopt;
  const auto a = grid.position_of(*tl);
  const auto b = grid.position_of(*br);
  if (!a || !b) return std::nullopt;
  return with_rect(merge, a->row, a->col, b->row, b->col);
}

std::optional<MergedRange> parse_merge_entry_map(const collab::Txn& txn, const types::GridIndex& grid,
                                                 const collab::Value& entry) {
  auto m = stored_of(txn, entry);
  if (!m) return std::nullopt;
  return resolve_merge_corners(grid, *m);
}

std::vector<MergedRange> read_sheet_merges(const WorkbookDoc& wb, SheetId sheet) {
  auto txn = wb.doc->read();
  auto map = get_sheet_merges_map(txn, wb.sheets, SmallHex::of(sheet));
  if (!map) return {};
  std::vector<std::pair<std::uint32_t, MergedRange>> kept;
  map->for_each(txn, [&](std::string_view, const collab::Value& v) {
    auto m = stored_of(txn, v);
    if (!m) return;
    kept.emplace_back(m->ord.value_or(std::numeric_limits<std::uint32_t>::max()),
                      with_rect(*m, m->sr, m->sc, m->er, m->ec));
  });
  std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<MergedRange> out;
  out.reserve(kept.size());
  for (auto& [ord, m] : kept) out.push_back(std::move(m));
  return out;
}

std::vector<MergedRange> read_sheet_merges_in_range(const WorkbookDoc& wb, SheetId sheet, std::uint32_t start_row,
                                                    std::uint32_t start_col, std::uint32_t end_row,
                                                    std::uint32_t end_col) {
  std::vector<MergedRange> out;
  auto txn = wb.doc->read();
  auto map = get_sheet_merges_map(txn, wb.sheets, SmallHex::of(sheet));
  if (!map) return out;
  map->for_each(txn, [&](std::string_view, const collab::Value& v) {
    auto m = parse_merge_entry_json(txn, v);
    if (m && meets(*m, start_row, start_col, end_row, end_col)) out.push_back(std::move(*m));
  });
  return out;
}

namespace {

using MergeResult = std::expected<std::optional<std::pair<std::string, std::string>>, types::ComputeError>;

MergeResult merge_cells(const WorkbookDoc& wb, SheetId sheet, types::GridIndex& grid, std::uint32_t start_row,
                        std::uint32_t start_col, std::uint32_t end_row, std::uint32_t end_col) {
  if (end_row < start_row || end_col < start_col || (start_row == end_row && start_col == end_col)) {
    return std::nullopt;
  }
  if (end_row > kMaxRowIndex || end_col > kMaxColIndex) {
    return std::unexpected(types::cell_position_out_of_bounds(sheet, end_row, end_col));
  }
  const SmallHex sheet_key = SmallHex::of(sheet);
  auto txn = wb.doc->write(kOriginUser);
  auto merges = get_sheet_merges_map(txn, wb.sheets, sheet_key);
  if (!merges) return std::unexpected(types::ComputeError::SheetNotFound{sheet.to_hex()});
  bool overlap = false;
  merges->for_each(txn, [&](std::string_view, const collab::Value& v) {
    auto m = parse_merge_entry_map(txn, grid, v);
    overlap = overlap || (m && meets(*m, start_row, start_col, end_row, end_col));
  });
  if (overlap) return std::nullopt;

  auto tl = grid.get_or_allocate(start_row, start_col);
  if (!tl) return std::unexpected(std::move(tl.error()));
  auto br = grid.get_or_allocate(end_row, end_col);
  if (!br) return std::unexpected(std::move(br.error()));
  const SmallHex tl_key = SmallHex::of(*tl);
  const SmallHex br_key = SmallHex::of(*br);
  auto cells = get_sheet_cells_map(txn, wb.sheets, sheet_key);
  for (const auto& [id, row, col] : {std::tuple{tl_key, start_row, start_col}, std::tuple{br_key, end_row, end_col}}) {
    if (cells && !get_map(txn, *cells, id)) blank_cell(txn, *cells, id);
    auto row_id = grid.rows.row_id_at(grid.sheet_id, row);
    auto col_id = grid.cols.col_id_at(grid.sheet_id, col);
    if (row_id && col_id) {
      write_grid_index_entry(txn, wb.sheets, sheet_key, id, SmallHex::of(*row_id), SmallHex::of(*col_id));
    }
  }
  const InEntry entry[] = {{kSr, InValue::number(start_row)}, {kSc, InValue::number(start_col)},
                           {kEr, InValue::number(end_row)},   {kEc, InValue::number(end_col)},
                           {kTl, InValue::text(tl_key)},       {kBr, InValue::text(br_key)}};
  merges->insert(txn, tl_key, InValue::map(entry));
  if (cells) {
    for (const types::CellAt& c : grid.cells_in_rect(start_row, end_row, start_col, end_col)) {
      if (c.row == start_row && c.col == start_col) continue;
      const SmallHex k = SmallHex::of(c.id);
      if (get_map(txn, *cells, k)) blank_cell(txn, *cells, k);
    }
  }
  txn.commit();
  return std::pair{tl_key.to_string(), br_key.to_string()};
}

}  // namespace

MergeResult merge_cells_in_doc(const WorkbookDoc& wb, SheetId sheet, types::GridIndex& grid, std::uint32_t start_row,
                               std::uint32_t start_col, std::uint32_t end_row, std::uint32_t end_col) {
  return types::on_memory_failure(
      [&] { return merge_cells(wb, sheet, grid, start_row, start_col, end_row, end_col); },
      types::compute_out_of_memory);
}

}  // namespace vek::document

// Reading the workbook snapshot.
#include <cmath>

#include "vek/document/snapshot.hpp"
#include "vek/json/cell_value_json.hpp"
#include "vek/json/schema.hpp"
#include "vek/types/memory_failure.hpp"

namespace vek::document {

using namespace json::schema;

// The reading forms of the snapshot records whose members need readers of
// their own.
namespace snapshot_wire {

constexpr std::string_view kExpectByteArray = "byte array";

// The keys of a cell record, in record order.
constexpr std::string_view kCellIdKey = "cellId";
constexpr std::string_view kRowKey = "row";
constexpr std::string_view kColKey = "col";
constexpr std::string_view kValueKey = "value";
constexpr std::string_view kFormulaKey = "formula";
constexpr std::string_view kIdentityFormulaKey = "identityFormula";
constexpr std::string_view kArrayRefKey = "arrayRef";

// A cell value member: read as a tree, then by the cell value rules.
struct CellValueField {
  types::CellValue value;
};

// A byte string: a JSON string (its UTF-8 bytes) or an array of bytes.
struct PayloadField {
  std::vector<std::uint8_t> bytes;
};

// maxChange: any JSON number, finite, negative zero stored as zero.
struct MaxChangeField {
  double value = 0.001;
};

struct CellDataWire {
  std::string cell_id;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  CellValueField value;
  std::optional<std::string> formula;
  std::optional<types::IdentityFormula> identity_formula;
  std::optional<std::string> array_ref;
};

struct RangeDataWire {
  RangeId range_id;
  RangeKind kind = RangeKind::Data;
  RangeAnchor anchor;
  RangeEncoding encoding = RangeEncoding::None;
  PayloadField payload;
  std::optional<AxisIdentityRef> row_axis;
  std::optional<AxisIdentityRef> col_axis;
  std::vector<types::RowId> row_ids;
  std::vector<types::ColId> col_ids;
};

struct SheetSnapshotWire {
  std::string id;
  std::string name;
  std::uint32_t rows = 0;
  std::uint32_t cols = 0;
  std::vector<CellData> cells;  // each read through CellDataWire
  std::vector<RangeDataWire> ranges;
};

struct WorkbookSnapshotWire {
  std::vector<SheetSnapshotWire> sheets;
  std::vector<json::Value> named_ranges;
  std::vector<json::Value> tables;
  std::vector<json::Value> pivot_tables;
  std::vector<DataTableRegionDef> data_table_regions;
  bool iterative_calc = false;
  std::uint32_t max_iterations = 100;
  MaxChangeField max_change;
  std::optional<json::Value> calculation_settings;
};

void json_read(json::Reader& r, CellValueField& out) { out.value = json::read_cell_value(r); }
void json_read(const json::Value& v, json::ValueMode, CellValueField& out) {
  auto cv = json::content_into_cell_value(v);
  if (!cv) json::fail_tree(cv.error());
  out.value = std::move(*cv);
}

void json_read(json::Reader& r, PayloadField& out) {
  const int c = r.peek();
  if (c == '"') {
    const std::string_view s = r.read_string();
    out.bytes.assign(s.begin(), s.end());
    return;
  }
  if (c != '[') {
    if (c == -1) r.fail_peek(std::string(json::msg::kEofValue));
    r.fail_invalid_type(kExpectByteArray);
  }
  r.begin_array();
  bool first = true;
  while (r.next_element(first)) out.bytes.push_back(static_cast<std::uint8_t>(r.read_unsigned(255, "u8")));
  r.end_array();
}
void json_read(const json::Value& v, json::ValueMode m, PayloadField& out) {
  if (v.is_string()) {
    out.bytes.assign(v.as_string().begin(), v.as_string().end());
    return;
  }
  if (!v.is_array()) json::fail_tree(json::msg::invalid_type(json::describe(v), kExpectByteArray));
  for (const json::Value& e : v.as_array()) {
    std::uint8_t b = 0;
    json::json_read(e, m, b);
    out.bytes.push_back(b);
  }
}

double finite_max_change(double d, bool& ok) {
  ok = std::isfinite(d);
  return d == 0 ? 0.0 : d;
}
void json_read(json::Reader& r, MaxChangeField& out) {
  bool ok = true;
  out.value = finite_max_change(r.read_f64(), ok);
  if (!ok) r.fail(std::string(json::msg::kNonFiniteNumber));
}
void json_read(const json::Value& v, json::ValueMode m, MaxChangeField& out) {
  double d = 0;
  json::json_read(v, m, d);
  bool ok = true;
  out.value = finite_max_change(d, ok);
  if (!ok) json::fail_tree(std::string(json::msg::kNonFiniteNumber));
}

constexpr auto json_schema(json::Tag<CellDataWire>) {
  using C = CellDataWire;
  return record<C>("CellData", field(kCellIdKey, &C::cell_id), field(kRowKey, &C::row), field(kColKey, &C::col),
                   field(kValueKey, &C::value), field(kFormulaKey, &C::formula, defaulted),
                   field(kIdentityFormulaKey, &C::identity_formula, defaulted),
                   field(kArrayRefKey, &C::array_ref, defaulted));
}

constexpr auto json_schema(json::Tag<RangeDataWire>) {
  using R = RangeDataWire;
  return record<R>("RangeData", field("range_id", &R::range_id), field("kind", &R::kind), field("anchor", &R::anchor),
                   field("encoding", &R::encoding), field("payload", &R::payload),
                   field("row_axis", &R::row_axis, defaulted), field("col_axis", &R::col_axis, defaulted),
                   field("row_ids", &R::row_ids), field("col_ids", &R::col_ids));
}

constexpr auto json_schema(json::Tag<SheetSnapshotWire>) {
  using S = SheetSnapshotWire;
  return record<S>("SheetSnapshot", field("id", &S::id), field("name", &S::name), field("rows", &S::rows),
                   field("cols", &S::cols), field("cells", &S::cells), field("ranges", &S::ranges, defaulted));
}

constexpr auto json_schema(json::Tag<WorkbookSnapshotWire>) {
  using W = WorkbookSnapshotWire;
  return record<W>("WorkbookSnapshot", field("sheets", &W::sheets), field("namedRanges", &W::named_ranges, defaulted),
                   field("tables", &W::tables, defaulted), field("pivotTables", &W::pivot_tables, defaulted),
                   field("dataTableRegions", &W::data_table_regions, defaulted),
                   field("iterativeCalc", &W::iterative_calc, defaulted),
                   field("maxIterations", &W::max_iterations, defaulted),
                   field("maxChange", &W::max_change, defaulted),
                   field("calculationSettings", &W::calculation_settings, defaulted));
}

VEK_JSON_DECLARE(CellDataWire);
VEK_JSON_DECLARE(RangeDataWire);
}  // namespace snapshot_wire

// A cell record is read in its wire form and moved into place, so a sheet's
// cells are read straight into the list the snapshot keeps.
void move_into(snapshot_wire::CellDataWire&& c, CellData& out) {
  out.cell_id = std::move(c.cell_id);
  out.row = c.row;
  out.col = c.col;
  out.value = std::move(c.value.value);
  out.formula = std::move(c.formula);
  out.identity_formula = std::move(c.identity_formula);
  out.array_ref = std::move(c.array_ref);
}
namespace {

// A key with its quotes and colon, at the start of a block as long as the
// reader compares.
struct QuotedKey {
  char block[json::detail::kKeyBlock] = {};
  std::size_t len = 0;
  constexpr explicit QuotedKey(std::string_view key) {
    block[0] = '"';
    for (std::size_t i = 0; i < key.size(); ++i) block[i + 1] = key[i];
    block[key.size() + 1] = '"';
    block[key.size() + 2] = ':';
    len = key.size() + 3;
  }
};

constexpr QuotedKey kQuotedCellId(snapshot_wire::kCellIdKey);
constexpr QuotedKey kQuotedRow(snapshot_wire::kRowKey);
constexpr QuotedKey kQuotedCol(snapshot_wire::kColKey);
constexpr QuotedKey kQuotedValue(snapshot_wire::kValueKey);
constexpr QuotedKey kQuotedFormula(snapshot_wire::kFormulaKey);
constexpr QuotedKey kQuotedIdentityFormula(snapshot_wire::kIdentityFormulaKey);
constexpr QuotedKey kQuotedArrayRef(snapshot_wire::kArrayRefKey);

// A cell written as hosts write it: an object with its keys in record order,
// each at most once. Reads it into `out` (as found, a new cell) and returns
// true; for anything else, including a fault, leaves the reader where it
// was and returns false, so that the record reader reads the cell again
// and reports what it finds.
bool read_plain_cell(json::Reader& r, CellData& out) {
  if (r.peek() != '{') return false;
  const json::Reader::Mark start = r.mark();
  try {
    r.begin_object();
    bool first = true;
    auto key = [&](const QuotedKey& k) { return r.try_key(first, k.block, k.len); };
    if (key(kQuotedCellId)) {
      json::json_read(r, out.cell_id);
      if (key(kQuotedRow)) {
        json::json_read(r, out.row);
        if (key(kQuotedCol)) {
          json::json_read(r, out.col);
          if (key(kQuotedValue)) {
            out.value = json::read_cell_value(r);
            if (key(kQuotedFormula)) json::json_read(r, out.formula);
            if (key(kQuotedIdentityFormula)) json_read(r, out.identity_formula);
            if (key(kQuotedArrayRef)) json::json_read(r, out.array_ref);
            if (r.peek() == '}') {
              r.end_object();
              return true;
            }
          }
        }
      }
    }
  } catch (const json::detail::Failure&) {
  }
  r.rewind(start);
  out = CellData{};
  return false;
}

}  // namespace

void json_read(json::Reader& r, CellData& out) {
  if (read_plain_cell(r, out)) return;
  snapshot_wire::CellDataWire c;
  json_read(r, c);
  move_into(std::move(c), out);
}
void json_read(const json::Value& v, json::ValueMode m, CellData& out) {
  snapshot_wire::CellDataWire c;
  json_read(v, m, c);
  move_into(std::move(c), out);
}
// Not written: these exist for the generic codecs.
void json_write(json::Writer&, const CellData&) {}
void json_write(json::ValueBuilder&, const CellData&) {}

namespace snapshot_wire {
VEK_JSON_DECLARE(SheetSnapshotWire);
VEK_JSON_DECLARE(WorkbookSnapshotWire);
VEK_JSON_DEFINE(CellDataWire)
VEK_JSON_DEFINE(RangeDataWire)
VEK_JSON_DEFINE(SheetSnapshotWire)
VEK_JSON_DEFINE(WorkbookSnapshotWire)

// Writing is not a snapshot operation; these exist for the generic codecs.
void json_write(json::Writer&, const CellValueField&) {}
void json_write(json::ValueBuilder&, const CellValueField&) {}
void json_write(json::Writer&, const PayloadField&) {}
void json_write(json::ValueBuilder&, const PayloadField&) {}
void json_write(json::Writer& w, const MaxChangeField& x) { w.f64(x.value); }
void json_write(json::ValueBuilder& w, const MaxChangeField& x) { w.f64(x.value); }

SheetSnapshot to_public(SheetSnapshotWire&& w) {
  SheetSnapshot s;
  s.id = std::move(w.id);
  s.name = std::move(w.name);
  s.rows = w.rows;
  s.cols = w.cols;
  s.cells = std::move(w.cells);
  s.ranges.reserve(w.ranges.size());
  for (RangeDataWire& r : w.ranges) {
    s.ranges.push_back(RangeData{r.range_id, r.kind, std::move(r.anchor), r.encoding, std::move(r.payload.bytes),
                                 std::move(r.row_axis), std::move(r.col_axis), std::move(r.row_ids),
                                 std::move(r.col_ids)});
  }
  return s;
}

}  // namespace snapshot_wire

namespace cell_ref {
constexpr auto json_schema(json::Tag<Positional>) {
  return record<Positional>("Positional", field("sheet", &Positional::sheet), field("row", &Positional::row),
                            field("col", &Positional::col));
}
VEK_JSON_DECLARE(Positional);
VEK_JSON_DEFINE(Positional)
}  // namespace cell_ref

constexpr auto json_schema(json::Tag<CellRef>) {
  return external_enum<CellRef>("CellRef", newtype("Resolved"), fields("Positional"));
}

constexpr auto json_schema(json::Tag<DataTableOoxmlFlags>) {
  using F = DataTableOoxmlFlags;
  return record<F>("DataTableOoxmlFlags", field("r1", &F::r1, defaulted), field("r2", &F::r2, defaulted),
                   field("aca", &F::aca, defaulted), field("ca", &F::ca, defaulted), field("bx", &F::bx, defaulted),
                   field("dt2d", &F::dt2d, defaulted), field("dtr", &F::dtr, defaulted),
                   field("del1", &F::del1, defaulted), field("del2", &F::del2, defaulted));
}

constexpr auto json_schema(json::Tag<DataTableRegionDef>) {
  using D = DataTableRegionDef;
  return record<D>("DataTableRegionDef", field("sheet", &D::sheet), field("startRow", &D::start_row),
                   field("startCol", &D::start_col), field("endRow", &D::end_row), field("endCol", &D::end_col),
                   field("rowInputRef", &D::row_input_ref, optional), field("colInputRef", &D::col_input_ref, optional),
                   field("ooxmlFlags", &D::ooxml_flags, defaulted));
}

VEK_JSON_DECLARE(CellRef);
VEK_JSON_DECLARE(DataTableOoxmlFlags);
VEK_JSON_DECLARE(DataTableRegionDef);
VEK_JSON_DEFINE(CellRef)
VEK_JSON_DEFINE(DataTableOoxmlFlags)
VEK_JSON_DEFINE(DataTableRegionDef)

namespace {

std::expected<WorkbookSnapshot, json::JsonError> read_snapshot(std::string_view text) {
  using namespace snapshot_wire;
  auto wire = json::read_json<WorkbookSnapshotWire>(text);
  if (!wire) return std::unexpected(std::move(wire.error()));
  WorkbookSnapshot out;
  out.sheets.reserve(wire->sheets.size());
  for (SheetSnapshotWire& s : wire->sheets) out.sheets.push_back(to_public(std::move(s)));
  out.named_ranges = std::move(wire->named_ranges);
  out.tables = std::move(wire->tables);
  out.pivot_tables = std::move(wire->pivot_tables);
  out.data_table_regions = std::move(wire->data_table_regions);
  out.iterative_calc = wire->iterative_calc;
  out.max_iterations = wire->max_iterations;
  out.max_change = wire->max_change.value;
  out.calculation_settings = std::move(wire->calculation_settings);
  return out;
}

}  // namespace

std::expected<WorkbookSnapshot, json::JsonError> read_workbook_snapshot(std::string_view text) {
  return types::on_memory_failure([&] { return read_snapshot(text); },
                                  [] { return std::unexpected(json::JsonError(std::string(types::kOutOfMemoryMessage))); });
}

std::string write_cell_ref_json(const CellRef& ref) { return json::to_json(ref); }

}  // namespace vek::document

#include "vek/document/doc_observer.hpp"

#include <cmath>
#include <span>
#include <string_view>
#include <utility>

#include "vek/types/poison_mutex.hpp"
#include "vek/document/ids.hpp"
#include "vek/document/keys.hpp"
#include "vek/json/reader.hpp"
#include "vek/types/cell_error_kind.hpp"

namespace vek::document {

struct DocObserver::Shared {
  types::PoisonMutex mutex;
  DocChanges changes;
};

namespace {

using collab::EntryAction;
using collab::EntryChange;
using collab::Event;
using collab::EventKind;
using collab::PathSegment;
using collab::Txn;
using collab::Value;
using collab::ValueKind;

// Keys of the change sources that only these observers name.
constexpr std::string_view kTableSheetId = "sheetId";
constexpr std::string_view kTableBindingPrefix = "table:";

const std::string_view* key_of(const PathSegment& seg) { return std::get_if<std::string_view>(&seg); }

template <class Id>
std::optional<Id> id_of_segment(const PathSegment& seg) {
  if (const auto* k = key_of(seg)) return parse_hex_key_as<Id>(*k);
  return std::nullopt;
}

bool is_removal(const EntryChange& c) { return c.action == EntryAction::Removed; }

// The value an entry had before the change: none for an insertion.
const std::optional<Value>& prior_value(const EntryChange& c) {
  static const std::optional<Value> kNone;
  return c.action == EntryAction::Inserted ? kNone : c.old_value;
}

// The value an entry holds after the change, or for a removal the value it had.
const std::optional<Value>& present_or_removed_value(const EntryChange& c) {
  return c.action == EntryAction::Removed ? c.old_value : c.new_value;
}

bool is_shared_like(const Value& v) { return v.is_shared() || v.kind() == ValueKind::Json; }

// A plain stored value as a cell value; none for a shared object.
std::optional<types::CellValue> cell_value_of_plain(const Value& v) {
  switch (v.kind()) {
    case ValueKind::String: {
      const std::string_view s = v.as_string();
      if (auto kind = types::error_kind_from_literal(s)) return types::CellValue::error(*kind);
      return types::CellValue::from_text(s);
    }
    case ValueKind::Double: {
      const double d = v.as_double();
      if (!std::isfinite(d)) return types::CellValue::error(types::CellErrorKind::Num);
      return types::CellValue::number(d == 0 ? 0.0 : d);
    }
    case ValueKind::Bool:
      return types::CellValue::boolean(v.as_bool());
    default:
      if (is_shared_like(v)) return std::nullopt;
      return types::CellValue::null();
  }
}

// The old value of a changed key of a sheet's `cells` map: a cell stored as
// a map gives its "v".
std::optional<types::CellValue> old_cell_value_of_entry(const Txn& txn, const EntryChange& c) {
  const std::optional<Value>& old = prior_value(c);
  if (!old) return std::nullopt;
  if (old->kind() == ValueKind::Map) {
    const std::optional<Value> v = old->as_map().get(txn, key::kValue);
    if (!v) return std::nullopt;
    return cell_value_of_plain(*v);
  }
  return cell_value_of_plain(*old);
}

// The old value of the key "v" among the changed keys of a cell's own map.
std::optional<types::CellValue> old_value_of_v(const Event& e) {
  for (const EntryChange& c : e.keys) {
    if (c.key != key::kValue) continue;
    const std::optional<Value>& old = prior_value(c);
    if (!old) return std::nullopt;
    return cell_value_of_plain(*old);
  }
  return std::nullopt;
}

// The `cellRef` of a comment entry that reads as a comment (an entry reads
// exactly when its "cellRef" is a text).
std::optional<std::string> comment_ref_of(const Txn& txn, const std::optional<Value>& v) {
  if (!v || v->kind() != ValueKind::Map) return std::nullopt;
  const std::optional<Value> ref = v->as_map().get(txn, key::kCommentCellRef);
  if (!ref || ref->kind() != ValueKind::String) return std::nullopt;
  return std::string(ref->as_string());
}

std::optional<std::string> comment_cell_ref(const Txn& txn, const EntryChange& c) {
  if (c.action == EntryAction::Updated) {
    if (auto ref = comment_ref_of(txn, c.new_value)) return ref;
    return comment_ref_of(txn, c.old_value);
  }
  return comment_ref_of(txn, present_or_removed_value(c));
}

std::optional<SheetId> sheet_id_of_text(std::string_view text) {
  auto id = parse_hex_id(text);
  if (!id) return std::nullopt;
  return SheetId{*id};
}

// The `sheetId` of a table binding stored as JSON text.
std::optional<std::string> table_binding_sheet_id(std::string_view json_text) {
  auto parsed = json::parse(json_text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const json::Value* sheet = parsed->find(kTableSheetId);
  if (sheet == nullptr || !sheet->is_string()) return std::nullopt;
  return sheet->as_string();
}

// The sheet of a table entry: JSON text of a binding, or a map with a
// "sheetId" text.
std::optional<SheetId> table_change_sheet_id(const Txn& txn, const std::optional<Value>& v) {
  if (!v) return std::nullopt;
  if (v->kind() == ValueKind::String) {
    if (auto text = table_binding_sheet_id(v->as_string())) return sheet_id_of_text(*text);
    return std::nullopt;
  }
  if (v->kind() == ValueKind::Map) {
    const std::optional<Value> sheet = v->as_map().get(txn, kTableSheetId);
    if (sheet && sheet->kind() == ValueKind::String) return sheet_id_of_text(sheet->as_string());
  }
  return std::nullopt;
}

enum class TableMode : std::uint8_t { Tables, Bindings };

bool counts_in_mode(std::string_view key, TableMode mode) {
  return mode == TableMode::Tables || key.starts_with(kTableBindingPrefix);
}

struct TableEntry {
  std::string key;
  std::optional<SheetId> sheet;
};

std::vector<TableEntry> collect_table_entries(const Txn& txn, const std::optional<Value>& v, TableMode mode) {
  std::vector<TableEntry> out;
  if (!v || v->kind() != ValueKind::Map) return out;
  v->as_map().for_each(txn, [&](std::string_view key, const Value& entry) {
    if (counts_in_mode(key, mode)) out.push_back(TableEntry{std::string(key), table_change_sheet_id(txn, entry)});
  });
  return out;
}

std::optional<StoredSlicer> slicer_of(const Txn& txn, const std::optional<Value>& v) {
  if (!v || v->kind() != ValueKind::Map) return std::nullopt;
  return read_stored_slicer_from_map(txn, v->as_map());
}

std::optional<SheetId> slicer_sheet_id(const std::optional<StoredSlicer>& slicer) {
  if (!slicer) return std::nullopt;
  return sheet_id_of_text(slicer->sheet_id.value_or(std::string()));
}

// The sheet-map children that report one entry per changed key at depth 2.
enum class Child : std::uint8_t {
  Cells,
  CellProperties,
  PlainKeyed,   // rowHeights, colWidths, hiddenRows, hiddenCols
  EntryKeyed,   // merges, floatingObjects, pivotTables
  Properties,
  AnyDepth,     // filters, sorting, grouping, sparklines, formats, conditional formats
  Comments,
  AxisOrder,
  GridIndex,
  Other,
};

struct ChildRoute {
  Child child;
  std::vector<KeyChange> DocChanges::*list;
};

ChildRoute route_of(std::string_view name) {
  using D = DocChanges;
  if (name == key::kCells) return {Child::Cells, nullptr};
  if (name == key::kCellProperties) return {Child::CellProperties, nullptr};
  if (name == key::kRowHeights) return {Child::PlainKeyed, &D::row_heights};
  if (name == key::kColWidths) return {Child::PlainKeyed, &D::col_widths};
  if (name == key::kHiddenRows) return {Child::PlainKeyed, &D::hidden_rows};
  if (name == key::kHiddenCols) return {Child::PlainKeyed, &D::hidden_cols};
  if (name == key::kMerges) return {Child::EntryKeyed, &D::merges};
  if (name == key::kFloatingObjects) return {Child::EntryKeyed, &D::floating_objects};
  if (name == key::kPivotTables) return {Child::EntryKeyed, &D::pivot_tables};
  if (name == key::kProperties) return {Child::Properties, &D::properties};
  if (name == key::kFilters || name == key::kFilterMetadataBindings) return {Child::AnyDepth, &D::filters};
  if (name == key::kSorting) return {Child::AnyDepth, &D::sorting};
  if (name == key::kGrouping) return {Child::AnyDepth, &D::grouping};
  if (name == key::kSparklines) return {Child::AnyDepth, &D::sparklines};
  if (name == key::kRowFormats) return {Child::AnyDepth, &D::row_formats};
  if (name == key::kColFormats) return {Child::AnyDepth, &D::col_formats};
  if (name == key::kConditionalFormat) return {Child::AnyDepth, &D::conditional_formats};
  if (name == key::kComments) return {Child::Comments, nullptr};
  if (name == key::kRowOrder || name == key::kColOrder) return {Child::AxisOrder, nullptr};
  if (name == key::kGridIndex) return {Child::GridIndex, nullptr};
  return {Child::Other, nullptr};
}

std::optional<std::string> optional_key(const PathSegment& seg) {
  if (const auto* k = key_of(seg)) return std::string(*k);
  return std::nullopt;
}

void record_grid_index(DocChanges& out, SheetId sheet, const Event& e) {
  for (const EntryChange& c : e.keys) {
    const std::size_t colon = c.key.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == c.key.size()) continue;
    const std::optional<Value>& v = present_or_removed_value(c);
    if (!v || v->kind() != ValueKind::String) continue;
    auto cell = parse_hex_key_as<CellId>(v->as_string());
    if (!cell) continue;
    out.grid_index.push_back(GridIndexChange{sheet, *cell, std::string(c.key.substr(0, colon)),
                                             std::string(c.key.substr(colon + 1)), is_removal(c)});
  }
}

// A map event below a sheet's map (path of two or more segments).
void record_sheet_child_event(DocChanges& out, const Txn& txn, const Event& e) {
  const auto sheet = id_of_segment<SheetId>(e.path[0]);
  const std::string_view* child_name = key_of(e.path[1]);
  if (!sheet || child_name == nullptr) return;
  const std::size_t depth = e.path.size();
  const ChildRoute route = route_of(*child_name);

  switch (route.child) {
    case Child::Cells:
      if (depth == 2) {
        for (const EntryChange& c : e.keys) {
          auto cell = parse_hex_key_as<CellId>(c.key);
          if (!cell) continue;
          out.cells.push_back(CellValueChange{*sheet, *cell, old_cell_value_of_entry(txn, c), is_removal(c)});
        }
      } else if (depth == 3) {
        auto cell = id_of_segment<CellId>(e.path[2]);
        if (cell) out.cells.push_back(CellValueChange{*sheet, *cell, old_value_of_v(e), false});
      }
      return;
    case Child::CellProperties:
      if (depth == 2) {
        for (const EntryChange& c : e.keys) {
          if (auto cell = parse_hex_key_as<CellId>(c.key))
            out.cell_properties.push_back(CellIdChange{*sheet, *cell, is_removal(c)});
        }
      } else if (depth == 3) {
        if (auto cell = id_of_segment<CellId>(e.path[2])) out.cell_properties.push_back(CellIdChange{*sheet, *cell, false});
      }
      return;
    case Child::PlainKeyed:
    case Child::EntryKeyed:
    case Child::Properties:
    case Child::AnyDepth: {
      std::vector<KeyChange>& list = out.*route.list;
      if (depth == 2) {
        for (const EntryChange& c : e.keys) list.push_back(KeyChange{*sheet, std::string(c.key), is_removal(c)});
        return;
      }
      if (route.child == Child::PlainKeyed) return;
      if (depth > 3 && route.child != Child::AnyDepth) return;
      if (route.child == Child::EntryKeyed && key_of(e.path[2]) == nullptr) return;
      list.push_back(KeyChange{*sheet, optional_key(e.path[2]), false});
      return;
    }
    case Child::Comments:
      if (depth == 2) {
        for (const EntryChange& c : e.keys)
          out.comments.push_back(CommentChange{*sheet, std::string(c.key), comment_cell_ref(txn, c), is_removal(c)});
      } else if (depth == 3) {
        if (const auto* k = key_of(e.path[2]))
          out.comments.push_back(CommentChange{*sheet, std::string(*k), std::nullopt, false});
      }
      return;
    case Child::AxisOrder:
      out.axis_orders.push_back(*sheet);
      return;
    case Child::GridIndex:
      if (depth == 3) {
        const auto* k = key_of(e.path[2]);
        if (k != nullptr && *k == key::kPosToId) record_grid_index(out, *sheet, e);
      }
      return;
    case Child::Other:
      return;
  }
}

void on_sheet_events(DocChanges& out, const Txn& txn, std::span<const Event> events) {
  for (const Event& e : events) {
    if (e.kind == EventKind::Array) {
      if (e.path.size() < 2) continue;
      const auto* child = key_of(e.path[1]);
      if (child == nullptr || (*child != key::kRowOrder && *child != key::kColOrder)) continue;
      if (auto sheet = id_of_segment<SheetId>(e.path[0])) out.axis_orders.push_back(*sheet);
      continue;
    }
    if (e.kind != EventKind::Map) continue;
    if (e.path.empty()) {
      for (const EntryChange& c : e.keys) {
        auto sheet = parse_hex_key_as<SheetId>(c.key);
        if (!sheet) continue;
        (is_removal(c) ? out.sheets_removed : out.sheets_upserted).push_back(*sheet);
      }
    } else if (e.path.size() >= 2) {
      record_sheet_child_event(out, txn, e);
    }
  }
}

// A whole `tables` or `rangeBindings` map inserted, replaced or removed.
// True when it recorded anything.
bool record_replaced_table_map(DocChanges& out, const Txn& txn, const EntryChange& c, TableMode mode) {
  const std::size_t before = out.tables.size();
  switch (c.action) {
    case EntryAction::Inserted:
      for (TableEntry& t : collect_table_entries(txn, c.new_value, mode))
        out.tables.push_back(TableChange{t.sheet, std::move(t.key), false});
      break;
    case EntryAction::Updated: {
      std::vector<TableEntry> now = collect_table_entries(txn, c.new_value, mode);
      const std::vector<TableEntry> then = collect_table_entries(txn, c.old_value, mode);
      for (const TableEntry& t : now) out.tables.push_back(TableChange{t.sheet, t.key, false});
      for (const TableEntry& t : then) {
        bool kept = false;
        for (const TableEntry& n : now) kept = kept || n.key == t.key;
        if (!kept) out.tables.push_back(TableChange{t.sheet, t.key, true});
      }
      break;
    }
    case EntryAction::Removed:
      for (TableEntry& t : collect_table_entries(txn, c.old_value, mode))
        out.tables.push_back(TableChange{t.sheet, std::move(t.key), true});
      break;
  }
  return out.tables.size() > before;
}

// The sheet of a changed table entry: from the new value of an update, or
// the old one when the new value names none.
std::optional<SheetId> changed_table_sheet(const Txn& txn, const EntryChange& c) {
  if (c.action == EntryAction::Updated) {
    if (auto sheet = table_change_sheet_id(txn, c.new_value)) return sheet;
    return table_change_sheet_id(txn, c.old_value);
  }
  return table_change_sheet_id(txn, present_or_removed_value(c));
}

std::optional<StoredSlicer> changed_slicer(const Txn& txn, const EntryChange& c) {
  if (c.action == EntryAction::Updated) {
    if (auto slicer = slicer_of(txn, c.new_value)) return slicer;
    return slicer_of(txn, c.old_value);
  }
  return slicer_of(txn, present_or_removed_value(c));
}

// A change of one key of the workbook map itself.
void record_workbook_key(DocChanges& out, const Txn& txn, const EntryChange& c) {
  if (c.key == key::kTables || c.key == key::kRangeBindings) {
    const TableMode mode = c.key == key::kTables ? TableMode::Tables : TableMode::Bindings;
    if (!record_replaced_table_map(out, txn, c, mode)) out.tables.push_back(TableChange{std::nullopt, {}, is_removal(c)});
  } else if (c.key == key::kSlicers) {
    const std::optional<Value>& v = present_or_removed_value(c);
    if (!v || v->kind() != ValueKind::Map) return;
    v->as_map().for_each(txn, [&](std::string_view key, const Value& entry) {
      std::optional<StoredSlicer> slicer;
      if (entry.kind() == ValueKind::Map) slicer = read_stored_slicer_from_map(txn, entry.as_map());
      std::optional<SheetId> sheet = slicer_sheet_id(slicer);
      out.slicers.push_back(SlicerChange{sheet, std::move(slicer), std::string(key), is_removal(c)});
    });
  } else if (c.key == key::kNamedRanges) {
    out.named_ranges.push_back(KeyChange{SheetId{}, std::nullopt, is_removal(c)});
  } else if (c.key == key::kWorkbookSettings) {
    out.workbook_settings_changed = true;
  }
}

// A map event below one of the workbook map's entries.
void record_workbook_child_event(DocChanges& out, const Txn& txn, const Event& e) {
  const std::string_view* first = key_of(e.path[0]);
  if (first == nullptr) return;
  const std::size_t depth = e.path.size();
  if (*first == key::kWorkbookSettings) {
    out.workbook_settings_changed = true;
    return;
  }
  if (depth > 2) return;
  const std::string_view* second = depth == 2 ? key_of(e.path[1]) : nullptr;

  if (*first == key::kTables || *first == key::kRangeBindings) {
    const bool bindings = *first == key::kRangeBindings;
    if (depth == 1) {
      for (const EntryChange& c : e.keys) {
        if (bindings && !c.key.starts_with(kTableBindingPrefix)) continue;
        out.tables.push_back(TableChange{changed_table_sheet(txn, c), std::string(c.key), is_removal(c)});
      }
    } else if (!bindings && second != nullptr) {
      out.tables.push_back(TableChange{std::nullopt, std::string(*second), false});
    }
  } else if (*first == key::kSlicers) {
    if (depth == 1) {
      for (const EntryChange& c : e.keys) {
        std::optional<StoredSlicer> slicer = changed_slicer(txn, c);
        std::optional<SheetId> sheet = slicer_sheet_id(slicer);
        out.slicers.push_back(SlicerChange{sheet, std::move(slicer), std::string(c.key), is_removal(c)});
      }
    } else if (second != nullptr) {
      out.slicers.push_back(SlicerChange{std::nullopt, std::nullopt, std::string(*second), false});
    }
  } else if (*first == key::kNamedRanges) {
    if (depth == 1) {
      for (const EntryChange& c : e.keys)
        out.named_ranges.push_back(KeyChange{SheetId{}, std::string(c.key), is_removal(c)});
    } else {
      out.named_ranges.push_back(KeyChange{SheetId{}, optional_key(e.path[1]), false});
    }
  }
}

void on_workbook_events(DocChanges& out, const Txn& txn, std::span<const Event> events) {
  for (const Event& e : events) {
    if (e.kind == EventKind::Array) {
      if (e.path.size() == 1) {
        const auto* k = key_of(e.path[0]);
        if (k != nullptr && *k == key::kSheetOrder) out.sheet_order_changed = true;
      }
      continue;
    }
    if (e.kind != EventKind::Map) continue;
    if (e.path.empty()) {
      for (const EntryChange& c : e.keys) record_workbook_key(out, txn, c);
    } else {
      record_workbook_child_event(out, txn, e);
    }
  }
}

using Recorder = void (*)(DocChanges&, const Txn&, std::span<const Event>);

collab::DeepObserver make_callback(std::shared_ptr<DocObserver::Shared> shared,
                                   std::shared_ptr<DocObserver::SuppressionDepth> depth, Recorder record) {
  return [shared = std::move(shared), depth = std::move(depth), record](const Txn& txn,
                                                                        std::span<const Event> events) {
    if (depth->load(std::memory_order_acquire) != 0) return;
    const std::optional<std::string_view> origin = txn.origin();
    if (origin && *origin == kFormulaOrigin) return;
    auto guard = shared->mutex.lock(kObserverLockPoisoned);
    record(shared->changes, txn, events);
  };
}

}  // namespace

bool DocChanges::is_empty() const noexcept {
  return *this == DocChanges{};
}

DocObserver::DocObserver(collab::Doc& doc, const collab::MapRef& sheets, const collab::MapRef& workbook)
    : changes_(std::make_shared<Shared>()), suppression_depth_(std::make_shared<SuppressionDepth>(0)) {
  sheets_subscription_ = doc.observe_deep(sheets, make_callback(changes_, suppression_depth_, &on_sheet_events));
  workbook_subscription_ =
      doc.observe_deep(workbook, make_callback(changes_, suppression_depth_, &on_workbook_events));
}

DocObserver::~DocObserver() = default;

DocChanges DocObserver::take_changes() {
  auto guard = changes_->mutex.lock(kObserverLockPoisoned);
  return std::exchange(changes_->changes, DocChanges{});
}

DocObserver::Suppression::Suppression(std::shared_ptr<SuppressionDepth> depth) : depth_(std::move(depth)) {
  depth_->fetch_add(1, std::memory_order_acq_rel);
}

DocObserver::Suppression::~Suppression() { depth_->fetch_sub(1, std::memory_order_acq_rel); }

}  // namespace vek::document

#pragma once
// Observation of document changes the engine did not make itself (undo and
// redo above all): two deep observers, on the root maps `sheets` and
// `workbook`, sort the events of every committed transaction into change
// lists, which the engine drains with `take_changes` and uses to bring its
// computed state up to date.
//
// The engine's own writes are left out in two ways: while the shared
// suppression counter is above zero nothing is recorded, and transactions
// whose origin is "formula" are skipped.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vek/collab/doc.hpp"
#include "vek/document/stored_slicer.hpp"
#include "vek/types/cell_value.hpp"
#include "vek/types/ids.hpp"

namespace vek::document {

using types::CellId;
using types::SheetId;

struct CellValueChange {
  SheetId sheet_id;
  CellId cell_id;
  // The value the cell held before the change, when it could be read.
  std::optional<types::CellValue> old_value;
  bool removed = false;
  friend bool operator==(const CellValueChange&, const CellValueChange&) = default;
};

struct CellIdChange {
  SheetId sheet_id;
  CellId cell_id;
  bool removed = false;
  friend bool operator==(const CellIdChange&, const CellIdChange&) = default;
};

struct KeyChange {
  SheetId sheet_id;
  std::optional<std::string> key;
  bool removed = false;
  friend bool operator==(const KeyChange&, const KeyChange&) = default;
};

struct CommentChange {
  SheetId sheet_id;
  std::string comment_key;
  std::optional<std::string> cell_ref;
  bool removed = false;
  friend bool operator==(const CommentChange&, const CommentChange&) = default;
};

struct TableChange {
  std::optional<SheetId> sheet_id;
  std::string key;
  bool removed = false;
  friend bool operator==(const TableChange&, const TableChange&) = default;
};

struct SlicerChange {
  std::optional<SheetId> sheet_id;
  std::optional<StoredSlicer> slicer;
  std::string key;
  bool removed = false;
  friend bool operator==(const SlicerChange&, const SlicerChange&) = default;
};

struct GridIndexChange {
  SheetId sheet_id;
  CellId cell_id;
  std::string row_key;
  std::string col_key;
  bool removed = false;
  friend bool operator==(const GridIndexChange&, const GridIndexChange&) = default;
};

// What changed since the last drain, in transaction order; nothing is
// deduplicated or sorted.
struct DocChanges {
  std::vector<CellValueChange> cells;
  std::vector<CellIdChange> cell_properties;
  std::vector<KeyChange> row_heights;
  std::vector<KeyChange> col_widths;
  std::vector<KeyChange> merges;
  std::vector<KeyChange> hidden_rows;
  std::vector<KeyChange> hidden_cols;
  std::vector<CommentChange> comments;
  std::vector<KeyChange> filters;
  std::vector<KeyChange> grouping;
  std::vector<KeyChange> sparklines;
  std::vector<KeyChange> conditional_formats;
  std::vector<KeyChange> floating_objects;
  std::vector<KeyChange> pivot_tables;
  std::vector<TableChange> tables;
  std::vector<SlicerChange> slicers;
  std::vector<KeyChange> properties;
  std::vector<KeyChange> row_formats;
  std::vector<KeyChange> col_formats;
  std::vector<KeyChange> sorting;
  std::vector<KeyChange> named_ranges;
  std::vector<SheetId> sheets_upserted;
  std::vector<SheetId> sheets_removed;
  std::vector<SheetId> axis_orders;
  std::vector<GridIndexChange> grid_index;
  bool sheet_order_changed = false;
  bool workbook_settings_changed = false;

  // Every list empty and both flags false: nothing under the two roots changed.
  bool is_empty() const noexcept;
  friend bool operator==(const DocChanges&, const DocChanges&) = default;
};

// The fatal text of a lock left poisoned by a holder that failed.
inline constexpr std::string_view kObserverLockPoisoned = "observer lock poisoned";
// The origin whose transactions are never recorded.
inline constexpr std::string_view kFormulaOrigin = "formula";

class DocObserver {
 public:
  using SuppressionDepth = std::atomic<std::uint32_t>;

  // Installs the observer of `sheets`, then that of `workbook`. No
  // transaction may be open on the document.
  DocObserver(collab::Doc& doc, const collab::MapRef& sheets, const collab::MapRef& workbook);
  ~DocObserver();
  DocObserver(const DocObserver&) = delete;
  DocObserver& operator=(const DocObserver&) = delete;

  // Moves every list out and leaves empty ones (and both flags false).
  DocChanges take_changes();

  // The counter the engine raises around its own writes; shared with the
  // observer callbacks.
  const std::shared_ptr<SuppressionDepth>& suppression_depth() const noexcept { return suppression_depth_; }

  // Raises the counter for its lifetime, so that it comes down again also
  // when the write it guards fails.
  class Suppression {
   public:
    explicit Suppression(std::shared_ptr<SuppressionDepth> depth);
    ~Suppression();
    Suppression(const Suppression&) = delete;
    Suppression& operator=(const Suppression&) = delete;

   private:
    std::shared_ptr<SuppressionDepth> depth_;
  };
  Suppression suppress() const { return Suppression(suppression_depth_); }

  struct Shared;  // the change record behind its lock

 private:
  std::shared_ptr<Shared> changes_;
  std::shared_ptr<SuppressionDepth> suppression_depth_;
  collab::Subscription sheets_subscription_;
  collab::Subscription workbook_subscription_;
};

}  // namespace vek::document

#pragma once
// The records every pass of a recalculation shares: the process-wide epoch,
// the deadline, change and error reports, spill reports, the counters and
// the result with its JSON form.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "vek/engine/range_store.hpp"
#include "vek/engine/storage_engine.hpp"
#include "vek/engine/validation_issues.hpp"
#include "vek/formats/typed_input.hpp"
#include "vek/functions/criteria_caches.hpp"
#include "vek/json/value.hpp"
#include "vek/types/cell_value.hpp"

namespace vek::engine {

// The SUMIFS group maps the aggregate pre-pass built for one pass, stamped
// with the recalculation's epoch; the pass's evaluations are served from
// them (each thread receives copies, the maps are shared).
struct SumifsResultSet {
  EpochStamp epoch;
  std::vector<functions::SumifsCacheEntry> entries;
};

// Drawn once by every recalculation, circular-reference resolution and
// data-table evaluation.
std::uint64_t next_recalc_epoch() noexcept;

using RecalcClock = std::chrono::steady_clock;
using Deadline = RecalcClock::time_point;
// Reads the clock; tests replace it to move time.
using ClockFn = Deadline (*)();
Deadline recalc_now();
void set_recalc_clock(ClockFn clock) noexcept;
// A reading equal to the deadline is still in time.
inline bool deadline_passed(Deadline deadline) { return recalc_now() > deadline; }
// now + span, or now + one year when that overflows.
Deadline deadline_after(std::chrono::nanoseconds span);

struct CellChange {
  std::string cellId;
  std::string sheetId;
  std::optional<std::string> displayText;
  CellValue value;
  std::optional<CellValue> oldValue;
  std::optional<GridPosition> position;
  std::optional<std::uint16_t> formatIdx;
  std::uint16_t extraFlags = 0;
};
// The name the change records use for a changed cell.
using ChangedCell = CellChange;

struct RecalcError {
  std::string cellId;
  std::string sheetId;
  std::string error;
};

struct ProjectionCell {
  std::string cellId;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  CellValue value;
};

struct ProjectionChange {
  std::string sourceCellId;
  std::string sheetId;
  std::vector<ProjectionCell> projectionCells;
  bool isCse = false;
};

struct ProjectionRegistration {
  CellId anchor;
  SheetId sheet;
  std::uint32_t start_row = 0;
  std::uint32_t start_col = 0;
  std::uint32_t rows = 0;
  std::uint32_t cols = 0;
  friend bool operator==(const ProjectionRegistration&, const ProjectionRegistration&) = default;
};

struct RegistrationChange {
  std::optional<ProjectionRegistration> before;
  std::optional<ProjectionRegistration> after;
};

struct RecalcMetrics {
  std::optional<double> iterativeMaxDelta;
  std::uint64_t cellsEvaluated = 0;
  std::uint64_t cellsSkippedClean = 0;
  std::uint64_t cellsWithErrors = 0;
  std::uint64_t topoLevels = 0;
  std::uint64_t maxDepsPerCell = 0;
  std::uint64_t totalDepEdges = 0;
  std::uint64_t rangeScans = 0;
  std::uint64_t rangeScanTotalCells = 0;
  std::uint64_t rangeScanMaxCells = 0;
  std::uint64_t cacheHits = 0;
  std::uint64_t cacheMisses = 0;
  std::uint64_t cacheRebuilds = 0;
  std::uint64_t cacheEvictions = 0;
  std::uint64_t aggPrepassGroups = 0;
  std::uint64_t aggPrepassCells = 0;
  std::uint64_t levelsParallel = 0;
  std::uint64_t levelsSequential = 0;
  std::uint64_t parallelBatchCells = 0;
  std::uint64_t hashmapInserts = 0;
  std::uint64_t hashmapCapacityGrows = 0;
  std::uint64_t projectionsRegistered = 0;
  std::uint64_t projectionsMaterialized = 0;
  std::uint64_t projectionConflicts = 0;
  std::uint32_t iterativeIterations = 0;
  std::uint32_t circularCellCount = 0;
  bool timedOut = false;
  bool hasCircularRefs = false;
  bool iterativeConverged = false;
};

// A typed input the conversion policy left as text.
struct PreservedParseOutcome {
  std::string sheetId;
  std::string cellId;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::string submittedText;
  formats::PreservedParseCategory category = formats::PreservedParseCategory::DateLikeText;
  // Whether `submittedText` was cut to fit.
  bool truncated = false;
};

struct PreservedParseSummary {
  std::uint64_t totalPreserved = 0;
  std::uint64_t emittedCount = 0;
  std::uint64_t omittedCount = 0;
  std::uint64_t submittedTextTruncatedCount = 0;
  bool outcomeEntriesTruncated = false;
};

struct RecalcResult {
  RecalcMetrics metrics;
  std::vector<CellChange> changedCells;
  std::vector<ProjectionChange> projectionChanges;
  std::vector<RecalcError> errors;
  std::vector<ValidationAnnotation> validationAnnotations;
  absl::flat_hash_map<std::string, CellValue> oldValues;
  // Left out of the record's JSON form: the mutation result takes them over.
  std::vector<PreservedParseOutcome> policyPreservedParseOutcomes;
  std::optional<PreservedParseSummary> policyPreservedParseSummary;
};

RecalcResult new_recalc_result(std::vector<CellChange> changes, std::vector<ProjectionChange> projections,
                               std::vector<RecalcError> errors, RecalcMetrics metrics);
// The wire form: changedCells, projectionChanges, errors,
// validationAnnotations, metrics and, when not empty, oldValues.
std::string to_json(const RecalcResult& result);

// Moves the source's changed cells, projection changes, errors and
// annotations onto the end of the destination's and adds its old values
// (an old value already recorded for a cell stays); metrics stay behind.
void append_recalc_result(RecalcResult& destination, RecalcResult&& source);

// The change record of a cell the mirror files under a sheet.
std::optional<CellChange> make_cell_change(const Mirror& mirror, CellId cell, const CellValue& value);

// (sheet, column) -> written rows, ascending, each once.
using ChangedPositions = absl::flat_hash_map<std::pair<SheetId, std::uint32_t>, std::vector<std::uint32_t>>;
ChangedPositions changed_positions(const std::vector<CellChange>& changes,
                                   const std::vector<ProjectionChange>& projections);

// Empties the per-thread evaluation caches here and on every pool thread.
void clear_evaluation_caches();
// Empties the calling thread's evaluation caches only.
void clear_thread_evaluation_caches();

// The cell's computed value as the passes read it: Empty when it has none.
CellValue computed_value(const Mirror& mirror, CellId cell);

// Numbers equal or both NaN, texts byte for byte, booleans, errors without
// messages of one kind, empties, arrays of one shape with equal elements.
bool cell_values_equal(const CellValue& a, const CellValue& b);

// The range store of one recalculation (or of one pass of it), installed on
// the engine while it lives: the evaluators read rectangles through it and
// keep it fresh around every batch. The store it displaces comes back empty,
// since it knows nothing of the cells written meanwhile.
class RecalcRangeStore {
 public:
  explicit RecalcRangeStore(StorageEngine& engine);
  ~RecalcRangeStore();
  RecalcRangeStore(const RecalcRangeStore&) = delete;
  RecalcRangeStore& operator=(const RecalcRangeStore&) = delete;
  RangeStore& store() const noexcept { return *store_; }

 private:
  FormulaState& formulas_;
  std::unique_ptr<RangeStore> store_;
  RangeStore* displaced_;
};

// The state one recalculation opens: a fresh epoch stamped on the engine,
// cleared caches, zeroed counters, empty lists, an empty range store.
struct RecalcRun {
  std::unique_ptr<RecalcRangeStore> ranges;
  RecalcMetrics metrics;
  std::vector<CellChange> changes;
  std::vector<ProjectionChange> projections;
  std::vector<RecalcError> errors;
  std::size_t formula_capacity = 0;
};
RecalcRun open_recalc(StorageEngine& engine);
RecalcResult close_recalc(StorageEngine& engine, RecalcRun run);
// Draws an epoch and stamps it on the engine.
void stamp_epoch(StorageEngine& engine);

}  // namespace vek::engine

#pragma once
// The effective formats of the positions one answer of an edit needs (the
// display texts of the change record and the palette indexes of the delta
// batch), each position resolved once per answer.
#include <cstdint>
#include <string>
#include <tuple>

#include "absl/container/node_hash_map.h"
#include "vek/document/cell_format.hpp"
#include "vek/engine/change_results.hpp"
#include "vek/engine/storage_engine.hpp"

namespace vek::engine {

// The position's effective format: its cell key's own format over the table
// style, row, column and default layers.
document::CellFormat resolve_effective_format(const StorageEngine& engine, SheetId sheet, std::uint32_t row,
                                              std::uint32_t col);

// The value under the format's number format ("General" when it has none).
std::string display_text_under(const document::CellFormat& format, const CellValue& value,
                               const formats::LocaleInfo& locale);

// Id texts of change records read as ids (either case, UUID forms); none
// when a text does not read.
std::optional<CellId> read_cell_id_text(std::string_view text);

// Sheet id texts read likewise, the last one remembered: the cells of one
// edit mostly name one sheet.
class SheetIdReader {
 public:
  std::optional<SheetId> read(std::string_view text);

 private:
  std::string last_text_;
  std::optional<SheetId> last_;
  bool primed_ = false;
};

class ResolvedFormats {
 public:
  const document::CellFormat& at(const StorageEngine& engine, SheetId sheet, std::uint32_t row, std::uint32_t col);
  void clear() { formats_.clear(); }

 private:
  absl::node_hash_map<std::tuple<SheetId, std::uint32_t, std::uint32_t>, document::CellFormat> formats_;
};

// One answer's shared findings: the resolved formats, and the positions
// whose conditional-format outcome the completion of the record found
// changed (its refresh leaves nothing for the viewport step to find).
class PendingAnswer {
 public:
  ResolvedFormats formats;
  CfChangedCells cf_changed;
  void clear() {
    formats.clear();
    cf_changed.clear();
  }
};


// Step 3 of completing a change record: every positioned changed cell on a
// readable sheet id gets its display text.
void fill_display_texts(StorageEngine& engine, RecalcResult& record, ResolvedFormats& formats);

}  // namespace vek::engine

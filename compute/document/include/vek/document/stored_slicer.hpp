#pragma once
// The slicer record stored under its id in the workbook's `slicers` map, as
// far as the document layer reads it: the keys that make an entry a slicer
// ("id" and a readable "sr") and the sheet it belongs to ("si"). The rest of
// the record is read by the slicer operations of the engine.
#include <optional>
#include <string>

#include "vek/collab/doc.hpp"

namespace vek::document {

struct StoredSlicer {
  std::string id;                       // "id"
  std::optional<std::string> sheet_id;  // "si": the sheet's id text
  std::string source;                   // "sr": JSON text of the slicer's source
  friend bool operator==(const StoredSlicer&, const StoredSlicer&) = default;
};

// The slicer of one entry map, or none when "id" is missing or not a text,
// or "sr" is missing, not a text or not exactly one JSON value (trailing
// blanks allowed). Other entries of another kind count as absent.
std::optional<StoredSlicer> read_stored_slicer_from_map(const collab::Txn& txn, const collab::MapRef& map);

}  // namespace vek::document

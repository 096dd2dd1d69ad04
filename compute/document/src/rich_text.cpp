#include "vek/document/rich_text.hpp"

#include "vek/document/keys.hpp"

namespace vek::document {

void write_rich_text_cell(collab::MapRef cell, collab::WriteTxn& txn, const RichSharedString& s) {
  const std::string text = rich_shared_string_to_json(s);
  cell.insert(txn, key::kRichText, collab::InValue::text(text));
}

}  // namespace vek::document

#pragma once
// Writing ids into a document array as their key texts a block at a time, so
// that an axis of a million ids never has its whole list of texts held
// outside the document.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "vek/collab/doc.hpp"
#include "vek/document/ids.hpp"

namespace vek::document {

// Inserts at `index` of `array`, in order, the key texts of the ids that
// `id_at(i)` gives for i from 0 to count - 1 (none skips that i). The blocks
// follow each other, which the document keeps as one run of values, as from
// one insertion. Returns how many texts were inserted.
template <class IdAt>
std::uint32_t insert_id_texts(collab::WriteTxn& txn, collab::ArrayRef array, std::uint32_t index, std::uint32_t count,
                              IdAt&& id_at) {
  constexpr std::uint32_t kBlock = 4096;
  std::vector<SmallHex> texts;
  texts.reserve(std::min(count, kBlock));
  std::vector<collab::InValue> values;
  values.reserve(texts.capacity());
  std::uint32_t at = index;
  const auto flush = [&] {
    values.clear();
    for (const SmallHex& t : texts) values.push_back(collab::InValue::text(t.view()));
    array.insert_list(txn, at, values);
    at += static_cast<std::uint32_t>(values.size());
    texts.clear();
  };
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::optional<U128> id = id_at(i);
    if (!id) continue;
    texts.push_back(SmallHex::from_u128(*id));
    if (texts.size() == kBlock) flush();
  }
  if (!texts.empty()) flush();
  return at - index;
}

}  // namespace vek::document

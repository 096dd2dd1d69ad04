#include "column_store.hpp"

namespace vek::engine::mirror_detail {

const CellValue& empty_value() noexcept {
  static const CellValue empty;
  return empty;
}

Column::Column(std::uint32_t length, std::uint32_t expected_values) : length_(length) {
  if (dense_fits(length, expected_values)) {
    dense_.resize(length);
  } else {
    sparse_ = std::make_unique<absl::flat_hash_map<std::uint32_t, CellValue>>();
    sparse_->reserve(expected_values);
  }
}

Column Column::from_values(std::vector<CellValue> values) {
  Column c;
  c.length_ = static_cast<std::uint32_t>(values.size());
  for (const CellValue& v : values)
    if (!v.is_null()) ++c.filled_;
  c.dense_ = std::move(values);
  if (!dense_fits(c.length_, c.filled_)) c.make_sparse();
  return c;
}

CellValue Column::replace(std::uint32_t row, CellValue value) {
  const bool now_filled = !value.is_null();
  CellValue previous;
  if (sparse_ == nullptr) {
    previous = std::exchange(dense_[row], std::move(value));
  } else if (now_filled) {
    auto [it, inserted] = sparse_->try_emplace(row);
    previous = std::exchange(it->second, std::move(value));
  } else if (auto it = sparse_->find(row); it != sparse_->end()) {
    previous = std::move(it->second);
    sparse_->erase(it);
  }
  if (!previous.is_null()) --filled_;
  if (now_filled) ++filled_;
  if (sparse_ != nullptr && now_filled && dense_fits(length_, filled_)) make_dense();
  return previous;
}

void Column::grow_to(std::uint32_t length) {
  if (length <= length_) return;
  length_ = length;
  if (sparse_ != nullptr) return;
  if (!dense_fits(length_, filled_)) {
    make_sparse();
    return;
  }
  dense_.resize(length_);
}

void Column::make_sparse() {
  sparse_ = std::make_unique<absl::flat_hash_map<std::uint32_t, CellValue>>();
  sparse_->reserve(filled_);
  for (std::size_t r = 0; r < dense_.size(); ++r) {
    if (!dense_[r].is_null()) sparse_->emplace(static_cast<std::uint32_t>(r), std::move(dense_[r]));
  }
  std::vector<CellValue>().swap(dense_);
}

void Column::make_dense() {
  dense_.resize(length_);
  for (auto& [row, v] : *sparse_) dense_[row] = std::move(v);
  sparse_.reset();
}

}  // namespace vek::engine::mirror_detail

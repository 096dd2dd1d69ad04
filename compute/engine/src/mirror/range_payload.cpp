#include "vek/engine/range_payload.hpp"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "vek/types/text.hpp"

namespace vek::engine {

using types::CellErrorKind;
using types::CellValue;

namespace {

constexpr std::uint8_t kTagEmpty = 0;
constexpr std::uint8_t kTagNumber = 1;
constexpr std::uint8_t kTagText = 2;
constexpr std::uint8_t kTagBoolean = 3;
constexpr std::uint8_t kTagError = 4;
constexpr std::uint8_t kLastErrorCode = 10;

std::uint64_t load_u64_le(const std::uint8_t* p) noexcept {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

std::uint32_t load_u32_le(const std::uint8_t* p) noexcept {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

double load_f64_le(const std::uint8_t* p) noexcept { return std::bit_cast<double>(load_u64_le(p)); }

CellValue fixed_number(double x, bool nan_is_empty) {
  if (std::isnan(x)) return nan_is_empty ? CellValue() : CellValue::error(CellErrorKind::Num);
  if (std::isinf(x)) return CellValue::error(CellErrorKind::Num);
  return CellValue::number(x == 0 ? 0.0 : x);
}

}  // namespace

bool MixedCborReader::entry_at(std::uint8_t& tag, std::size_t& data_len) {
  if (stopped_ || pos_ >= payload_.size()) {
    stopped_ = true;
    return false;
  }
  const std::size_t left = payload_.size() - pos_ - 1;  // bytes after the tag
  tag = payload_[pos_];
  switch (tag) {
    case kTagEmpty:
      data_len = 0;
      break;
    case kTagNumber:
      data_len = 8;
      break;
    case kTagText:
      if (left < 4) {
        stopped_ = true;
        return false;
      }
      data_len = 4 + static_cast<std::size_t>(load_u32_le(payload_.data() + pos_ + 1));
      break;
    case kTagBoolean:
      data_len = 1;
      break;
    case kTagError:
      data_len = 1;
      if (left >= 1 && payload_[pos_ + 1] > kLastErrorCode) {
        stopped_ = true;
        return false;
      }
      break;
    default:
      stopped_ = true;
      return false;
  }
  if (data_len > left) {
    stopped_ = true;
    return false;
  }
  ++pos_;
  return true;
}

bool MixedCborReader::skip() {
  std::uint8_t tag = 0;
  std::size_t len = 0;
  if (!entry_at(tag, len)) return false;
  pos_ += len;
  ++count_;
  return true;
}

bool MixedCborReader::next(CellValue& out) {
  std::uint8_t tag = 0;
  std::size_t len = 0;
  if (!entry_at(tag, len)) return false;
  const std::uint8_t* data = payload_.data() + pos_;
  switch (tag) {
    case kTagEmpty:
      out = CellValue();
      break;
    case kTagNumber:
      out = fixed_number(load_f64_le(data), false);
      break;
    case kTagText: {
      const std::string_view bytes(reinterpret_cast<const char*>(data + 4), len - 4);
      out = types::is_valid_utf8(bytes) ? CellValue::from_text(bytes) : CellValue();
      break;
    }
    case kTagBoolean:
      out = CellValue::boolean(data[0] != 0);
      break;
    default:  // kTagError, its code checked by entry_at
      out = CellValue::error(static_cast<CellErrorKind>(data[0]));
      break;
  }
  pos_ += len;
  ++count_;
  return true;
}

CellValue range_payload_value_at(RangeEncoding encoding, std::span<const std::uint8_t> payload, std::uint64_t index) {
  switch (encoding) {
    case RangeEncoding::None:
      return CellValue();
    case RangeEncoding::F64Le:
    case RangeEncoding::I64Le: {
      if (index >= payload.size() / 8) return CellValue();
      const std::uint8_t* p = payload.data() + index * 8;
      if (encoding == RangeEncoding::F64Le) return fixed_number(load_f64_le(p), true);
      return CellValue::number(static_cast<double>(static_cast<std::int64_t>(load_u64_le(p))));
    }
    case RangeEncoding::MixedCbor: {
      MixedCborReader reader(payload);
      for (std::uint64_t i = 0; i < index; ++i) {
        if (!reader.skip()) return CellValue();
      }
      CellValue v;
      if (!reader.next(v)) return CellValue();
      return v;
    }
  }
  return CellValue();
}

}  // namespace vek::engine

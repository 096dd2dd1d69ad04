#include "dist_args.hpp"

#include <bit>
#include <cmath>

#include "vek/functions/bool_coercion.hpp"
#include "vek/functions/text_args.hpp"
#include "vek/functions/text_helpers.hpp"

namespace vek::functions::dist {

std::optional<CellValue> read_arg(const CellValue& arg, double& out, bool flag) {
  if (flag) {
    auto b = coerce_to_bool(arg);
    if (!b) return CellValue::error(b.error());
    out = *b ? 1.0 : 0.0;
    return std::nullopt;
  }
  auto x = read_number_arg(arg);
  if (!x) return std::move(x).error();
  out = *x;
  return std::nullopt;
}

std::optional<CellValue> read_args(std::span<const CellValue> args, std::span<double> out,
                                   std::uint32_t flags) {
  const std::size_t n = std::min(args.size(), out.size());
  for (std::size_t i = 0; i < n; ++i)
    if (auto e = read_arg(args[i], out[i], (flags & flag_at(i)) != 0)) return e;
  return std::nullopt;
}

ParamMessage& ParamMessage::operator()(std::string_view label, double value) {
  text_ += label;
  text_ += message_number(value);
  return *this;
}

ParamMessage& ParamMessage::count(std::string_view label, std::uint64_t value) {
  text_ += label;
  text_ += std::to_string(value);
  return *this;
}

CellValue invalid_parameters(std::string_view name) {
  std::string text(name);
  text += ": invalid distribution parameters";
  return CellValue::error(CellErrorKind::Num, text);
}

bool shape_is_one(double a) noexcept {
  if (std::fabs(a - 1) <= 2.220446049250313e-16) return true;
  if (!(a > 0)) return false;
  const std::int64_t ulps = std::bit_cast<std::int64_t>(a) - std::bit_cast<std::int64_t>(1.0);
  return ulps >= -4 && ulps <= 4;
}

}  // namespace vek::functions::dist

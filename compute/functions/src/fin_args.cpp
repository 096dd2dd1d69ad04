#include "fin_args.hpp"

#include "vek/types/panic.hpp"

namespace vek::functions::detail {

std::expected<double, CellErrorKind> fin_number_arg(std::span<const CellValue> args, std::size_t index) {
  if (index >= args.size())
    panic(fmt::format("index out of bounds: the len is {} but the index is {}", args.size(), index));
  const CellValue& v = args[index];
  if (v.is_number()) return v.as_number();
  return types::coerce_to_number(v);
}

std::expected<void, CellErrorKind> read_fin_numbers(std::span<const CellValue> args, std::size_t required,
                                                    std::initializer_list<double> defaults, double* out) {
  for (std::size_t i = 0; i < required; ++i) {
    auto x = fin_number_arg(args, i);
    if (!x) return std::unexpected(x.error());
    out[i] = *x;
  }
  std::size_t i = required;
  for (double fallback : defaults) {
    auto x = number_arg_or(args, i, fallback);
    if (!x) return std::unexpected(x.error());
    out[i++] = *x;
  }
  return {};
}

std::expected<bool, CellValue> payment_at_start(std::string_view name, double type) {
  const double t = std::trunc(type);
  if (t == 0) return false;
  if (t == 1) return true;
  return std::unexpected(fin_error(name, "type must be 0 or 1, got {}", shown(t)));
}

}  // namespace vek::functions::detail

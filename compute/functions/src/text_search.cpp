// FIND and SEARCH (FINDB and SEARCHB evaluate exactly as these), REPLACE
// (and REPLACEB) and SUBSTITUTE. Positions and lengths count characters.
#include <optional>
#include <string>

#include "family_bodies.hpp"
#include "vek/functions/arg_readers.hpp"
#include "vek/types/criteria.hpp"
#include "vek/types/number_conversion.hpp"
#include "vek/types/text.hpp"

namespace vek::functions {

namespace {

using types::CellErrorKind;
using types::CellValue;

// A count or position read as a number: a value below `least` gives the
// message "<NAME>: <what> must be >= <least>, got <x>"; otherwise the number
// truncated toward zero (saturated).
std::expected<std::uint64_t, CellValue> count_arg(std::span<const CellValue> args, std::size_t index,
                                                  std::string_view name, std::string_view condition, double least) {
  auto x = number_arg(args, index);
  if (!x) return std::unexpected(x.error());
  if (*x < least) return std::unexpected(value_error_got(name, condition, *x));
  return types::trunc_to_u64(*x);
}

// The start of FIND and SEARCH: 1 without the argument.
std::expected<std::uint64_t, CellValue> start_arg(std::span<const CellValue> args, std::string_view name) {
  if (args.size() < 3) return 1;
  return count_arg(args, 2, name, "start_num must be >= 1", 1);
}

CellValue not_found(std::string_view name, std::string_view find, std::string_view within) {
  std::string message(name);
  message += ": '";
  message += find;
  message += "' not found in '";
  message += within;
  message += "'";
  return CellValue::error(CellErrorKind::Value, message);
}

// The 1-based position of a find at `chars_before` characters into the
// remainder after the first s - 1 characters.
CellValue position(std::uint64_t s, std::size_t chars_before) {
  return CellValue::number(static_cast<double>(s - 1) + static_cast<double>(chars_before) + 1);
}

// The byte offset of the first occurrence of `needle` in `haystack` (exact,
// leftmost; an empty needle occurs at 0).
std::optional<std::size_t> find_bytes(std::string_view haystack, std::string_view needle) {
  const std::size_t at = haystack.find(needle);
  if (at == std::string_view::npos) return std::nullopt;
  return at;
}

CellValue find_body(std::span<const CellValue> args) {
  if (const CellValue* e = first_error_arg(args.first(2))) return *e;
  auto find = read_text_arg(args[0]);
  if (!find) return find.error();
  auto within = read_text_arg(args[1]);
  if (!within) return within.error();
  auto s = start_arg(args, "FIND");
  if (!s) return s.error();
  const std::string_view w = within->view();
  const std::string_view rest = w.substr(types::char_offset(w, *s - 1));
  const std::optional<std::size_t> at = find_bytes(rest, find->view());
  if (!at) return not_found("FIND", find->view(), w);
  return position(*s, types::char_count(rest.substr(0, *at)));
}

bool has_wildcard(std::string_view pattern) { return pattern.find_first_of("*?") != std::string_view::npos; }

CellValue search_body(std::span<const CellValue> args) {
  if (const CellValue* e = first_error_arg(args.first(2))) return *e;
  auto find = read_text_arg(args[0]);
  if (!find) return find.error();
  const std::string lowered_find = types::lowercase_text(find->view());
  auto within = read_text_arg(args[1]);
  if (!within) return within.error();
  auto s = start_arg(args, "SEARCH");
  if (!s) return s.error();
  const std::string lowered = types::lowercase_text(within->view());
  const std::string_view rest = std::string_view(lowered).substr(types::char_offset(lowered, *s - 1));
  if (!has_wildcard(lowered_find)) {
    const std::optional<std::size_t> at = find_bytes(rest, lowered_find);
    if (at) return position(*s, types::char_count(rest.substr(0, *at)));
  } else if (auto p = types::WildcardPattern::from_text(lowered_find).find_in(rest)) {
    return position(*s, *p);
  }
  return not_found("SEARCH", lowered_find, within->view());
}

CellValue replace_body(std::span<const CellValue> args) {
  if (const CellValue* e = first_error_arg(args)) return *e;
  auto old_text = read_text_arg(args[0]);
  if (!old_text) return old_text.error();
  auto s = count_arg(args, 1, "REPLACE", "start_num must be >= 1", 1);
  if (!s) return s.error();
  auto n = count_arg(args, 2, "REPLACE", "num_chars must be >= 0", 0);
  if (!n) return n.error();
  auto new_text = read_text_arg(args[3]);
  if (!new_text) return new_text.error();
  const std::string_view t = old_text->view();
  const std::size_t head = types::char_offset(t, *s - 1);
  const std::size_t tail = head + types::char_offset(t.substr(head), *n);
  std::string out;
  out.reserve(head + new_text->view().size() + (t.size() - tail));
  out.append(t.substr(0, head));
  out.append(new_text->view());
  out.append(t.substr(tail));
  return CellValue::from_text(out);
}

CellValue substitute_body(std::span<const CellValue> args) {
  if (const CellValue* e = first_error_arg(args.first(3))) return *e;
  auto text = read_text_arg(args[0]);
  if (!text) return text.error();
  auto old_text = read_text_arg(args[1]);
  if (!old_text) return old_text.error();
  auto new_text = read_text_arg(args[2]);
  if (!new_text) return new_text.error();
  const std::string_view t = text->view();
  const std::string_view from = old_text->view();
  const std::string_view to = new_text->view();
  if (from.empty()) return args[0].is_text() ? args[0] : CellValue::from_text(t);
  std::uint64_t instance = 0;  // every occurrence
  if (args.size() > 3) {
    auto k = count_arg(args, 3, "SUBSTITUTE", "instance_num must be >= 1", 1);
    if (!k) return k.error();
    instance = *k;
  }
  std::string out;
  std::size_t copied = 0;  // bytes of `t` already written
  std::uint64_t seen = 0;
  for (std::size_t at = t.find(from); at != std::string_view::npos; at = t.find(from, at + from.size())) {
    ++seen;
    if (instance != 0 && seen != instance) continue;
    if (out.empty()) out.reserve(t.size() + (to.size() > from.size() ? to.size() - from.size() : 0));
    out.append(t.substr(copied, at - copied));
    out.append(to);
    copied = at + from.size();
    if (instance != 0) break;
  }
  if (seen == 0 || (instance != 0 && seen < instance)) return args[0].is_text() ? args[0] : CellValue::from_text(t);
  out.append(t.substr(copied));
  return CellValue::from_text(out);
}

constexpr detail::BodyRow kBodies[] = {
    detail::over_values("FIND", find_body),          detail::over_values("FINDB", find_body),
    detail::over_values("SEARCH", search_body),      detail::over_values("SEARCHB", search_body),
    detail::over_values("REPLACE", replace_body),    detail::over_values("REPLACEB", replace_body),
    detail::over_values("SUBSTITUTE", substitute_body),
};

}  // namespace

namespace detail {
std::span<const BodyRow> text_search_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions

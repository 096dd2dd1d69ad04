// TEXTBEFORE and TEXTAFTER (a text cut at the n-th occurrence of a
// delimiter), TEXTSPLIT (a text cut into rows and columns by lists of
// delimiters) and SPLIT (a text cut into one row).
//
// Occurrences are found character by character, leftmost first and without
// overlap, the first listed delimiter winning at a place. Case-insensitive
// matching compares the full lower-case forms; each lower-cased character
// knows the character of the given text it comes from, and pieces are cut
// from the given text there, so a character whose lower-case form is longer
// (a dotted capital I) still gives proper texts.
#include <algorithm>
#include <string>
#include <vector>

#include "family_bodies.hpp"
#include "vek/functions/result_limits.hpp"
#include "vek/functions/arg_readers.hpp"
#include "vek/functions/bool_coercion.hpp"
#include "vek/functions/text_args.hpp"
#include "vek/types/number_conversion.hpp"
#include "vek/types/text.hpp"
#include "vek/types/value_coercion.hpp"

namespace vek::functions {

namespace {

using types::CellErrorKind;
using types::CellValue;

constexpr std::size_t kPieceLimit = 32767;

// A byte range of the given text.
struct Span {
  std::size_t from;
  std::size_t to;
};

// Non-overlapping occurrences of the delimiters (none empty) in `text`, as
// byte ranges in order.
std::vector<Span> find_delimiters(std::string_view text, const std::vector<std::string>& delimiters,
                                  bool ignore_case) {
  std::vector<Span> found;
  if (delimiters.empty()) return found;
  if (!ignore_case) {
    for (std::size_t j = 0; j < text.size();) {
      const auto hit = std::find_if(delimiters.begin(), delimiters.end(),
                                    [&](const std::string& d) { return text.substr(j).starts_with(d); });
      if (hit != delimiters.end()) {
        found.push_back({j, j + hit->size()});
        j += hit->size();
      } else {
        types::next_char(text, j);
      }
    }
    return found;
  }
  const std::vector<types::LoweredChar> chars = types::lowercase_text_chars(text);
  std::vector<std::vector<char32_t>> lowered;
  lowered.reserve(delimiters.size());
  for (const std::string& d : delimiters) {
    std::vector<char32_t>& out = lowered.emplace_back();
    for (const types::LoweredChar& c : types::lowercase_text_chars(d)) out.push_back(c.c);
  }
  auto fits = [&](const std::vector<char32_t>& d, std::size_t j) {
    if (d.size() > chars.size() - j) return false;
    for (std::size_t k = 0; k < d.size(); ++k)
      if (chars[j + k].c != d[k]) return false;
    return true;
  };
  std::size_t last_end = 0;  // bytes: places found inside one character never go back
  for (std::size_t j = 0; j < chars.size();) {
    const auto hit = std::find_if(lowered.begin(), lowered.end(), [&](const auto& d) { return fits(d, j); });
    if (hit == lowered.end()) {
      ++j;
      continue;
    }
    const std::size_t from = std::max(chars[j].from, last_end);
    const std::size_t to = std::max(chars[j + hit->size() - 1].to, from);
    found.push_back({from, to});
    last_end = to;
    j += hit->size();
  }
  return found;
}

// The pieces between the occurrences: n occurrences give n + 1 pieces.
std::vector<Span> pieces_between(std::size_t size, const std::vector<Span>& cuts) {
  std::vector<Span> pieces;
  pieces.reserve(cuts.size() + 1);
  std::size_t from = 0;
  for (const Span& c : cuts) {
    pieces.push_back({from, c.from});
    from = c.to;
  }
  pieces.push_back({from, size});
  return pieces;
}

// An integer argument read as a number (an error whole, a failed reading
// its kind), truncated toward zero and saturated.
std::expected<std::int64_t, CellValue> integer_arg(std::span<const CellValue> args, std::size_t index) {
  auto x = number_arg(args, index);
  if (!x) return std::unexpected(x.error());
  return types::trunc_to_i64(*x);
}

// ------------------------------------------------------------ TEXTBEFORE, TEXTAFTER

CellValue text_before_after(std::span<const CellValue> args, bool after) {
  const std::string_view name = after ? "TEXTAFTER" : "TEXTBEFORE";
  if (const CellValue* e = first_error_arg(args.first(2))) return *e;
  auto text = read_text_arg(args[0]);
  if (!text) return text.error();
  auto delimiter = read_text_arg(args[1]);
  if (!delimiter) return delimiter.error();
  std::int64_t instance = 1;
  bool ignore_case = false;
  bool match_end = false;
  if (args.size() > 2) {
    auto k = integer_arg(args, 2);
    if (!k) return k.error();
    instance = *k;
  }
  if (args.size() > 3) {
    auto mode = integer_arg(args, 3);
    if (!mode) return mode.error();
    ignore_case = *mode == 1;
  }
  if (args.size() > 4) {
    auto end = integer_arg(args, 4);
    if (!end) return end.error();
    match_end = *end != 0;
  }
  if (args.size() > 5 && args[5].is_error()) return args[5];
  if (instance == 0) return CellValue::error(CellErrorKind::Value, std::string(name) + ": instance_num must not be 0");
  const std::string_view t = text->view();
  const std::string_view d = delimiter->view();
  if (d.empty()) {
    if (!match_end) return CellValue::error(CellErrorKind::Value, std::string(name) + ": delimiter must not be empty");
    return CellValue::from_text(after ? std::string_view() : t);
  }
  std::vector<Span> found = find_delimiters(t, {std::string(d)}, ignore_case);
  if (match_end) found.push_back({t.size(), t.size()});
  const std::uint64_t n = found.size();
  const std::uint64_t magnitude = instance > 0 ? static_cast<std::uint64_t>(instance)
                                               : 0 - static_cast<std::uint64_t>(instance);
  if (magnitude > n) {
    if (args.size() > 5) return args[5];
    std::string message(name);
    message += ": delimiter '";
    message += d;
    message += "' not found in text";
    return CellValue::error(CellErrorKind::Na, message);
  }
  const Span& at = found[instance > 0 ? magnitude - 1 : n - magnitude];
  return CellValue::from_text(after ? t.substr(at.to) : t.substr(0, at.from));
}

CellValue textbefore_body(std::span<const CellValue> args) { return text_before_after(args, false); }
CellValue textafter_body(std::span<const CellValue> args) { return text_before_after(args, true); }

// ------------------------------------------------------------ TEXTSPLIT

// A delimiter argument as a list of non-empty texts: an empty value or an
// empty text gives none; an array its elements in row-major order, empty
// ones skipped. Errors keep only their kind.
std::expected<std::vector<std::string>, CellValue> read_split_delimiters(const CellValue& value) {
  std::vector<std::string> out;
  for (const CellValue& v : value.is_array() ? value.as_array().data() : std::span<const CellValue>(&value, 1)) {
    if (v.is_null()) continue;
    if (v.is_error()) return std::unexpected(CellValue::error(v.error_kind()));
    auto text = types::coerce_to_text(v);
    if (!text) return std::unexpected(CellValue::error(text.error()));
    if (!text->empty()) out.push_back(std::move(*text));
  }
  return out;
}

CellValue textsplit_body(std::span<const CellValue> args) {
  auto text = text_arg(args, 0);
  if (!text) return text.error();
  auto col_delimiters = read_split_delimiters(args[1]);
  if (!col_delimiters) return col_delimiters.error();
  std::vector<std::string> row_delimiters;
  if (args.size() > 2) {
    auto rows = read_split_delimiters(args[2]);
    if (!rows) return rows.error();
    row_delimiters = std::move(*rows);
  }
  bool ignore_empty = false;
  if (args.size() > 3) {
    if (args[3].is_error()) return args[3];
    auto flag = coerce_to_bool(args[3]);
    if (!flag) return CellValue::error(flag.error());
    ignore_empty = *flag;
  }
  bool ignore_case = false;
  if (args.size() > 4) {
    auto mode = integer_arg(args, 4);
    if (!mode) return mode.error();
    ignore_case = *mode == 1;
  }
  if (args.size() > 5 && args[5].is_error()) return args[5];

  const std::string_view t = text->view();
  std::vector<Span> rows = pieces_between(t.size(), find_delimiters(t, row_delimiters, ignore_case));
  if (ignore_empty) std::erase_if(rows, [](const Span& r) { return r.from == r.to; });
  std::vector<std::vector<Span>> cells;
  cells.reserve(rows.size());
  std::size_t width = 0;
  for (const Span& r : rows) {
    const std::string_view row = t.substr(r.from, r.to - r.from);
    std::vector<Span> row_cells = pieces_between(row.size(), find_delimiters(row, *col_delimiters, ignore_case));
    if (ignore_empty) std::erase_if(row_cells, [](const Span& c) { return c.from == c.to; });
    for (Span& c : row_cells) c = {c.from + r.from, c.to + r.from};
    width = std::max(width, row_cells.size());
    cells.push_back(std::move(row_cells));
  }
  if (cells.size() == 1 && width == 1) return CellValue::from_text(t.substr(cells[0][0].from, cells[0][0].to - cells[0][0].from));
  if (cells.empty() || width == 0) return CellValue::from_array(types::CellArray());
  if (auto too_large = oversized_result("TEXTSPLIT", cells.size(), width)) return *too_large;

  const CellValue fill = args.size() > 5 ? args[5]
                                         : CellValue::error(CellErrorKind::Na,
                                                            "TEXTSPLIT: row has fewer columns than the widest row");
  std::vector<CellValue> out;
  out.reserve(cells.size() * width);
  for (const std::vector<Span>& row : cells) {
    for (const Span& c : row) out.push_back(CellValue::from_text(t.substr(c.from, c.to - c.from)));
    out.insert(out.end(), width - row.size(), fill);
  }
  return CellValue::new_array(std::move(out), width);
}

// ------------------------------------------------------------ SPLIT

// split_by_each and remove_empty_text: TRUE when absent or empty.
std::expected<bool, CellValue> flag_or_true(std::span<const CellValue> args, std::size_t index) {
  if (index >= args.size() || args[index].is_null()) return true;
  auto flag = coerce_to_bool(args[index]);
  if (!flag) return std::unexpected(CellValue::error(flag.error()));
  return *flag;
}

CellValue split_body(std::span<const CellValue> args) {
  if (const CellValue* e = first_error_arg(args)) return *e;
  if (std::any_of(args.begin(), args.end(), [](const CellValue& v) { return v.is_array(); }))
    return CellValue::error(CellErrorKind::Value, "SPLIT: array arguments are not supported");
  auto text = read_text_arg(args[0]);
  if (!text) return text.error();
  auto delimiter = read_text_arg(args[1]);
  if (!delimiter) return delimiter.error();
  auto by_each = flag_or_true(args, 2);
  if (!by_each) return by_each.error();
  auto remove_empty = flag_or_true(args, 3);
  if (!remove_empty) return remove_empty.error();
  const std::string_view d = delimiter->view();
  if (d.empty()) return CellValue::error(CellErrorKind::Value, "SPLIT: delimiter is empty");

  std::vector<std::string> delimiters;
  if (*by_each) {
    for (std::size_t i = 0; i < d.size();) {
      const std::size_t from = i;
      types::next_char(d, i);
      delimiters.emplace_back(d.substr(from, i - from));
    }
  } else {
    delimiters.emplace_back(d);
  }
  const std::string_view t = text->view();
  std::vector<Span> pieces = pieces_between(t.size(), find_delimiters(t, delimiters, false));
  if (*remove_empty) {
    std::erase_if(pieces, [](const Span& p) { return p.from == p.to; });
    if (pieces.empty()) pieces.push_back({0, 0});
  }
  std::vector<CellValue> out;
  out.reserve(pieces.size());
  for (const Span& p : pieces) {
    const std::string_view piece = t.substr(p.from, p.to - p.from);
    if (piece.size() > kPieceLimit && types::char_count(piece) > kPieceLimit)
      return CellValue::error(CellErrorKind::Value, "SPLIT: output element exceeds 32767 character limit");
    out.push_back(CellValue::from_text(piece));
  }
  return CellValue::single_row_array(std::move(out));
}

constexpr detail::BodyRow kBodies[] = {
    detail::over_values("TEXTBEFORE", textbefore_body), detail::over_values("TEXTAFTER", textafter_body),
    detail::over_values("TEXTSPLIT", textsplit_body),   detail::over_values("SPLIT", split_body),
};

}  // namespace

namespace detail {
std::span<const BodyRow> text_cut_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions

#include "vek/parser/structured_ref.hpp"

#include <vector>

#include "vek/parser/lexer.hpp"
#include "vek/types/text.hpp"

namespace vek::parser {

namespace {

constexpr std::string_view kEmptyInput = "empty input";
constexpr std::string_view kMissingBracket = "missing '['";
constexpr std::string_view kMissingTableName = "missing table name before '['";
constexpr std::string_view kInvalidTableName = "invalid table name '";
constexpr std::string_view kInvalidBracket = "invalid bracket expression '";

using Spec = StructuredRefSpecifier;

bool valid_table_name(std::string_view name) noexcept {
  std::size_t pos = 0;
  return scan_name(name, pos) && pos == name.size();
}

// Offset of `part` (a view into `whole`) within `whole`.
std::uint32_t offset_in(std::string_view whole, std::string_view part) noexcept {
  return static_cast<std::uint32_t>(part.data() - whole.data());
}

struct Reader {
  std::string_view input;  // the whole text given
  AstArena& arena;
  std::vector<Spec> specs;

  std::string_view keep(std::string_view s) { return arena.text(s); }
  void column(std::string_view raw) {
    specs.push_back(Spec{Spec::Column{keep(unescape_column_name(raw))}});
  }
  // A '#' item: ThisRow or Special.
  bool special(std::string_view text) {
    auto item = parse_special_item(text);
    if (!item) return false;
    if (*item == StructuredRefItem::ThisRow) {
      specs.push_back(Spec{Spec::ThisRow{}});
    } else {
      specs.push_back(Spec{Spec::Special{*item}});
    }
    return true;
  }
};

// End (index of the closing ']') of the bracket group opening at 0, skipping
// doubled [[ and ]].
std::optional<std::size_t> group_end(std::string_view piece) noexcept {
  std::size_t i = 1;
  while (i < piece.size()) {
    if (i + 1 < piece.size() && ((piece[i] == '[' && piece[i + 1] == '[') ||
                                 (piece[i] == ']' && piece[i + 1] == ']'))) {
      i += 2;
      continue;
    }
    if (piece[i] == ']') return i;
    ++i;
  }
  return std::nullopt;
}

// Splits the inside of the outer brackets at commas outside brackets.
std::vector<std::string_view> split_items(std::string_view inside) {
  std::vector<std::string_view> pieces;
  std::size_t depth = 0;
  std::size_t piece_start = 0;
  std::size_t i = 0;
  auto close_piece = [&](std::size_t end) {
    std::string_view p = types::trim_white_space(inside.substr(piece_start, end - piece_start));
    if (!p.empty()) pieces.push_back(p);
  };
  for (; i < inside.size(); ++i) {
    char c = inside[i];
    if (i + 1 < inside.size() && ((c == '[' && inside[i + 1] == '[') ||
                                  (c == ']' && inside[i + 1] == ']'))) {
      ++i;
      continue;
    }
    if (c == '[') {
      ++depth;
    } else if (c == ']') {
      if (depth == 0) break;
      --depth;
    } else if (c == ',' && depth == 0) {
      close_piece(i);
      piece_start = i + 1;
    }
  }
  close_piece(i);
  return pieces;
}

bool read_piece(Reader& rd, std::string_view piece) {
  if (piece.empty() || piece.front() != '[') return false;
  // [Start]:[End]
  if (auto end = group_end(piece); end && *end + 1 < piece.size()) {
    std::string_view after = types::trim_white_space(piece.substr(*end + 1));
    if (!after.empty() && after.front() == ':') {
      std::string_view second = types::trim_white_space(after.substr(1));
      if (!second.empty() && second.front() == '[') {
        auto end2 = group_end(second);
        if (end2 && *end2 + 1 == second.size()) {
          std::string start_name = unescape_column_name(piece.substr(1, *end - 1));
          std::string end_name = unescape_column_name(second.substr(1, *end2 - 1));
          rd.specs.push_back(Spec{Spec::ColumnRange{rd.keep(start_name), rd.keep(end_name)}});
          return true;
        }
      }
    }
  }
  if (piece.size() < 2 || piece.back() != ']') return false;
  std::string_view inside = types::trim_white_space(piece.substr(1, piece.size() - 2));
  if (!inside.empty() && inside.front() == '@') {
    rd.specs.push_back(Spec{Spec::ThisRow{}});
    std::string_view rest = types::trim_white_space(inside.substr(1));
    if (!rest.empty()) rd.column(rest);
    return true;
  }
  if (!inside.empty() && inside.front() == '#') return rd.special(inside);
  rd.column(inside);
  return true;
}

}  // namespace

FormulaParseError StructuredRefFailure::error() const {
  return FormulaParseError{FormulaParseErrorKind::MalformedStructuredRef, 0, message};
}

std::optional<StructuredRefItem> parse_special_item(std::string_view text) noexcept {
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  text = types::trim_white_space(text);
  if (types::eq_ignore_ascii_case(text, "all")) return StructuredRefItem::All;
  if (types::eq_ignore_ascii_case(text, "data")) return StructuredRefItem::Data;
  if (types::eq_ignore_ascii_case(text, "headers")) return StructuredRefItem::Headers;
  if (types::eq_ignore_ascii_case(text, "totals")) return StructuredRefItem::Totals;
  if (types::eq_ignore_ascii_case(text, "this row")) return StructuredRefItem::ThisRow;
  return std::nullopt;
}

std::string unescape_column_name(std::string_view text) {
  text = types::trim_white_space(text);
  if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') {
    text = text.substr(1, text.size() - 2);
  }
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    out.push_back(c);
    if ((c == '[' || c == ']' || c == '\'') && i + 1 < text.size() && text[i + 1] == c) ++i;
  }
  return out;
}

std::expected<StructuredRef, StructuredRefFailure> parse_structured_ref(std::string_view input,
                                                                        AstArena& arena) {
  auto fail = [&](std::string message, std::string_view part) {
    std::uint32_t at = offset_in(input, part);
    return std::unexpected(
        StructuredRefFailure{std::move(message), at, at + static_cast<std::uint32_t>(part.size())});
  };
  std::string_view text = types::trim_white_space(input);
  if (text.empty()) return fail(std::string(kEmptyInput), text);
  std::size_t open = text.find('[');
  if (open == std::string_view::npos) return fail(std::string(kMissingBracket), text);
  if (open == 0) return fail(std::string(kMissingTableName), text.substr(0, 1));

  std::string_view table = types::trim_white_space(text.substr(0, open));
  if (!valid_table_name(table)) {
    return fail(std::string(kInvalidTableName) + std::string(table) + "'", table);
  }
  std::string_view rest = text.substr(open);
  auto bad_bracket = [&]() {
    return fail(std::string(kInvalidBracket) + std::string(rest) + "'", rest);
  };
  if (rest.size() < 2 || rest.back() != ']') return bad_bracket();
  std::string_view inside = types::trim_white_space(rest.substr(1, rest.size() - 2));
  if (inside.empty()) return bad_bracket();

  Reader rd{input, arena, {}};
  switch (inside.front()) {
    case '#':
      if (!rd.special(inside)) return bad_bracket();
      break;
    case '@': {
      rd.specs.push_back(Spec{Spec::ThisRow{}});
      std::string_view after = types::trim_white_space(inside.substr(1));
      if (!after.empty()) {
        if (after.size() >= 2 && after.front() == '[' && after.back() == ']') {
          after = after.substr(1, after.size() - 2);
        }
        rd.column(after);
      }
      break;
    }
    case '[': {
      std::vector<std::string_view> pieces = split_items(inside);
      if (pieces.empty()) return bad_bracket();
      for (std::string_view piece : pieces) {
        if (!read_piece(rd, piece)) return bad_bracket();
      }
      break;
    }
    default:
      rd.specs.push_back(Spec{Spec::Column{arena.text(inside)}});
      break;
  }
  return StructuredRef{arena.text(table), arena.specifiers(rd.specs)};
}

}  // namespace vek::parser

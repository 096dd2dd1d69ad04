// REGEXTEST, REGEXMATCH, REGEXEXTRACT and REGEXREPLACE over RE2.
//
// A pattern is validated and compiled (UTF-8, errors not logged, case folding
// when asked) once per evaluation: a call lifted over an array, and
// REGEXEXTRACT's broadcast, keep the last eight compiled patterns in the
// evaluation's scratch, which goes when the evaluation ends. The
// validation refuses look-around, back-references, Unicode property classes
// and bracketed class names before RE2 sees the pattern; RE2 itself matches
// in time linear in the text, so no pattern makes a call backtrack.
#include <re2/re2.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "family_bodies.hpp"
#include "lift_scratch.hpp"
#include "vek/functions/result_limits.hpp"
#include "vek/functions/arg_readers.hpp"
#include "vek/functions/text_helpers.hpp"
#include "vek/types/number_conversion.hpp"
#include "vek/types/text.hpp"
#include "vek/types/value_coercion.hpp"

namespace vek::functions {

namespace {

using types::CellErrorKind;
using types::CellValue;

CellValue value_error(std::string_view name, std::string_view condition) {
  std::string message(name);
  message += ": ";
  message += condition;
  return CellValue::error(CellErrorKind::Value, message);
}

// ------------------------------------------------------------ shared readers

// A text, pattern or replacement argument (0-based index).
std::expected<ArgText, CellValue> regex_text_arg(std::span<const CellValue> args, std::size_t index,
                                                 std::string_view name) {
  if (args[index].is_array())
    return std::unexpected(value_error(name, "argument " + std::to_string(index + 1) + " must be scalar"));
  return text_arg(args, index);
}

// The optional case argument at `index`: true for case-insensitive.
std::expected<bool, CellValue> regex_case_sensitivity_arg(std::span<const CellValue> args, std::size_t index,
                                                          std::string_view name) {
  if (index >= args.size()) return false;
  const CellValue& v = args[index];
  switch (v.kind()) {
    case CellValue::Kind::Null:
      return false;
    case CellValue::Kind::Boolean:
      return v.as_boolean();
    case CellValue::Kind::Control:
      return v.as_control().checked;
    case CellValue::Kind::Error:
      return std::unexpected(v);
    case CellValue::Kind::Array:
    case CellValue::Kind::Image:
      return std::unexpected(CellValue::error(CellErrorKind::Value));
    case CellValue::Kind::Text: {
      std::string word(types::trim_white_space(v.text()));
      for (char& c : word) c = types::ascii_lower(c);
      if (word == "c" || word == "s" || word == "sensitive" || word == "case-sensitive") return false;
      if (word == "i" || word == "insensitive" || word == "case-insensitive") return true;
      break;
    }
    case CellValue::Kind::Number:
      break;
  }
  auto x = read_number_arg(v);
  if (!x) return std::unexpected(x.error());
  if (*x == 0) return false;
  if (*x == 1) return true;
  return std::unexpected(value_error_got(name, "case_sensitivity must be 0, 1, \"c\", or \"i\"", *x));
}

// Whether the pattern uses a feature that is refused: a property class
// (\p, \P), a back-reference (\ and a digit), look-ahead or look-behind, or
// a bracketed class name ("[[:").
bool uses_refused_feature(std::string_view pattern) {
  bool escaped = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (escaped) {
      if (c == 'p' || c == 'P' || (c >= '0' && c <= '9')) return true;
      escaped = false;
      continue;
    }
    if (c == '\\') {
      escaped = true;
      continue;
    }
    const std::string_view rest = pattern.substr(i + 1);
    if (c == '(' && (rest.starts_with("?=") || rest.starts_with("?!") || rest.starts_with("?<=") ||
                     rest.starts_with("?<!")))
      return true;
    if (c == '[' && rest.starts_with("[:")) return true;
  }
  return false;
}

using CompiledPattern = std::shared_ptr<const re2::RE2>;
using PatternResult = std::expected<CompiledPattern, CellValue>;

PatternResult compile_regex_pattern(std::string_view pattern, bool case_insensitive, std::string_view name) {
  if (uses_refused_feature(pattern)) return std::unexpected(value_error(name, "unsupported regex feature in pattern"));
  re2::RE2::Options options;
  options.set_encoding(re2::RE2::Options::EncodingUTF8);
  options.set_log_errors(false);
  options.set_case_sensitive(!case_insensitive);
  auto re = std::make_shared<const re2::RE2>(re2::StringPiece(pattern.data(), pattern.size()), options);
  if (!re->ok()) return std::unexpected(value_error(name, "invalid regex pattern: " + re->error()));
  return re;
}

// The patterns compiled during one evaluation that covers many elements (a
// lifted call, REGEXEXTRACT's own broadcast): the last few, each with what
// compiling it gave, so that the elements sharing a pattern compile it once.
class PatternMemo : public detail::LiftScratch::Slot {
 public:
  PatternResult get(std::string_view pattern, bool insensitive, std::string_view name) {
    for (const Entry& e : entries_)
      if (e.pattern == pattern && e.insensitive == insensitive && e.name == name) return e.result;
    PatternResult result = compile_regex_pattern(pattern, insensitive, name);
    Entry entry{std::string(pattern), insensitive, std::string(name), result};
    if (entries_.size() < kSize) {
      entries_.push_back(std::move(entry));
    } else {
      entries_[next_] = std::move(entry);
      next_ = (next_ + 1) % kSize;
    }
    return result;
  }

 private:
  static constexpr std::size_t kSize = 8;
  struct Entry {
    std::string pattern;
    bool insensitive;
    std::string name;
    PatternResult result;
  };
  std::vector<Entry> entries_;
  std::size_t next_ = 0;
};

// The compiled pattern, from the memo when there is one.
PatternResult regex_pattern(std::string_view pattern, bool insensitive, std::string_view name, PatternMemo* memo) {
  if (memo == nullptr) return compile_regex_pattern(pattern, insensitive, name);
  return memo->get(pattern, insensitive, name);
}

// The memo of the lifted evaluation in progress, if any.
PatternMemo* lifted_memo() {
  detail::LiftScratch* scratch = detail::current_lift_scratch();
  return scratch == nullptr ? nullptr : &scratch->slot<PatternMemo>();
}

// One match: the whole match and each explicit group (an absent group has a
// null data pointer).
using Captures = std::vector<re2::StringPiece>;

// The leftmost match at or after byte `from`.
bool match_at(const re2::RE2& re, std::string_view text, std::size_t from, Captures& captures) {
  captures.resize(static_cast<std::size_t>(re.NumberOfCapturingGroups()) + 1);
  return re.Match(re2::StringPiece(text.data(), text.size()), from, text.size(), re2::RE2::UNANCHORED,
                  captures.data(), static_cast<int>(captures.size()));
}

// Successive non-overlapping matches, left to right. An empty match that
// begins where the previous match ended is skipped; after an empty match the
// search resumes one character further on.
template <class Visit>
void for_each_match(const re2::RE2& re, std::string_view text, Visit visit) {
  Captures captures;
  std::size_t from = 0;
  std::optional<std::size_t> last_end;
  while (from <= text.size() && match_at(re, text, from, captures)) {
    const std::size_t start = static_cast<std::size_t>(captures[0].data() - text.data());
    const std::size_t end = start + captures[0].size();
    if (start == end) {
      from = end;
      if (from < text.size()) {
        types::next_char(text, from);
      } else {
        ++from;
      }
      if (last_end == end) continue;
    } else {
      from = end;
    }
    last_end = end;
    visit(captures);
  }
}

std::string_view piece_view(const re2::StringPiece& p) { return std::string_view(p.data(), p.size()); }

// ------------------------------------------------------------ REGEXTEST, REGEXMATCH

CellValue regex_test_eval(std::string_view name, std::span<const CellValue> args, bool has_case_argument) {
  auto text = regex_text_arg(args, 0, name);
  if (!text) return text.error();
  auto pattern = regex_text_arg(args, 1, name);
  if (!pattern) return pattern.error();
  bool insensitive = false;
  if (has_case_argument) {
    auto flag = regex_case_sensitivity_arg(args, 2, name);
    if (!flag) return flag.error();
    insensitive = *flag;
  }
  auto re = regex_pattern(pattern->view(), insensitive, name, lifted_memo());
  if (!re) return re.error();
  const std::string_view t = text->view();
  return CellValue::boolean(re2::RE2::PartialMatch(re2::StringPiece(t.data(), t.size()), **re));
}

CellValue regextest_body(std::span<const CellValue> args) { return regex_test_eval("REGEXTEST", args, true); }
CellValue regexmatch_body(std::span<const CellValue> args) { return regex_test_eval("REGEXMATCH", args, false); }

// ------------------------------------------------------------ REGEXEXTRACT

constexpr std::string_view kExtract = "REGEXEXTRACT";

CellValue nested_arrays_error() {
  return CellValue::error(CellErrorKind::Value, "REGEXEXTRACT: array inputs cannot produce nested dynamic arrays");
}

CellValue no_match() { return CellValue::error(CellErrorKind::Na, "REGEXEXTRACT: no match"); }

std::expected<int, CellValue> regex_extract_return_mode(std::span<const CellValue> args) {
  if (args.size() < 3) return 0;
  auto x = number_arg(args, 2);
  if (!x) return std::unexpected(x.error());
  if (*x == 0 || *x == 1 || *x == 2) return static_cast<int>(*x);
  return std::unexpected(value_error_got(kExtract, "return_mode must be 0, 1, or 2", *x));
}

CellValue regex_extract_scalar(std::span<const CellValue> args, bool nested, PatternMemo* memo) {
  auto text = regex_text_arg(args, 0, kExtract);
  if (!text) return text.error();
  auto pattern = regex_text_arg(args, 1, kExtract);
  if (!pattern) return pattern.error();
  auto mode = regex_extract_return_mode(args);
  if (!mode) return mode.error();
  if (nested && *mode != 0) return nested_arrays_error();
  auto insensitive = regex_case_sensitivity_arg(args, 3, kExtract);
  if (!insensitive) return insensitive.error();
  auto re = regex_pattern(pattern->view(), *insensitive, kExtract, memo);
  if (!re) return re.error();
  const std::string_view t = text->view();
  Captures captures;
  switch (*mode) {
    case 0:
      if (!match_at(**re, t, 0, captures)) return no_match();
      return CellValue::from_text(piece_view(captures[0]));
    case 1: {
      std::vector<CellValue> found;
      for_each_match(**re, t, [&](const Captures& c) { found.push_back(CellValue::from_text(piece_view(c[0]))); });
      if (found.empty()) return no_match();
      return CellValue::single_column_array(std::move(found));
    }
    default: {
      if ((*re)->NumberOfCapturingGroups() == 0)
        return value_error(kExtract, "return_mode 2 requires at least one capture group");
      if (!match_at(**re, t, 0, captures)) return no_match();
      std::vector<CellValue> groups;
      groups.reserve(captures.size() - 1);
      for (std::size_t g = 1; g < captures.size(); ++g) groups.push_back(CellValue::from_text(piece_view(captures[g])));
      return CellValue::single_row_array(std::move(groups));
    }
  }
}

// The element of an array argument for result cell (r, c): an array of one
// row (column) stretches over every row (column); a place outside is #N/A.
CellValue broadcast_element(const types::CellArray& array, std::size_t r, std::size_t c) {
  const std::size_t row = array.rows() == 1 ? 0 : r;
  const std::size_t col = array.cols() == 1 ? 0 : c;
  if (row >= array.rows() || col >= array.cols()) return CellValue::error(CellErrorKind::Na);
  return array.data()[row * array.cols() + col];
}

CellValue regexextract_body(std::span<const CellValue> args) {
  if (std::none_of(args.begin(), args.end(), [](const CellValue& v) { return v.is_array(); }))
    return regex_extract_scalar(args, false, nullptr);
  std::size_t rows = 1;
  std::size_t cols = 1;
  std::size_t largest = 0;  // values of the largest array argument
  for (const CellValue& v : args) {
    if (!v.is_array() || v.as_array().cols() == 0) continue;
    const types::CellArray& a = v.as_array();
    largest = std::max(largest, a.size());
    if (a.rows() > 1) {
      if (rows != 1 && rows != a.rows())
        return value_error(kExtract, "array arguments have incompatible row counts");
      rows = a.rows();
    }
    if (a.cols() > 1) {
      if (cols != 1 && cols != a.cols())
        return value_error(kExtract, "array arguments have incompatible column counts");
      cols = a.cols();
    }
  }
  // A row and a column together span more values than either holds: such a
  // shape is bounded as every built array is.
  if (rows * cols > largest) {
    if (auto too_large = oversized_result(kExtract, rows, cols)) return *too_large;
  }
  PatternMemo memo;
  std::vector<CellValue> call(args.begin(), args.end());
  std::vector<CellValue> cells;
  cells.reserve(rows * cols);
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < cols; ++c) {
      for (std::size_t i = 0; i < args.size(); ++i)
        if (args[i].is_array()) call[i] = broadcast_element(args[i].as_array(), r, c);
      if (auto mode = regex_extract_return_mode(call); mode && *mode != 0) return nested_arrays_error();
      CellValue cell = regex_extract_scalar(call, true, &memo);
      if (cell.is_array()) return nested_arrays_error();
      cells.push_back(std::move(cell));
    }
  }
  return CellValue::new_array(std::move(cells), cols);
}

// ------------------------------------------------------------ REGEXREPLACE

constexpr std::string_view kReplace = "REGEXREPLACE";

// A replacement read once: literal runs and group references.
struct ReplacementPart {
  std::string literal;
  int group = -1;  // a reference when 0 or more
};

std::expected<std::vector<ReplacementPart>, CellValue> parse_replacement(std::string_view replacement, int groups) {
  std::vector<ReplacementPart> parts(1);
  for (std::size_t i = 0; i < replacement.size(); ++i) {
    const char c = replacement[i];
    if (c != '$') {
      parts.back().literal += c;
      continue;
    }
    if (i + 1 == replacement.size()) return std::unexpected(value_error(kReplace, "replacement has a trailing bare $"));
    const char next = replacement[i + 1];
    if (next == '$') {
      parts.back().literal += '$';
      ++i;
      continue;
    }
    if (next == '\'' || next == '<' || next == '{')
      return std::unexpected(value_error(kReplace, "named capture replacement references are unsupported"));
    if (next < '0' || next > '9')
      return std::unexpected(value_error(kReplace, "replacement $ references must be numeric"));
    int group = 0;
    std::size_t j = i + 1;
    for (; j < replacement.size() && replacement[j] >= '0' && replacement[j] <= '9'; ++j) {
      group = group * 10 + (replacement[j] - '0');
      if (group > 999) return std::unexpected(value_error(kReplace, "replacement capture reference exceeds $999"));
    }
    if (group > groups)
      return std::unexpected(
          value_error(kReplace, "replacement references missing capture group $" + std::to_string(group)));
    parts.push_back(ReplacementPart{"", group});
    parts.emplace_back();
    i = j - 1;
  }
  return parts;
}

// The occurrence argument: 0 when absent, else a whole number within 2^63.
std::expected<std::int64_t, CellValue> occurrence_arg(std::span<const CellValue> args) {
  if (args.size() < 4) return 0;
  auto x = number_arg(args, 3);
  if (!x) return std::unexpected(x.error());
  if (!std::isfinite(*x) || std::trunc(*x) != *x)
    return std::unexpected(value_error_got(kReplace, "occurrence must be an integer", *x));
  if (std::fabs(*x) > 9223372036854775808.0) return std::unexpected(value_error(kReplace, "occurrence is out of range"));
  return types::trunc_to_i64(*x);
}

CellValue regexreplace_body(std::span<const CellValue> args) {
  auto text = regex_text_arg(args, 0, kReplace);
  if (!text) return text.error();
  auto pattern = regex_text_arg(args, 1, kReplace);
  if (!pattern) return pattern.error();
  auto replacement = regex_text_arg(args, 2, kReplace);
  if (!replacement) return replacement.error();
  auto occurrence = occurrence_arg(args);
  if (!occurrence) return occurrence.error();
  auto insensitive = regex_case_sensitivity_arg(args, 4, kReplace);
  if (!insensitive) return insensitive.error();
  auto re = regex_pattern(pattern->view(), *insensitive, kReplace, lifted_memo());
  if (!re) return re.error();

  const std::string_view t = text->view();
  // Every match's capture set, one after the other.
  const std::size_t stride = static_cast<std::size_t>((*re)->NumberOfCapturingGroups()) + 1;
  std::vector<re2::StringPiece> captured;
  for_each_match(**re, t, [&](const Captures& c) { captured.insert(captured.end(), c.begin(), c.end()); });
  const std::uint64_t n = captured.size() / stride;
  const std::int64_t k = *occurrence;
  const std::uint64_t magnitude = k >= 0 ? static_cast<std::uint64_t>(k) : 0 - static_cast<std::uint64_t>(k);
  if (n == 0 || magnitude > n) return CellValue::from_text(t);
  // The one match replaced, or every match for occurrence 0.
  const std::size_t target = k > 0 ? magnitude - 1 : k < 0 ? n - magnitude : n;

  auto parts = parse_replacement(replacement->view(), static_cast<int>(stride) - 1);
  if (!parts) return parts.error();
  std::string out;
  out.reserve(t.size() + replacement->view().size());
  std::size_t copied = 0;
  for (std::size_t m = 0; m < n; ++m) {
    if (target != n && m != target) continue;
    const re2::StringPiece* c = captured.data() + m * stride;
    const std::size_t start = static_cast<std::size_t>(c[0].data() - t.data());
    out.append(t.substr(copied, start - copied));
    for (const ReplacementPart& part : *parts) {
      out += part.literal;
      if (part.group >= 0) out += piece_view(c[static_cast<std::size_t>(part.group)]);
    }
    copied = start + c[0].size();
  }
  out.append(t.substr(copied));
  return CellValue::from_text(out);
}

constexpr detail::BodyRow kBodies[] = {
    detail::over_values("REGEXTEST", regextest_body),
    detail::over_values("REGEXMATCH", regexmatch_body),
    detail::over_values("REGEXEXTRACT", regexextract_body),
    detail::over_values("REGEXREPLACE", regexreplace_body),
};

}  // namespace

namespace detail {
std::span<const BodyRow> text_regex_bodies() { return kBodies; }
}  // namespace detail

}  // namespace vek::functions

#pragma once
// Building blocks of flash fill: the text of a value as flash fill reads it,
// the token split of a text, program steps and their execution, and the
// searches that explain an output token by an input token.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vek::types {
class CellValue;
}  // namespace vek::types

namespace vek::fill {

using types::CellValue;

enum class FlashFillTokenKind : std::uint8_t { Letters, Digits, Other, Space };

// One token of an input text: a run of letters, of ASCII digits or of white
// space, or a single other character. `text` is the run (for Other, the one
// character).
struct FlashFillToken {
  FlashFillTokenKind kind;
  std::string text;

  friend bool operator==(const FlashFillToken&, const FlashFillToken&) = default;
};

enum class FlashFillStepKind : std::uint8_t { Copy, Substring, Insert, Uppercase, Lowercase, Titlecase };

// One step of a program; a program's output is the concatenation of its
// steps' texts. `token` indexes the input's token list; `start` and `end` are
// character positions (Substring); `text` is the inserted text (Insert).
struct FlashFillStep {
  FlashFillStepKind kind;
  std::size_t token = 0;
  std::size_t start = 0;
  std::size_t end = 0;
  std::string text;

  static FlashFillStep copy(std::size_t token) { return {FlashFillStepKind::Copy, token}; }
  static FlashFillStep substring(std::size_t token, std::size_t start, std::size_t end) {
    return {FlashFillStepKind::Substring, token, start, end};
  }
  static FlashFillStep insert(std::string text) { return {FlashFillStepKind::Insert, 0, 0, 0, std::move(text)}; }
  static FlashFillStep uppercase(std::size_t token) { return {FlashFillStepKind::Uppercase, token}; }
  static FlashFillStep lowercase(std::size_t token) { return {FlashFillStepKind::Lowercase, token}; }
  static FlashFillStep titlecase(std::size_t token) { return {FlashFillStepKind::Titlecase, token}; }

  friend bool operator==(const FlashFillStep&, const FlashFillStep&) = default;
};

struct FlashFillExample {
  std::string input;
  std::string output;
};

// The text flash fill reads from a value: numbers in shortest positional form,
// texts as they are, booleans as TRUE/FALSE; none for every other value.
std::optional<std::string> flash_fill_value_text(const CellValue& value);

std::vector<FlashFillToken> tokenize_flash_fill(std::string_view text);

std::string flash_fill_token_text(const FlashFillToken& token);

// The description the flash-fill driver shows for a step.
std::string flash_fill_step_description(const FlashFillStep& step);

// Runs a program over the tokens of one input; none when a step names a
// missing token or an impossible substring.
std::optional<std::string> run_flash_fill_program(std::span<const FlashFillStep> steps,
                                                  std::span<const FlashFillToken> tokens);

// The first source token that gives the target as it is or under a case
// change (a Copy, Uppercase, Lowercase or Titlecase step), or none.
std::optional<FlashFillStep> find_source_token(const FlashFillToken& target,
                                               std::span<const FlashFillToken> sources);

// The first source token holding the target's text as a run of its
// characters, as a Substring step, or none.
std::optional<FlashFillStep> find_substring_source(const FlashFillToken& target,
                                                   std::span<const FlashFillToken> sources);

// Whether the program reproduces the output of every example. An empty list
// of examples confirms nothing and answers false.
bool program_matches_examples(std::span<const FlashFillStep> steps, std::span<const FlashFillExample> examples);

}  // namespace vek::fill

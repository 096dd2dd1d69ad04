// Operator chains that hold a &: the text of a run of concatenations is
// built in one buffer, with the concatenation limit and a look at the clock
// per MiB of text.
#include <string>

#include "eval_internal.hpp"
#include "vek/types/value_coercion.hpp"

namespace vek::engine {

namespace {

// How much text a run of concatenations builds between two looks at the
// clock: the step budget does not see work that grows with text length.
constexpr std::size_t kTextPollBytes = std::size_t{1} << 20;

// The text of a run of concatenations (a & b & c ...), built in one buffer:
// each link appends to it, where the operator would copy the text so far.
// The result is the one the operator gives link by link.
class ConcatenationRun {
 public:
  bool active() const noexcept { return active_; }

  // One & of the chain with its right operand: scalars go to the run, arrays
  // broadcast through the operator. A failure only when the deadline passed.
  std::optional<EvalFailure> link(const EvalState& s, CellValue& acc, const CellValue& right) {
    if (right.is_array() || (!active() && acc.is_array())) {
      if (active()) acc = finish();
      acc = apply_binary_operator(BinaryOperator::Concat, acc, right);
      return std::nullopt;
    }
    if (!active()) {
      if (auto e = types::append_coerced_text(buffer_, acc)) {
        acc = err(*e);
        return std::nullopt;
      }
      active_ = true;
      polled_ = 0;
    }
    auto e = types::append_coerced_text(buffer_, right);
    if (!e && buffer_.size() > kMaxConcatenationBytes) e = CellErrorKind::Value;
    if (e) {
      stop();
      acc = err(*e);
      return std::nullopt;
    }
    if (buffer_.size() - polled_ < kTextPollBytes) return std::nullopt;
    polled_ = buffer_.size();
    return poll_deadline(s);
  }

  CellValue finish() {
    CellValue out = CellValue::from_text(buffer_);
    stop();
    return out;
  }

 private:
  void stop() {
    active_ = false;
    buffer_.clear();
  }

  std::string buffer_;
  std::size_t polled_ = 0;  // the buffer's size at the last look at the clock
  bool active_ = false;
};

}  // namespace

EvalResult<EvalValue> evaluate_concatenation_chain(EvalState& s, const ASTNode& leftmost,
                                                   std::span<const ChainLink> links) {
  auto first = evaluate_boxed(s, leftmost);
  if (!first) return std::unexpected(first.error());
  CellValue acc = std::move(*first).into_cell_value();
  ConcatenationRun run;
  for (auto it = links.rbegin(); it != links.rend(); ++it) {
    auto rhs = evaluate_boxed(s, *it->second);
    if (!rhs) return std::unexpected(rhs.error());
    if (it->first == BinaryOperator::Concat) {
      if (auto f = run.link(s, acc, std::move(*rhs).into_cell_value())) return std::unexpected(*f);
      continue;
    }
    if (run.active()) acc = run.finish();
    acc = apply_binary_operator(it->first, acc, std::move(*rhs).into_cell_value());
  }
  if (run.active()) acc = run.finish();
  return EvalValue(std::move(acc));
}

}  // namespace vek::engine

#pragma once
// Undo and redo over chosen root maps of a shared document. Every committed
// transaction whose origin is tracked and that changed something under the
// scope is captured: it joins the current step when the undo stack is not
// empty, the last capture time is not 0 and the clock reading for it is less
// than the capture timeout after the last capture; otherwise it starts a new
// step. A new captured edit clears the redo stack. Undo and redo run in a
// transaction whose origin is the manager's own, which emits the ordinary
// events and updates.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vek/collab/doc.hpp"

namespace vek::collab {

struct UndoOptions {
  // Origins captured besides the manager's own (a transaction without origin
  // is captured only when "" is listed).
  std::vector<std::string> tracked_origins;
  // The time source; milliseconds since the Unix epoch when empty.
  std::function<std::uint64_t()> clock;
  std::uint64_t capture_timeout = 500;
};

// The undo or redo could not open its transaction: another one is active.
struct UndoBusy {};

struct PoppedStep {
  bool undo;  // false for a redo
};

class UndoManager {
 public:
  // The document must outlive the manager.
  UndoManager(Doc& doc, std::vector<MapRef> scope, UndoOptions options);
  ~UndoManager();
  UndoManager(const UndoManager&) = delete;
  UndoManager& operator=(const UndoManager&) = delete;

  std::size_t undo_depth() const;
  std::size_t redo_depth() const;
  std::uint64_t last_capture() const;
  // The next captured change starts a new step.
  void reset_last_capture();
  bool undoing() const;
  bool redoing() const;
  // The origin of the manager's own transactions.
  std::string_view origin() const;

  // Undoes (redoes) the last step. True when a step was applied, false when
  // the stack was empty or nothing could be changed; UndoBusy, with nothing
  // changed, when another transaction is open on the document.
  std::expected<bool, UndoBusy> undo();
  std::expected<bool, UndoBusy> redo();
  // Drops both stacks.
  void clear();

  // Called after a step has been undone or redone (after its commit).
  Subscription observe_popped(std::function<void(const PoppedStep&)> fn);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vek::collab

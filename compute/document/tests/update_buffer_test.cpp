#include "vek/document/update_buffer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vek/collab/undo_manager.hpp"
#include "vek/types/panic.hpp"

namespace vek::document {
namespace {

using collab::Doc;
using collab::MapRef;

// The value of `key` in root map "sheets" of a document that applied the captured updates.
std::optional<double> replayed(const std::vector<CapturedUpdate>& updates, std::string_view key) {
  Doc copy(99);
  MapRef sheets = copy.root_map("sheets");
  for (const CapturedUpdate& u : updates) {
    auto decoded = collab::Update::decode(u.bytes);
    EXPECT_TRUE(decoded.has_value());
    auto w = copy.write();
    EXPECT_TRUE(w.apply_update(std::move(*decoded)).has_value());
  }
  auto r = copy.read();
  auto v = sheets.get(r, key);
  if (!v || v->kind() != collab::ValueKind::Double) return std::nullopt;
  return v->as_double();
}

class UpdateCapture : public ::testing::Test {
 public:
  Doc doc{1};
  MapRef sheets = doc.root_map("sheets");
  std::shared_ptr<UpdateBuffer> buffer = std::make_shared<UpdateBuffer>();
  collab::Subscription subscription = subscribe_update_v1(doc, buffer);

  void set(std::string_view key, double v, std::optional<std::string_view> origin = "user") {
    auto w = doc.write(origin);
    sheets.insert(w, key, v);
  }
};

TEST_F(UpdateCapture, EveryCommittedTransactionInOrder) {
  struct Step {
    const char* origin;  // nullptr: no origin
    double value;
  };
  const Step steps[] = {{"user", 1}, {"formula", 2}, {nullptr, 3}, {"structure", 4}};
  std::size_t expected = 0;
  for (const Step& s : steps) {
    const std::string key = "k" + std::to_string(expected);
    set(key, s.value, s.origin ? std::optional<std::string_view>(s.origin) : std::nullopt);
    const auto captured = buffer->captured();
    ASSERT_EQ(captured.size(), ++expected) << (s.origin ? s.origin : "no origin");
    EXPECT_FALSE(captured.back().marker);
    // Replaying the captured updates in order rebuilds the document.
    EXPECT_EQ(replayed(captured, key), s.value);
  }
  // A transaction that changes nothing emits no update.
  { auto w = doc.write("user"); }
  EXPECT_EQ(buffer->captured().size(), expected);
}

TEST_F(UpdateCapture, UndoAndRedoAreCaptured) {
  collab::UndoManager undo(doc, {sheets}, collab::UndoOptions{{"user"}, {}, 500});
  set("a", 1);
  set("b", 2);
  undo.reset_last_capture();
  ASSERT_EQ(buffer->captured().size(), 2u);
  ASSERT_TRUE(undo.undo().value());
  ASSERT_EQ(buffer->captured().size(), 3u);
  EXPECT_EQ(replayed(buffer->captured(), "b"), std::nullopt);
  ASSERT_TRUE(undo.redo().value());
  ASSERT_EQ(buffer->captured().size(), 4u);
  EXPECT_EQ(replayed(buffer->captured(), "b"), 2);
}

TEST_F(UpdateCapture, DroppingTheSubscriptionEndsCaptureAndReleasesTheBuffer) {
  EXPECT_EQ(buffer.use_count(), 2);
  set("a", 1);
  subscription.reset();
  EXPECT_EQ(buffer.use_count(), 1);
  set("a", 2);
  EXPECT_EQ(buffer->captured().size(), 1u);
}

TEST_F(UpdateCapture, SubscribingInsideAnOpenTransactionIsFatal) {
  auto other = std::make_shared<UpdateBuffer>();
  for (bool write : {false, true}) {
    std::optional<collab::ReadTxn> r;
    std::optional<collab::WriteTxn> w;
    if (write) {
      w.emplace(doc.write("user"));
    } else {
      r.emplace(doc.read());
    }
    try {
      subscribe_update_v1(doc, other);
      ADD_FAILURE() << "no panic";
    } catch (const vek::Panic& p) {
      EXPECT_EQ(p.message(), kSubscribeInsideTransaction);
    }
  }
  EXPECT_EQ(other.use_count(), 1);
  // Outside a transaction it works, and nothing was captured by the probe.
  auto sub = subscribe_update_v1(doc, other);
  EXPECT_TRUE(other->captured().empty());
}

}  // namespace
}  // namespace vek::document

// The engine's action queue: tables walked by event code, its growth, the
// six-word frames a macro saves, and the nesting bound.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "ostrellib/ui/ActionQueue.h"

namespace ostrellib::ui {
namespace {

struct Spec {
  uint32_t action;
  uint32_t code;
  std::vector<uint32_t> arguments;
};

// An event table in the widgets' layout: actions, codes, argument starts
// (from the data area), then the argument words.
struct Table {
  explicit Table(const std::vector<Spec>& bindings) : count(static_cast<uint32_t>(bindings.size())) {
    words.resize(3 * count);
    for (uint32_t i = 0; i < count; ++i) {
      words[i] = bindings[i].action;
      words[count + i] = bindings[i].code;
      words[2 * count + i] = static_cast<uint32_t>(words.size()) - 3 * count;
      words.insert(words.end(), bindings[i].arguments.begin(), bindings[i].arguments.end());
    }
  }
  uint32_t Length() const { return static_cast<uint32_t>(words.size()); }
  bool AppendTo(ActionQueue& q) const { return q.Append(words.data(), count, Length()); }

  uint32_t count;
  std::vector<uint32_t> words;
};

// Every binding the queue hands out until its table ends: (action, arguments).
std::vector<std::pair<uint32_t, std::vector<uint32_t>>> Drain(ActionQueue& q) {
  std::vector<std::pair<uint32_t, std::vector<uint32_t>>> taken;
  ActionQueue::Binding b;
  while (q.Next(&b)) taken.push_back({b.actionId, {b.arguments, b.arguments + b.argumentCount}});
  return taken;
}

using Taken = std::vector<std::pair<uint32_t, std::vector<uint32_t>>>;

TEST(ActionQueue, HandsOutTheBindingsOfItsEventCodeThenDropsTheTable) {
  const Table first({{0x11, 1, {7}}, {0x12, 3, {}}, {0x13, 0, {8, 9}}, {0x14, 3, {5, 6, 4}}});
  struct Case {
    uint32_t code;
    Taken expected;
  };
  const Case cases[] = {
      {3, {{0x12, {}}, {0x14, {5, 6, 4}}}},
      {0, {{0x13, {8, 9}}}},
      {1, {{0x11, {7}}}},
      {2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ActionQueue q;
    const Table earlier({{0x99, 0, {1}}});
    ASSERT_TRUE(earlier.AppendTo(q));
    ASSERT_TRUE(first.AppendTo(q));
    EXPECT_EQ(q.TableStart(), earlier.Length());
    EXPECT_EQ(q.BindingCount(), 4u);
    q.eventCode = c.code;
    EXPECT_EQ(Drain(q), c.expected);
    // The table is gone; what was queued before it stays.
    EXPECT_EQ(q.WordsUsed(), earlier.Length());
    EXPECT_EQ(q.BindingCount(), 0u);
  }
}

TEST(ActionQueue, GrowsByTheTableAndTenOrByFifteenForAFrame) {
  ActionQueue q;
  const Table a({{1, 0, {1, 2, 3}}, {2, 0, {}}});  // 9 words
  ASSERT_TRUE(a.AppendTo(q));
  EXPECT_EQ(q.Capacity(), 9u + 10u);
  ASSERT_TRUE(a.AppendTo(q));  // 18 of 19: fits
  EXPECT_EQ(q.Capacity(), 19u);
  q.SaveFrame(0);  // 24 words: grows by 15
  EXPECT_EQ(q.WordsUsed(), 24u);
  EXPECT_EQ(q.Capacity(), 34u);
  ASSERT_TRUE(a.AppendTo(q));  // 33 of 34
  ASSERT_TRUE(a.AppendTo(q));  // 42: used + length + 10
  EXPECT_EQ(q.Capacity(), 33u + 9u + 10u);
}

TEST(ActionQueue, RefusesTablesWithoutBindingsOrTooShortForThem) {
  ActionQueue q;
  const uint32_t words[] = {1, 0, 0, 2, 0};
  EXPECT_FALSE(q.Append(words, 0, 0));
  EXPECT_FALSE(q.Append(words, 2, 5));  // six words of arrays in five
  EXPECT_FALSE(q.Append(nullptr, 1, 3));
  EXPECT_EQ(q.WordsUsed(), 0u);
}

TEST(ActionQueue, KeepsArgumentsInsideTheTableAndAtMost128) {
  // Starts past the end are held at the end; a start below the previous
  // one gives no arguments.
  std::vector<uint32_t> damaged = {0x21, 0x22, 0x23, 0, 0, 0, 0, 50, 1, 10, 11};
  ActionQueue q;
  ASSERT_TRUE(q.Append(damaged.data(), 3, static_cast<uint32_t>(damaged.size())));
  EXPECT_EQ(Drain(q), (Taken{{0x21, {10, 11}}, {0x22, {}}, {0x23, {11}}}));

  const Table many({{0x31, 0, std::vector<uint32_t>(200, 5)}});
  ASSERT_TRUE(many.AppendTo(q));
  ActionQueue::Binding b;
  ASSERT_TRUE(q.Next(&b));
  EXPECT_EQ(b.argumentCount, ActionQueue::kMaxArguments);
}

TEST(ActionQueue, AFrameIsSixWordsAndResumesTheWalkOnItsScreen) {
  ActionQueue q;
  const Table outer({{0x41, 2, {}}, {0x42, 2, {1}}, {0x43, 2, {}}});
  ASSERT_TRUE(outer.AppendTo(q));
  q.eventCode = 2;
  ActionQueue::Binding b;
  ASSERT_TRUE(q.Next(&b));
  const uint32_t end = q.WordsUsed();
  const ActionQueue::FrameMark frame = q.SaveFrame(0xABCD);
  EXPECT_EQ(frame.position, end);
  const uint32_t* f = q.Words() + end;
  EXPECT_EQ((std::vector<uint32_t>(f, f + 6)), (std::vector<uint32_t>{0, 2, 3, 1, end, 0xABCD}));

  // A nested walk of another code on top.
  const Table inner({{0x51, 0, {}}});
  q.eventCode = 0;
  ASSERT_TRUE(inner.AppendTo(q));
  EXPECT_EQ(Drain(q), (Taken{{0x51, {}}}));
  ASSERT_TRUE(q.RestoreFrame(frame, 0xABCD));
  EXPECT_EQ(q.eventCode, 2u);
  EXPECT_EQ(q.WordsUsed(), end);
  EXPECT_EQ(Drain(q), (Taken{{0x42, {1}}, {0x43, {}}}));
}

TEST(ActionQueue, AFrameOfAnotherScreenOrOfAClearedQueueIsNotRestored) {
  const Table outer({{0x41, 0, {}}, {0x42, 0, {}}});
  for (bool cleared : {false, true}) {
    SCOPED_TRACE(cleared);
    ActionQueue q;
    ASSERT_TRUE(outer.AppendTo(q));
    ActionQueue::Binding b;
    ASSERT_TRUE(q.Next(&b));
    const ActionQueue::FrameMark frame = q.SaveFrame(7);
    if (cleared) {
      q.Clear();
      // Tables queued since do not bring the frame back.
      ASSERT_TRUE(outer.AppendTo(q));
      q.SaveFrame(7);
    }
    EXPECT_FALSE(q.RestoreFrame(frame, cleared ? 7 : 8));
    EXPECT_EQ(q.WordsUsed(), 0u);
    EXPECT_FALSE(q.Next(&b));
  }
}

TEST(ActionQueue, NestingStopsAtItsBound) {
  ActionQueue q;
  for (uint32_t i = 0; i < ActionQueue::kMaxDepth; ++i) ASSERT_TRUE(q.Enter());
  EXPECT_FALSE(q.Enter());
  EXPECT_EQ(q.Depth(), ActionQueue::kMaxDepth);
  q.Leave();
  EXPECT_TRUE(q.Enter());
}

} // namespace
} // namespace ostrellib::ui

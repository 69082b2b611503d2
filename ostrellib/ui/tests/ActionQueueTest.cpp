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
    ActionQueue::FrameMark frame;
    ASSERT_TRUE(q.SaveFrame(0, &frame));
    const uint32_t below = earlier.Length() + ActionQueue::kFrameWords;
    ASSERT_TRUE(first.AppendTo(q));
    EXPECT_EQ(q.TableStart(), below);
    EXPECT_EQ(q.BindingCount(), 4u);
    q.eventCode = c.code;
    EXPECT_EQ(Drain(q), c.expected);
    // The table is gone; what was queued before it stays.
    EXPECT_EQ(q.WordsUsed(), below);
    EXPECT_EQ(q.BindingCount(), 0u);
  }
}

TEST(ActionQueue, GrowsByTheTableAndTenOrByFifteenForAFrame) {
  ActionQueue q;
  ActionQueue::FrameMark frame;
  const Table a({{1, 0, {1, 2, 3}}, {2, 0, {}}});  // 9 words
  struct Step {
    bool frame;  // a frame, else the table
    uint32_t used;
    uint32_t capacity;
  };
  const Step steps[] = {
      {true, 6, 15},             // 6 of 0: grows by 15
      {false, 15, 15},           // fits exactly
      {false, 24, 24 + 10},      // used + length + 10
      {true, 30, 34},
      {true, 36, 34 + 15},
      {false, 45, 49},
      {false, 54, 54 + 10},
  };
  for (const Step& step : steps) {
    if (step.frame) {
      ASSERT_TRUE(q.SaveFrame(0, &frame));
    } else {
      ASSERT_TRUE(a.AppendTo(q));
    }
    EXPECT_EQ(q.WordsUsed(), step.used);
    EXPECT_EQ(q.Capacity(), step.capacity);
  }
}

TEST(ActionQueue, WithNoFrameSavedATableStartsTheQueueOver) {
  ActionQueue q;
  const Table a({{1, 0, {}}});
  ASSERT_TRUE(a.AppendTo(q));
  ASSERT_TRUE(a.AppendTo(q));
  EXPECT_EQ(q.TableStart(), 0u);
  EXPECT_EQ(q.WordsUsed(), a.Length());
  // A table that cannot be queued leaves the one queued.
  EXPECT_FALSE(q.Append(a.words.data(), 0, 0));
  EXPECT_EQ(q.BindingCount(), 1u);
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
  ActionQueue::FrameMark frame;
  ASSERT_TRUE(q.SaveFrame(0xABCD, &frame));
  EXPECT_EQ(q.Depth(), 1u);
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
  EXPECT_EQ(q.Depth(), 0u);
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
    ActionQueue::FrameMark frame, later;
    ASSERT_TRUE(q.SaveFrame(7, &frame));
    if (cleared) {
      q.Clear();
      // Tables and frames queued since do not bring the frame back.
      ASSERT_TRUE(outer.AppendTo(q));
      ASSERT_TRUE(q.SaveFrame(7, &later));
    }
    q.eventCode = 3;
    EXPECT_FALSE(q.RestoreFrame(frame, cleared ? 7 : 8));
    // The event code comes back with a frame that is still there.
    EXPECT_EQ(q.eventCode, cleared ? 3u : 0u);
    EXPECT_EQ(q.WordsUsed(), 0u);
    EXPECT_EQ(q.Depth(), cleared ? 1u : 0u);
    EXPECT_FALSE(q.Next(&b));
  }
}

TEST(ActionQueue, NestingStopsAtItsBound) {
  ActionQueue q;
  std::vector<ActionQueue::FrameMark> frames(ActionQueue::kMaxDepth);
  for (auto& frame : frames) ASSERT_TRUE(q.SaveFrame(1, &frame));
  ActionQueue::FrameMark refused;
  const uint32_t used = q.WordsUsed();
  EXPECT_FALSE(q.SaveFrame(1, &refused));
  EXPECT_EQ(q.WordsUsed(), used);
  EXPECT_EQ(q.Depth(), ActionQueue::kMaxDepth);
  EXPECT_TRUE(q.RestoreFrame(frames.back(), 1));
  EXPECT_TRUE(q.SaveFrame(1, &refused));
}

} // namespace
} // namespace ostrellib::ui

// A message queue and clock driven by hand, for turn-by-turn loop tests.
#pragma once

#include <deque>
#include <vector>

#include "platform/system/ThreadMessageQueue.h"
#include "platform/system/Tick.h"

namespace lmvtest {

class FakeQueue : public platform::MessageQueue {
public:
  void Push(uint32_t message, intptr_t lParam = 0, uintptr_t wParam = 0) {
    // The fields are filled in the order message, lParam, wParam, so Push(0x403, 7) sets lParam to
    // 7.
    entries.push_back(platform::ThreadMessage{message, lParam, wParam, 0});
  }
  bool Peek(platform::ThreadMessage* front) override {
    if (entries.empty()) return false;
    if (front) *front = entries.front();
    return true;
  }
  bool Get(platform::ThreadMessage& out) override {
    // The queue must not be empty here, since front() has no element to give. A quit message is
    // also copied out and removed; only the result differs.
    out = entries.front();
    entries.pop_front();
    return out.message != platform::kMessageQuit;
  }
  bool Wait(int timeoutMs) override {
    // Returns at once and just records the requested sleep, which tests read from waits.back().
    waits.push_back(timeoutMs);
    return !entries.empty();
  }

  std::deque<platform::ThreadMessage> entries;
  std::vector<int> waits;
};

class FakeClock : public platform::TickSource {
public:
  // Installs itself as the tick source for the whole process, so only one FakeClock should live at
  // a time.
  explicit FakeClock(uint32_t start) : now(start) { platform::SetTickSource(this); }
  ~FakeClock() override { platform::SetTickSource(nullptr); }
  uint32_t Now() const override { return now; }
  uint32_t now;
};

} // namespace lmvtest

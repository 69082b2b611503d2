// The per-thread event loop: each turn it prepares the list sources, waits
// for the thread's queue (and for the list sources' descriptors, when they
// have any), fetches at most one message, and dispatches at most one source,
// smallest priority number first.
#pragma once

#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "ostrellib/eventloop/EventLoopSource.h"
#include "platform/system/ThreadMessageQueue.h"

class Athr;

namespace ostrellib::eventloop {

constexpr uint32_t kMessageStopJob = 0x402;

class EventLoop {
public:
  using UnclaimedMessageHandler = std::function<void(const platform::ThreadMessage&)>;

  explicit EventLoop(Athr* owner, platform::MessageQueue* queue = nullptr);
  // Deletes the sources the loop owns; queued messages are left alone.
  virtual ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  // The queue the loop waits on and fetches from (the owner thread's).
  void SetQueue(platform::MessageQueue* queue) { queue_ = queue; }
  platform::MessageQueue* Queue() const { return queue_; }

  // Turns until the quit message is fetched; false at once without sources
  // or without a queue.
  bool Run();
  // One turn.
  void Iterate();

  bool AddSource(EventLoopSource* source);
  bool RemoveSource(EventLoopSource* source);

  // True once the quit message was fetched; read from any thread.
  bool IsQuitting() const { return quit_.load(std::memory_order_acquire); }
  Athr* OwnerThread() const { return owner_; }

  // The pending message, or null.
  const platform::ThreadMessage* CurrentMessage() const { return pending_ ? &current_ : nullptr; }
  void ConsumeMessage();
  // Takes the pending message out of the loop (the thread hands its payload
  // back when it ends); false when there is none.
  bool TakePendingMessage(platform::ThreadMessage* out);

  // Where messages that no source claims go; by default they are dropped.
  void SetUnclaimedMessageHandler(UnclaimedMessageHandler handler) { unclaimed_ = std::move(handler); }

  // The list sources in their present order.
  const std::vector<EventLoopSource*>& ListSources() const { return sources_; }
  EventLoopSource* MessageSourceFor(uint32_t message) const;

  // The list sources' descriptors lie in one array, each source's together
  // (its group). After every change each source with a group is told where
  // its group lies (EventLoopSource::DescriptorsMoved).
  // Registers the source's descriptors as its group; a source that has a
  // group already is logged and keeps it.
  void AddAllDescriptors(EventLoopSource* source);
  void RemoveAllDescriptors(EventLoopSource* source);
  // One descriptor more at the end of the source's group (made at the end of
  // the array when the source has none).
  void AddDescriptor(EventLoopSource* source, const EventLoopDescriptor& descriptor);
  // The group's entries with the descriptor's handle; an emptied group goes.
  void RemoveDescriptor(EventLoopSource* source, const EventLoopDescriptor& descriptor);
  // The source's group and, in *count, its size; null and 0 without one.
  virtual EventLoopDescriptor* GetSourceDescriptors(EventLoopSource* source, int* count);
  std::size_t DescriptorCount() const { return descriptors_.size(); }

private:
  struct DescriptorGroup {
    std::size_t first;
    std::size_t count;
  };

  // Moves every group that starts at or behind `position` by `delta` entries.
  void MoveGroupsFrom(std::size_t position, std::ptrdiff_t delta);
  // Tells every source with a group where it lies now.
  void TellDescriptorPositions();
  void Wait(int timeout);
  bool PrepareSources(int32_t limit, int& timeout);
  void Fetch();
  void CheckAndDispatch();
  void DispatchSource(EventLoopSource* source);

  Athr* owner_;
  platform::MessageQueue* queue_;
  std::vector<EventLoopSource*> sources_;
  std::size_t prepareLimit_ = 0;
  std::atomic<bool> quit_{false};
  bool pending_ = false;
  platform::ThreadMessage current_;
  std::map<uint32_t, EventLoopSource*> messageSources_;
  EventLoopSource* currentMessageSource_ = nullptr;
  UnclaimedMessageHandler unclaimed_;
  std::vector<EventLoopDescriptor> descriptors_;
  std::map<EventLoopSource*, DescriptorGroup> descriptorGroups_;
};

} // namespace ostrellib::eventloop

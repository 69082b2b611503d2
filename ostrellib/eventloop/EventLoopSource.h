// The abstract source of work of an event loop. A message source claims the
// thread messages of its number list; a list source is asked every turn
// whether it is ready and how long the loop may sleep. A list source may
// also name descriptors: the loop then waits on them beside its queue, and
// the source reads what occurred through the position the loop tells it
// (DescriptorsMoved) and decides in Check whether that makes it ready.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/system/WaitDescriptor.h"

namespace ostrellib::eventloop {

class EventLoop;

// A file descriptor a source wants its loop to wait on: the poll(2) events
// asked for, and those that occurred in the loop's last wait.
using EventLoopDescriptor = platform::WaitDescriptor;

// Ends a source's list of message numbers.
constexpr uint32_t kEndOfMessageIds = 0xFFFFFFFFu;

class EventLoopSource {
public:
  // `messageIds` null makes a list source; otherwise a list ended by
  // kEndOfMessageIds that must outlive the source.
  EventLoopSource(int32_t priority, const char* name, const uint32_t* messageIds = nullptr);
  // Removes the source (and its descriptors) from its loop when attached.
  virtual ~EventLoopSource();
  EventLoopSource(const EventLoopSource&) = delete;
  EventLoopSource& operator=(const EventLoopSource&) = delete;

  // May store into *timeoutMs the longest sleep this source allows (preset
  // to -1 = no limit); returns whether the source is ready.
  virtual bool Prepare(int* timeoutMs) = 0;
  // A list source: wants to be dispatched now. A message source: accepts
  // the loop's current message.
  virtual bool Check() = 0;
  // false = the source has ended; the loop detaches it (and deletes it
  // when the loop owns it).
  virtual bool Dispatch() = 0;
  virtual int Attach(EventLoop* loop);
  virtual void Detach();
  // Appends a descriptor (and registers it with the loop when attached).
  virtual bool AddDescriptor(const EventLoopDescriptor& descriptor);
  // Removes every entry with the descriptor's handle (and unregisters them
  // when attached); true when there was one.
  virtual bool RemoveDescriptor(const EventLoopDescriptor& descriptor);
  // The loop placed, moved or removed this source's group of descriptors:
  // its first entry in the loop's array and their number (null and 0 once
  // the group is gone). The pointer holds until the next change of the
  // loop's descriptors. Each wait sets the entries' `occurred`; a dispatch
  // of the source clears them.
  virtual void DescriptorsMoved(EventLoopDescriptor* first, int count);

  const std::vector<EventLoopDescriptor>& Descriptors() const { return descriptors_; }

  EventLoop* Loop() const { return loop_; }
  int32_t Priority() const { return priority_; }
  const char* Name() const { return name_; }
  void SetName(const char* name) { name_ = name; }
  bool OwnedByLoop() const { return ownedByLoop_; }
  void SetOwnedByLoop(bool owned) { ownedByLoop_ = owned; }
  const uint32_t* MessageIds() const { return messageIds_; }
  bool IsMessageSource() const { return messageIds_ != nullptr; }

protected:
  EventLoop* loop_ = nullptr;

private:
  int32_t priority_;
  std::vector<EventLoopDescriptor> descriptors_;
  bool ownedByLoop_ = true;
  const char* name_;
  const uint32_t* messageIds_;
};

} // namespace ostrellib::eventloop

// The abstract source of work of an event loop. A message source claims the
// thread messages of its number list; a list source is asked every turn
// whether it is ready and how long the loop may sleep.
#pragma once

#include <cstdint>

namespace ostrellib::eventloop {

class EventLoop;

// Ends a source's list of message numbers.
constexpr uint32_t kEndOfMessageIds = 0xFFFFFFFFu;

class EventLoopSource {
public:
  // `messageIds` null makes a list source; otherwise a list ended by
  // kEndOfMessageIds that must outlive the source.
  EventLoopSource(int32_t priority, const char* name, const uint32_t* messageIds = nullptr);
  // Removes the source from its loop when attached.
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
  bool ownedByLoop_ = true;
  const char* name_;
  const uint32_t* messageIds_;
};

} // namespace ostrellib::eventloop

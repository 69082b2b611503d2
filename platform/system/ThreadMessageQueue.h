// Thread message queues: one strict FIFO queue per library thread, reached by
// the thread's id. Stands in for the Windows thread message queue.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/system/WaitDescriptor.h"

namespace platform {

constexpr uint32_t kMessageQuit = 0x0012;
constexpr uint32_t kMessageUser = 0x0400;
constexpr std::size_t kThreadQueueCapacity = 10000;

struct ThreadMessage {
  uint32_t message = 0;
  intptr_t lParam = 0;
  uintptr_t wParam = 0;
  uint32_t time = 0;
};

// What an event loop needs of a queue; tests drive a loop with their own.
class MessageQueue {
public:
  virtual ~MessageQueue() = default;
  // The front entry without removing it; false when the queue is empty.
  virtual bool Peek(ThreadMessage* front) = 0;
  // Removes the front entry into `out` (waits while the queue is empty);
  // false when that entry is the quit message.
  virtual bool Get(ThreadMessage& out) = 0;
  // Blocks until the queue is non-empty or the timeout (ms; negative = no
  // limit) has passed; true when something is queued.
  virtual bool Wait(int timeoutMs) = 0;
  // As Wait, and also ends when one of the descriptors is ready; every
  // descriptor's `occurred` is set from the wait. With entries queued it only
  // looks at the descriptors. This one looks at them without waiting, then
  // waits for the queue alone: queues that can wake on both override it.
  virtual bool WaitWithDescriptors(int timeoutMs, WaitDescriptor* descriptors, std::size_t count);
};

// Frees the payload of an entry that was never delivered.
using PayloadDisposer = std::function<void(const ThreadMessage&)>;

class ThreadMessageQueue : public MessageQueue {
public:
  explicit ThreadMessageQueue(std::size_t capacity = kThreadQueueCapacity);
  ~ThreadMessageQueue() override;
  ThreadMessageQueue(const ThreadMessageQueue&) = delete;
  ThreadMessageQueue& operator=(const ThreadMessageQueue&) = delete;

  // Appends an entry stamped with the tick count. False, with the last error
  // set, when the queue is closed (kErrorInvalidThreadId) or full
  // (kErrorNotEnoughQuota); the caller still owns the payload then.
  bool Post(uint32_t message, intptr_t lParam, uintptr_t wParam);

  bool Peek(ThreadMessage* front) override;
  bool Get(ThreadMessage& out) override;
  bool Wait(int timeoutMs) override;
  // One poll(2) over the descriptors and the queue's wake-up descriptor (an
  // eventfd made at the first such wait, written by Post only while a wait
  // on descriptors is under way).
  bool WaitWithDescriptors(int timeoutMs, WaitDescriptor* descriptors, std::size_t count) override;

  // Refuses further posts and hands every entry still queued to `disposer`.
  void Close(const PayloadDisposer& disposer);
  bool IsClosed() const;
  std::size_t Size() const;

private:
  mutable std::mutex lock_;
  std::condition_variable nonEmpty_;
  std::deque<ThreadMessage> entries_;
  std::size_t capacity_;
  bool closed_ = false;
  int wakeDescriptor_ = -1;
  bool pollWaiting_ = false;
};

// A fresh thread id (never 0, never reused within the process).
uint32_t AllocateThreadId();

// Registers a new open queue under `threadId`; null when the id is 0 or
// already has a queue (the last error says why).
std::shared_ptr<ThreadMessageQueue> OpenThreadQueue(uint32_t threadId);

// Closes the queue of `threadId`, frees what it still holds, and forgets it.
void CloseThreadQueue(uint32_t threadId, const PayloadDisposer& disposer);

// Posts to the queue of `threadId`; false with the last error set when there
// is no open queue (kErrorInvalidThreadId) or it is full (kErrorNotEnoughQuota).
bool PostThreadMessage(uint32_t threadId, uint32_t message, intptr_t lParam, uintptr_t wParam);

} // namespace platform

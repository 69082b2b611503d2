/*
 * Gives each registered thread id a FIFO message queue, found through a process-wide map. Posters
 * append under the queue's lock and wake the reader through a condition variable or, while it sits
 * in poll, through an eventfd. Shared pointers keep a queue alive for a poster that looked it up
 * just before it was closed; its Post then fails on the closed flag. Closing takes the queue out
 * of the map first and then hands the leftover entries to the disposer.
 */
#include "platform/system/ThreadMessageQueue.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/system/ErrorCodes.h"
#include "platform/system/Tick.h"

namespace platform {

ThreadMessageQueue::ThreadMessageQueue(std::size_t capacity) : capacity_(capacity) {}

namespace {

// Polls the descriptors (and `extra`, when not -1, for input) once; sets
// their `occurred`. A failed or interrupted poll counts as a time-out.
void PollDescriptors(WaitDescriptor* descriptors, std::size_t count, int extra, int timeoutMs) {
  std::vector<pollfd> fds(count + (extra >= 0 ? 1 : 0));
  for (std::size_t i = 0; i < count; ++i) {
    fds[i] = pollfd{descriptors[i].handle, static_cast<short>(descriptors[i].events), 0};
  }
  if (extra >= 0) {
    fds[count] = pollfd{extra, POLLIN, 0};
  }
  const int ready = poll(fds.data(), fds.size(), timeoutMs < 0 ? -1 : timeoutMs);
  for (std::size_t i = 0; i < count; ++i) {
    // Written on every path, so a time-out or a failed poll leaves no stale state from an earlier
    // wait.
    descriptors[i].occurred = ready > 0 ? static_cast<uint16_t>(fds[i].revents) : 0;
  }
}

} // namespace

bool MessageQueue::WaitWithDescriptors(int timeoutMs, WaitDescriptor* descriptors, std::size_t count) {
  PollDescriptors(descriptors, count, -1, 0);
  for (std::size_t i = 0; i < count; ++i) {
    if (descriptors[i].occurred != 0) {
      return Peek(nullptr);
    }
  }
  return Wait(timeoutMs);
}

ThreadMessageQueue::~ThreadMessageQueue() {
  if (wakeDescriptor_ >= 0) {
    close(wakeDescriptor_);
  }
}

bool ThreadMessageQueue::Post(uint32_t message, intptr_t lParam, uintptr_t wParam) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (closed_) {
      SetLastError(kErrorInvalidThreadId);
      return false;
    }
    if (entries_.size() >= capacity_) {
      SetLastError(kErrorNotEnoughQuota);
      return false;
    }
    entries_.push_back(ThreadMessage{message, lParam, wParam, GetTickCount()});
    // The flag is read under the lock that guards the push. A waiter therefore either saw this
    // entry before polling or has set the flag and gets the write, which ends its poll even if
    // that has not begun yet.
    if (pollWaiting_) {
      const uint64_t one = 1;
      (void)!write(wakeDescriptor_, &one, sizeof one);
    }
  }
  // Notifying after the lock is released spares the woken reader from blocking on it at once.
  nonEmpty_.notify_one();
  return true;
}

bool ThreadMessageQueue::WaitWithDescriptors(int timeoutMs, WaitDescriptor* descriptors, std::size_t count) {
  if (count == 0) {
    return Wait(timeoutMs);
  }
  int wake = -1;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!entries_.empty()) {
      timeoutMs = 0;  // only the descriptors' state is wanted
    } else {
      if (wakeDescriptor_ < 0) {
        // Non-blocking, because the read after the poll finds nothing when a descriptor or the
        // time-out ended the wait.
        wakeDescriptor_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
      }
      // Without a wake-up descriptor a post could not end the poll: wait
      // in slices so that it is seen soon all the same.
      if (wakeDescriptor_ < 0 && (timeoutMs < 0 || timeoutMs > 10)) {
        timeoutMs = 10;
      }
      wake = wakeDescriptor_;
      pollWaiting_ = wake >= 0;
    }
  }
  PollDescriptors(descriptors, count, wake, timeoutMs);
  std::lock_guard<std::mutex> guard(lock_);
  if (pollWaiting_) {
    pollWaiting_ = false;
    // One read resets the eventfd counter to zero however many posts added to it; left unread, it
    // would end the next poll at once.
    uint64_t posts = 0;
    (void)!read(wakeDescriptor_, &posts, sizeof posts);  // nothing to read is fine
  }
  return !entries_.empty();
}

bool ThreadMessageQueue::Peek(ThreadMessage* front) {
  std::lock_guard<std::mutex> guard(lock_);
  if (entries_.empty()) {
    return false;
  }
  if (front) {
    *front = entries_.front();
  }
  return true;
}

bool ThreadMessageQueue::Get(ThreadMessage& out) {
  std::unique_lock<std::mutex> guard(lock_);
  nonEmpty_.wait(guard, [this] { return !entries_.empty(); });
  out = entries_.front();
  entries_.pop_front();
  // The quit message is removed and copied out like any other entry; only the result differs.
  return out.message != kMessageQuit;
}

bool ThreadMessageQueue::Wait(int timeoutMs) {
  std::unique_lock<std::mutex> guard(lock_);
  auto ready = [this] { return !entries_.empty(); };
  if (timeoutMs == 0) {
    return ready();  // a poll: never give up the processor
  }
  if (timeoutMs < 0) {
    nonEmpty_.wait(guard, ready);
    return true;
  }
  // wait_for returns the predicate's final value, so an entry that arrives just as the time runs
  // out still counts.
  return nonEmpty_.wait_for(guard, std::chrono::milliseconds(timeoutMs), ready);
}

void ThreadMessageQueue::Close(const PayloadDisposer& disposer) {
  std::deque<ThreadMessage> left;
  {
    std::lock_guard<std::mutex> guard(lock_);
    closed_ = true;
    // The entries are swapped out under the lock and disposed of after it is released, so a
    // disposer that calls back into this queue does not deadlock.
    left.swap(entries_);
  }
  if (disposer) {
    for (const ThreadMessage& entry : left) {
      disposer(entry);
    }
  }
}

bool ThreadMessageQueue::IsClosed() const {
  std::lock_guard<std::mutex> guard(lock_);
  return closed_;
}

std::size_t ThreadMessageQueue::Size() const {
  std::lock_guard<std::mutex> guard(lock_);
  return entries_.size();
}

namespace {

struct QueueRegistry {
  std::mutex lock;
  std::unordered_map<uint32_t, std::shared_ptr<ThreadMessageQueue>> queues;
};

QueueRegistry& Registry() {
  static QueueRegistry* registry = new QueueRegistry;  // lives until exit, used by late threads
  return *registry;
}

std::shared_ptr<ThreadMessageQueue> FindQueue(uint32_t threadId) {
  QueueRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.lock);
  auto it = registry.queues.find(threadId);
  return it == registry.queues.end() ? nullptr : it->second;
}

} // namespace

uint32_t AllocateThreadId() {
  static std::atomic<uint32_t> next{0x100};
  // Relaxed order is enough: the addition itself is atomic, and no other data is published through
  // the counter.
  uint32_t id = next.fetch_add(1, std::memory_order_relaxed);
  // Zero is skipped because OpenThreadQueue refuses it as an id.
  if (id == 0) {
    id = next.fetch_add(1, std::memory_order_relaxed);
  }
  return id;
}

std::shared_ptr<ThreadMessageQueue> OpenThreadQueue(uint32_t threadId) {
  if (threadId == 0) {
    SetLastError(kErrorInvalidThreadId);
    return nullptr;
  }
  QueueRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.lock);
  // One lookup both tests for an existing queue and makes the slot, which is filled below under
  // the same lock.
  auto [it, inserted] = registry.queues.emplace(threadId, nullptr);
  if (!inserted) {
    SetLastError(kErrorAlreadyExists);
    return nullptr;
  }
  it->second = std::make_shared<ThreadMessageQueue>();
  return it->second;
}

void CloseThreadQueue(uint32_t threadId, const PayloadDisposer& disposer) {
  std::shared_ptr<ThreadMessageQueue> queue;
  {
    QueueRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    auto it = registry.queues.find(threadId);
    if (it == registry.queues.end()) {
      return;
    }
    // The queue is moved out so that the disposer runs without the registry lock; it may then post
    // to other threads, which needs that lock.
    queue = std::move(it->second);
    registry.queues.erase(it);
  }
  queue->Close(disposer);
}

bool PostThreadMessage(uint32_t threadId, uint32_t message, intptr_t lParam, uintptr_t wParam) {
  // This reference outlasts the registry lock, so Post runs without holding up lookups by other
  // threads, and a concurrent close cannot destroy the queue under it.
  std::shared_ptr<ThreadMessageQueue> queue = FindQueue(threadId);
  if (!queue) {
    SetLastError(kErrorInvalidThreadId);
    return false;
  }
  return queue->Post(message, lParam, wParam);
}

} // namespace platform

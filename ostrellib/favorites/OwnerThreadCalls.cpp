/*
 * Passes calls to the owner through a queue of pointers to requests that live on the stacks of the
 * waiting Run calls. Run must therefore not return before its request is withdrawn or done.
 */
#include "ostrellib/favorites/OwnerThreadCalls.h"

#include <algorithm>

namespace ostrellib::favorites {

void OwnerThreadCalls::Bind() {
  std::lock_guard<std::mutex> guard(lock_);
  bound_ = true;
  owner_ = std::this_thread::get_id();
}

void OwnerThreadCalls::Unbind() {
  std::unique_lock<std::mutex> guard(lock_);
  RunWaiting(guard);
  bound_ = false;
  owner_ = std::thread::id();
}

bool OwnerThreadCalls::Run(const std::function<void()>& call, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> guard(lock_);
  if (!bound_ || owner_ == std::this_thread::get_id()) {
    guard.unlock();
    call();
    return true;
  }
  Request request{&call};
  waiting_.push_back(&request);
  finished_.wait_for(guard, timeout, [&request] { return request.done; });
  // Still under the lock, so the owner cannot take the request between this test and its removal.
  if (!request.taken) {
    waiting_.erase(std::find(waiting_.begin(), waiting_.end(), &request));
    return false;
  }
  // Taken: the owner is running it now; it ends, however long it takes.
  finished_.wait(guard, [&request] { return request.done; });
  return true;
}

void OwnerThreadCalls::Serve() {
  std::unique_lock<std::mutex> guard(lock_);
  RunWaiting(guard);
}

void OwnerThreadCalls::RunWaiting(std::unique_lock<std::mutex>& guard) {
  while (!waiting_.empty()) {
    Request* request = waiting_.front();
    // Leaves the queue before the lock is released, so a nested Serve cannot run it twice.
    waiting_.erase(waiting_.begin());
    request->taken = true;
    guard.unlock();
    (*request->call)();
    guard.lock();
    request->done = true;
    finished_.notify_all();
  }
}

}  // namespace ostrellib::favorites

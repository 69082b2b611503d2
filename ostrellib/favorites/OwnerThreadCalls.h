// Calls that must run on one owner thread, asked for from any thread.
//
// An object that lives on one thread (the favourites store while the map
// engine shows its marks) sometimes has to be changed from another thread
// (the updater closing the categories). The other thread hands the call
// over and waits, bounded; the owner runs the calls handed to it at its
// next service point (Serve, once per frame), so the call never overlaps
// the owner's own use of the object. A call whose wait runs out before the
// owner took it is withdrawn and never runs; one the owner has taken is
// waited for to its end.
//
// Threads: Bind, Unbind and Serve on the owner thread; Run on any thread.
// One lock guards the owner and the queue; calls run outside it, so a call
// may hand over further calls.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ostrellib::favorites {

class OwnerThreadCalls {
public:
  OwnerThreadCalls() = default;
  OwnerThreadCalls(const OwnerThreadCalls&) = delete;
  OwnerThreadCalls& operator=(const OwnerThreadCalls&) = delete;

  // The calling thread becomes the owner.
  void Bind();
  // No owner any more; calls handed over until now run here first.
  void Unbind();
  // Runs `call` at once without an owner or on the owner's thread;
  // otherwise hands it to the owner and waits up to `timeout` for the owner
  // to take it. True when it ran; false when it was withdrawn unrun.
  bool Run(const std::function<void()>& call, std::chrono::milliseconds timeout);
  // Owner thread: runs the calls handed over so far, in order.
  void Serve();

private:
  struct Request {
    const std::function<void()>* call;
    bool taken = false;
    bool done = false;
  };

  // Runs the waiting requests; the lock is held on entry and on return.
  void RunWaiting(std::unique_lock<std::mutex>& guard);

  mutable std::mutex lock_;
  std::condition_variable finished_;
  bool bound_ = false;
  std::thread::id owner_;
  std::vector<Request*> waiting_;
};

}  // namespace ostrellib::favorites

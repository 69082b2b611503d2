// A fixed set of threads that share the items of one loop at a time: For
// hands out the items [0, count) to the workers and to the caller, and
// returns when every item is done. The overlay writer runs such loops back
// to back (the estimates after each contraction), so a worker spins a
// little between loops before it sleeps.
//
// Threads: For is called from one thread at a time; a job must not call For.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace road_network {

class WorkerPool {
public:
  using Job = std::function<void(unsigned worker, uint32_t item)>;

  // `threads` threads besides the caller's.
  explicit WorkerPool(unsigned threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Workers a job may be run by: 0 is the caller, then the threads.
  unsigned Workers() const { return static_cast<unsigned>(threads_.size()) + 1; }
  void For(uint32_t count, const Job& job);

private:
  void Serve(unsigned worker);
  void Work(unsigned worker);

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  // A new loop (or the stop) is announced by a new generation; the loop's
  // count and job are written before it and read after it.
  std::atomic<uint64_t> generation_{0};
  std::atomic<bool> stopping_{false};
  std::atomic<uint32_t> next_{0};
  // Threads still in the current loop: For returns when none is.
  std::atomic<unsigned> running_{0};
  uint32_t count_ = 0;
  const Job* job_ = nullptr;
};

} // namespace road_network

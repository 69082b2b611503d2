/*
 * Runs a loop by publishing its count and job, raising a generation number, and letting the caller
 * and the threads draw item indices from one shared counter until it passes the count. Each thread
 * then takes itself off the running count, and For spins until that reaches zero. Release and
 * acquire on these two atomics carry the plain fields to the threads and their results back.
 */
#include "tests/maps/WorkerPool.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace road_network {

namespace {

// About a few hundred microseconds of spinning before a worker sleeps.
constexpr int kSpins = 1 << 14;

// One turn of a spin: now and then it gives the processor up, so that a
// machine with fewer cores than threads still runs the thread spun for.
void Pause(int spin) {
  if (spin % 512 == 511) {
    std::this_thread::yield();
    return;
  }
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

} // namespace

WorkerPool::WorkerPool(unsigned threads) {
  threads_.reserve(threads);
  for (unsigned i = 0; i < threads; ++i) {
    threads_.emplace_back([this, i] { Serve(i + 1); });
  }
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set before the generation rises, so a worker that sees the new generation also sees the
    // stop.
    stopping_.store(true, std::memory_order_relaxed);
    generation_.fetch_add(1, std::memory_order_release);
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) {
    thread.join();
  }
}

void WorkerPool::For(uint32_t count, const Job& job) {
  if (threads_.empty() || count < 2) {
    for (uint32_t i = 0; i < count; ++i) {
      job(0, i);
    }
    return;
  }
  count_ = count;
  job_ = &job;
  next_.store(0, std::memory_order_relaxed);
  running_.store(static_cast<unsigned>(threads_.size()), std::memory_order_relaxed);
  {
    // A worker tests the generation under this mutex before it sleeps. Raising it without the lock
    // could land between that test and the sleep, and the notification would be lost.
    std::lock_guard<std::mutex> lock(mutex_);
    generation_.fetch_add(1, std::memory_order_release);
  }
  wake_.notify_all();
  Work(0);
  for (int spin = 0; running_.load(std::memory_order_acquire) != 0; ++spin) {
    Pause(spin);
  }
}

void WorkerPool::Serve(unsigned worker) {
  uint64_t seen = 0;
  for (;;) {
    uint64_t now = generation_.load(std::memory_order_acquire);
    for (int spin = 0; now == seen; now = generation_.load(std::memory_order_acquire)) {
      if (++spin < kSpins) {
        Pause(spin);
        continue;
      }
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return generation_.load(std::memory_order_acquire) != seen; });
    }
    seen = now;
    if (stopping_.load(std::memory_order_relaxed)) {
      return;
    }
    Work(worker);
    running_.fetch_sub(1, std::memory_order_release);
  }
}

void WorkerPool::Work(unsigned worker) {
  // Everyone overshoots once: 5 items with three threads and the caller leave next_ at 9.
  for (uint32_t i = next_.fetch_add(1, std::memory_order_relaxed); i < count_;
       i = next_.fetch_add(1, std::memory_order_relaxed)) {
    (*job_)(worker, i);
  }
}

} // namespace road_network

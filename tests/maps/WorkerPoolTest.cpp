#include "tests/maps/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace road_network {
namespace {

// Loops of every size, back to back and after the workers have gone to
// sleep: each item runs once, on a worker the pool names, and For returns
// only when all of them are done.
TEST(WorkerPool, RunsEveryItemOnceInEveryLoop) {
  WorkerPool pool(3);
  ASSERT_EQ(pool.Workers(), 4u);
  for (uint32_t count : {0u, 1u, 2u, 3u, 7u, 64u, 1000u, 5u}) {
    for (int round = 0; round < 50; ++round) {
      std::vector<std::atomic<uint32_t>> runs(count);
      std::atomic<bool> badWorker{false};
      pool.For(count, [&](unsigned worker, uint32_t item) {
        if (worker >= pool.Workers()) {
          badWorker = true;
        }
        runs[item].fetch_add(1);
      });
      for (uint32_t i = 0; i < count; ++i) {
        ASSERT_EQ(runs[i].load(), 1u) << "item " << i << " of " << count;
      }
      EXPECT_FALSE(badWorker);
    }
  }
  // Long enough for the workers to stop spinning and sleep.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::atomic<uint32_t> sum{0};
  pool.For(100, [&](unsigned, uint32_t item) { sum += item; });
  EXPECT_EQ(sum.load(), 4950u);
}

// The workers' writes to their own items are seen by the caller after For.
TEST(WorkerPool, ResultsAreVisibleAfterTheLoop) {
  WorkerPool pool(2);
  std::vector<uint64_t> squares(10000);
  for (int round = 0; round < 20; ++round) {
    pool.For(static_cast<uint32_t>(squares.size()),
             [&](unsigned, uint32_t item) { squares[item] = uint64_t{item} * item + round; });
    for (uint32_t i = 0; i < squares.size(); i += 997) {
      ASSERT_EQ(squares[i], uint64_t{i} * i + round);
    }
  }
}

} // namespace
} // namespace road_network

/*
 * Exercises a bounded first-in, first-out message queue on its own, then queues opened and posted
 * to by thread id, and last a thread started with a requested stack size. Refused posts are told
 * apart by the last error: not enough quota when the queue is full, invalid thread id when it is
 * closed or none is open for the id. Closing hands the messages still waiting to a callback, which
 * can release what they carry.
 */
#include "platform/system/ThreadMessageQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/system/ErrorCodes.h"
#include "platform/system/NativeThread.h"

namespace {

using platform::ThreadMessage;
using platform::ThreadMessageQueue;

TEST(ThreadMessageQueue, StrictFifoWithQuitInPlace) {
  ThreadMessageQueue queue;
  // Post takes lParam before wParam: the 1 here comes back as m.lParam, the 0x81 below as
  // m.wParam.
  ASSERT_TRUE(queue.Post(0x403, 1, 0));
  ASSERT_TRUE(queue.Post(platform::kMessageQuit, 0, 0));
  ASSERT_TRUE(queue.Post(0x401, 2, 0x81));

  ThreadMessage front;
  ASSERT_TRUE(queue.Peek(&front));
  EXPECT_EQ(front.message, 0x403u);
  EXPECT_EQ(queue.Size(), 3u);

  ThreadMessage m;
  EXPECT_TRUE(queue.Get(m));
  EXPECT_EQ(m.lParam, 1);
  // Get returns false for the quit message but still fills m and removes it, so the message posted
  // behind it can be fetched next.
  EXPECT_FALSE(queue.Get(m));  // the quit message
  EXPECT_EQ(m.message, platform::kMessageQuit);
  EXPECT_TRUE(queue.Get(m));
  EXPECT_EQ(m.message, 0x401u);
  EXPECT_EQ(m.wParam, 0x81u);
  EXPECT_FALSE(queue.Peek(nullptr));
}

TEST(ThreadMessageQueue, PostFailsWhenFullOrClosed) {
  ThreadMessageQueue queue(2);
  EXPECT_TRUE(queue.Post(1, 0, 0));
  EXPECT_TRUE(queue.Post(2, 0, 0));
  // Clears the error so that the code checked below must come from the refused post.
  platform::SetLastError(0);
  EXPECT_FALSE(queue.Post(3, 0, 0));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorNotEnoughQuota);

  std::vector<intptr_t> disposed;
  queue.Close([&](const ThreadMessage& m) { disposed.push_back(static_cast<intptr_t>(m.message)); });
  EXPECT_EQ(disposed, (std::vector<intptr_t>{1, 2}));
  EXPECT_FALSE(queue.Post(4, 0, 0));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorInvalidThreadId);
}

TEST(ThreadMessageQueue, DefaultCapacityIsTenThousand) {
  ThreadMessageQueue queue;
  for (int i = 0; i < 10000; ++i) {
    ASSERT_TRUE(queue.Post(0x400, i, 0));
  }
  EXPECT_FALSE(queue.Post(0x400, 0, 0));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorNotEnoughQuota);
}

TEST(ThreadMessageQueue, WaitTimesOutAndWakesOnPost) {
  ThreadMessageQueue queue;
  EXPECT_FALSE(queue.Wait(10));
  std::thread poster([&] { queue.Post(7, 0, 0); });
  // Holds whether the post lands before or after the wait begins.
  EXPECT_TRUE(queue.Wait(-1));
  poster.join();
}

TEST(ThreadQueues, PostByIdOnlyWhileOpen) {
  const uint32_t id = platform::AllocateThreadId();
  EXPECT_FALSE(platform::PostThreadMessage(id, 0x403, 0, 0));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorInvalidThreadId);

  auto queue = platform::OpenThreadQueue(id);
  ASSERT_TRUE(queue);
  EXPECT_FALSE(platform::OpenThreadQueue(id));  // one queue per thread
  EXPECT_FALSE(platform::OpenThreadQueue(0));
  EXPECT_TRUE(platform::PostThreadMessage(id, 0x403, 42, 0));

  int freed = 0;
  platform::CloseThreadQueue(id, [&](const ThreadMessage& m) { freed += static_cast<int>(m.lParam); });
  EXPECT_EQ(freed, 42);
  EXPECT_FALSE(platform::PostThreadMessage(id, 0x403, 0, 0));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorInvalidThreadId);
}

TEST(NativeThread, RunsBodyWithClampedStack) {
  // A small request may be raised but not lowered; 1 MiB comes back unchanged.
  EXPECT_GE(platform::NativeThread::ClampStackSize(12288), 12288u);
  EXPECT_EQ(platform::NativeThread::ClampStackSize(1u << 20), 1u << 20);
  std::atomic<bool> ran{false};
  platform::NativeThread thread;
  ASSERT_TRUE(thread.Start(12288, [&] { ran = true; }));
  thread.Join();
  EXPECT_TRUE(ran);
  EXPECT_FALSE(thread.Joinable());
}

} // namespace

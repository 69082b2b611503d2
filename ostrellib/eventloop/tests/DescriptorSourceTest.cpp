// Descriptors of list sources: the loop waits on them beside the thread's
// queue (a real queue here), dispatches a source whose descriptor is ready,
// and keeps every source told where its group of descriptors lies while
// groups come and go, also in the middle of a dispatch.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ostrellib/eventloop/EventLoop.h"
#include "ostrellib/eventloop/EventLoopSource.h"
#include "platform/system/ThreadMessageQueue.h"
#include "tests/support/CaptureSink.h"

namespace {

using ostrellib::eventloop::EventLoop;
using ostrellib::eventloop::EventLoopDescriptor;
using ostrellib::eventloop::EventLoopSource;

// A pipe whose read end is what a source waits on.
class Pipe {
public:
  Pipe() {
    if (pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) {
      ADD_FAILURE() << "pipe2 failed";
    }
  }
  ~Pipe() {
    close(fds_[0]);
    close(fds_[1]);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  int ReadEnd() const { return fds_[0]; }
  void Put() const { ASSERT_EQ(write(fds_[1], "x", 1), 1); }
  void Drain() const {
    char buffer[64];
    while (read(fds_[0], buffer, sizeof buffer) > 0) {
    }
  }

private:
  int fds_[2] = {-1, -1};
};

class EventFd {
public:
  EventFd() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~EventFd() { close(fd_); }
  EventFd(const EventFd&) = delete;
  EventFd& operator=(const EventFd&) = delete;
  int Fd() const { return fd_; }
  void Signal() const {
    const uint64_t one = 1;
    ASSERT_EQ(write(fd_, &one, sizeof one), static_cast<ssize_t>(sizeof one));
  }
  void Reset() const {
    uint64_t value = 0;
    (void)!read(fd_, &value, sizeof value);
  }

private:
  int fd_;
};

EventLoopDescriptor ReadableDescriptor(int fd) { return EventLoopDescriptor{fd, POLLIN, 0}; }

// A list source that is ready while one of its descriptors is; it keeps the
// position of its group as the loop tells it.
class DescriptorSource : public EventLoopSource {
public:
  DescriptorSource(int32_t priority, const char* name, std::vector<std::string>& journal)
      : EventLoopSource(priority, name), journal_(journal) {}
  bool Prepare(int*) override { return AnyOccurred(); }
  bool Check() override { return AnyOccurred(); }
  bool Dispatch() override {
    journal_.push_back(Name());
    return onDispatch ? onDispatch() : true;
  }
  void DescriptorsMoved(EventLoopDescriptor* first, int count) override {
    first_ = first;
    count_ = count;
  }
  bool AnyOccurred() const {
    for (int i = 0; i < count_; ++i) {
      if (first_[i].occurred != 0) return true;
    }
    return false;
  }
  EventLoopDescriptor* First() const { return first_; }
  int Count() const { return count_; }

  std::function<bool()> onDispatch;

private:
  std::vector<std::string>& journal_;
  EventLoopDescriptor* first_ = nullptr;
  int count_ = 0;
};

// A list source that is never ready but lets the loop sleep at most 20 ms,
// so that a turn with nothing ready ends.
class ShortSleep : public EventLoopSource {
public:
  ShortSleep() : EventLoopSource(9000, "ShortSleep") {}
  bool Prepare(int* timeoutMs) override {
    *timeoutMs = 20;
    return false;
  }
  bool Check() override { return false; }
  bool Dispatch() override { return true; }
};

class DescriptorLoop : public ::testing::Test {
protected:
  DescriptorLoop() : loop(nullptr, &queue) {
    loop.SetUnclaimedMessageHandler(
        [this](const platform::ThreadMessage& m) { journal.push_back("message " + std::to_string(m.lParam)); });
  }
  DescriptorSource* Add(int32_t priority, const char* name, const std::vector<int>& fds) {
    auto* source = new DescriptorSource(priority, name, journal);
    for (int fd : fds) source->AddDescriptor(ReadableDescriptor(fd));
    source->Attach(&loop);
    return source;
  }
  std::vector<std::string> Turn() {
    journal.clear();
    loop.Iterate();
    return journal;
  }
  // Every source's view of its group is the loop's, and holds its own handles.
  void ExpectPositionsAgree(const std::vector<DescriptorSource*>& sources) {
    std::size_t total = 0;
    for (DescriptorSource* source : sources) {
      int count = -1;
      EventLoopDescriptor* first = loop.GetSourceDescriptors(source, &count);
      EXPECT_EQ(first, source->First()) << source->Name();
      EXPECT_EQ(count, source->Count()) << source->Name();
      ASSERT_EQ(static_cast<std::size_t>(count), source->Descriptors().size()) << source->Name();
      for (int i = 0; i < count; ++i) {
        EXPECT_EQ(first[i].handle, source->Descriptors()[static_cast<std::size_t>(i)].handle) << source->Name();
      }
      total += static_cast<std::size_t>(count);
    }
    EXPECT_EQ(loop.DescriptorCount(), total);
  }

  platform::ThreadMessageQueue queue;
  EventLoop loop;
  std::vector<std::string> journal;
};

TEST_F(DescriptorLoop, AReadyDescriptorRunsItsSource) {
  Pipe pipe;
  EventFd event;
  DescriptorSource* fromPipe = Add(2000, "pipe", {pipe.ReadEnd()});
  DescriptorSource* fromEvent = Add(2500, "eventfd", {event.Fd()});
  fromPipe->onDispatch = [&] {
    pipe.Drain();
    return true;
  };
  fromEvent->onDispatch = [&] {
    event.Reset();
    return true;
  };
  (new ShortSleep)->Attach(&loop);

  EXPECT_TRUE(Turn().empty());  // nothing ready: the wait ends after 20 ms
  pipe.Put();
  EXPECT_EQ(Turn(), std::vector<std::string>{"pipe"});
  EXPECT_TRUE(Turn().empty());
  event.Signal();
  EXPECT_EQ(Turn(), std::vector<std::string>{"eventfd"});
  // Both ready: the smaller priority number first, the other next turn.
  pipe.Put();
  event.Signal();
  EXPECT_EQ(Turn(), std::vector<std::string>{"pipe"});
  EXPECT_EQ(Turn(), std::vector<std::string>{"eventfd"});
  // A queued message does not hide a ready descriptor: it waits for its turn.
  queue.Post(platform::kMessageUser, 7, 0);
  pipe.Put();
  EXPECT_EQ(Turn(), std::vector<std::string>{"pipe"});
  EXPECT_EQ(Turn(), std::vector<std::string>{"message 7"});
}

TEST_F(DescriptorLoop, AWaitOnDescriptorsEndsForAPostOrADescriptorFromAnotherThread) {
  Pipe pipe;
  DescriptorSource* fromPipe = Add(2000, "pipe", {pipe.ReadEnd()});
  fromPipe->onDispatch = [&] {
    pipe.Drain();
    return true;
  };
  // No time limit: only the post, then the pipe, can end these waits.
  std::thread poster([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    queue.Post(platform::kMessageUser, 1, 0);
  });
  EXPECT_EQ(Turn(), std::vector<std::string>{"message 1"});
  poster.join();
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    pipe.Put();
  });
  EXPECT_EQ(Turn(), std::vector<std::string>{"pipe"});
  writer.join();
}

TEST_F(DescriptorLoop, DescriptorsRemovedDuringADispatchAreNoLongerWaitedOn) {
  Pipe a;
  Pipe b1;
  Pipe b2;
  EventFd c;
  DescriptorSource* first = Add(1000, "a", {a.ReadEnd()});
  DescriptorSource* second = Add(2000, "b", {b1.ReadEnd(), b2.ReadEnd()});
  DescriptorSource* third = Add(3000, "c", {c.Fd()});
  ExpectPositionsAgree({first, second, third});

  // All ready. The first takes away one of the second's descriptors and the
  // whole of the third's, while the loop is still in its turn.
  a.Put();
  b1.Put();
  c.Signal();
  first->onDispatch = [&] {
    a.Drain();
    EXPECT_TRUE(second->RemoveDescriptor(ReadableDescriptor(b1.ReadEnd())));
    EXPECT_TRUE(third->RemoveDescriptor(ReadableDescriptor(c.Fd())));
    return true;
  };
  EXPECT_EQ(Turn(), std::vector<std::string>{"a"});
  ExpectPositionsAgree({first, second, third});
  EXPECT_EQ(third->First(), nullptr);
  EXPECT_EQ(third->Count(), 0);
  // b1 and c are still readable, but no longer waited on.
  first->onDispatch = nullptr;
  (new ShortSleep)->Attach(&loop);
  EXPECT_TRUE(Turn().empty());
  b2.Put();
  second->onDispatch = [&] {
    b2.Drain();
    return true;
  };
  EXPECT_EQ(Turn(), std::vector<std::string>{"b"});

  // A source that ends in its dispatch goes with its descriptors; the ones
  // behind it move down.
  a.Put();
  first->onDispatch = [] { return false; };
  EXPECT_EQ(Turn(), std::vector<std::string>{"a"});
  ExpectPositionsAgree({second, third});
  int count = 0;
  EXPECT_EQ(loop.GetSourceDescriptors(second, &count), loop.GetSourceDescriptors(second, nullptr));
  EXPECT_EQ(count, 1);

  // Added while attached: at the end of the source's group, in front of the
  // groups behind it.
  EXPECT_TRUE(third->AddDescriptor(ReadableDescriptor(c.Fd())));
  EXPECT_TRUE(second->AddDescriptor(ReadableDescriptor(b1.ReadEnd())));
  ExpectPositionsAgree({second, third});
  EXPECT_EQ(third->First() - second->First(), 2);
  EXPECT_EQ(Turn(), std::vector<std::string>{"b"});  // b1 was left readable
}

// Far more descriptors than a single wait on Windows could take (64).
TEST_F(DescriptorLoop, ManyDescriptorsAreAllWaitedOn) {
  constexpr int kSources = 3;
  constexpr int kPerSource = 40;
  std::vector<std::unique_ptr<Pipe>> pipes;
  std::vector<DescriptorSource*> sources;
  static const char* const kNames[kSources] = {"s0", "s1", "s2"};
  for (int s = 0; s < kSources; ++s) {
    std::vector<int> fds;
    for (int i = 0; i < kPerSource; ++i) {
      pipes.push_back(std::make_unique<Pipe>());
      fds.push_back(pipes.back()->ReadEnd());
    }
    sources.push_back(Add(2000 + s, kNames[s], fds));
  }
  ExpectPositionsAgree(sources);
  EXPECT_EQ(loop.DescriptorCount(), static_cast<std::size_t>(kSources * kPerSource));
  for (int which : {kSources * kPerSource - 1, kPerSource, 0}) {
    const Pipe& pipe = *pipes[static_cast<std::size_t>(which)];
    pipe.Put();
    sources[static_cast<std::size_t>(which / kPerSource)]->onDispatch = [&pipe] {
      pipe.Drain();
      return true;
    };
    EXPECT_EQ(Turn(), std::vector<std::string>{kNames[which / kPerSource]}) << which;
  }
}

TEST_F(DescriptorLoop, GroupsFollowAttachAndDetach) {
  Pipe p;
  Pipe q;
  auto source = std::make_unique<DescriptorSource>(2000, "own", journal);
  source->SetOwnedByLoop(false);
  source->AddDescriptor(ReadableDescriptor(p.ReadEnd()));
  source->AddDescriptor(ReadableDescriptor(q.ReadEnd()));
  EXPECT_EQ(loop.DescriptorCount(), 0u);  // not attached yet
  source->Attach(&loop);
  ExpectPositionsAgree({source.get()});
  EXPECT_EQ(source->Count(), 2);

  lmv::testing::CaptureSink sink("EventLoop");
  loop.AddAllDescriptors(source.get());  // a second time: logged, nothing doubled
  EXPECT_TRUE(sink.Heard("have already added something on EventLoop"));
  ExpectPositionsAgree({source.get()});

  EXPECT_FALSE(source->RemoveDescriptor(ReadableDescriptor(99999)));
  source->Detach();
  EXPECT_EQ(loop.DescriptorCount(), 0u);
  EXPECT_EQ(source->First(), nullptr);
  EXPECT_EQ(source->Descriptors().size(), 2u);  // still the source's own
  source->Attach(&loop);
  ExpectPositionsAgree({source.get()});
  source.reset();  // a source destroyed while attached takes its group along
  EXPECT_EQ(loop.DescriptorCount(), 0u);
}

} // namespace

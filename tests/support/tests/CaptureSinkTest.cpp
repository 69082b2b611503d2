// The shared log capture: what it hears, how it is asked, and that it is
// detached when it goes.
#include "tests/support/CaptureSink.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ostrellib/debug/Log.h"

namespace {

using lmv::testing::CaptureSink;
using ostrellib::debug::kDebug;
using ostrellib::debug::kError;
using ostrellib::debug::kInfo;
using ostrellib::debug::kWarning;
using ostrellib::debug::LogModule;

void Emit(LogModule& module, int level, int number) { LMV_LOG(module, level, "line %d", number); }

TEST(CaptureSink, HearsItsModulesUpToItsLevelUntilItGoes) {
  LogModule heard("SupportHeard");
  LogModule other("SupportOther");
  {
    CaptureSink sink("SupportHeard", kWarning);
    Emit(heard, kError, 1);
    Emit(heard, kInfo, 2);
    Emit(other, kError, 3);
    Emit(heard, kWarning, 4);
    ASSERT_EQ(sink.lines.size(), 2u);
    EXPECT_EQ(sink.lines[0].module, "SupportHeard");
    EXPECT_EQ(sink.lines[0].level, kError);
    EXPECT_EQ(sink.lines[0].message, "line 1");
    EXPECT_NE(sink.lines[0].function.find("Emit"), std::string::npos) << sink.lines[0].function;
    EXPECT_GT(sink.lines[0].line, 0);
    EXPECT_EQ(sink.lines[1].Text(), "SupportHeard:2:line 4");
    EXPECT_EQ(sink.Messages(), (std::vector<std::string>{"line 1", "line 4"}));
    EXPECT_TRUE(sink.Has("line 4"));
    // Has() needs the whole message, whereas Heard() below accepts part of the
    // "module:level:message" text.
    EXPECT_FALSE(sink.Has("line"));
    EXPECT_TRUE(sink.Heard("SupportHeard:2:line"));
    EXPECT_FALSE(sink.Heard("SupportHeard:1:line 4"));
  }
  // With its only sink detached, the module falls back to level 0.
  EXPECT_EQ(heard.MaxLevel(), 0);
}

TEST(CaptureSink, MadeWithoutModulesHearsWhatTheTestAttaches) {
  LogModule module("SupportAttached");
  CaptureSink sink;
  Emit(module, kError, 1);
  ostrellib::debug::AttachSink("SupportAttached", kDebug, &sink);
  Emit(module, kDebug, 2);
  EXPECT_EQ(sink.Messages(), std::vector<std::string>{"line 2"});
}

// Each thread also searches the sink while the others append to it, so reads and writes overlap.
// Four threads of 200 lines must leave exactly 800.
TEST(CaptureSink, KeepsEveryLineOfThreadsLoggingAtOnce) {
  LogModule module("SupportThreads");
  CaptureSink sink("SupportThreads");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        Emit(module, kInfo, i);
        (void)sink.Heard("nothing like this");
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(sink.Messages().size(), 800u);
}

} // namespace

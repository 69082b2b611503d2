/*
 * Exercises the logging macros, the attaching of sinks to modules, module lists and level names,
 * mostly through sinks that store what reaches them. Each test that logs creates a module with a
 * name of its own and attaches sinks by that name, so the tests do not disturb one another. The
 * sinks are declared after their module, so they are destroyed, and thereby detached, while it
 * still exists.
 */
#include "ostrellib/debug/Log.h"

#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "ostrellib/core/Astring.h"
#include "tests/support/CaptureSink.h"

namespace {

using namespace ostrellib::debug;
using lmv::testing::CaptureSink;

// Counts how often it is formatted, to prove that disabled calls format nothing.
struct Counted {
  static int formatted;
};
int Counted::formatted = 0;
std::ostream& operator<<(std::ostream& out, const Counted&) {
  ++Counted::formatted;
  return out << "counted";
}

// Gives the macro a static member function to be called from, so that the qualified function name
// can be checked.
struct SomeClass {
  static void Method(LogModule& module) { LMV_LOG(module, kError, "from %s", "method"); }
};

TEST(LogModule, DisabledCallFormatsNothing) {
  LogModule module("TestDisabled");
  Counted::formatted = 0;
  LMV_LOG(module, kError, "value %s", Counted{});
  EXPECT_EQ(Counted::formatted, 0);
  CaptureSink sink;
  AttachSink("TestDisabled", kWarning, &sink);
  // The sink takes levels up to kWarning (2) and kInfo is 3, so the argument must stay unformatted
  // even with a sink attached.
  LMV_LOG(module, kInfo, "value %s", Counted{});
  EXPECT_EQ(Counted::formatted, 0);
  LMV_LOG(module, kWarning, "value %s", Counted{});
  EXPECT_EQ(Counted::formatted, 1);
  ASSERT_EQ(sink.lines.size(), 1u);
  EXPECT_EQ(sink.lines[0].message, "value counted");
}

TEST(LogModule, SinksTakeMessagesUpToTheirOwnLevel) {
  LogModule module("TestLevels");
  CaptureSink debugger;
  CaptureSink file;
  AttachSink("TestLevels", kWarning, &debugger);
  AttachSink("TestLevels", kDebug, &file);
  // The maximum is that of the most verbose sink, 4. A message at level 3 therefore gets past the
  // module, but only the second sink takes it.
  EXPECT_EQ(module.MaxLevel(), 4);
  LMV_LOG(module, kInfo, "info %d", 3);
  EXPECT_TRUE(debugger.lines.empty());
  ASSERT_EQ(file.lines.size(), 1u);
  EXPECT_EQ(file.lines[0].message, "info 3");
  EXPECT_EQ(file.lines[0].level, kInfo);
  EXPECT_EQ(file.lines[0].module, "TestLevels");
}

TEST(LogModule, AddingTheSameSinkKeepsOneSlotAndAFifthSinkIsIgnored) {
  LogModule module("TestSlots");
  std::vector<std::unique_ptr<CaptureSink>> sinks;
  for (int i = 0; i < 5; ++i) {
    sinks.push_back(std::make_unique<CaptureSink>());
  }
  AttachSink("TestSlots", kWarning, sinks[0].get());
  // Attaching a sink again changes its level in the slot it already has, so slot 1 stays free.
  AttachSink("TestSlots", kDebug, sinks[0].get());
  EXPECT_EQ(module.Sink(0), sinks[0].get());
  EXPECT_EQ(module.SinkLevel(0), 4);
  EXPECT_EQ(module.Sink(1), nullptr);
  // Sinks 1 to 3 fill the slots 1 to 3; sink 4 finds no free slot and receives nothing.
  for (int i = 1; i < 5; ++i) {
    AttachSink("TestSlots", kError, sinks[i].get());
  }
  EXPECT_EQ(module.Sink(3), sinks[3].get());
  LMV_LOG(module, kError, "x");
  EXPECT_TRUE(sinks[4]->lines.empty());
  EXPECT_EQ(sinks[3]->lines.size(), 1u);
}

TEST(LogModule, RemovingTheFirstOfThreeSinksKeepsTheOthersContiguous) {
  LogModule module("TestRemove");
  auto first = std::make_unique<CaptureSink>();
  CaptureSink second;
  CaptureSink third;
  AttachSink("TestRemove", kDebug, first.get());
  AttachSink("TestRemove", kWarning, &second);
  AttachSink("TestRemove", kInfo, &third);
  first.reset();  // destruction detaches it from every module
  // The last sink moves into the freed slot, so first, second, third becomes third, second. The
  // order changes but no gap is left.
  EXPECT_EQ(module.Sink(0), &third);
  EXPECT_EQ(module.Sink(1), &second);
  EXPECT_EQ(module.Sink(2), nullptr);
  // The removed sink was the only one at kDebug, so the maximum has to be worked out again from
  // the two that remain.
  EXPECT_EQ(module.MaxLevel(), kInfo);
  LMV_LOG(module, kWarning, "both");
  EXPECT_EQ(second.lines.size(), 1u);
  EXPECT_EQ(third.lines.size(), 1u);
}

TEST(ModuleList, SelectsAsConfigured) {
  // Names must match exactly, including case and a leading space. The list ends at the first
  // semicolon, so "Afile;;Sqlite" selects Afile alone and ";Afile" nothing. "ALL" and "all" select
  // whatever is asked for, while "All" is just a name, and "ALLBUT" excludes the names after it.
  const struct {
    const char* list;
    const char* module;
    bool selected;
  } cases[] = {
      {"Afile;;Sqlite", "Afile", true},  {"Afile;;Sqlite", "Sqlite", false}, {";Afile", "Afile", false},
      {"ALL", "Afile", true},            {"all", "Sqlite", true},            {"All", "Afile", false},
      {"All", "All", true},              {"ALLBUT,Sqlite", "Afile", true},   {"ALLBUT,Sqlite", "Sqlite", false},
      {" Afile", "Afile", false},        {"Afile,Sqlite", "Sqlite", true},   {"", "Afile", false},
      {"Afile;", "Afile", true},         {"afile", "Afile", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseModuleList(c.list).Selects(c.module), c.selected) << c.list << " / " << c.module;
  }
}

TEST(LogCall, TextArgumentsAreQuotedAndFunctionNamesQualified) {
  LogModule module("TestQuoting");
  CaptureSink sink;
  AttachSink("TestQuoting", kDebug, &sink);
  const char* text = "no such table";
  const char* nothing = nullptr;
  const Astring path("/tmp/a\"b");
  // The three string types used here, char pointer, std::string and Astring, are all quoted, but a
  // null pointer gives (null) without quotes.
  LMV_LOG(module, kError, "sqlite3_exec error: %s (%d) executing %s", text, 1, std::string("SELECT 1"));
  LMV_LOG(module, kError, "Column '%s' of %s", nothing, path);
  LMV_LOG(module, kError, "Column %12s not found", "ab");
  SomeClass::Method(module);
  LMV_LOG_FN(module, kError, "Afile::Read", "plain");
  ASSERT_EQ(sink.lines.size(), 5u);
  EXPECT_EQ(sink.lines[0].message, "sqlite3_exec error: \"no such table\" (1) executing \"SELECT 1\"");
  EXPECT_EQ(sink.lines[1].message, "Column '(null)' of \"/tmp/a\\\"b\"");
  // The width of 12 includes the quotes: "ab" with them has 4 characters, so 8 spaces of padding
  // follow the one in the format.
  EXPECT_EQ(sink.lines[2].message, "Column         \"ab\" not found");
  EXPECT_EQ(sink.lines[3].message, "from \"method\"");
  EXPECT_EQ(sink.lines[3].function, "{anonymous}::SomeClass::Method");
  EXPECT_EQ(sink.lines[4].function, "Afile::Read");
}

TEST(LogCall, BadFormatsAreLoggedNeverThrown) {
  LogModule module("TestBadFormat");
  CaptureSink sink;
  AttachSink("TestBadFormat", kDebug, &sink);
  EXPECT_NO_THROW(LMV_LOG(module, kError, "missing %d and %d", 1));
  EXPECT_NO_THROW(LMV_LOG(module, kError, "too many %d", 1, 2, 3));
  EXPECT_NO_THROW(LMV_LOG(module, kError, "broken %", 1));
  ASSERT_EQ(sink.lines.size(), 3u);
  // The text before the missing argument must survive, surplus arguments are dropped, and for a
  // broken format any message will do that is not empty.
  EXPECT_EQ(sink.lines[0].message.rfind("missing 1 and ", 0), 0u);
  EXPECT_EQ(sink.lines[1].message, "too many 1");
  EXPECT_FALSE(sink.lines[2].message.empty());
}

TEST(LogCall, CallSiteIsPreparedOnceAcrossThreads) {
  // Counts instead of storing, because eight threads write at once and appending to a vector
  // without a lock would be a data race.
  struct CountingSink : LogSink {
    CountingSink() : LogSink(nullptr) {}
    void Write(const LogLocation& location, const char*, int, unsigned, const std::string& message) override {
      // Only a message with the expected start and a real line number counts, so a call site used
      // half prepared would lower the total.
      if (message.rfind("n ", 0) == 0 && location.line > 0) {
        count.fetch_add(1);
      }
    }
    std::atomic<int> count{0};
  };
  LogModule module("TestThreads");
  CountingSink sink;
  AttachSink("TestThreads", kDebug, &sink);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      for (int j = 0; j < 100; ++j) {
        LMV_LOG(module, kError, "n %d", j);
      }
    });
  }
  for (auto& t : threads) {
    t.join();
  }
  EXPECT_EQ(sink.count.load(), 800);
}

TEST(LogStreamRecord, NamesEachArgument) {
  LogModule module("TestValues");
  CaptureSink sink;
  AttachSink("TestValues", kDebug, &sink);
  const int a = 1;
  const int b = 2;
  auto f = [](int x, int y) { return x * 10 + y; };
  LMV_LOG_VALUES(module, kDebug, a, "text", b);
  // Commas inside a literal or a call must not split the arguments: f(a, b) stays one name, with
  // the value 1 * 10 + 2 = 12.
  LMV_LOG_VALUES(module, kDebug, a, "a, \"quoted\" literal", f(a, b), b + 1);
  ASSERT_EQ(sink.lines.size(), 2u);
  EXPECT_EQ(sink.lines[0].message, "a = 1, text, b = 2");
  EXPECT_EQ(sink.lines[1].message, "a = 1, a, \"quoted\" literal, f(a, b) = 12, b + 1 = 3");
}

TEST(LevelName, NamesAndFallback) {
  EXPECT_STREQ(LevelName(1), "Error");
  EXPECT_STREQ(LevelName(2), "Warning");
  EXPECT_STREQ(LevelName(3), "Info");
  EXPECT_STREQ(LevelName(4), "Debug");
  // 0 and 5 lie just outside the named levels 1 to 4.
  EXPECT_STREQ(LevelName(0), "-");
  EXPECT_STREQ(LevelName(5), "-");
}

} // namespace

/*
 * Checks the exact text the sinks write and the upkeep of the sink registry. Most tests call a
 * sink's Write directly with one fixed location, so that the expected lines can be spelled out,
 * and read the result back from a temporary file, a temporary stream or a replaced debug output.
 * The thread and registry tests attach sinks to a module instead. Those sinks are created with
 * new, since the registry deletes whatever the test leaves.
 */
#include "ostrellib/debug/LogSink.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ostrellib/core/Astring.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace ostrellib::debug;

using TempDir = lmv::testing::TempFolder;

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// Needs a stream open for both writing and reading, such as one from tmpfile. C demands a flush or
// a repositioning between the two, and the rewind also goes back to the start.
std::string ReadStream(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    text.append(buffer, n);
  }
  return text;
}

// True when `line` is "[hh:mm:ss.mmm] " followed by `rest`.
bool HasTimeThen(const std::string& line, const std::string& rest) {
  // The prefix takes 15 characters: '[' at 0, twelve for the time at 1 to 12, ']' at 13 and a
  // space at 14.
  if (line.size() < 15 || line[0] != '[' || line[13] != ']' || line[14] != ' ') {
    return false;
  }
  for (int i = 1; i < 13; ++i) {
    const char c = line[i];
    // In "[12:34:56.789] " the colons are at 3 and 6 and the point is at 9.
    const bool separator = i == 3 || i == 6 || i == 9;
    if (separator ? (c != (i == 9 ? '.' : ':')) : !std::isdigit(static_cast<unsigned char>(c))) {
      return false;
    }
  }
  return line.compare(15, std::string::npos, rest) == 0;
}

const LogLocation& Here() {
  static const LogLocation location("/src/ostrellib/files/Afile.cpp", 42, "Afile::Read");
  return location;
}

TEST(FileSink, AppendsFormattedLinesAndOpensLazily) {
  TempDir dir;
  const std::string path = dir.File("log.txt");
  {
    std::ofstream(path) << "earlier line\n";
  }
  {
    // The sink's scope ends before the file is read, so the file is closed by then.
    FileSink sink(path.c_str());
    EXPECT_EQ(sink.Argument(), path);
    sink.Write(Here(), "Afile", kWarning, 0x1a2b, "short read");
    sink.Write(Here(), "Afile", 7, 1, std::string(3000, 'x'));
  }
  const auto lines = ReadLines(path);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "earlier line");
  EXPECT_TRUE(HasTimeThen(lines[1], "W [1a2b] Afile.cpp:42:Afile: short read in Afile::Read")) << lines[1];
  // The file sink writes long messages whole, and '-' for unknown levels.
  EXPECT_NE(lines[2].find("] - [1] "), std::string::npos);
  EXPECT_NE(lines[2].find(std::string(3000, 'x') + " in Afile::Read"), std::string::npos);
}

TEST(FileSink, UnopenableFileDropsMessagesAndRetries) {
  TempDir dir;
  // The folder does not exist yet, so opening fails and the first message is dropped.
  const std::string path = dir.File("later/log.txt");
  FileSink sink(path.c_str());
  sink.Write(Here(), "Afile", kError, 1, "lost");
  std::filesystem::create_directory(dir.File("later"));
  sink.Write(Here(), "Afile", kError, 1, "kept");
  // The sink still has the file open; the line can be read because each write is flushed.
  const auto lines = ReadLines(path);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("kept"), std::string::npos);
}

TEST(FileSink, TwoThreadsWriteWholeLinesOnly) {
  TempDir dir;
  const std::string path = dir.File("threads.txt");
  LogModule module("TestFileThreads");
  FileSink* sink = new FileSink(path.c_str());  // owned by the sink registry
  AttachSink("TestFileThreads", kInfo, sink);
  const std::string payloadA(200, 'a');
  const std::string payloadB(300, 'b');
  auto writer = [&](const std::string& payload) {
    for (int i = 0; i < 500; ++i) {
      LMV_LOG(module, kInfo, "%d %s", i, payload);
    }
  };
  std::thread a(writer, payloadA);
  std::thread b(writer, payloadB);
  a.join();
  b.join();
  // Deleting the sink detaches it from the module and closes the file before it is read.
  delete sink;
  const auto lines = ReadLines(path);
  ASSERT_EQ(lines.size(), 1000u);
  int counts[2] = {0, 0};
  for (const std::string& line : lines) {
    // "[time] I [tid] LogSinkTest.cpp:<line>:TestFileThreads: <i> "<payload>" in <function>"
    ASSERT_GT(line.size(), 15u);
    const std::string rest = line.substr(15);
    const size_t tidEnd = rest.find("] LogSinkTest.cpp:");
    ASSERT_EQ(rest.rfind("I [", 0), 0u) << line.substr(0, 80);
    ASSERT_NE(tidEnd, std::string::npos) << line.substr(0, 80);
    const bool isA = rest.find(" \"" + payloadA + "\" in ") != std::string::npos;
    const bool isB = rest.find(" \"" + payloadB + "\" in ") != std::string::npos;
    // Exactly one payload must be there, whole and in its quotes; a line mixed from both threads
    // would fail here or in the line count.
    ASSERT_NE(isA, isB) << line.substr(0, 80);
    // The rest is the line's own tail, so this checks the time prefix alone.
    ASSERT_TRUE(HasTimeThen(line, rest));
    ++counts[isA ? 0 : 1];
  }
  EXPECT_EQ(counts[0], 500);
  EXPECT_EQ(counts[1], 500);
}

// A plain function pointer carries no state, so the captured lines go to a global that the test
// clears first.
std::vector<std::u16string> g_debugLines;
void CaptureDebugOutput(const char16_t* text) { g_debugLines.emplace_back(text); }

TEST(DebugSink, WritesFullPathLinesThroughTheReplaceableOutput) {
  g_debugLines.clear();
  SetDebugOutputFunction(&CaptureDebugOutput);
  DebugSink sink;
  sink.Write(Here(), "Afile", kError, 0xff, "caf\xC3\xA9");
  sink.Write(Here(), "Afile", kDebug, 1, std::string(5000, 'y'));
  // Restored before the assertions, so that a failing ASSERT cannot leave the capture function
  // installed for later tests.
  SetDebugOutputFunction(nullptr);
  ASSERT_EQ(g_debugLines.size(), 2u);
  EXPECT_EQ(g_debugLines[0], u"/src/ostrellib/files/Afile.cpp(42) : Error Afile [ff]: caf\u00e9\r\n");
  // Debugger lines are cut at 2047 bytes.
  EXPECT_EQ(g_debugLines[1].size(), 2047u);
}

struct StdErrCase {
  const char* letters;
  int level;
  const char* expected;
};

TEST(StdErrSink, ColoursByLevelWithoutAConsole) {
  // Level 3 takes 'w' and stays plain, and with "R" the levels 2 and 4 lie past the letters and
  // are plain too. Level 12 takes the twelfth letter, 'W', and has no reset because only levels 1
  // to 4 get one.
  const StdErrCase cases[] = {
      {"RYwc", 1, "\x1b[31;1mAfile.cpp:42:E Afile [a]: m\x1b[0m\n"},
      {"RYwc", 2, "\x1b[33;1mAfile.cpp:42:W Afile [a]: m\x1b[0m\n"},
      {"RYwc", 3, "Afile.cpp:42:I Afile [a]: m\n"},
      {"RYwc", 4, "\x1b[36mAfile.cpp:42:D Afile [a]: m\x1b[0m\n"},
      {"R", 2, "Afile.cpp:42:W Afile [a]: m\n"},
      {"R", 4, "Afile.cpp:42:D Afile [a]: m\n"},
      {"bgcrmyBGCMYW", 12, "\x1b[1mAfile.cpp:42:- Afile [a]: m\n"},
  };
  for (const StdErrCase& c : cases) {
    std::FILE* out = std::tmpfile();
    StdErrSink sink(c.letters);
    sink.SetOutput(out, false);
    sink.Write(Here(), "Afile", c.level, 0xa, "m");
    EXPECT_EQ(ReadStream(out), c.expected) << c.letters << " level " << c.level;
    std::fclose(out);
  }
}

TEST(StdErrSink, ConsoleLinesAreCutAndResetTheColour) {
  std::FILE* out = std::tmpfile();
  StdErrSink sink("RYwc");
  sink.SetOutput(out, true);
  sink.Write(Here(), "Afile", kError, 1, std::string(4000, 'z'));
  const std::string text = ReadStream(out);
  std::fclose(out);
  EXPECT_EQ(text.rfind("\x1b[31;1m", 0), 0u);
  // The message alone has 4000 bytes. The line is cut to 2047, and the colour (7 bytes) and the
  // reset (4 bytes) come on top, 2058 in all.
  EXPECT_EQ(text.size(), std::string("\x1b[31;1m").size() + 2047 + std::string("\x1b[0m").size());
  EXPECT_EQ(text.substr(text.size() - 4), "\x1b[0m");
}

TEST(StdErrSink, ColourTables) {
  EXPECT_EQ(StdErrSink::ConsoleAttribute('R'), 12);
  EXPECT_EQ(StdErrSink::ConsoleAttribute('w'), 7);
  EXPECT_EQ(StdErrSink::ConsoleAttribute('x'), 7);
  EXPECT_STREQ(StdErrSink::ColourSequence('w'), "");
  EXPECT_STREQ(StdErrSink::ColourSequence('g'), "\x1b[32m");
}

TEST(SinkRegistry, LinksNewestFirstAndDestroysAll) {
  LogModule module("TestRegistry");
  // A sink left over from an earlier test would upset the checks of the list's head and end.
  DestroyAllSinks();
  auto* first = new DebugSink;
  auto* second = new StdErrSink("RYwc");
  AttachSink("TestRegistry", kDebug, first);
  AttachSink("TestRegistry", kDebug, second);
  EXPECT_EQ(FirstSink(), second);
  EXPECT_EQ(second->NextSink(), first);
  // Deleting the newest sink must make the older one the head again and leave it in the module's
  // slot 0.
  delete second;
  EXPECT_EQ(FirstSink(), first);
  EXPECT_EQ(module.Sink(0), first);
  DestroyAllSinks();
  EXPECT_EQ(FirstSink(), nullptr);
  EXPECT_EQ(module.Sink(0), nullptr);
  // With no sink left the maximum falls to 0, below kError, so the module's log calls are disabled
  // again.
  EXPECT_EQ(module.MaxLevel(), 0);
}

} // namespace

// Log sinks: where the modules' messages are written (debugger output,
// standard error, a file), all linked in one registry so that they can be
// detached and deleted together at exit.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

#include "ostrellib/debug/Log.h"

namespace ostrellib::debug {

// The lock of the sink registry and of every attaching and detaching of sinks.
std::recursive_mutex& SinkRegistryLock();

class LogSink {
public:
  // Links the sink in at the head of the registry; `argument` may be null.
  explicit LogSink(const char* argument);
  // Unlinks the sink and removes it from every module.
  virtual ~LogSink();
  LogSink(const LogSink&) = delete;
  LogSink& operator=(const LogSink&) = delete;

  virtual void Write(const LogLocation& location, const char* moduleName, int level, unsigned threadId,
                     const std::string& message) = 0;

  const std::string& Argument() const { return argument_; }
  LogSink* NextSink() const { return next_; }

private:
  LogSink** prevLink_ = nullptr;
  LogSink* next_ = nullptr;
  std::string argument_;
};

// The most recently created sink, or null.
LogSink* FirstSink();
// Deletes every sink, most recent first (at exit, and between tests).
void DestroyAllSinks();

// Appends "[time] L [tid] file:line:module: message in function" lines to a file,
// opened at the first message and flushed after every line.
class FileSink : public LogSink {
public:
  explicit FileSink(const char* path);
  ~FileSink() override;
  void Write(const LogLocation& location, const char* moduleName, int level, unsigned threadId,
             const std::string& message) override;

private:
  std::FILE* file_ = nullptr;
  std::recursive_mutex lock_;
};

// Where the debugger sink's lines go: a UTF-16 text with its line end.
using DebugOutputFunction = void (*)(const char16_t* text);
// Replaces the output (null restores the default: the system log at debug priority).
void SetDebugOutputFunction(DebugOutputFunction function);

class DebugSink : public LogSink {
public:
  DebugSink();
  void Write(const LogLocation& location, const char* moduleName, int level, unsigned threadId,
             const std::string& message) override;
};

// Writes coloured lines to standard error; the argument's letters pick the
// colour of each level ("RYwc": errors bright red, warnings bright yellow,
// information plain, debug cyan).
class StdErrSink : public LogSink {
public:
  explicit StdErrSink(const char* colourLetters);
  void Write(const LogLocation& location, const char* moduleName, int level, unsigned threadId,
             const std::string& message) override;

  // Test seam: where lines go and whether that counts as a terminal.
  void SetOutput(std::FILE* stream, bool isTerminal);

  // The ANSI sequence of a colour letter; "" for 'w' and unknown letters.
  static const char* ColourSequence(char letter);
  // The console attribute of a colour letter (7 for 'w' and unknown letters).
  static int ConsoleAttribute(char letter);

private:
  char LetterFor(int level) const;

  std::recursive_mutex lock_;
  std::FILE* stream_;
  bool isTerminal_;
};

} // namespace ostrellib::debug

/*
 * Keeps the live sinks in an intrusive linked list and turns log messages into lines for a file,
 * the system log or a stream. Constructing a sink links it in at the head; destroying it unlinks
 * it and detaches it from the modules, both under the registry lock. Sinks still linked at exit
 * are deleted by a static object created with that lock. The file and stream sinks also have a
 * lock of their own, which keeps lines from several threads apart.
 */
#include "ostrellib/debug/LogSink.h"


#include "ostrellib/core/Astring.h"
#include "ostrellib/core/TimeStamp.h"
#include "platform/system/SystemServices.h"

namespace ostrellib::debug {
namespace {

// Constant initialisation makes the head valid before any dynamic initialiser runs, so static
// objects may already create sinks.
constinit LogSink* g_firstSink = nullptr;

void SystemLogOutput(const char16_t* text) {
  const Astring line(text);
  platform::WriteSystemLogDebug(line.c_str());
}

// Atomic because the output can be replaced while another thread is writing a line.
std::atomic<DebugOutputFunction> g_debugOutput{&SystemLogOutput};

// Deletes whatever sinks are left when the process ends, closing their files.
struct SinkRegistryCleanup {
  ~SinkRegistryCleanup() { DestroyAllSinks(); }
};

char LevelLetter(int level) { return LevelName(level)[0]; }

} // namespace

std::recursive_mutex& SinkRegistryLock() {
  // Never destroyed: sinks may still be deleted by exit-time destructors.
  static std::recursive_mutex* lock = new std::recursive_mutex;
  // Built on the first call, which a sink's constructor makes at the latest, so a program that
  // creates a sink also gets the cleanup.
  static SinkRegistryCleanup cleanup;
  return *lock;
}

LogSink::LogSink(const char* argument) : argument_(argument ? argument : "") {
  std::lock_guard<std::recursive_mutex> guard(SinkRegistryLock());
  next_ = g_firstSink;
  if (next_ != nullptr) {
    // prevLink_ holds the address of the pointer that points at the sink, either the head or the
    // previous sink's next_, so unlinking needs no search and no special case for the head.
    next_->prevLink_ = &next_;
  }
  prevLink_ = &g_firstSink;
  g_firstSink = this;
}

LogSink::~LogSink() {
  std::lock_guard<std::recursive_mutex> guard(SinkRegistryLock());
  *prevLink_ = next_;
  if (next_ != nullptr) {
    next_->prevLink_ = prevLink_;
  }
  RemoveSinkFromModules(this);
}

LogSink* FirstSink() { return g_firstSink; }

void DestroyAllSinks() {
  std::lock_guard<std::recursive_mutex> guard(SinkRegistryLock());
  // Each destructor moves the head on and takes the lock again, which a recursive mutex permits.
  // The sinks still linked must have come from new.
  while (g_firstSink != nullptr) {
    delete g_firstSink;
  }
}

FileSink::FileSink(const char* path) : LogSink(path) {}

FileSink::~FileSink() {
  // Detach first (the base destructor would do it too late for a writer on
  // another thread that still sees this sink in a module's slots).
  {
    std::lock_guard<std::recursive_mutex> guard(SinkRegistryLock());
    RemoveSinkFromModules(this);
  }
  // Taking the write lock waits for a Write in progress before the file is closed.
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

void FileSink::Write(const LogLocation& location, const char* moduleName, int level, unsigned threadId,
                     const std::string& message) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (file_ == nullptr) {
    file_ = std::fopen(Argument().c_str(), "a");
    if (file_ == nullptr) {
      return;  // dropped; the next message tries again
    }
  }
  TimeOfDayText now;
  GetLocalTimeStamp(now.stamp);
  std::fprintf(file_, "[%s] %c [%x] %s:%d:%s: %s in %s\n", FormatTimeOfDay(now), LevelLetter(level), threadId,
               location.baseName, location.line, moduleName, message.c_str(), location.function);
  std::fflush(file_);
}

void SetDebugOutputFunction(DebugOutputFunction function) {
  g_debugOutput.store(function ? function : &SystemLogOutput);
}

DebugSink::DebugSink() : LogSink(nullptr) {}

void DebugSink::Write(const LogLocation& location, const char* moduleName, int level, unsigned threadId,
                      const std::string& message) {
  Astring line;
  line.Format("%s(%d) : %s %s [%x]: %s\r\n", location.file, location.line, LevelName(level), moduleName,
              threadId, message.c_str());
  const char16_t* text = line.WStr();
  if (text != nullptr) {
    g_debugOutput.load()(text);
  }
}

StdErrSink::StdErrSink(const char* colourLetters)
    : LogSink(colourLetters), stream_(stderr), isTerminal_(platform::IsStandardErrorTerminal()) {}

void StdErrSink::SetOutput(std::FILE* stream, bool isTerminal) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  stream_ = stream;
  isTerminal_ = isTerminal;
}

const char* StdErrSink::ColourSequence(char letter) {
  switch (letter) {
  case 'b': return "\x1b[34m";
  case 'g': return "\x1b[32m";
  case 'c': return "\x1b[36m";
  case 'r': return "\x1b[31m";
  case 'm': return "\x1b[35m";
  case 'y': return "\x1b[33m";
  case 'B': return "\x1b[34;1m";
  case 'G': return "\x1b[32;1m";
  case 'C': return "\x1b[36;1m";
  case 'R': return "\x1b[31;1m";
  case 'M': return "\x1b[35;1m";
  case 'Y': return "\x1b[33;1m";
  case 'W': return "\x1b[1m";
  default: return "";
  }
}

// An upper-case letter has its lower-case value plus 8: 'r' is 4 and 'R' is 12, 'w' is 7 and 'W'
// is 15.
int StdErrSink::ConsoleAttribute(char letter) {
  switch (letter) {
  case 'b': return 1;
  case 'g': return 2;
  case 'c': return 3;
  case 'r': return 4;
  case 'm': return 5;
  case 'y': return 6;
  case 'B': return 9;
  case 'G': return 10;
  case 'C': return 11;
  case 'R': return 12;
  case 'M': return 13;
  case 'Y': return 14;
  case 'W': return 15;
  default: return 7;
  }
}

// Level 1 takes the first letter, so "RYwc" gives 'Y' for level 2. A level below 1 or past the
// last letter gives 'w', which has no colour sequence.
char StdErrSink::LetterFor(int level) const {
  const std::string& letters = Argument();
  if (level >= 1 && static_cast<size_t>(level) <= letters.size()) {
    return letters[static_cast<size_t>(level) - 1];
  }
  return 'w';
}

void StdErrSink::Write(const LogLocation& location, const char* moduleName, int level, unsigned threadId,
                       const std::string& message) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  const char letter = LetterFor(level);
  const char* colour = ColourSequence(letter);
  // The reset is written only if a colour was started and the level is 1 to 4; a coloured line at
  // level 12 ends without one.
  const char* reset = (*colour != '\0' && level >= 1 && level <= 4) ? "\x1b[0m" : "";
  if (isTerminal_) {
    // The console path: one formatted line (cut like every console line at
    // 2047 bytes), coloured by its attribute, then back to the default colour.
    Astring line;
    line.Format("%s:%d:%c %s [%x]: %s\n", location.baseName, location.line, LevelLetter(level), moduleName,
                threadId, message.c_str());
    // The colour and the reset are written apart from the formatted line, so cutting a long line
    // cannot remove the reset.
    std::fputs(colour, stream_);
    std::fputs(line.c_str(), stream_);
    std::fputs(reset, stream_);
  } else {
    std::fprintf(stream_, "%s%s:%d:%c %s [%x]: %s%s\n", colour, location.baseName, location.line, LevelLetter(level),
                 moduleName, threadId, message.c_str(), reset);
  }
  std::fflush(stream_);
}

} // namespace ostrellib::debug

// Logging: named modules, up to four sinks each with its own level, and the
// log call macros that cost one comparison while a module is disabled.
//
//   // In one source file of the component:
//   LMV_DEFINE_LOG_MODULE(g_logAfile, "Afile");
//   // In a header or beside its uses:
//   LMV_DECLARE_LOG_MODULE(g_logAfile);
//
//   LMV_LOG(g_logAfile, ostrellib::debug::kError, "Failed to open %s (%d)", path, code);
//   LMV_LOG_VALUES(g_logRoute, ostrellib::debug::kDebug, nodeId, cost + 1);
//
// Text arguments (const char*, Astring, std::string, const char16_t*) print as
// quoted literals; numbers print plainly. Format errors never throw.
#pragma once

#include <atomic>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <boost/format.hpp>

class Astring;

namespace ostrellib::debug {

enum Level : int { kError = 1, kWarning = 2, kInfo = 3, kDebug = 4 };

// "Error", "Warning", "Info", "Debug", or "-" for any other level.
const char* LevelName(int level);

class LogSink;

// One call site's source location, filled once on the call site's first run.
struct LogLocation {
  LogLocation(const char* file, int line, const char* function);

  const char* file;
  const char* baseName;
  int line;
  const char* function;

private:
  std::string functionStorage_;
};

// A log category. One static object per class or component; every module is
// linked into the process-wide registry.
class LogModule {
public:
  static constexpr int kSlots = 4;

  // Links the module into the registry (at the head).
  explicit LogModule(const char* name);
  // Unlinks the module (modules are static; tests also make short-lived ones).
  ~LogModule();
  LogModule(const LogModule&) = delete;
  LogModule& operator=(const LogModule&) = delete;

  const char* Name() const { return name_; }
  int MaxLevel() const { return maxLevel_.load(std::memory_order_relaxed); }
  LogSink* Sink(int slot) const { return sinks_[slot].load(std::memory_order_acquire); }
  int SinkLevel(int slot) const { return levels_[slot].load(std::memory_order_relaxed); }
  LogModule* Next() const { return next_; }

  // The cheap test at the head of every log call.
  bool Enabled(int level) const {
    return maxLevel_.load(std::memory_order_relaxed) >= level &&
           sinks_[0].load(std::memory_order_relaxed) != nullptr;
  }

  // Both called with the sink-registry lock held (AttachSink, sink destruction).
  void AddSink(LogSink* sink, int level);
  void RemoveSink(LogSink* sink);

  void Dispatch(const LogLocation& location, int level, const std::string& message) const;

private:
  friend void RegisterLogModule(LogModule& module);
  friend void ClearLogModuleRegistry();

  const char* name_;
  std::atomic<int> maxLevel_{0};
  std::atomic<LogSink*> sinks_[kSlots] = {};
  std::atomic<int> levels_[kSlots] = {};
  LogModule* next_ = nullptr;
  bool registered_ = false;
};

// Head of the module registry (the most recently registered module first).
LogModule* FirstLogModule();
// Links a module in at the head unless it is linked already.
void RegisterLogModule(LogModule& module);
// Unlinks every module, so that start-up can register them again in a set order.
void ClearLogModuleRegistry();
// The registered module of that name (exact, case-sensitive), or null.
LogModule* FindLogModule(std::string_view name);

// A parsed module list: names cut at ';' and ',', with the invert flag of
// "ALL"/"all" (every module) and "ALLBUT" (every module but the named ones).
struct ModuleList {
  std::vector<std::string> names;
  bool invert = false;

  bool Selects(const char* moduleName) const;
};
ModuleList ParseModuleList(std::string_view text);

// Adds the sink at the level to every selected module, under the sink-registry lock.
LogSink* AttachSink(std::string_view moduleList, int level, LogSink* sink);
// The same without taking the lock (the caller holds it).
void AddSinkToModules(std::string_view moduleList, LogSink* sink, int level);
// Removes the sink from every module (the caller holds the sink-registry lock).
void RemoveSinkFromModules(LogSink* sink);

// A text argument of a log message: prints as a quoted literal, or (null).
struct QuotedText {
  const char* text;
};
std::ostream& operator<<(std::ostream& out, const QuotedText& quoted);

// Writes [begin, end) as a quoted literal with C escapes; valid UTF-8 passes.
void WriteQuotedString(std::ostream& out, const char* begin, const char* end);
// Writes one byte unchanged when printable, else as a hex escape.
void WriteQuotedChar(std::ostream& out, unsigned char byte);

// A call site's message format, parsed once.
class ParsedFormat {
public:
  explicit ParsedFormat(const char* text);
  const boost::format& Format() const { return format_; }
  const char* Text() const { return text_; }

private:
  const char* text_;
  boost::format format_;
};

// One message being built on the caller's stack.
class LogRecord {
public:
  LogRecord(const LogModule& module, int level, const LogLocation& location, const ParsedFormat& format);

  template <typename T>
  LogRecord& Feed(const T& value) {
    if (!failed_) {
      try {
        message_ % value;
      } catch (...) {
        failed_ = true;
      }
    }
    return *this;
  }
  LogRecord& Feed(const char* text) { return Feed(QuotedText{text}); }
  LogRecord& Feed(char* text) { return Feed(QuotedText{text}); }
  LogRecord& Feed(const std::string& text) { return Feed(QuotedText{text.c_str()}); }
  LogRecord& Feed(const Astring& text);
  LogRecord& Feed(const char16_t* text);

  // Formats the message and hands it to the module's sinks.
  void Commit();

private:
  const LogModule& module_;
  int level_;
  const LogLocation& location_;
  const ParsedFormat& parsed_;
  boost::format message_;
  bool failed_ = false;
  std::string keep_;  // storage for converted texts fed to the format
};

// The stream-style record: "name = value, name = value" from the call's argument text.
class LogStreamRecord {
public:
  LogStreamRecord(const LogModule& module, int level, const LogLocation& location, const char* argumentText);

  void NextArgumentName();
  std::ostream& Stream() { return stream_; }

  template <typename T>
  LogStreamRecord& Value(const T& value) {
    NextArgumentName();
    stream_ << value;
    return *this;
  }

  void Commit();

private:
  const LogModule& module_;
  int level_;
  const LogLocation& location_;
  const char* cursor_;
  std::ostringstream stream_;
};

// Runs a log call's formatting; kept out of line so that call sites stay small.
template <typename... Args>
void CommitLogRecord(const LogModule& module, int level, const LogLocation& location,
                     const ParsedFormat& format, const Args&... args) {
  LogRecord record(module, level, location, format);
  (record.Feed(args), ...);
  record.Commit();
}

template <typename... Args>
void CommitLogValues(const LogModule& module, int level, const LogLocation& location,
                     const char* argumentText, const Args&... args) {
  LogStreamRecord record(module, level, location, argumentText);
  (record.Value(args), ...);
  record.Commit();
}

} // namespace ostrellib::debug

#define LMV_DECLARE_LOG_MODULE(var) extern ::ostrellib::debug::LogModule var
#define LMV_DEFINE_LOG_MODULE(var, name) ::ostrellib::debug::LogModule var(name)

// The log call with the calling function's qualified name.
#define LMV_LOG(module, level, format, ...) \
  LMV_LOG_IF(true, module, level, format __VA_OPT__(, ) __VA_ARGS__)

// The log call with a condition of the component's own (tested after the module's).
#define LMV_LOG_IF(condition, module, level, format, ...)                                          \
  do {                                                                                             \
    if ((module).Enabled(level) && (condition)) {                                                  \
      static const ::ostrellib::debug::LogLocation lmvLogLocation_(__FILE__, __LINE__,             \
                                                                    __PRETTY_FUNCTION__);          \
      static const ::ostrellib::debug::ParsedFormat lmvLogFormat_(format);                         \
      ::ostrellib::debug::CommitLogRecord((module), (level), lmvLogLocation_,                      \
                                          lmvLogFormat_ __VA_OPT__(, ) __VA_ARGS__);               \
    }                                                                                              \
  } while (0)

// The log call with an explicit function name (such as "Afile::Read").
#define LMV_LOG_FN(module, level, function, format, ...)                                           \
  do {                                                                                             \
    if ((module).Enabled(level)) {                                                                 \
      static const ::ostrellib::debug::LogLocation lmvLogLocation_(__FILE__, __LINE__, function);  \
      static const ::ostrellib::debug::ParsedFormat lmvLogFormat_(format);                         \
      ::ostrellib::debug::CommitLogRecord((module), (level), lmvLogLocation_,                      \
                                          lmvLogFormat_ __VA_OPT__(, ) __VA_ARGS__);               \
    }                                                                                              \
  } while (0)

// Logs named values: LMV_LOG_VALUES(module, level, a, b + 1) writes "a = 1, b + 1 = 3".
#define LMV_LOG_VALUES(module, level, ...)                                                         \
  do {                                                                                             \
    if ((module).Enabled(level)) {                                                                 \
      static const ::ostrellib::debug::LogLocation lmvLogLocation_(__FILE__, __LINE__,             \
                                                                    __PRETTY_FUNCTION__);          \
      ::ostrellib::debug::CommitLogValues((module), (level), lmvLogLocation_, #__VA_ARGS__,        \
                                          __VA_ARGS__);                                            \
    }                                                                                              \
  } while (0)

// Shared pieces of the SQLite layer's tests: a temporary folder, a connection
// that records its OnError calls, and a sink that keeps the "Sqlite" messages.
#pragma once

#include <atomic>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "ostrellib/debug/LogSink.h"
#include "ostrellib/sqlite/Connection.h"

namespace ostrellib::sqlite::testing {

class TempFolder {
public:
  TempFolder() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("lmv_sqlite_" + std::to_string(std::random_device{}()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string File(const char* name) const { return (path_ / name).string(); }

private:
  std::filesystem::path path_;
};

struct HookCall {
  int code;
  bool hadHandle;
  std::string message;
  bool hadSql;
  std::string sql;
};

class RecordingConnection : public Connection {
public:
  bool OnError(int code, sqlite3* handle, const char* message, const char* sql) override {
    calls.push_back({code, handle != nullptr, message != nullptr ? message : "(null)", sql != nullptr,
                     sql != nullptr ? sql : ""});
    return hookResult;
  }

  std::vector<HookCall> calls;
  bool hookResult = false;
};

struct LoggedLine {
  int level;
  std::string function;
  std::string message;
};

// Attached to the "Sqlite" module at every level while it lives.
class SqliteCaptureSink : public ostrellib::debug::LogSink {
public:
  SqliteCaptureSink() : LogSink("sqlite-capture") { ostrellib::debug::AttachSink("Sqlite", 4, this); }
  void Write(const ostrellib::debug::LogLocation& location, const char*, int level, unsigned,
             const std::string& message) override {
    lines.push_back({level, location.function, message});
  }
  bool Has(const std::string& message) const {
    for (const auto& line : lines) {
      if (line.message == message) {
        return true;
      }
    }
    return false;
  }
  std::vector<LoggedLine> lines;
};

} // namespace ostrellib::sqlite::testing

// Shared pieces of the SQLite layer's tests: the temporary folder, a
// connection that records its OnError calls, and the capture sink of the
// "Sqlite" messages.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "ostrellib/debug/Log.h"
#include "ostrellib/sqlite/Connection.h"
#include "tests/support/CaptureSink.h"
#include "tests/support/TempFolder.h"

namespace ostrellib::sqlite::testing {

using lmv::testing::TempFolder;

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

// The shared capture sink, attached to the "Sqlite" module at every level.
class SqliteCaptureSink : public lmv::testing::CaptureSink {
public:
  SqliteCaptureSink() : CaptureSink("Sqlite", ostrellib::debug::kDebug) {}
};

} // namespace ostrellib::sqlite::testing

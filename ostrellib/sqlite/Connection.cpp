/*
 * Owns one SQLite handle: Open acquires it, Close gives it up, and a handle still busy with
 * statements is passed to SQLite for delayed closing. Failures of opening, collation setup and
 * statement execution are logged first and then go through the virtual OnError, whose result the
 * caller receives. An override may therefore change the outcome or throw. Transaction state is not
 * stored here but asked from SQLite through its autocommit flag.
 */
#include "ostrellib/sqlite/Connection.h"

#include <sqlite3.h>

#include <boost/format.hpp>
#include <memory>
#include <string>

#include "ostrellib/core/Astring.h"
#include "ostrellib/sqlite/Command.h"
#include "ostrellib/sqlite/SqliteLog.h"

namespace ostrellib::sqlite {

LMV_DEFINE_LOG_MODULE(g_logSqlite, "Sqlite");

using ostrellib::debug::kError;
using ostrellib::debug::kInfo;

Connection::~Connection() {
  // The derived part is already destroyed at this point, so a rollback that fails inside Close
  // reaches this class's OnError, not an override.
  if (handle_ != nullptr && !Close()) {
    // Statements outlive their connection: let SQLite close it when the last one goes.
    ReleaseBusyHandle(handle_);
    handle_ = nullptr;
  }
}

void Connection::ReleaseBusyHandle(sqlite3* handle) {
  sqlite3_close_v2(handle);
}

const char* Connection::Message() const {
  if (handle_ == nullptr) {
    return "Database not open";
  }
  const char* message = sqlite3_errmsg(handle_);
  return message != nullptr ? message : "Unknown error";
}

bool Connection::Open(const Astring& path) {
  if (handle_ != nullptr) {
    LMV_LOG_FN(g_logSqlite, kInfo, "ostrellib::sqlite::Connection::Open",
               "Database is already opened. Closing previous connection.");
    if (!Close()) {
      // Statements are still open on the old connection; it must not be lost.
      ReleaseBusyHandle(handle_);
      handle_ = nullptr;
    }
  }
  // SQLite normally supplies a handle even when opening fails, which is what lets Message read the
  // reason. That handle stays in handle_ until Close, another Open or the destructor releases it.
  const int code = sqlite3_open_v2(path.c_str(), &handle_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (code == SQLITE_OK) {
    // Another connection (another part of the program, or another program)
    // may hold a lock for a moment: wait for it instead of failing at once.
    sqlite3_busy_timeout(handle_, kBusyTimeoutMs);
    LMV_LOG_FN(g_logSqlite, kInfo, "ostrellib::sqlite::Connection::Open", "Database successfully opened %s.",
               path.c_str());
    return true;
  }
  const char* message = Message();
  LMV_LOG_FN(g_logSqlite, kError, "ostrellib::sqlite::Connection::Open", "sqlite3_open_v2 failed. Message: %s",
             message);
  return OnError(code, handle_, message, nullptr);
}

bool Connection::Close() {
  if (handle_ == nullptr) {
    return true;
  }
  // Autocommit is 0 while a transaction is open. The rollback comes before the close attempt, so
  // its changes are lost even if Close then returns false and keeps the connection.
  if (sqlite3_get_autocommit(handle_) == 0) {
    ExecuteNonQuery("rollback");
  }
  if (sqlite3_close(handle_) != SQLITE_OK) {
    return false;
  }
  handle_ = nullptr;
  LMV_LOG_FN(g_logSqlite, kInfo, "ostrellib::sqlite::Connection::Close", "Database closed.");
  return true;
}

bool Connection::CreateCollation(const char* name, CollationFunction compare, void* context) {
  // A missing handle or name becomes SQLITE_MISUSE without calling SQLite, and so takes the same
  // reporting path as a real registration failure.
  const int code = handle_ != nullptr && name != nullptr
                       ? sqlite3_create_collation(handle_, name, SQLITE_UTF16_ALIGNED, context, compare)
                       : SQLITE_MISUSE;
  if (code == SQLITE_OK) {
    return true;
  }
  LMV_LOG_FN(g_logSqlite, kError, "ostrellib::sqlite::Connection::CreateCollation",
             "sqlite3_create_collation returned %d while creating '%s'", code, name);
  const std::string message =
      (boost::format("sqlite3_create_collation returned %d while creating '%s'") % code %
       ostrellib::debug::QuotedText{name})
          .str();
  return OnError(code, handle_, message.c_str(), nullptr);
}

bool Connection::Rollback() {
  // Having nothing to roll back is an ordinary answer, so it is neither logged nor sent to
  // OnError.
  if (handle_ == nullptr || sqlite3_get_autocommit(handle_) != 0) {
    return false;
  }
  return ExecuteNonQuery("rollback");
}

bool Connection::ExecuteNonQuery(const char* sql) {
  if (handle_ == nullptr) {
    LMV_LOG_FN(g_logSqlite, kError, "ostrellib::sqlite::Connection::ExecuteNonQuery",
               "Database connection not openned.");
    return OnError(kMisuse, nullptr, "Database connection not open.", sql);
  }
  char* rawError = nullptr;
  // Execution stops at the first failing statement. Earlier ones in the same string keep their
  // effect unless the caller wrapped them in a transaction.
  const int code = sqlite3_exec(handle_, sql, nullptr, nullptr, &rawError);
  // Released on every path, also when OnError throws.
  const std::unique_ptr<char, decltype(&sqlite3_free)> error(rawError, &sqlite3_free);
  if (code == SQLITE_OK) {
    return true;
  }
  if (error) {
    LMV_LOG_FN(g_logSqlite, kError, "ostrellib::sqlite::Connection::ExecuteNonQuery",
               "sqlite3_exec error: %s (%d) executing %s", error.get(), code, sql);
  } else {
    LMV_LOG_FN(g_logSqlite, kError, "ostrellib::sqlite::Connection::ExecuteNonQuery",
               "sqlite3_exec returned %d while executing %s", code, sql);
  }
  return OnError(code, handle_, error ? error.get() : Message(), sql);
}

// Looks for an exact, case-sensitive name among the main schema's tables, so views and temporary
// tables do not count. A null name binds NULL and matches nothing. With the default OnError, a
// failed query also gives false.
bool Connection::TableExists(const char* name) {
  Command command(*this);
  command.Create("select name from main.sqlite_master where type = 'table' and name = :name");
  command.Bind(name, ":name");
  const bool exists = command.GetRow();
  command.Finalize();
  return exists;
}

Connection::ErrorInfo Connection::GetLastError() const {
  return ErrorInfo{sqlite3_errcode(handle_), sqlite3_errmsg(handle_)};
}

bool Connection::OnError(int, sqlite3*, const char*, const char*) {
  return false;
}

} // namespace ostrellib::sqlite

// A connection to one SQLite database file. Every failure is logged to the
// log module "Sqlite" and then handed to OnError, whose result becomes the
// failing operation's result, so that a derived connection reports in one place.
#pragma once

#include <cstdint>

struct sqlite3;

class Astring;

namespace ostrellib::sqlite {

// SQLite's result codes that this layer hands to OnError itself.
inline constexpr int kMisuse = 21;  // SQLITE_MISUSE
inline constexpr int kRange = 25;   // SQLITE_RANGE

class Connection {
public:
  struct ErrorInfo {
    int32_t code;
    const char* message;  // owned by SQLite, valid until the next call on the connection
  };

  // A collation's comparison: (context, length1, text1, length2, text2), UTF-16 texts.
  using CollationFunction = int (*)(void*, int, const void*, int, const void*);

  Connection() = default;
  virtual ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // How long an operation waits for a lock another connection holds before
  // it fails as busy.
  static constexpr int kBusyTimeoutMs = 5000;

  // Opens (creating when missing) the database file for reading and writing,
  // with the busy time-out above. An open connection is closed first.
  bool Open(const Astring& path);
  // Rolls back an open transaction, then closes. False, with the connection
  // kept, while statements are still open on it.
  bool Close();
  // Registers a collation over UTF-16 text.
  bool CreateCollation(const char* name, CollationFunction compare, void* context);
  // Rolls back the open transaction; false when there is none.
  bool Rollback();
  // Runs one or more SQL statements that return no rows.
  bool ExecuteNonQuery(const char* sql);
  // Whether the main schema has a table of that name.
  bool TableExists(const char* name);
  ErrorInfo GetLastError() const;

  sqlite3* Handle() const { return handle_; }
  bool IsOpen() const { return handle_ != nullptr; }
  // SQLite's current error text for the connection, "Unknown error" when it
  // has none, "Database not open" without a handle.
  const char* Message() const;

  // Called for every failure after it has been logged; the result becomes the
  // failing operation's result. The default does nothing and returns false.
  virtual bool OnError(int code, sqlite3* handle, const char* message, const char* sql);

private:
  // Hands a handle that refused to close to SQLite for closing once its last
  // statement is finalized, so that it is never lost.
  static void ReleaseBusyHandle(sqlite3* handle);

  sqlite3* handle_ = nullptr;
};

} // namespace ostrellib::sqlite

// A prepared SQLite statement on a Connection: parameters bound and result
// columns read by name (or by number), failures reported through the
// connection's OnError.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

struct sqlite3_stmt;

namespace ostrellib::sqlite {

class Connection;

class Command {
public:
  // A parameter or column: a name as written in the SQL (":version", or the
  // result column's name), or a number (1-based parameter index, 0-based column).
  struct Key {
    enum Tag : int32_t { kName = 0, kNumber = 1 };

    Key(const char* name) : tag(kName), name(name) {}  // NOLINT(google-explicit-constructor)
    Key(int number) : tag(kNumber), number(number) {}  // NOLINT(google-explicit-constructor)

    Tag tag;
    union {
      const char* name;
      int32_t number;
    };
  };

  explicit Command(Connection& connection);
  ~Command();
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  // Prepares the SQL text, finalizing a statement prepared before.
  bool Create(const char* sql);

  bool Bind(int64_t value, Key key);
  bool BindUInt64(uint64_t value, Key key);
  bool Bind(int32_t value, Key key);
  // Binds the text without copying it: it must stay alive until the statement
  // is reset, rebound or finalized. A null text binds NULL.
  bool Bind(const char* text, Key key);
  // Binds a copy of the string's bytes; an empty string binds an empty text.
  bool Bind(const std::string& text, Key key);
  bool BindNull(Key key);

  // Runs a statement that returns no row; always leaves it reset and unbound.
  bool Execute();
  // Steps to the next row: true on a row; false at the end (the statement is
  // then reset, bindings kept) or on failure.
  bool GetRow();

  // Readers of the current row. A column that is missing reads as NULL.
  bool IsNull(Key key);
  int32_t GetInt(Key key);
  int64_t GetInt64(Key key);
  // UTF-8 text, "" for NULL; valid until the next step, reset or finalize.
  const char* GetText(Key key);
  // The value's bytes, null for NULL.
  const void* GetBlob(Key key);

  bool Reset();
  bool Finalize();

  sqlite3_stmt* Statement() const { return statement_; }

private:
  int32_t _Parameter(Key key);
  int32_t _Column(Key key);
  void _BuildColumnMap();
  bool _ReportError(int code);
  bool _ReportError(int code, const char* message);
  const char* Sql() const;

  Connection* connection_;
  std::unique_ptr<std::map<std::string, int32_t>> columnMap_;
  sqlite3_stmt* statement_ = nullptr;
};

} // namespace ostrellib::sqlite

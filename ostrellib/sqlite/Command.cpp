/*
 * Wraps one prepared SQLite statement through its life: Create compiles it, the Bind overloads
 * fill parameters, then Execute or repeated GetRow calls step it, and Finalize frees it. Names are
 * turned into indexes on the way in by _Parameter and on the way out by _Column, which relies on a
 * map built from the current statement. Step, bind and lookup failures are logged and passed to
 * the connection's OnError, so the Connection must outlive the Command.
 */
#include "ostrellib/sqlite/Command.h"

#include <sqlite3.h>

#include <boost/format.hpp>
#include <string>

#include "ostrellib/sqlite/Connection.h"
#include "ostrellib/sqlite/SqliteLog.h"

namespace ostrellib::sqlite {

using ostrellib::debug::kError;
using ostrellib::debug::kWarning;
using ostrellib::debug::QuotedText;

Command::Command(Connection& connection) : connection_(&connection) {}

Command::~Command() {
  Finalize();
}

const char* Command::Sql() const {
  return statement_ != nullptr ? sqlite3_sql(statement_) : nullptr;
}

bool Command::Create(const char* sql) {
  // The old statement goes first, together with its column map, so nothing from the previous SQL
  // survives even when the new text fails to compile.
  Finalize();
  // SQLite compiles just the first statement of the text, and the null tail argument discards
  // where it stopped. Use Connection::ExecuteNonQuery for several statements in one string.
  const int code = sqlite3_prepare_v2(connection_->Handle(), sql, -1, &statement_, nullptr);
  if (code == SQLITE_OK) {
    return true;
  }
  statement_ = nullptr;
  const char* message = connection_->Message();
  LMV_LOG_FN(g_logSqlite, kError, "ostrellib::sqlite::Command::Create",
             "Prepare statement failed: %s (%d) statement: %s", message, code, sql);
  return connection_->OnError(code, connection_->Handle(), message, sql);
}

bool Command::Bind(int64_t value, Key key) {
  const int32_t index = _Parameter(key);
  const int code = sqlite3_bind_int64(statement_, index, value);
  if (code == SQLITE_OK) {
    return true;
  }
  LMV_LOG_FN(g_logSqlite, kError, "ostrellib::sqlite::Command::Bind",
             "Bind int 64 failed for column %d: %s, code: %d", index, connection_->Message(), code);
  return _ReportError(code);
}

bool Command::BindUInt64(uint64_t value, Key key) {
  // The bit pattern is kept, not the numeric value: 18446744073709551615 is stored as -1. Casting
  // GetInt64 back to unsigned restores it, but SQL comparisons and ordering see the negative
  // number.
  return Bind(static_cast<int64_t>(value), key);
}

bool Command::Bind(int32_t value, Key key) {
  const int32_t index = _Parameter(key);
  const int code = sqlite3_bind_int(statement_, index, value);
  if (code == SQLITE_OK) {
    return true;
  }
  LMV_LOG_FN(g_logSqlite, kError, "ostrellib::sqlite::Command::Bind",
             "Bind int 64 failed for column %d: %s, code: %d", index, connection_->Message(), code);
  return _ReportError(code);
}

bool Command::Bind(const char* text, Key key) {
  const int32_t index = _Parameter(key);
  if (text == nullptr) {
    // The resolved index is passed on as a number key, so the name is not looked up a second time.
    return BindNull(index);
  }
  const int code = sqlite3_bind_text(statement_, index, text, -1, SQLITE_STATIC);
  if (code == SQLITE_OK) {
    return true;
  }
  LMV_LOG_FN(g_logSqlite, kError, "ostrellib::sqlite::Command::Bind",
             "Bind text failed for column %d: %s, code: %d", index, connection_->Message(), code);
  return _ReportError(code);
}

bool Command::Bind(const std::string& text, Key key) {
  const int32_t index = _Parameter(key);
  // The explicit length keeps bytes after an embedded zero, which the const char* overload would
  // cut off.
  const int code = sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  if (code == SQLITE_OK) {
    return true;
  }
  LMV_LOG_FN(g_logSqlite, kError, "ostrellib::sqlite::Command::Bind",
             "Bind text failed for column %d: %s, code: %d", index, connection_->Message(), code);
  return _ReportError(code);
}

bool Command::BindNull(Key key) {
  const int32_t index = _Parameter(key);
  const int code = sqlite3_bind_null(statement_, index);
  if (code == SQLITE_OK) {
    return true;
  }
  LMV_LOG_FN(g_logSqlite, kError, "ostrellib::sqlite::Command::BindNull",
             "Bind NULL failed for column %d: %s, code: %d", index, connection_->Message(), code);
  return _ReportError(code);
}

bool Command::Execute() {
  const int code = sqlite3_step(statement_);
  // The step's own text, before the reset replaces it.
  const std::string message = connection_->Message();
  // Cleanup runs whatever the step returned, so a failed Execute leaves the statement ready for
  // new values and holds no pointer to text bound without a copy. Parameters must be bound again
  // before the next run, otherwise they are NULL.
  if (statement_ != nullptr) {
    sqlite3_clear_bindings(statement_);
    sqlite3_reset(statement_);
  }
  // A returned row counts as a failure here; queries belong to GetRow.
  if (code == SQLITE_DONE) {
    return true;
  }
  LMV_LOG_FN(g_logSqlite, kError, "ostrellib::sqlite::Command::Execute",
             "Step failed: %s, code: %d. Expecting SQLITE_DONE.", message, code);
  return _ReportError(code, message.c_str());
}

bool Command::GetRow() {
  const int code = sqlite3_step(statement_);
  if (code == SQLITE_ROW) {
    return true;
  }
  if (code == SQLITE_DONE) {
    // The reset ends the read and lets a further GetRow start again at the first row with the same
    // bindings. A loop abandoned before its end needs Reset or Finalize for that.
    sqlite3_reset(statement_);
    return false;
  }
  LMV_LOG_FN(g_logSqlite, kError, "ostrellib::sqlite::Command::GetRow",
             "Step failed: %s, code: %d. Expecting SQLITE_ROW or SQLITE_DONE.", connection_->Message(), code);
  return _ReportError(code);
}

bool Command::IsNull(Key key) {
  // Call this before GetText or another reader on the same column: a reader may convert the value,
  // after which SQLite no longer defines the reported type.
  return sqlite3_column_type(statement_, _Column(key)) == SQLITE_NULL;
}

int32_t Command::GetInt(Key key) {
  // Larger integers lose their upper half: a stored 4294967301 reads as 5. Use GetInt64 where
  // values may exceed 32 bits.
  return sqlite3_column_int(statement_, _Column(key));
}

int64_t Command::GetInt64(Key key) {
  return sqlite3_column_int64(statement_, _Column(key));
}

const char* Command::GetText(Key key) {
  const unsigned char* text = sqlite3_column_text(statement_, _Column(key));
  return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

const void* Command::GetBlob(Key key) {
  return sqlite3_column_blob(statement_, _Column(key));
}

bool Command::Reset() {
  if (statement_ == nullptr) {
    return true;
  }
  // SQLite returns the error of the latest step here, so a failure usually repeats one already
  // reported. It is therefore logged as a warning and does not reach OnError.
  const int code = sqlite3_reset(statement_);
  if (code == SQLITE_OK) {
    return true;
  }
  LMV_LOG_FN(g_logSqlite, kWarning, "ostrellib::sqlite::Command::Reset", "sqlite3_reset failed: %s, code: %d",
             connection_->Message(), code);
  return false;
}

bool Command::Finalize() {
  bool finalized = true;
  if (statement_ != nullptr) {
    const int code = sqlite3_finalize(statement_);
    // SQLite frees the statement even when finalize returns an error code, so the pointer is
    // dropped before the code is checked. This also makes a second Finalize harmless.
    statement_ = nullptr;
    if (code != SQLITE_OK) {
      LMV_LOG_FN(g_logSqlite, kWarning, "ostrellib::sqlite::Command::Finalize",
                 "sqlite3_finalize failed: %s, code: %d", connection_->Message(), code);
      finalized = false;
    }
  }
  // Column positions belong to the finalized statement; keeping them would make the next one read
  // wrong columns.
  columnMap_.reset();
  return finalized;
}

// Numbers pass through unchecked, while names must include their prefix, as in ":version". An
// unknown or null name is reported and gives 0, which SQLite's bind calls reject because
// parameters start at 1.
int32_t Command::_Parameter(Key key) {
  if (key.tag == Key::kNumber) {
    return key.number;
  }
  const int index = key.name != nullptr ? sqlite3_bind_parameter_index(statement_, key.name) : 0;
  if (index > 0) {
    return index;
  }
  const std::string message = (boost::format("Placeholder %100s not found") % QuotedText{key.name}).str();
  LMV_LOG_FN(g_logSqlite, kError, "ostrellib::sqlite::Command::_Parameter", "%s in %s", message, Sql());
  connection_->OnError(kRange, connection_->Handle(), message.c_str(), Sql());
  return 0;
}

// Unlike parameters, columns start at 0, so a missing name is marked by -1.
int32_t Command::_Column(Key key) {
  if (key.tag == Key::kNumber) {
    return key.number;
  }
  _BuildColumnMap();
  if (key.name != nullptr) {
    const auto found = columnMap_->find(key.name);
    if (found != columnMap_->end()) {
      return found->second;
    }
  }
  const std::string message = (boost::format("Column %100s not found") % QuotedText{key.name}).str();
  LMV_LOG_FN(g_logSqlite, kError, "ostrellib::sqlite::Command::_Column", "%s in %s", message, Sql());
  connection_->OnError(kRange, connection_->Handle(), message.c_str(), Sql());
  return -1;
}

// Built at the first lookup by name and kept until Finalize, so later rows cost one map search per
// read. Matching is case-sensitive, and a repeated name keeps its last position: "select a, b, a"
// maps a to 2.
void Command::_BuildColumnMap() {
  if (columnMap_) {
    return;
  }
  columnMap_ = std::make_unique<std::map<std::string, int32_t>>();
  const int count = sqlite3_column_count(statement_);
  for (int column = 0; column < count; ++column) {
    const char* name = sqlite3_column_name(statement_, column);
    if (name != nullptr) {
      (*columnMap_)[name] = column;
    }
  }
}

bool Command::_ReportError(int code) {
  return _ReportError(code, connection_->Message());
}

// Takes the text as an argument because Execute must pass the message it saved before resetting.
// Without a statement, both the handle and the SQL reach OnError as null.
bool Command::_ReportError(int code, const char* message) {
  sqlite3* handle = statement_ != nullptr ? sqlite3_db_handle(statement_) : nullptr;
  return connection_->OnError(code, handle, message, Sql());
}

} // namespace ostrellib::sqlite

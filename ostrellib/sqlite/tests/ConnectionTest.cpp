/*
 * Tests Connection on real files: opening and closing, running SQL, transactions, locks between
 * two connections, collations and error reports. Tests that need a table start with OpenWithTable;
 * others start from the closed connection, since that state is what they check. Failures are
 * followed through db.calls and the captured log, and an empty db.calls at the end shows that
 * nothing was sent to the hook. Some refusals, such as Close with an open statement or Rollback
 * without a transaction, return false without calling it.
 */
#include "ostrellib/sqlite/Connection.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "ostrellib/core/Astring.h"
#include "ostrellib/sqlite/Command.h"
#include "ostrellib/sqlite/tests/SqliteTestSupport.h"

namespace ostrellib::sqlite {
namespace {

using testing::RecordingConnection;
using testing::SqliteCaptureSink;
using testing::TempFolder;

class ConnectionTest : public ::testing::Test {
protected:
  void OpenWithTable() {
    ASSERT_TRUE(db.Open(Astring(folder.File("test.db").c_str())));
    ASSERT_TRUE(db.ExecuteNonQuery("create table items (id integer primary key, name text)"));
  }
  int CountItems() {
    Command command(db);
    // An aggregate without grouping gives one row even for an empty table, so GetRow has to
    // succeed here.
    EXPECT_TRUE(command.Create("select count(*) as n from items"));
    EXPECT_TRUE(command.GetRow());
    return command.GetInt("n");
  }

  // The connection is declared last so that it's destroyed first, before the folder that holds its
  // file and the sink that receives its messages.
  SqliteCaptureSink sink;
  TempFolder folder;
  RecordingConnection db;
};

TEST_F(ConnectionTest, OpenCreatesTheFileAndCloseLogs) {
  const std::string path = folder.File("new.db");
  ASSERT_TRUE(db.Open(Astring(path.c_str())));
  EXPECT_TRUE(db.IsOpen());
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_TRUE(sink.Has("Database successfully opened \"" + path + "\"."));
  EXPECT_EQ(sink.lines.back().function, "ostrellib::sqlite::Connection::Open");
  EXPECT_TRUE(db.Close());
  EXPECT_FALSE(db.IsOpen());
  EXPECT_TRUE(sink.Has("Database closed."));
  EXPECT_TRUE(db.Close());  // closed already
  EXPECT_TRUE(db.calls.empty());
}

TEST_F(ConnectionTest, OpenOnAnOpenConnectionClosesTheFirst) {
  OpenWithTable();
  ASSERT_TRUE(db.Open(Astring(folder.File("other.db").c_str())));
  EXPECT_TRUE(sink.Has("Database is already opened. Closing previous connection."));
  EXPECT_TRUE(sink.Has("Database closed."));
  // The second file is new and has no tables, so a missing "items" shows that the connection
  // really moved to it.
  EXPECT_FALSE(db.TableExists("items"));
}

TEST_F(ConnectionTest, OpenFailureReachesTheHookAndKeepsTheHandle) {
  // SQLite creates a missing file but not missing folders, so this open must fail.
  const std::string path = folder.File("missing/folder/x.db");
  EXPECT_FALSE(db.Open(Astring(path.c_str())));
  ASSERT_EQ(db.calls.size(), 1u);
  EXPECT_EQ(db.calls[0].code, SQLITE_CANTOPEN);
  EXPECT_TRUE(db.calls[0].hadHandle);
  EXPECT_FALSE(db.calls[0].hadSql);
  EXPECT_TRUE(sink.Has("sqlite3_open_v2 failed. Message: \"unable to open database file\""));
  // IsOpen tells whether a handle exists, not whether the open succeeded. After a failed Open a
  // Close is still needed to free that handle.
  EXPECT_TRUE(db.IsOpen());  // SQLite's handle stays until Close
  EXPECT_TRUE(db.Close());
  EXPECT_FALSE(db.IsOpen());
}

TEST_F(ConnectionTest, HookResultBecomesTheOperationsResult) {
  OpenWithTable();
  db.hookResult = true;
  // The insert fails here as well. The hook's true replaces the result, so a caller can't take
  // true as proof that the SQL ran.
  EXPECT_TRUE(db.ExecuteNonQuery("insert into nowhere values (1)"));
  db.hookResult = false;
  EXPECT_FALSE(db.ExecuteNonQuery("insert into nowhere values (1)"));
  ASSERT_EQ(db.calls.size(), 2u);
  EXPECT_EQ(db.calls[1].code, SQLITE_ERROR);
  EXPECT_EQ(db.calls[1].message, "no such table: nowhere");
  EXPECT_EQ(db.calls[1].sql, "insert into nowhere values (1)");
  EXPECT_TRUE(
      sink.Has("sqlite3_exec error: \"no such table: nowhere\" (1) executing \"insert into nowhere values (1)\""));
  EXPECT_EQ(sink.lines.back().level, ostrellib::debug::kError);
  EXPECT_EQ(sink.lines.back().function, "ostrellib::sqlite::Connection::ExecuteNonQuery");
}

TEST_F(ConnectionTest, ExecuteNonQueryOnAClosedConnection) {
  EXPECT_FALSE(db.ExecuteNonQuery("select 1"));
  ASSERT_EQ(db.calls.size(), 1u);
  EXPECT_EQ(db.calls[0].code, 21);
  EXPECT_FALSE(db.calls[0].hadHandle);
  EXPECT_EQ(db.calls[0].message, "Database connection not open.");
  // The SQL text reaches the hook even though there was no handle to run it on.
  EXPECT_EQ(db.calls[0].sql, "select 1");
  EXPECT_TRUE(sink.Has("Database connection not openned."));
}

TEST_F(ConnectionTest, ExecuteNonQueryRunsSeveralStatements) {
  OpenWithTable();
  // ExecuteNonQuery runs the whole text, statement by statement, so both rows must be there
  // afterwards.
  EXPECT_TRUE(db.ExecuteNonQuery("insert into items(name) values ('a'); insert into items(name) values ('b')"));
  EXPECT_EQ(CountItems(), 2);
}

TEST_F(ConnectionTest, CloseRefusesWhileAStatementIsOpen) {
  OpenWithTable();
  Command command(db);
  ASSERT_TRUE(command.Create("select * from items"));
  // The command still holds a prepared statement. Close then returns false, keeps the handle and
  // calls no hook; it works once the statement is finalized.
  EXPECT_FALSE(db.Close());
  EXPECT_TRUE(db.IsOpen());
  EXPECT_FALSE(sink.Has("Database closed."));
  EXPECT_TRUE(db.calls.empty());
  EXPECT_TRUE(command.Finalize());
  EXPECT_TRUE(db.Close());
  EXPECT_FALSE(db.IsOpen());
}

// The leak check of the sanitizer build sees a handle that would be lost here.
TEST_F(ConnectionTest, DestroyingAConnectionBeforeItsStatementLosesNothing) {
  // Held by pointer so that the test can destroy the connection while its statement is still
  // alive.
  auto owner = std::make_unique<RecordingConnection>();
  ASSERT_TRUE(owner->Open(Astring(folder.File("test.db").c_str())));
  sqlite3_stmt* statement = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(owner->Handle(), "select 1", -1, &statement, nullptr), SQLITE_OK);
  owner.reset();  // the handle goes to SQLite, which closes it with its last statement
  // The statement still gives its row, so SQLite has kept the database open for it. The finalize
  // below is what lets the handle go.
  EXPECT_EQ(sqlite3_step(statement), SQLITE_ROW);
  EXPECT_EQ(sqlite3_finalize(statement), SQLITE_OK);
}

TEST_F(ConnectionTest, CloseRollsBackAnOpenTransaction) {
  OpenWithTable();
  ASSERT_TRUE(db.ExecuteNonQuery("begin immediate transaction"));
  ASSERT_TRUE(db.ExecuteNonQuery("insert into items(name) values ('lost')"));
  // No commit comes before this. The reopened file must therefore show no row, and the close must
  // succeed despite the open transaction.
  ASSERT_TRUE(db.Close());
  ASSERT_TRUE(db.Open(Astring(folder.File("test.db").c_str())));
  EXPECT_EQ(CountItems(), 0);
  EXPECT_TRUE(db.calls.empty());
}

TEST_F(ConnectionTest, AWriteWaitsForALockHeldByAnotherConnection) {
  OpenWithTable();
  RecordingConnection other;
  ASSERT_TRUE(other.Open(Astring(folder.File("test.db").c_str())));
  // The write lock is taken before the thread starts, so the other connection's insert is meant to
  // run into it.
  ASSERT_TRUE(db.ExecuteNonQuery("begin immediate transaction; insert into items(name) values ('first')"));
  // The first connection keeps its write lock for a moment, then commits.
  std::thread holder([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(db.ExecuteNonQuery("commit"));
  });
  // Must wait out the 300 ms instead of giving up at once; a busy error would return false and
  // appear in other.calls.
  const bool written = other.ExecuteNonQuery("insert into items(name) values ('second')");
  // The thread uses db, so it has to end before CountItems uses the same connection.
  holder.join();
  EXPECT_TRUE(written);
  // The streamed message is evaluated only if the check fails, so front() isn't called on an empty
  // vector.
  EXPECT_TRUE(other.calls.empty()) << other.calls.front().message;
  EXPECT_EQ(CountItems(), 2);
}

TEST_F(ConnectionTest, RollbackOnlyWithAnOpenTransaction) {
  EXPECT_FALSE(db.Rollback());  // closed
  OpenWithTable();
  EXPECT_FALSE(db.Rollback());  // no transaction
  ASSERT_TRUE(db.ExecuteNonQuery("begin transaction; insert into items(name) values ('x')"));
  EXPECT_TRUE(db.Rollback());
  EXPECT_EQ(CountItems(), 0);
  EXPECT_TRUE(db.calls.empty());
}

TEST_F(ConnectionTest, TableExists) {
  OpenWithTable();
  EXPECT_TRUE(db.TableExists("items"));
  // If the name were pasted into the query text, its quotes would close the literal and '1'='1'
  // would match any row, giving true. It has to be treated as a plain value.
  EXPECT_FALSE(db.TableExists("Items' or '1'='1"));
  EXPECT_FALSE(db.TableExists("nothing"));
}

// SQLite passes lengths because the texts need not end in a zero byte. The shared part is compared
// first, then the lengths, and the sign is turned around: "a" against "c" gives a positive number,
// so "c" sorts first, and "abc" comes before "ab". The context must point to an int, which counts
// the calls.
int ReverseCompare(void* context, int length1, const void* text1, int length2, const void* text2) {
  ++*static_cast<int*>(context);
  const int common = std::min(length1, length2);
  const int order = std::memcmp(text1, text2, common);
  const int result = order != 0 ? order : length1 - length2;
  return -result;
}

TEST_F(ConnectionTest, CollationRegisteredByTheProgram) {
  OpenWithTable();
  // Registered by address, so it has to stay alive as long as queries use the collation.
  int calls = 0;
  ASSERT_TRUE(db.CreateCollation("REVERSE", &ReverseCompare, &calls));
  ASSERT_TRUE(db.ExecuteNonQuery("insert into items(name) values ('a'), ('c'), ('b')"));
  Command command(db);
  ASSERT_TRUE(command.Create("select name from items order by name collate REVERSE"));
  std::string order;
  while (command.GetRow()) {
    order += command.GetText("name");
  }
  EXPECT_EQ(order, "cba");
  // Shows that the order came from the registered function.
  EXPECT_GT(calls, 0);
}

TEST_F(ConnectionTest, CollationOnAClosedConnectionReachesTheHook) {
  // The null context is never dereferenced, because a closed connection has nothing to register
  // the function with.
  EXPECT_FALSE(db.CreateCollation("REVERSE", &ReverseCompare, nullptr));
  ASSERT_EQ(db.calls.size(), 1u);
  EXPECT_EQ(db.calls[0].code, 21);
  EXPECT_EQ(db.calls[0].message, "sqlite3_create_collation returned 21 while creating '\"REVERSE\"'");
  EXPECT_TRUE(sink.Has("sqlite3_create_collation returned 21 while creating '\"REVERSE\"'"));
}

TEST_F(ConnectionTest, GetLastError) {
  OpenWithTable();
  // Fails on purpose; only the error it leaves behind matters, so the result is ignored.
  db.ExecuteNonQuery("select * from nowhere");
  const Connection::ErrorInfo error = db.GetLastError();
  EXPECT_EQ(error.code, SQLITE_ERROR);
  EXPECT_STREQ(error.message, "no such table: nowhere");
}

} // namespace
} // namespace ostrellib::sqlite

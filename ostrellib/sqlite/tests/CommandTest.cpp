/*
 * Runs Command against a real SQLite file and checks three things together: what each call
 * returns, what it passes to the connection's error hook, and what it logs. The fixture opens a
 * new database with table t for each test. A failing call adds an entry to db.calls and its result
 * is db.hookResult, so tests read the entries by index in the order the failures happened. The
 * numbers 25, 21 and 100 in the expectations are SQLITE_RANGE, SQLITE_MISUSE and SQLITE_ROW.
 */
#include "ostrellib/sqlite/Command.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "ostrellib/core/Astring.h"
#include "ostrellib/sqlite/Connection.h"
#include "ostrellib/sqlite/tests/SqliteTestSupport.h"

namespace ostrellib::sqlite {
namespace {

using testing::RecordingConnection;
using testing::SqliteCaptureSink;
using testing::TempFolder;

class CommandTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(db.Open(Astring(folder.File("test.db").c_str())));
    ASSERT_TRUE(db.ExecuteNonQuery("create table t (a integer, b text, c blob)"));
  }

  // Members are destroyed in reverse order: the connection goes first, while the folder with its
  // file and the sink for its messages still exist. Keep db last.
  SqliteCaptureSink sink;
  TempFolder folder;
  RecordingConnection db;
};

// By position, :a is placeholder 1 and :b is placeholder 2. Tests also compare the hook's SQL with
// this text.
const char* const kInsert = "insert into t (a, b) values (:a, :b)";

TEST_F(CommandTest, BindsByNameAndByPositionReadByNameAndNumber) {
  // The explicit length keeps the zero byte and what follows it: 6 + 1 + 4 = 11 bytes. Built from
  // the bare literal, the string would end after "copied".
  const std::string copied("copied\0text", 11);
  const char* kept = "kept";
  struct Case {
    const char* label;
    // A plain function pointer, so the lambdas below can't capture; the two texts come in as
    // arguments. Taking the keys as arguments lets one case run both by name and by position.
    bool (*bind)(Command&, Command::Key, Command::Key, const std::string&, const char*);
    const char* expectA;  // as text; nullptr for NULL
    const char* expectB;
    size_t lengthB;
  };
  const Case cases[] = {
      {"int32", [](Command& c, Command::Key a, Command::Key b, const std::string&, const char* k) {
         return c.Bind(int32_t{-7}, a) && c.Bind(k, b); }, "-7", "kept", 4},
      {"int64", [](Command& c, Command::Key a, Command::Key b, const std::string& s, const char*) {
         return c.Bind(int64_t{1} << 40, a) && c.Bind(s, b); }, "1099511627776", "copied\0text", 11},
      {"uint64", [](Command& c, Command::Key a, Command::Key b, const std::string&, const char*) {
         // SQLite integers are signed 64-bit values, so UINT64_MAX keeps its bits and reads back
         // as -1.
         return c.BindUInt64(UINT64_MAX, a) && c.Bind(std::string(), b); }, "-1", "", 0},
      {"nulls", [](Command& c, Command::Key a, Command::Key b, const std::string&, const char*) {
         return c.BindNull(a) && c.Bind(static_cast<const char*>(nullptr), b); }, nullptr, nullptr, 0},
  };
  for (const bool byName : {true, false}) {
    for (const Case& test : cases) {
      SCOPED_TRACE(std::string(test.label) + (byName ? " by name" : " by position"));
      // Leaves the table with just the row of this case, which the final GetRow relies on when it
      // expects no second row.
      ASSERT_TRUE(db.ExecuteNonQuery("delete from t"));
      Command insert(db);
      ASSERT_TRUE(insert.Create(kInsert));
      // Placeholder positions start at 1, while the column numbers used for reading below start at
      // 0.
      ASSERT_TRUE(byName ? test.bind(insert, ":a", ":b", copied, kept) : test.bind(insert, 1, 2, copied, kept));
      ASSERT_TRUE(insert.Execute());

      Command select(db);
      ASSERT_TRUE(select.Create("select a, b, length(b) as n, typeof(b) as type from t"));
      ASSERT_TRUE(select.GetRow());
      const Command::Key a = byName ? Command::Key("a") : Command::Key(0);
      const Command::Key b = byName ? Command::Key("b") : Command::Key(1);
      EXPECT_EQ(select.IsNull(a), test.expectA == nullptr);
      EXPECT_EQ(select.IsNull(b), test.expectB == nullptr);
      // GetText gives an empty string for NULL, so it can't tell NULL from empty text; the IsNull
      // checks do that.
      EXPECT_STREQ(select.GetText(a), test.expectA ? test.expectA : "");
      if (test.expectB != nullptr) {
        // Compared by length, because a C string comparison would stop at the zero byte inside
        // "copied\0text".
        EXPECT_EQ(std::string(static_cast<const char*>(select.GetBlob(b)), test.lengthB),
                  std::string(test.expectB, test.lengthB));
        EXPECT_STREQ(select.GetText("type"), "text");  // an empty string is a text, not NULL
      } else {
        EXPECT_EQ(select.GetBlob(b), nullptr);
      }
      EXPECT_FALSE(select.GetRow());
    }
  }
  EXPECT_TRUE(db.calls.empty());
}

TEST_F(CommandTest, MissingPlaceholderReachesTheHook) {
  Command insert(db);
  ASSERT_TRUE(insert.Create(kInsert));
  EXPECT_FALSE(insert.Bind(5, ":A"));  // names match exactly, case included
  // One Bind with an unknown name reports twice: first the failed lookup, then the bind that still
  // runs with index 0.
  ASSERT_EQ(db.calls.size(), 2u);
  // The quoted name is right-aligned in a field of 100 characters. ":A" with its quotes takes 4,
  // which leaves 96 spaces.
  const std::string text = "Placeholder " + std::string(100 - 4, ' ') + "\":A\" not found";
  EXPECT_EQ(db.calls[0].code, 25);
  EXPECT_TRUE(db.calls[0].hadHandle);
  EXPECT_EQ(db.calls[0].message, text);
  EXPECT_EQ(db.calls[0].sql, kInsert);
  // Then the bind itself fails on index 0.
  EXPECT_EQ(db.calls[1].code, SQLITE_RANGE);
  EXPECT_EQ(db.calls[1].sql, kInsert);
  ASSERT_EQ(sink.lines.size(), 2u + 1u);  // the open, then the two failures
  EXPECT_EQ(sink.lines[1].function, "ostrellib::sqlite::Command::_Parameter");
  EXPECT_EQ(sink.lines[2].message, "Bind int 64 failed for column 0: \"column index out of range\", code: 25");
  EXPECT_EQ(sink.lines[2].function, "ostrellib::sqlite::Command::Bind");

  db.hookResult = true;  // the bind's result is the hook's
  EXPECT_TRUE(insert.Bind("x", ":missing"));
}

TEST_F(CommandTest, LongNamesAreReportedWhole) {
  Command insert(db);
  ASSERT_TRUE(insert.Create(kInsert));
  // With its quotes the name is 303 characters long, more than the field of 100, so the message
  // has no padding and must not be cut.
  const std::string name = ":" + std::string(300, 'n');
  insert.BindNull(name.c_str());
  ASSERT_FALSE(db.calls.empty());
  EXPECT_EQ(db.calls[0].message, "Placeholder \"" + name + "\" not found");
}

TEST_F(CommandTest, MissingColumnReachesTheHookAndReadsAsNull) {
  ASSERT_TRUE(db.ExecuteNonQuery("insert into t values (3, 'x', x'0102')"));
  Command select(db);
  ASSERT_TRUE(select.Create("select a as A, b from t"));
  ASSERT_TRUE(select.GetRow());
  EXPECT_TRUE(select.IsNull("a"));  // "A" is not "a"
  EXPECT_EQ(select.GetInt("a"), 0);
  EXPECT_STREQ(select.GetText("c"), "");
  EXPECT_EQ(select.GetBlob("c"), nullptr);
  // Each of the four reads reports once. Unlike a bind, a read with an unknown name makes no
  // second report.
  ASSERT_EQ(db.calls.size(), 4u);
  for (const auto& call : db.calls) {
    EXPECT_EQ(call.code, 25);
    EXPECT_EQ(call.sql, "select a as A, b from t");
  }
  EXPECT_EQ(db.calls[0].message, "Column " + std::string(100 - 3, ' ') + "\"a\" not found");
  // The log line quotes the message again, so the quotes around the name gain backslashes that the
  // hook's text doesn't have.
  const std::string logged = "\"Column " + std::string(97, ' ') +
                             "\\\"a\\\" not found\" in \"select a as A, b from t\"";
  EXPECT_TRUE(sink.Has(logged));
  // The failed lookups leave the current row readable.
  EXPECT_EQ(select.GetInt("A"), 3);
}

TEST_F(CommandTest, LaterColumnOfTheSameNameWins) {
  Command select(db);
  ASSERT_TRUE(select.Create("select 1 as v, 2 as v"));
  ASSERT_TRUE(select.GetRow());
  EXPECT_EQ(select.GetInt("v"), 2);
  // The name leads to the last column called v, but the first one can still be reached by its
  // number.
  EXPECT_EQ(select.GetInt(0), 1);
}

TEST_F(CommandTest, ExecuteOnARowFailsAndLeavesTheStatementResetAndUnbound) {
  Command command(db);
  ASSERT_TRUE(command.Create("select :v as v"));
  ASSERT_TRUE(command.Bind(9, ":v"));
  EXPECT_FALSE(command.Execute());
  ASSERT_EQ(db.calls.size(), 1u);
  // Execute expects the statement to finish at the first step, so a row counts as a failure and
  // SQLITE_ROW is the reported code.
  EXPECT_EQ(db.calls[0].code, SQLITE_ROW);
  EXPECT_TRUE(sink.Has("Step failed: \"another row available\", code: 100. Expecting SQLITE_DONE."));
  ASSERT_TRUE(command.GetRow());  // from the start again, and without the binding
  EXPECT_TRUE(command.IsNull("v"));
}

TEST_F(CommandTest, GetRowAfterTheLastRowResetsAndRunsAgain) {
  ASSERT_TRUE(db.ExecuteNonQuery("insert into t (a) values (1), (2)"));
  Command select(db);
  ASSERT_TRUE(select.Create("select a from t where a >= :min order by a"));
  ASSERT_TRUE(select.Bind(2, ":min"));
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(select.GetRow());
    EXPECT_EQ(select.GetInt("a"), 2);
    // Only the value 2 passes the filter, so the second call finds the end and rewinds. Had the
    // binding been dropped too, the next round would compare with NULL and get no row.
    EXPECT_FALSE(select.GetRow());  // the binding stays
  }
  EXPECT_TRUE(select.Reset());
  EXPECT_TRUE(db.calls.empty());
}

TEST_F(CommandTest, ExecuteFailureReportsSqliteText) {
  ASSERT_TRUE(db.ExecuteNonQuery("create table u (k integer primary key)"));
  Command insert(db);
  ASSERT_TRUE(insert.Create("insert into u values (:k)"));
  ASSERT_TRUE(insert.Bind(1, ":k"));
  ASSERT_TRUE(insert.Execute());
  ASSERT_TRUE(insert.Bind(1, ":k"));
  EXPECT_FALSE(insert.Execute());
  ASSERT_EQ(db.calls.size(), 1u);
  // The hook gets the basic result code, not an extended one that would tell which kind of
  // constraint failed.
  EXPECT_EQ(db.calls[0].code, SQLITE_CONSTRAINT);
  EXPECT_EQ(db.calls[0].message, "UNIQUE constraint failed: u.k");
  EXPECT_EQ(db.calls[0].sql, "insert into u values (:k)");
}

TEST_F(CommandTest, FailedCreateLeavesNoStatement) {
  Command command(db);
  EXPECT_FALSE(command.Create("select * from nowhere"));
  ASSERT_EQ(db.calls.size(), 1u);
  EXPECT_EQ(db.calls[0].code, SQLITE_ERROR);
  EXPECT_EQ(db.calls[0].message, "no such table: nowhere");
  EXPECT_EQ(db.calls[0].sql, "select * from nowhere");
  EXPECT_TRUE(sink.Has("Prepare statement failed: \"no such table: nowhere\" (1) statement: \"select * from nowhere\""));
  EXPECT_EQ(command.Statement(), nullptr);

  // Cleared so that the indexes below count from the first call made without a statement.
  db.calls.clear();
  EXPECT_FALSE(command.Bind(1, ":a"));
  EXPECT_FALSE(command.Execute());
  EXPECT_FALSE(command.GetRow());
  EXPECT_TRUE(command.IsNull("a"));
  ASSERT_EQ(db.calls.size(), 5u);
  // Bind gives 25 for the lookup and 21 for the bind, Execute and GetRow give 21 each, and IsNull
  // gives 25 for its lookup.
  const int expected[] = {25, 21, 21, 21, 25};
  for (size_t i = 0; i < db.calls.size(); ++i) {
    EXPECT_EQ(db.calls[i].code, expected[i]) << i;
    EXPECT_FALSE(db.calls[i].hadSql) << i;
  }
  EXPECT_FALSE(db.calls[1].hadHandle);  // reported without a statement
  // With no statement there is nothing to undo, so Reset and Finalize succeed and add no failure.
  EXPECT_TRUE(command.Reset());
  EXPECT_TRUE(command.Finalize());
}

TEST_F(CommandTest, CreateReplacesThePreparedStatement) {
  Command command(db);
  ASSERT_TRUE(command.Create("select 1 as x"));
  ASSERT_TRUE(command.GetRow());
  EXPECT_EQ(command.GetInt("x"), 1);
  // Column x moves from number 0 to number 1. A map left from the first statement would read
  // column 0 and return 2 instead of 3.
  ASSERT_TRUE(command.Create("select 2 as y, 3 as x"));  // the column map is rebuilt
  ASSERT_TRUE(command.GetRow());
  EXPECT_EQ(command.GetInt("x"), 3);
  EXPECT_TRUE(db.calls.empty());
}

} // namespace
} // namespace ostrellib::sqlite

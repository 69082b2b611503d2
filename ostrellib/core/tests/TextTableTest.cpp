/*
 * Checks the parsing of line-based tables: the first line gives the number of columns, then come
 * the column names, then the values row by row. A value is found by its row and the Crc32OfString
 * of its column's name.
 */
#include <gtest/gtest.h>

#include "ostrellib/core/TextTable.h"
#include "ostrellib/core/Crc32OfString.h"

namespace {

TEST(TextTable, ParsesRowsOfNamedColumns) {
  TextTable table;
  // Two columns, so "a" and "1" form row 0, "b" and "2" form row 1.
  table.Parse("2\nName\nSize\na\n1\nb\n2\n");
  ASSERT_EQ(table.Count(), 2);
  const Astring* value = TextTable::FindValue(table.Row(0), Crc32OfString("Name"));
  ASSERT_NE(value, nullptr);
  EXPECT_STREQ(value->c_str(), "a");
  EXPECT_STREQ(TextTable::FindValue(table.Row(1), Crc32OfString("Size"))->c_str(), "2");
  EXPECT_EQ(TextTable::FindValue(table.Row(1), Crc32OfString("Other")), nullptr);
  table.Parse("1\nName\nc\n");  // appended after the rows held
  EXPECT_EQ(table.Count(), 3);
  table.Clear();
  EXPECT_EQ(table.Count(), 0);
  EXPECT_EQ(table.Capacity(), 0);
}

TEST(TextTable, BadCountsAndIncompleteTextsAddNothing) {
  // In the text with two columns the only value does not fill a row, so no part of that row is
  // kept.
  const char* texts[] = {"0\nName\na\n", "-3\nName\na\n", "word\nName\na\n", "\nName\na\n",
                         "1\nName\na",  // no final line feed
                         "2\nName\nSize\na\n", "999999999999\nName\na\n"};
  for (const char* text : texts) {
    TextTable table;
    table.Parse(text);
    EXPECT_EQ(table.Count(), 0) << text;
  }
}

TEST(TextTable, CarriageReturnsStayInNamesAndValues) {
  TextTable table;
  // Only the line feed ends a line. The name is therefore hashed with its carriage return, while
  // the count "1\r" still reads as 1.
  table.Parse("1\r\nName\r\nvalue\r\n");
  ASSERT_EQ(table.Count(), 1);
  EXPECT_EQ(TextTable::FindValue(table.Row(0), Crc32OfString("Name")), nullptr);
  EXPECT_STREQ(TextTable::FindValue(table.Row(0), Crc32OfString("Name\r"))->c_str(), "value\r");
}

TEST(TextTable, GrowsBy32Rows) {
  TextTable table;
  std::string text = "1\nN\n";
  // Row 33 is one more than the first 32 hold, so the capacity goes to 64.
  for (int i = 0; i < 33; ++i) {
    text += std::to_string(i) + "\n";
  }
  table.Parse(text.c_str());
  EXPECT_EQ(table.Count(), 33);
  EXPECT_EQ(table.Capacity(), 64);
  EXPECT_STREQ(TextTable::FindValue(table.Row(32), Crc32OfString("N"))->c_str(), "32");
}

} // namespace

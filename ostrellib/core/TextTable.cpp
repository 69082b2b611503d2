/*
 * Parses line-based text into rows of values that are looked up by the CRC-32 of their column
 * name. The first line gives the column count n, the next n lines the names, and each further
 * group of n lines one row. Parse appends to the rows already present; Clear empties the table
 * first.
 */
#include "ostrellib/core/TextTable.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "ostrellib/core/Crc32OfString.h"

void TextTableRow::Init(int32_t n) {
  count = n;
  columnIds = std::make_unique<uint32_t[]>(static_cast<size_t>(n));
  values = std::make_unique<Astring[]>(static_cast<size_t>(n));
}

TextTable::~TextTable() {
  Free();
}

// Takes ownership of the row. When the array is full, the row pointers move to one larger by
// kGrowth; the rows themselves stay where they are.
void TextTable::AddRow(std::unique_ptr<TextTableRow> row) {
  if (count_ == capacity_) {
    auto grown = std::make_unique<std::unique_ptr<TextTableRow>[]>(static_cast<size_t>(capacity_ + kGrowth));
    for (int32_t i = 0; i < count_; ++i) {
      grown[i] = std::move(rows_[i]);
    }
    rows_ = std::move(grown);
    capacity_ += kGrowth;
  }
  rows_[count_++] = std::move(row);
}

// Returns the first match, or null when the row lacks the column. The pointer is into the row and
// lives no longer than it.
const Astring* TextTable::FindValue(const TextTableRow& row, uint32_t columnId) {
  for (int32_t i = 0; i < row.count; ++i) {
    if (row.columnIds[i] == columnId) {
      return &row.values[i];
    }
  }
  return nullptr;
}

// Leaves count_ and capacity_ as they were, so a table to be filled again needs Clear, which
// resets both.
void TextTable::Free() {
  rows_.reset();
}

void TextTable::Clear() {
  Free();
  count_ = 0;
  capacity_ = 0;
}

void TextTable::Parse(const Astring& text) {
  enum class State { kCount, kNames, kRows } state = State::kCount;
  int32_t columns = 0;
  int32_t column = 0;
  std::unique_ptr<uint32_t[]> ids;
  std::unique_ptr<TextTableRow> row;
  // The text is UTF-8: splitting its bytes at line feeds splits its code points there too.
  const char* cursor = text.c_str();
  const char* end = cursor + text.ByteLength();
  while (cursor < end) {
    const char* lineEnd = cursor;
    while (lineEnd < end && *lineEnd != '\n') {
      ++lineEnd;
    }
    if (lineEnd == end) {
      break;  // a last line without its line feed is dropped
    }
    const std::string line(cursor, lineEnd);
    cursor = lineEnd + 1;
    switch (state) {
      case State::kCount: {
        // Text without a leading number gives 0 and is refused below, leaving the table unchanged.
        const long n = std::strtol(line.c_str(), nullptr, 10);
        // More columns than lines left could never complete a row; refusing
        // them early also keeps a huge count from allocating its id array.
        if (n <= 0 || n > std::count(cursor, end, '\n')) {
          return;
        }
        columns = static_cast<int32_t>(n);
        ids = std::make_unique<uint32_t[]>(static_cast<size_t>(columns));
        column = 0;
        state = State::kNames;
        break;
      }
      case State::kNames:
        ids[column++] = Crc32OfString(line.c_str());
        if (column == columns) {
          row = std::make_unique<TextTableRow>();
          row->Init(columns);
          column = 0;
          state = State::kRows;
        }
        break;
      case State::kRows:
        row->columnIds[column] = ids[column];
        row->values[column] = Astring(line.c_str(), static_cast<int>(line.size()));
        if (++column == columns) {
          // Only complete rows are added: with 2 columns and 5 value lines, two rows are stored
          // and the fifth value is discarded with the unfinished row.
          AddRow(std::move(row));
          row = std::make_unique<TextTableRow>();
          row->Init(columns);
          column = 0;
        }
        break;
    }
  }
}

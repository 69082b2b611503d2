// Rows of named values parsed from newline-separated text: a column count,
// the column names, then the values row by row. Columns are identified by the
// CRC-32 of their names.
#pragma once

#include <cstdint>
#include <memory>

#include "ostrellib/core/Astring.h"

struct TextTableRow {
  int32_t count = 0;
  std::unique_ptr<uint32_t[]> columnIds;
  std::unique_ptr<Astring[]> values;

  // count = n, n zeroed ids and n empty values.
  void Init(int32_t n);
};

class TextTable {
public:
  static constexpr int32_t kGrowth = 32;

  TextTable() = default;
  ~TextTable();
  TextTable(const TextTable&) = delete;
  TextTable& operator=(const TextTable&) = delete;

  // Appends the rows parsed from the text after the rows already held.
  void Parse(const Astring& text);
  void AddRow(std::unique_ptr<TextTableRow> row);
  static const Astring* FindValue(const TextTableRow& row, uint32_t columnId);
  // Deletes every row and the row array.
  void Free();
  // As Free, then empty.
  void Clear();

  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }
  const TextTableRow& Row(int32_t index) const { return *rows_[index]; }

private:
  std::unique_ptr<std::unique_ptr<TextTableRow>[]> rows_;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};

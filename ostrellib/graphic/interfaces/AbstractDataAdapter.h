// A table of rows and columns that a view reads cell by cell: each column
// holds either texts or integers. Out-of-range reads give null texts and
// the integer -1, so a view can probe without counting first.
#pragma once

#include <cstdint>

#include "ostrellib/core/Notifier.h"

namespace ostrellib::graphic {

class AbstractDataAdapter {
public:
  enum ColumnType : int32_t { kColumnInvalid = -1, kColumnText = 1, kColumnInteger = 2 };

  AbstractDataAdapter() = default;
  virtual ~AbstractDataAdapter() = default;
  AbstractDataAdapter(const AbstractDataAdapter&) = delete;
  AbstractDataAdapter& operator=(const AbstractDataAdapter&) = delete;

  virtual uint32_t GetRowCount() const = 0;
  virtual uint32_t GetColumnCount() const = 0;
  // UTF-8 text valid while the adapter lives; null out of range or for a
  // column that does not hold texts.
  virtual const char* GetText(uint32_t row, uint32_t column) const = 0;
  // -1 out of range or for a column that does not hold integers.
  virtual int32_t GetInteger(uint32_t row, uint32_t column) const = 0;
  // kColumnText, kColumnInteger, or kColumnInvalid out of range.
  virtual int32_t GetColumnType(uint32_t column) const = 0;
  // Null out of range.
  virtual const char* GetColumnName(uint32_t column) const = 0;

  // Where an adapter that changes would tell its views; it has no owner thread.
  ostrellib::core::Notifier changeNotifier;
};

} // namespace ostrellib::graphic

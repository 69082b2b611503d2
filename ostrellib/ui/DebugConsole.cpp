/*
 * Reads, writes and draws a grid of text cells held in a settings record passed in by reference.
 * Writing and drawing reach a cell through the same bounds-checked lookup, so a cell the record
 * cannot hold is refused by a write and skipped by a drawing. A write raises the engine flag,
 * Changed reports it and a drawing lowers it, so a caller that wants to know must ask before
 * drawing. The class methods work on that same record.
 */
#include "ostrellib/ui/DebugConsole.h"

#include <cstdint>
#include <string>

#include "ostrellib/core/Astring.h"
#include "ostrellib/core/DebugConsoleSettings.h"
#include "ostrellib/graphic/Painter.h"

namespace ostrellib::ui {

namespace {

constexpr uint32_t kConsoleTextFlags = 0x40;

}  // namespace

Astring* DebugConsoleCell(DebugConsoleSettings& console, int32_t row, int32_t column) {
  if (row < 0 || column < 0 || row >= console.rows || column >= console.columns) return nullptr;
  // With 3 rows, row 1 of column 2 is index 2 x 3 + 1 = 7; row 0 of column 3 would be 9, past nine
  // texts, and gives null.
  const size_t index = size_t(column) * console.rows + size_t(row);
  return index < console.texts.size() ? &console.texts[index] : nullptr;
}

bool WriteDebugConsoleCell(DebugConsoleSettings& console, int32_t row, int32_t column, const char* text) {
  Astring* cell = DebugConsoleCell(console, row, column);
  if (cell == nullptr) return false;
  *cell = text != nullptr ? text : "";
  console.engineFlag = true;
  return true;
}

bool DrawDebugConsole(graphic::Painter* painter, DebugConsoleSettings& console, int32_t clipWidth,
                      int32_t clipHeight) {
  // A console without rows or columns has no cell size to divide by.
  if (painter != nullptr && console.enabled && console.rows != 0 && console.columns != 0) {
    const ScreenRect clip{0, 0, clipWidth, clipHeight};
    // Whole pixels only: a width of 100 over 3 columns gives cells of 33 and leaves one pixel
    // column uncovered.
    const int32_t cellWidth = console.width / console.columns;
    const int32_t cellHeight = console.height / console.rows;
    for (int32_t row = 0; row < console.rows; ++row) {
      for (int32_t column = 0; column < console.columns; ++column) {
        Astring* cell = DebugConsoleCell(console, row, column);
        if (cell == nullptr || cell->IsEmpty()) continue;
        const int32_t left = column * cellWidth + console.offsetX;
        const int32_t top = row * cellHeight + console.offsetY;
        painter->FillRect(left, top, left + cellWidth, top + cellHeight, kDebugConsoleCellColour, 0, 0, clip, true,
                          true, true, true);
        const char16_t* text = cell->WStr();
        painter->DrawString(left, top, text, int32_t(std::char_traits<char16_t>::length(text)), kDebugConsoleFontId,
                            kConsoleTextFlags, kDebugConsoleTextColour, false, true, clip);
      }
    }
  }
  // Reached with a null painter or a disabled console too, so a pending change is then dropped
  // undrawn.
  console.engineFlag = false;
  return true;
}

uint32_t DebugConsole::Rows() const { return settings_.rows; }

uint32_t DebugConsole::Columns() const { return settings_.columns; }

void DebugConsole::SetCell(uint32_t row, uint32_t column, const char* text) {
  // Larger indexes have no int32_t value, so they are dropped before the cast, as silently as a
  // refused write.
  if (row <= INT32_MAX && column <= INT32_MAX) {
    WriteDebugConsoleCell(settings_, static_cast<int32_t>(row), static_cast<int32_t>(column), text);
  }
}

bool DebugConsole::Changed() const { return settings_.engineFlag; }

void DebugConsole::DrawOver(graphic::Painter& painter, int32_t width, int32_t height) {
  DrawDebugConsole(&painter, settings_, width, height);
}

}  // namespace ostrellib::ui

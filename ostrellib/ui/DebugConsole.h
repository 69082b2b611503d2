// The on-screen debug console of the display engine: a grid of text cells
// (the process-wide DebugConsoleSettings) that components write into and
// the engine draws over the frame.
//
// The cells live in the settings' fixed array of nine texts, column by
// column (the cell of column c and row r at index c x rows + r); rows x
// columns may promise more cells than that, so every access goes through
// DebugConsoleCell, which answers null for a cell the console cannot hold.
// The settings' engine flag is the console's changed flag: a write sets it,
// a drawing clears it.
//
// Threads: the engine's thread only.
#pragma once

#include <cstdint>

#include "ostrellib/ui/A3Dengine.h"

class Astring;
struct DebugConsoleSettings;

namespace ostrellib::graphic {
class Painter;
}

namespace ostrellib::ui {

// The font of the console's texts.
inline constexpr uint32_t kDebugConsoleFontId = 0x5C448299;
// Cells are drawn on this colour (0xAARRGGBB) in this text colour (RGB565).
inline constexpr uint32_t kDebugConsoleCellColour = 0xFFDDDDDD;
inline constexpr uint32_t kDebugConsoleTextColour = 0x2104;

// The cell of a row and column; null outside the grid or beyond the cells held.
Astring* DebugConsoleCell(DebugConsoleSettings& console, int32_t row, int32_t column);
// Writes a cell and marks the console changed; false (nothing written) for
// a cell DebugConsoleCell does not give (an unregistered row is -1).
bool WriteDebugConsoleCell(DebugConsoleSettings& console, int32_t row, int32_t column, const char* text);

// When the console is enabled, every non-empty cell: its rectangle (one
// cell's share of the console's width and height, moved by its offset)
// filled, and its text at the rectangle's top-left, both clipped to
// (0, 0, clipWidth, clipHeight). Clears the changed flag; true.
bool DrawDebugConsole(graphic::Painter* painter, DebugConsoleSettings& console, int32_t clipWidth,
                      int32_t clipHeight);

// The engine's console over a settings record (not owned; the process-wide
// DebugConsoleSettings::Instance() in a program).
class DebugConsole : public EngineDebugConsole {
public:
  explicit DebugConsole(DebugConsoleSettings& settings) : settings_(settings) {}

  uint32_t Rows() const override;
  uint32_t Columns() const override;
  void SetCell(uint32_t row, uint32_t column, const char* text) override;
  bool Changed() const override;
  void DrawOver(graphic::Painter& painter, int32_t width, int32_t height) override;

private:
  DebugConsoleSettings& settings_;
};

}  // namespace ostrellib::ui

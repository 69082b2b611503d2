// The program's main window: the one window that dialogs without an owner
// look at to learn whether the program's user interface is up yet.
#pragma once

class QWidget;

namespace platform::ui {

// Names the main window (null: none). It is forgotten when it is destroyed.
void SetMainWindow(QWidget* window);
// The main window, or null.
QWidget* MainWindow();

} // namespace platform::ui

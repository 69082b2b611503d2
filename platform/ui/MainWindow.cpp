/*
 * Keeps the main window in a QPointer, which turns null when the widget is destroyed, so no
 * dangling pointer is returned.
 */
#include "platform/ui/MainWindow.h"

#include <QPointer>
#include <QWidget>

namespace platform::ui {

namespace {
// User-interface thread only.
QPointer<QWidget>& MainWindowPointer() {
  static QPointer<QWidget> window;
  return window;
}
} // namespace

void SetMainWindow(QWidget* window) { MainWindowPointer() = window; }

QWidget* MainWindow() { return MainWindowPointer().data(); }

} // namespace platform::ui

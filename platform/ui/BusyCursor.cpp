/*
 * Sets and removes the application's override cursor and runs pending events, so that a window can
 * be brought up to date before blocking work.
 */
#include "platform/ui/BusyCursor.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>

namespace platform::ui {

BusyCursor::BusyCursor(QWidget* shownOver) {
  SetBusyCursor(true);
  if (shownOver == nullptr || !shownOver->isVisible()) return;
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  shownOver->repaint();
}

BusyCursor::~BusyCursor() { SetBusyCursor(false); }

void SetBusyCursor(bool busy) {
  if (busy) {
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  } else if (QApplication::overrideCursor() != nullptr) {
    // Takes off one level of Qt's cursor stack, so each busy call needs its own release and an
    // outer busy cursor stays.
    QApplication::restoreOverrideCursor();
  }
}

void PumpEvents() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace platform::ui

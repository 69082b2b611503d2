#include "platform/ui/BusyCursor.h"

#include <QApplication>
#include <QCursor>

namespace platform::ui {

BusyCursor::BusyCursor() { SetBusyCursor(true); }

BusyCursor::~BusyCursor() { SetBusyCursor(false); }

void SetBusyCursor(bool busy) {
  if (busy) {
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  } else if (QApplication::overrideCursor() != nullptr) {
    QApplication::restoreOverrideCursor();
  }
}

void PumpEvents() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace platform::ui

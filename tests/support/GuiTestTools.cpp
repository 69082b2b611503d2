#include "tests/support/GuiTestTools.h"

#include <thread>

#include <QApplication>
#include <QDir>
#include <QWidget>

namespace lmv::testing {

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  QCoreApplication::sendPostedEvents();
  QApplication::processEvents();
  return true;
}

bool SaveScreenshot(QWidget& widget, const QString& name) {
  QString folder = qEnvironmentVariable("LMV_SCREENSHOT_DIR");
  if (folder.isEmpty()) folder = qEnvironmentVariable("LMV_BINARY_DIR") + "/screenshots";
  QDir().mkpath(folder);
  const QString file = name.endsWith(".png") ? name : name + ".png";
  return widget.grab().save(folder + "/" + file, "PNG");
}

} // namespace lmv::testing

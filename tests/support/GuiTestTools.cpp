/*
 * Delivers Qt events by hand while a test waits, and turns widgets or raw 16-bit frames into PNG
 * files. Both kinds of picture get their path from one helper, which also creates the folder. A
 * golden comparison saves the drawn frame first, so the picture is attempted whatever the
 * comparison then finds.
 */
#include "tests/support/GuiTestTools.h"

#include <algorithm>
#include <thread>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QWidget>

namespace lmv::testing {

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the deadline, so one that already holds succeeds even with a
  // limit of zero.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // One more delivery lets events posted by the time the condition came true run before the test
  // goes on.
  QCoreApplication::sendPostedEvents();
  QApplication::processEvents();
  return true;
}

namespace {

// The screenshot file for `name`, its folder made.
QString ScreenshotFile(const QString& name) {
  QString folder = qEnvironmentVariable("LMV_SCREENSHOT_DIR");
  if (folder.isEmpty()) folder = qEnvironmentVariable("LMV_BINARY_DIR") + "/screenshots";
  QDir().mkpath(folder);
  return folder + "/" + (name.endsWith(".png") ? name : name + ".png");
}

} // namespace

bool SaveScreenshot(QWidget& widget, const QString& name) {
  return widget.grab().save(ScreenshotFile(name), "PNG");
}

std::string CompareWithGoldenFrame(const uint16_t* pixels, int width, int height, const QString& name,
                                   const QString& goldenPath) {
  QImage drawn(width, height, QImage::Format_RGB16);
  for (int y = 0; y < height; ++y) {
    // Copied row by row because QImage aligns its rows to 4 bytes: at width 3 a source row takes 6
    // bytes and an image row 8.
    std::copy_n(pixels + static_cast<size_t>(y) * width, width, reinterpret_cast<uint16_t*>(drawn.scanLine(y)));
  }
  drawn.save(ScreenshotFile(name), "PNG");
  if (qEnvironmentVariableIsSet("LMV_UPDATE_GOLDEN")) {
    return drawn.save(goldenPath, "PNG") ? std::string() : "cannot write " + goldenPath.toStdString();
  }
  // The PNG may load in another pixel format, so it is converted before 16-bit values are
  // compared. A file that failed to load stays null through the conversion, which the next check
  // relies on.
  const QImage expected = QImage(goldenPath).convertToFormat(QImage::Format_RGB16);
  if (expected.isNull()) return "cannot read " + goldenPath.toStdString();
  if (expected.size() != drawn.size()) return "the golden file has another size: " + goldenPath.toStdString();
  for (int y = 0; y < height; ++y) {
    const auto* a = reinterpret_cast<const uint16_t*>(drawn.constScanLine(y));
    const auto* b = reinterpret_cast<const uint16_t*>(expected.constScanLine(y));
    for (int x = 0; x < width; ++x) {
      if (a[x] != b[x]) {
        return name.toStdString() + " differs first at " + std::to_string(x) + ", " + std::to_string(y);
      }
    }
  }
  return std::string();
}

} // namespace lmv::testing

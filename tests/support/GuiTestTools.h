// What GUI tests share beside their QApplication: waiting while the
// user-interface thread keeps running, and screenshots kept by the test run.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include <QString>

class QWidget;

namespace lmv::testing {

// Polls `condition` every 2 ms while delivering the user-interface thread's
// events; false when `limit` passed first. Posts are delivered explicitly
// too: called from a handler of a posted event (as a dialog driver's actions
// are), processing events alone can leave newer posts waiting until that
// handler returns.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(15));

// Saves the widget's picture as "<name>.png" (".png" is added unless the name
// has it) where the test run keeps its screenshots: $LMV_SCREENSHOT_DIR, else
// "screenshots/" in the build tree. False when it could not be written.
bool SaveScreenshot(QWidget& widget, const QString& name);

// Keeps an RGB565 frame (top-down rows, no padding) with the screenshots as
// "<name>.png", then compares it pixel for pixel with the PNG at
// `goldenPath`; with LMV_UPDATE_GOLDEN set it writes the frame there instead.
// Empty when they match (or the golden file was written), else what differs.
std::string CompareWithGoldenFrame(const uint16_t* pixels, int width, int height, const QString& name,
                                   const QString& goldenPath);

} // namespace lmv::testing

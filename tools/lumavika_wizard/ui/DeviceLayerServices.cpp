/*
 * Lets the device layer reach the user: its questions become message boxes, and its cursor, event
 * and window requests go to the platform's UI calls. ConnectDeviceLayer installs both adapters
 * before it loads the Remote API binding. Text keys are looked up when a question is asked, so the
 * adapters can be installed before the LocaleManager exists.
 */
#include "tools/lumavika_wizard/ui/DeviceLayerServices.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

#include "platform/ui/BusyCursor.h"
#include "platform/ui/DialogResults.h"
#include "platform/ui/Prompts.h"
#include "tools/lumavika_wizard/device/DeviceConnection.h"
#include "tools/lumavika_wizard/device/RapiBinding.h"
#include "tools/lumavika_wizard/device/WindowServices.h"
#include "tools/lumavika_wizard/ui/LocaleManager.h"

namespace {

// Without a LocaleManager the key itself is shown; with one, an unknown key gives an empty text,
// as GetText never returns null.
QString TextOf(const char* key) {
  LocaleManager* locales = LocaleManager::Instance();
  const char16_t* text = locales ? locales->GetText(Astring(key)) : nullptr;
  return text ? QString::fromUtf16(text) : QString::fromUtf8(key);
}

// The connection question as a message box owned by the active window.
class DialogDevicePrompt : public DevicePrompt {
public:
  int Ask(const char* textKey, const char* captionKey, uint32_t style) override {
    platform::ui::MessageBoxRequest request;
    request.textKey = textKey;
    request.captionKey = captionKey;
    request.text = TextOf(textKey);
    request.caption = TextOf(captionKey);
    request.style = style;
    const int answer = platform::ui::CurrentPrompts().ShowMessageBox(QApplication::activeWindow(), request);
    return answer == platform::ui::kIdYes ? kAnswerYes : kAnswerNo;
  }
};

class DialogWindowServices : public WindowServices {
public:
  void SetCursor(CursorShape shape) override { platform::ui::SetBusyCursor(shape == CursorShape::kBusy); }
  void PumpMessages() override { platform::ui::PumpEvents(); }
  void CenterOnDesktop(QWidget* window) override {
    const QScreen* screen = window->screen() ? window->screen() : QApplication::primaryScreen();
    if (screen != nullptr) {
      const QRect desktop = screen->availableGeometry();
      const WindowPosition at = CenteredPosition(desktop.width(), desktop.height(), window->width(), window->height());
      // The centred position is relative to the available area, whose origin need not be 0: with
      // an area starting at x 1920, an offset of 100 becomes 2020.
      window->move(desktop.x() + at.x, desktop.y() + at.y);
    }
    window->show();
    window->raise();
  }
};

} // namespace

void ConnectDeviceLayer() {
  // Static, because the device layer is given only their addresses and uses them after this
  // function returns.
  static DialogDevicePrompt prompt;
  static DialogWindowServices services;
  SetDevicePrompt(&prompt);
  SetWindowServices(&services);
  LoadRapi();
}

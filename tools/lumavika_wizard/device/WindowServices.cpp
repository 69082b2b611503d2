/*
 * Passes window requests on to the installed implementation through one atomic pointer, or drops
 * them when none is installed.
 */
#include "tools/lumavika_wizard/device/WindowServices.h"

#include <atomic>

namespace {

std::atomic<WindowServices*> g_windowServices{nullptr};

} // namespace

void SetWindowServices(WindowServices* services) { g_windowServices.store(services); }

WindowServices* GetWindowServices() { return g_windowServices.load(); }

void PumpMessages() {
  if (WindowServices* services = GetWindowServices()) {
    services->PumpMessages();
  }
}

void CenterOnDesktop(QWidget* window) {
  if (window == nullptr) {
    return;
  }
  if (WindowServices* services = GetWindowServices()) {
    services->CenterOnDesktop(window);
  }
}

WindowPosition CenteredPosition(int desktopWidth, int desktopHeight, int windowWidth, int windowHeight) {
  // Each size is halved separately: desktop 1024 and window 401 give 512 - 200 = 312, where
  // halving the difference would give 311.
  return WindowPosition{desktopWidth / 2 - windowWidth / 2, desktopHeight / 2 - windowHeight / 2};
}

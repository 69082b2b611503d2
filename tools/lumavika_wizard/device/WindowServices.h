// What the device layer asks of the wizard's windows: the mouse cursor,
// keeping windows responsive during long work, and centring a window on the
// desktop. The dialog layer installs its implementation at start-up; until
// then (and in tests without one) every call does nothing.
//
// All of these belong to the UI thread.
#pragma once

class QWidget;

enum class CursorShape { kArrow, kBusy };

class WindowServices {
public:
  virtual ~WindowServices() = default;
  virtual void SetCursor(CursorShape shape) = 0;
  // Handles every event waiting for the calling thread, then returns.
  virtual void PumpMessages() = 0;
  // Moves the window, unchanged in size, to CenteredPosition on the desktop,
  // on top of the others, and shows it.
  virtual void CenterOnDesktop(QWidget* window) = 0;
};

// Installs the implementation (not owned; null removes it).
void SetWindowServices(WindowServices* services);
WindowServices* GetWindowServices();

void PumpMessages();
// Nothing for a null window.
void CenterOnDesktop(QWidget* window);

struct WindowPosition {
  int x = 0;
  int y = 0;
};
// The top-left corner that centres a window on the desktop: half the
// desktop's size less half the window's, each half rounded toward zero. A
// window larger than the desktop gets negative coordinates.
WindowPosition CenteredPosition(int desktopWidth, int desktopHeight, int windowWidth, int windowHeight);

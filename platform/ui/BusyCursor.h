// The busy cursor and pumping of pending events.
#pragma once

class QWidget;

namespace platform::ui {

// Shows the wait cursor for its lifetime. Given a shown window, it also puts
// that window's present look and the cursor on the screen at once, for work
// that then blocks the user-interface thread: pending paints and posted
// events are done (the user's input waits), so the window is neither left
// half drawn nor without the cursor while the work runs.
class BusyCursor {
public:
  explicit BusyCursor(QWidget* shownOver = nullptr);
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

// Shows (true) or removes (false) the application's wait cursor; calls nest.
void SetBusyCursor(bool busy);

// Processes every event waiting for the calling (user-interface) thread.
void PumpEvents();

} // namespace platform::ui

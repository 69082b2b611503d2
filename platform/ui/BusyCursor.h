// The busy cursor and pumping of pending events.
#pragma once

namespace platform::ui {

// Shows the wait cursor for its lifetime.
class BusyCursor {
public:
  BusyCursor();
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

// Shows (true) or removes (false) the application's wait cursor; calls nest.
void SetBusyCursor(bool busy);

// Processes every event waiting for the calling (user-interface) thread.
void PumpEvents();

} // namespace platform::ui

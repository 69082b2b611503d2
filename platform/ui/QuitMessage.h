// The wizard's quit message: a process-wide flag that ends every running
// modal loop (the innermost first, then each one around it) with result -1.
#pragma once

namespace platform::ui {

// Sets the flag and wakes the user-interface thread; callable from any thread.
void PostQuitMessage();
// True once the quit message was posted (until cleared).
bool IsQuitPosted();
// Clears the flag (a new run of the user interface, and tests).
void ClearQuitMessage();


} // namespace platform::ui
